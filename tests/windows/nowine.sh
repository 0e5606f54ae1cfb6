#!/usr/bin/env bash
# The cross build runs nothing under Wine, so a machine without it builds
# the tree and the package: no build rule of the Windows tree calls the
# emulator (cmake/wine-run.sh) or a Wine of its own; only its tests do.
# usage: nowine.sh WINDOWS_BUILD_DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 WINDOWS_BUILD_DIR" >&2; exit 2; }
[ -f "$1/CMakeCache.txt" ] || { echo "SKIP no Windows build here: $1/CMakeCache.txt is missing"; exit 77; }
mapfile -t rules < <(find "$1" \( -name build.make -o -name build.ninja \) -not -path "$1/freeglut/*" \
  -not -path "$1/host-tools/*")
[ ${#rules[@]} -gt 0 ] || { echo "FAIL no build rules in $1"; exit 1; }
wine='wine-run\.sh|(^|[ /])wine(64)?( |$)'
# grep's 1 alone is "none": 2, a file it could not read, is no answer.
grep -q -E "$wine" "${rules[@]}"
found=$?
if [ "$found" -eq 0 ]; then
  echo "FAIL build rules that run Wine:"
  grep -n -E "$wine" "${rules[@]}" | head -n 5
  exit 1
elif [ "$found" -ne 1 ]; then
  echo "FAIL the build rules could not be read (grep's status $found)"
  exit 1
fi
echo "ok   ${#rules[@]} files of build rules, none runs Wine"
