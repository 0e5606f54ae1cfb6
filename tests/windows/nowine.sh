#!/usr/bin/env bash
# The cross build runs nothing under Wine, so a machine without it builds
# the tree and the package: no build rule of the Windows tree calls the
# emulator (cmake/wine-run.sh) or a Wine program of its own; only its
# tests do. A rule's commands are read as commands: the program each one
# runs (past an env and its assignments) is what must not be Wine's, so a
# checkout whose path has a folder named wine, which every rule names, is
# no finding.
# usage: nowine.sh WINDOWS_BUILD_DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 WINDOWS_BUILD_DIR" >&2; exit 2; }
[ -f "$1/CMakeCache.txt" ] || { echo "SKIP no Windows build here: $1/CMakeCache.txt is missing"; exit 77; }
mapfile -t rules < <(find "$1" \( -name build.make -o -name build.ninja \) -not -path "$1/freeglut/*" \
  -not -path "$1/host-tools/*")
[ ${#rules[@]} -gt 0 ] || { echo "FAIL no build rules in $1"; exit 1; }
# A recipe's line of a Makefile begins with a tab; a Ninja rule's commands
# follow "command = " (COMMAND for CMake's custom commands).
found=$(awk '
  BEGIN {
    split("wine wine64 wine-preloader wine64-preloader wineboot wineserver winepath winecfg wine-run.sh", names, " ")
    for (i in names)
      wine[names[i]] = 1
  }
  # The next word of rest, a double-quoted one whole, which it leaves out.
  function next_word(   word, end) {
    sub(/^[ \t]+/, "", rest)
    if (substr(rest, 1, 1) == "\"") {
      end = index(substr(rest, 2), "\"")
      if (end == 0) end = length(rest)
      word = substr(rest, 2, end - 1)
      rest = substr(rest, end + 2)
    } else {
      match(rest, /^[^ \t]*/)
      word = substr(rest, 1, RLENGTH)
      rest = substr(rest, RLENGTH + 1)
    }
    return word
  }
  function program_of(command,   word, base) {
    rest = command
    sub(/^[ \t(@+-]*/, "", rest)  # a recipe line'"'"'s @, - or +; a subshell
    word = next_word()
    base = word
    sub(/.*\//, "", base)
    if (base == "env") {
      word = next_word()
    } else if ((base == "cmake" || word == "$(CMAKE_COMMAND)") && rest ~ /^[ \t]+-E[ \t]+env([ \t]|$)/) {
      next_word()
      next_word()
      word = next_word()
    }
    while (word ~ /^(--unset=|[A-Za-z_][A-Za-z0-9_]*=)/)
      word = next_word()
    sub(/.*\//, "", word)
    return word
  }
  {
    line = ""
    if (FILENAME ~ /build\.make$/ && /^\t/)
      line = substr($0, 2)
    else if (FILENAME ~ /build\.ninja$/ && /^[ \t]+(command|COMMAND) = /) {
      line = $0
      sub(/^[ \t]+(command|COMMAND) = /, "", line)
    }
    if (line == "")
      next
    count = split(line, commands, /&&|\|\||[;|]/)
    for (i = 1; i <= count; i++)
      if (program_of(commands[i]) in wine) {
        print FILENAME ":" FNR ": " $0
        break
      }
  }' "${rules[@]}")
# A file awk could not read is no answer.
read_status=$?
if [ "$read_status" -ne 0 ]; then
  echo "FAIL the build rules could not be read (awk's status $read_status)"
  exit 1
fi
if [ -n "$found" ]; then
  echo "FAIL build rules that run Wine:"
  head -n 5 <<<"$found"
  exit 1
fi
echo "ok   ${#rules[@]} files of build rules, none runs Wine"
