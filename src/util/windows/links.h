// Windows' symbolic links, as far as outputs.cpp follows them to a file
// that is not there yet, as a POSIX rename through such a link makes the
// file it names: a link's text from its reparse data, and where the text
// leads from the link. Apart from outputs.cpp for the tests, which give
// them data made by hand: under Wine a program is shown no link at all.
#ifndef TAVOLIN_LINKS_H
#define TAVOLIN_LINKS_H

#include <stddef.h>

// The text of a symbolic link (IO_REPARSE_TAG_SYMLINK) from the reparse
// data FSCTL_GET_REPARSE_POINT gives, in UTF-8 and newly allocated: its
// print name, as the link was made, or when that is empty its substitute
// name, "\??\" written as "\\?\". *relative is its flag. Null for data of
// another kind of reparse point, or cut short.
char* SymbolicLinkText(const unsigned char* data, size_t size, bool* relative);

// The path a link's text names, newly allocated: the text itself when it
// is absolute; else the text taken from the folder the link is in, or,
// starting with a separator, from the root of the link's drive or share
// ("C:", "\\server\share", "\\?\C:"). Null when there is no memory.
char* LinkTarget(const char* link, const char* text, bool relative);

#endif
