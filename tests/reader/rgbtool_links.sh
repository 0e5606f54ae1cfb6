#!/bin/sh
# rgbtool is a tool for image files and needs no GL: the libraries its ELF
# file asks for (readelf -d) hold none of GL, GLU, GLUT or their
# dispatchers. The same for every library those pull in (ldd), so a GL
# library cannot come in through a library of our own either.
# usage: rgbtool_links.sh RGBTOOL
set -u
tool=$1
command -v readelf >/dev/null || { echo "SKIP: readelf (binutils) is not installed"; exit 77; }
gl='^lib(GL|GLU|GLX|OpenGL|EGL|glut|GLdispatch)\.so'

needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[ -n "$needed" ] || { echo "FAIL: readelf -d shows no NEEDED entry of $tool"; exit 1; }
echo "NEEDED: $(echo "$needed" | tr '\n' ' ')"
bad=$(echo "$needed" | grep -E "$gl")
[ -z "$bad" ] || { echo "FAIL: $tool needs $bad"; exit 1; }

loaded=$(ldd "$tool" | awk '{ print $1 }')
bad=$(echo "$loaded" | grep -E "$gl")
[ -z "$bad" ] || { echo "FAIL: $tool loads $bad"; exit 1; }
echo "rgbtool needs no GL"
