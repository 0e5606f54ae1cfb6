#!/usr/bin/env bash
# scripts/drive.sh reads glwatch's live line itself, at every poll of a
# wait, where a Python start would cost each poll 20 ms: it must make of
# a file what glwatch's reader (tools/glwatch.py live) makes of it, the
# line as glwatch writes it (padded with spaces) and any line that is not
# one (missing, empty, short, long, not whole numbers), and give zeros
# with no live file named.
# Usage: live_line.sh SOURCE_DIR
set -uo pipefail
top=$1
# shellcheck source=../../scripts/drive.sh
source "$top/scripts/drive.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# case NAME CONTENT...: the file holds the lines CONTENT (none: no file).
case_of() {
  local name=$1 file="$work/$1.txt" mine theirs
  shift
  if [ "${1-}" = --no-newline ]; then
    printf '%s' "$2" >"$file"
    shift 2
  fi
  [ $# -gt 0 ] && printf '%s\n' "$@" >"$file"
  LIVE=$file
  mine=$(live)
  theirs=$("$PYTHON" "$GLWATCH_READER" live "$file")
  if [ "$mine" = "$theirs" ]; then
    echo "ok   $name: '$mine'"
  else
    echo "FAIL $name: the shell reads '$mine', glwatch.py '$theirs'"
    failures=$((failures + 1))
  fi
}

case_of written "1204 5371 5369 800 500                                        "
case_of unpadded "3 4 4 640 480"
case_of zeros "0 0 0 0 0"
case_of leading-zeros "0012 007 7 0800 0500"
case_of first-line-only "12 34 30 800 500" "99 99 99 99 99"
case_of no-newline --no-newline "5 6 7 8 9"
case_of missing
case_of empty ""
case_of short "12 34 30 800"
case_of long "12 34 30 800 500 6"
case_of words "12 34 thirty 800 500"
case_of signed "12 -34 +30 -0 500"
# shellcheck disable=SC2034  # read by live
LIVE=""
if [ "$(live)" = "0 0 0 0 0" ]; then
  echo "ok   no live file: zeros"
else
  echo "FAIL no live file: '$(live)', not zeros"
  failures=$((failures + 1))
fi
# A script under set -e (scripts/windows.sh) reads it too: a read that
# finds no file, or no newline, must not end the script.
if bash -euc 'source "$1/scripts/drive.sh"; LIVE=$2/none.txt; live >/dev/null; LIVE=$2/no-newline.txt; live' \
  script "$top" "$work" >/dev/null 2>&1; then
  echo "ok   under set -e: the script goes on"
else
  echo "FAIL under set -e: reading the live line ended the script"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || { echo "$failures case(s) read otherwise"; exit 1; }
echo "the shell reads every live line as glwatch.py does"
