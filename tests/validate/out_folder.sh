#!/usr/bin/env bash
# ./validate --out writes only in a folder of its own: a new or empty one,
# one an earlier run made (its marker), the default one, or one named
# validate-* or validate.* beside a build tree's CMakeCache.txt (the suite's,
# from before the marker). Any other is refused with status 2 before
# anything is drawn, its files as they were to the byte and the second; a
# file given as the folder too. A folder of its own loses an earlier run's
# pictures and lists, and is taken again by the next run. A relative
# path is the caller's. The frame grabber is a stand-in that records that
# it ran and fails.
# Usage: out_folder.sh VALIDATE
set -uo pipefail
validate=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/build"
cat >"$work/build/validateframes-headless" <<EOF
#!/bin/sh
echo drawn >>"$work/drawn"
echo "stand-in grabber: no frames" >&2
exit 3
EOF
chmod +x "$work/build/validateframes-headless"

failed=0
fail() {
  echo "FAIL $*"
  failed=1
}
# listing DIR: every entry's name, type, size, mode and modification
# time, and each file's checksum.
listing() {
  (cd "$1" && find . -printf '%P %y %s %m %T@\n' | sort && find . -type f -exec sha256sum {} + | sort -k 2)
}
# run ARGS...: validate headless on the stand-in, STATUS and $work/log.
STATUS=0
run() {
  rm -f "$work/drawn"
  env -u DISPLAY "$validate" --headless --build-dir "$work/build" "$@" >"$work/log" 2>&1
  STATUS=$?
}

# A user's folder, a folder named like validate's but in no build tree,
# and a file: refused, untouched, nothing drawn.
mkdir "$work/pictures" "$work/validate-mine"
echo "P5 1 1 255 x" >"$work/pictures/holiday.pgm"
echo "the user's own list" >"$work/pictures/frames.txt"
echo "<p>a site's page</p>" >"$work/pictures/index.html"
echo "a table" >"$work/validate-mine/table.txt"
echo "notes" >"$work/notes.txt"
touch -d '2020-01-02 03:04:05' "$work/pictures" "$work/pictures"/* "$work/validate-mine"
while IFS='|' read -r path said; do
  if [ -d "$path" ]; then before=$(listing "$path"); else before=$(sha256sum "$path"; stat -c '%s %Y' "$path"); fi
  run --out "$path"
  if [ -d "$path" ]; then after=$(listing "$path"); else after=$(sha256sum "$path"; stat -c '%s %Y' "$path"); fi
  name=${path#"$work"/}
  if [ "$STATUS" -ne 2 ]; then
    fail "--out $name: status $STATUS, not 2: $(cat "$work/log")"
  elif ! grep -qF "validate: $path $said" "$work/log"; then
    fail "--out $name: the refusal does not say '$path $said': $(cat "$work/log")"
  elif [ "$before" != "$after" ]; then
    fail "--out $name: the folder changed; before:"$'\n'"$before"$'\n'"after:"$'\n'"$after"
  elif [ -e "$work/drawn" ]; then
    fail "--out $name: frames were drawn before the refusal"
  else
    echo "ok   --out $name refused, untouched: $(cat "$work/log")"
    [ -d "$path" ] && find "$path" -mindepth 1 -printf "     %M %5s %TF %.8TT %P\n" | sort -k 5
  fi
done <<EOF
$work/pictures|holds files that validate did not write (frames.txt, holiday.pgm, index.html)
$work/validate-mine|holds files that validate did not write (table.txt)
$work/notes.txt|is not a folder
EOF

# expect_taken WHAT DIR STALE...: the last run took DIR: it went on to the
# grabber, the marker is there and the STALE files of an earlier run are
# gone.
expect_taken() {
  local what=$1 dir=$2 file
  shift 2
  if [ "$STATUS" -ne 1 ] || ! grep -qF "the frame grabber failed (status 3)" "$work/log" || [ ! -e "$work/drawn" ]; then
    fail "$what: did not go on to the grabber (status $STATUS): $(cat "$work/log")"
  elif [ ! -f "$dir/.validate-output" ]; then
    fail "$what: no marker left in the folder"
  else
    echo "ok   $what: taken"
  fi
  for file in "$@"; do
    [ -e "$dir/$file" ] && fail "$what: an earlier run's $file is still there"
  done
}
run --out "$work/new/out"
expect_taken "a new folder" "$work/new/out"
echo "old" >"$work/new/out/v6-shaded-20.immediate.difference.png"
echo "old" >"$work/new/out/frames.txt"
run --out "$work/new/out"
expect_taken "the folder an earlier run made" "$work/new/out" v6-shaded-20.immediate.difference.png frames.txt
mkdir "$work/empty"
run --out "$work/empty"
expect_taken "an empty folder" "$work/empty"
# A build tree's folders from before the marker, the suite's and the default.
mkdir -p "$work/tree/validate.llvmpipe"
touch "$work/tree/CMakeCache.txt" "$work/tree/validate.llvmpipe/frames.txt" \
  "$work/tree/validate.llvmpipe/v6-shaded-20.immediate.frame.png"
run --out "$work/tree/validate.llvmpipe"
expect_taken "a build tree's validate.llvmpipe" "$work/tree/validate.llvmpipe" frames.txt \
  v6-shaded-20.immediate.frame.png
mkdir "$work/build/validate-default-headless"
touch "$work/build/validate-default-headless/inline4-shaded-20.immediate.pgm"
run
expect_taken "the default folder" "$work/build/validate-default-headless" inline4-shaded-20.immediate.pgm

# Paths relative to the caller's folder, not validate's own.
rm -f "$work/drawn"
(cd "$work" && env -u DISPLAY "$validate" --headless --build-dir build --out pictures >"$work/log" 2>&1)
STATUS=$?
if [ "$STATUS" -eq 2 ] && grep -qF "validate: $work/pictures holds files" "$work/log"; then
  echo "ok   a relative --out is the caller's folder"
else
  fail "a relative --out, from the caller's folder: status $STATUS: $(cat "$work/log")"
fi
rm -f "$work/drawn"
(cd "$work/new" && env -u DISPLAY "$validate" --headless --build-dir ../build --out out >"$work/log" 2>&1)
STATUS=$?
expect_taken "a relative --out the caller made before" "$work/new/out"

[ "$failed" -eq 0 ] && echo "validate writes only in folders of its own, and refuses any other untouched"
exit "$failed"
