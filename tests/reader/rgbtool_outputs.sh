#!/usr/bin/env bash
# Where rgbtool's output goes, one kind of OUT a case: what OUT is
# afterwards (a pipe stays a pipe, a device a device, a link a link, a
# file keeps its permission bits) and what arrived there, read back with
# netpbm. Everything lives in the case's own temporary directory.
# usage: rgbtool_outputs.sh RGBTOOL FIXTURE_DIR CASE
# CASE: regular, new, symlink, dangling, pipe, fifo, socket, device.
# A case that cannot be set up here ends with status 77 (a skip).
set -u
# poll_until, the one wait against a deadline the scripts share, and
# end_child.
# shellcheck source=../../scripts/drive.sh
source "$(dirname "$0")/../../scripts/drive.sh"
# shellcheck source=../../scripts/python.sh
source "$(dirname "$0")/../../scripts/python.sh"
# The checks and the end (ok, fail, skip_script, finish).
# shellcheck source=../support/checks.sh
source "$(dirname "$0")/../support/checks.sh"
tool=$(realpath "$1")
fixtures=$(realpath "$2")
case_name=$3
work=$(mktemp -d)
reader_pid=""
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  end_child "$reader_pid"
  rm -rf "$work"
}
trap cleanup EXIT
DEADLINE_SECONDS=30

image=$fixtures/im-rgb-rle.rgb
picture=$fixtures/im-rgb-rle.expect.ppm

# run DESCRIPTION COMMAND...: the command must end with status 0.
run() {
  local what=$1
  shift
  "$@" 2>"$work/err"
  local status=$?
  [ "$status" -eq 0 ] || fail "$what: exit status $status ($(head -c 300 "$work/err"))"
}

# decoded_is FILE: FILE holds the picture as the other tool decoded it.
decoded_is() {
  if ! pamtopnm <"$1" >"$work/check.ppm" 2>/dev/null; then
    fail "pamtopnm cannot read what arrived"
  elif ! cmp -s "$work/check.ppm" "$picture"; then
    fail "what arrived is not the picture"
  fi
}

# encoded_is FILE: sgitopnm reads FILE as the picture it was made from.
encoded_is() {
  if ! sgitopnm -quiet "$1" >"$work/check.ppm" 2>/dev/null; then
    fail "sgitopnm cannot read what arrived"
  elif ! cmp -s "$work/check.ppm" "$picture"; then
    fail "sgitopnm reads what arrived as another picture"
  fi
}

# kind_of PATH: what stat says PATH itself is, links not followed.
kind_of() {
  stat -c %F "$1" 2>/dev/null || echo missing
}

check_kind() {
  local got
  got=$(kind_of "$1")
  [ "$got" = "$2" ] || fail "$1 is now a $got, not a $2"
}

mode_of() {
  stat -c %a "$1"
}

# No temporary was left beside an output.
no_leftovers() {
  local left
  left=$(find "$work" -name '*.??????' | grep -E '\.[A-Za-z0-9]{6}$')
  [ -z "$left" ] || fail "temporaries left behind: $left"
}

# reader_done: the background reader has ended within the deadline (else
# it is stopped, and the case fails).
reader_done() {
  if wait_exit "$reader_pid" "$DEADLINE_SECONDS"; then
    reader_pid=""
    return 0
  fi
  reader_pid=""
  fail "the reader got no end of file: nothing was written into OUT"
  return 1
}

case $case_name in
regular)
  # Replaced whole, with the replaced file's permission bits, whatever
  # the umask would give a new file.
  for mode in 600 640 755; do
    printf 'old' >"$work/out-$mode.pam"
    chmod "$mode" "$work/out-$mode.pam"
    run "decode over a file of mode $mode" "$tool" decode "$image" "$work/out-$mode.pam"
    check_kind "$work/out-$mode.pam" "regular file"
    [ "$(mode_of "$work/out-$mode.pam")" = "$mode" ] ||
      fail "a file of mode $mode is now of mode $(mode_of "$work/out-$mode.pam")"
    decoded_is "$work/out-$mode.pam"
  done
  printf 'old' >"$work/enc.rgb"
  chmod 604 "$work/enc.rgb"
  run "encode over a file" "$tool" encode "$picture" "$work/enc.rgb"
  [ "$(mode_of "$work/enc.rgb")" = 604 ] || fail "encode left mode $(mode_of "$work/enc.rgb"), not 604"
  encoded_is "$work/enc.rgb"
  ;;
new)
  # A new file gets what the umask leaves of 666.
  for mask in 022 027 077; do
    (umask "$mask" && "$tool" decode "$image" "$work/new-$mask.pam") 2>"$work/err" ||
      fail "decode into a new file under umask $mask: $(cat "$work/err")"
    want=$(printf '%o' $((0666 & ~8#$mask)))
    [ "$(mode_of "$work/new-$mask.pam")" = "$want" ] ||
      fail "a new file under umask $mask is of mode $(mode_of "$work/new-$mask.pam"), not $want"
    decoded_is "$work/new-$mask.pam"
  done
  ;;
symlink)
  # The file a link names is replaced; the link stays as it was. Links
  # absolute and relative, from another directory, and a chain of two.
  mkdir "$work/files" "$work/links"
  printf 'old' >"$work/files/target.pam"
  chmod 640 "$work/files/target.pam"
  ln -s "$work/files/target.pam" "$work/links/absolute"
  ln -s ../files/target.pam "$work/links/relative"
  ln -s relative "$work/links/chain"
  for link in absolute relative chain; do
    text=$(readlink "$work/links/$link")
    printf 'old' >"$work/files/target.pam"
    run "decode into the $link link" "$tool" decode "$image" "$work/links/$link"
    check_kind "$work/links/$link" "symbolic link"
    [ "$(readlink "$work/links/$link")" = "$text" ] || fail "the $link link now says $(readlink "$work/links/$link")"
    check_kind "$work/files/target.pam" "regular file"
    [ "$(mode_of "$work/files/target.pam")" = 640 ] ||
      fail "through the $link link the target's mode became $(mode_of "$work/files/target.pam")"
    decoded_is "$work/files/target.pam"
  done
  ;;
dangling)
  # A link to a file not there yet: the file is made where the link points.
  mkdir "$work/files" "$work/links"
  ln -s ../files/later.pam "$work/links/dangling"
  run "decode into a dangling link" "$tool" decode "$image" "$work/links/dangling"
  check_kind "$work/links/dangling" "symbolic link"
  check_kind "$work/files/later.pam" "regular file"
  [ -f "$work/files/later.pam" ] && decoded_is "$work/files/later.pam"
  ;;
pipe)
  # "-" is standard output: decode and encode down a pipe, no file "-".
  cd "$work" || exit 1
  "$tool" decode "$image" - 2>"$work/err" | cat >"$work/piped.pam"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "decode into -: $(cat "$work/err")"
  decoded_is "$work/piped.pam"
  "$tool" encode "$picture" - 2>"$work/err" | cat >"$work/piped.rgb"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "encode into -: $(cat "$work/err")"
  encoded_is "$work/piped.rgb"
  "$tool" encode "$picture" - --verbatim 2>"$work/err" | cat >"$work/piped-plain.rgb"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "encode --verbatim into -: $(cat "$work/err")"
  encoded_is "$work/piped-plain.rgb"
  [ -e "$work/-" ] && fail "a file named - was written"
  ;;
fifo)
  # Another process reads the named pipe; it must stay a named pipe.
  mkfifo "$work/fifo"
  cat "$work/fifo" >"$work/got.pam" &
  reader_pid=$!
  run "decode into a named pipe" "$tool" decode "$image" "$work/fifo"
  check_kind "$work/fifo" "fifo"
  reader_done && decoded_is "$work/got.pam"
  mkfifo "$work/fifo2"
  cat "$work/fifo2" >"$work/got.rgb" &
  reader_pid=$!
  run "encode into a named pipe" "$tool" encode "$picture" "$work/fifo2"
  check_kind "$work/fifo2" "fifo"
  reader_done && encoded_is "$work/got.rgb"
  ;;
socket)
  # A stream socket with a listener that writes what it takes to a file.
  [ -x "$PYTHON" ] || skip_script "no $PYTHON to listen on a socket"
  "$PYTHON" - "$work/sock" "$work/got.pam" "$work/listening" <<'EOF' &
import socket, sys
path, out, ready = sys.argv[1:4]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(1)
server.settimeout(60)
open(ready, "w").close()
connection, _ = server.accept()
with open(out, "wb") as f:
    while True:
        piece = connection.recv(1 << 16)
        if not piece:
            break
        f.write(piece)
EOF
  reader_pid=$!
  poll_until "$DEADLINE_SECONDS" test -e "$work/listening" || skip_script "the listener did not start"
  run "decode into a socket" "$tool" decode "$image" "$work/sock"
  check_kind "$work/sock" "socket"
  reader_done && decoded_is "$work/got.pam"
  ;;
device)
  # A node of its own with the numbers of the null device, never the
  # machine's: written into, and still that node afterwards.
  [ "$(id -u)" -eq 0 ] || skip_script "making a device node needs root"
  mknod "$work/null" c 1 3 2>/dev/null || skip_script "mknod refused"
  { printf 'x' >"$work/null"; } 2>/dev/null || skip_script "device nodes cannot be opened in $(dirname "$work")"
  run "decode into a character device" "$tool" decode "$image" "$work/null"
  check_kind "$work/null" "character special file"
  [ "$(stat -c '%t %T' "$work/null" 2>/dev/null)" = "1 3" ] || fail "the node's numbers changed"
  run "encode into a character device" "$tool" encode "$picture" "$work/null"
  check_kind "$work/null" "character special file"
  run "yuv into a character device" "$tool" yuv "$image" "$work/null"
  check_kind "$work/null" "character special file"
  ;;
*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac

no_leftovers
finish
