#!/usr/bin/env bash
# scripts/deps.sh on systems made to look like others by PATH alone, with
# stand-ins for dpkg-query, id, apt-get and the compiler; nothing of the
# machine is changed. On a system whose dpkg keeps no packages, with all
# that each task needs: it says nothing and exits 0. On one without dpkg,
# lacking three programs and a header: it names each with what it is for,
# gives no apt-get line, and exits 1. On Debian lacking two packages: as
# a user it names them with what they are for and gives the apt-get line
# (status 1); as root it installs them with apt-get, as it always has.
# Usage: deps.sh SOURCE_DIR
# The stand-ins' sources are in single quotes: they expand them themselves.
# shellcheck disable=SC2016
set -uo pipefail
deps=$1/scripts/deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}
# run NAME PATH TASK: deps.sh TASK on that PATH; STATUS, $work/NAME.out
# and .err.
STATUS=0
run() {
  PATH=$2 "$deps" "$3" >"$work/$1.out" 2>"$work/$1.err"
  STATUS=$?
}
# stand_in DIR NAME BODY: a program NAME in DIR, a bash script.
stand_in() {
  mkdir -p "$1"
  printf '#!%s\n%s\n' "$BASH" "$3" >"$1/$2"
  chmod +x "$1/$2"
}

# Another system whose dpkg keeps nothing, with everything each task
# needs (this machine's programs and files). A task whose packages this
# machine lacks (the benchmarks' on a machine that only tests) has not all
# it needs here: deps.sh asked as a user, with this machine's own dpkg,
# says so and installs nothing.
stand_in "$work/other" dpkg-query 'echo "dpkg-query: no packages found matching $*" >&2; exit 1'
stand_in "$work/user" id '[ "$1" = -u ] && echo 1000'
for task in run test bench validate windows; do
  run "here-$task" "$work/user:$PATH" "$task"
  if [ "$STATUS" -ne 0 ]; then
    echo "note this machine lacks packages of $task, so it cannot stand for a system with all that $task needs:" \
      "$(grep -A1 '^Missing packages' "$work/here-$task.err" | tail -n 1)"
    continue
  fi
  run "other-$task" "$work/other:$PATH" "$task"
  if [ "$STATUS" -ne 0 ] || [ -s "$work/other-$task.out" ] || [ -s "$work/other-$task.err" ]; then
    fail "another system with all that $task needs: status $STATUS, not 0 and silent:" \
      "$(cat "$work/other-$task.out" "$work/other-$task.err")"
  else
    echo "ok   another system with all that $task needs: silent, status 0"
  fi
done

# A system without dpkg, lacking Xvfb, xdotool and convert, whose compiler
# finds no freeglut header.
bare=$work/bare
mkdir "$bare"
for program in bash cmake make glad xauth xwd; do
  ln -s "$(command -v "$program")" "$bare/$program"
done
stand_in "$bare" g++ 'source=$(</dev/stdin)
case $source in
  *GL/freeglut.h*) echo "<stdin>:1:10: fatal error: GL/freeglut.h: No such file or directory" >&2; exit 1 ;;
esac
exec '"$(command -v g++)"' "$@" <<<"$source"'
run bare "$bare" run
cat "$work/bare.err"
expected="Missing here, for scripts/deps.sh run:
  the header GL/freeglut.h: freeglut, the demo's window, menu, keys and pointer
  the program Xvfb: the private X server the demo runs on without a display
  the program xdotool: finds the demo's window and types keys into it
  the program convert: ImageMagick, which turns the screenshots into PNG
Install them with this system's own packages."
[ "$STATUS" -eq 1 ] || fail "a system lacking some: status $STATUS, not 1"
[ "$(cat "$work/bare.err")" = "$expected" ] || fail "a system lacking some: expected, on stderr:"$'\n'"$expected"
[ -s "$work/bare.out" ] && fail "a system lacking some: something on stdout: $(cat "$work/bare.out")"
grep -q apt-get "$work/bare.out" "$work/bare.err" && fail "a system lacking some: an apt-get line off Debian"
[ "$failed" -eq 0 ] && echo "ok   a system lacking some: each named with what it is for, no apt-get line, status 1"

# Debian lacking xdotool and imagemagick, as a user and as root; apt-get
# records what it is asked.
for who in user root; do
  debian=$work/debian-$who
  stand_in "$debian" dpkg-query 'case ${!#} in
  xdotool | imagemagick) echo "dpkg-query: no packages found matching ${!#}" >&2; exit 1 ;;
esac
printf "install ok installed"'
  stand_in "$debian" apt-get 'echo "$*" >>"'"$work/apt-get-$who"'"'
  uid=1000
  [ "$who" = root ] && uid=0
  stand_in "$debian" id "[ \"\$1\" = -u ] && echo $uid"
  run "debian-$who" "$debian:$PATH" run
  cat "$work/debian-$who.out" "$work/debian-$who.err"
  echo "$STATUS" >"$work/debian-$who.status"
done
check() {
  if [ "$2" = "$3" ]; then echo "ok   $1"; else fail "$1: expected"$'\n'"$2"$'\n'"observed"$'\n'"$3"; fi
}
check "Debian as a user: status" 1 "$(cat "$work/debian-user.status")"
check "Debian as root: status" 0 "$(cat "$work/debian-root.status")"
check "Debian as a user: what it says" "Missing packages:
  xdotool: finds the demo's window and types keys into it
  imagemagick: ImageMagick, which turns the screenshots into PNG
Install them with:
  sudo apt-get install -y xdotool imagemagick" "$(cat "$work/debian-user.err")"
[ -e "$work/apt-get-user" ] && fail "Debian as a user: apt-get was run"
check "Debian as root: what it says" "Installing: xdotool imagemagick" "$(cat "$work/debian-root.out")"
check "Debian as root: what apt-get was asked" "update -qq
install -y -qq --no-install-recommends xdotool imagemagick" "$(cat "$work/apt-get-root" 2>/dev/null)"
exit "$failed"
