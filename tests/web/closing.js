// A script the page cannot hold inline: an HTML parser ends the script
// element at the first end tag of a script, in any case; here in capitals.
var markup = "</SCRIPT>";
