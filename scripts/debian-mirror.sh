# shellcheck shell=bash
# Sourced by the scripts that fetch from Debian's archive themselves
# (scripts/freeglut-windows.sh, scripts/bare-debian.sh): they use the
# archive this machine's apt is set up with, as apt-get itself would.
# debian_mirror SUITE prints the address of the first source of the
# machine's apt configuration that carries SUITE (deb822 .sources files and
# one-line lists alike), and fails when none does.
debian_mirror() {
  local suite=$1 etc=${DEBIAN_MIRROR_APT_ETC:-/etc/apt} uri
  uri=$(
    {
      for f in "$etc"/sources.list.d/*.sources; do
        [ -f "$f" ] && { cat "$f"; echo; }
      done
    } | awk -v suite="$suite" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uris != "" && found == "") {
          split(uris, u, " ")
          found = u[1]
        }
        types = ""; suites = ""; uris = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]*#/ { next }
      tolower($1) == "types:" { $1 = ""; types = $0 }
      tolower($1) == "suites:" { $1 = ""; suites = $0 }
      tolower($1) == "uris:" { $1 = ""; uris = $0 }
      END { flush(); if (found != "") print found }
    '
  )
  if [ -z "$uri" ]; then
    for f in "$etc"/sources.list "$etc"/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      # deb [options] URI SUITE COMPONENT...
      uri=$(sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" |
        awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }')
      [ -n "$uri" ] && break
    done
  fi
  [ -n "$uri" ] || return 1
  echo "${uri%/}"
}
