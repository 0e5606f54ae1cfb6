#!/usr/bin/env bash
# ./run as a user meets it, in a build tree of this script's own that it
# configures the way a user might (Debug, no tests): its options, a run
# that fails (no old screenshot left behind), `--keys a` (the animation
# stopped, so no console line comes: the screenshot is the frame after
# the key), keys xdotool cannot type, refused before anything is built
# or, when it refuses them as it types, told at once, what it builds and
# what it leaves of the tree's settings, --keys in a tree without
# glwatch, and a build that fails. Each ./run has no DISPLAY and starts
# its own Xvfb.
# Usage: run.sh SOURCE_DIR
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
SOURCE=$1
RUN=$SOURCE/run
TREE=$WORK/tree

# run_case NAME ARGS...: ./run with ARGS, its status in STATUS, its
# output in $WORK/NAME.out and .err.
STATUS=0
run_case() {
  local name=$1; shift
  env -u DISPLAY "$RUN" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
  STATUS=$?
}

# Options: status, and a line the output must hold (stdout for 0,
# stderr otherwise). Nothing is built or started for any of them.
while IFS='|' read -r name status said args; do
  read -ra argv <<<"$args"
  run_case "$name" "${argv[@]}"
  check_eq "$name: status" "$status" "$STATUS"
  stream=err
  [ "$status" = 0 ] && stream=out
  if grep -qF -- "$said" "$WORK/$name.$stream"; then
    echo "ok   $name says '$said'"
  else
    fail "$name: expected '$said' in its output, observed: $(cat "$WORK/$name.out" "$WORK/$name.err")"
  fi
  if grep -q '^Building' "$WORK/$name.out"; then fail "$name built something"; fi
done <<'EOF'
help|0|--build-dir DIR|--help
help_short|0|Usage: ./run|-h
keys_without_value|2|run: --keys needs a value|--keys
keys_before_option|2|run: --keys needs a value|--keys --build-dir somewhere
build_dir_without_value|2|run: --build-dir needs a value|-geometry 640x400 --build-dir
unknown_option|2|run: unknown option --frobnicate|--frobnicate
no_such_key|2|run: --keys: xdotool has no key named 'nosuchkey';|--keys nosuchkey
no_such_key_held|2|run: --keys: xdotool has no key named 'nosuch' (in 'ctrl+nosuch');|--keys ctrl+nosuch
key_of_wrong_case|2|run: --keys: xdotool has no key named 'escape';|--keys escape
empty_key_name|2|run: --keys: 'a+' has an empty key name|--keys a+
superscript_digit|2|run: --keys: xdotool has no key named '²';|--keys ²
digits_of_another_script|2|run: --keys: xdotool has no key named '١٢';|--keys ١٢
EOF
cat "$WORK/no_such_key.err"
# Among keys it can type, each one it cannot is named, and no other (a
# pattern taken as a pattern of file names would name those files).
run_case among_keys --keys "a nosuchkey ctrl+b * Escape"
check_eq "keys among others: status" 2 "$STATUS"
check_eq "keys among others: the keys named" "'nosuchkey' '*'" \
  "$(sed -n "s/^run: --keys: xdotool has no key named \('[^']*'\);.*/\1/p" "$WORK/among_keys.err" | paste -sd ' ')"
check_eq "keys among others: nothing else said" 2 "$(wc -l <"$WORK/among_keys.err")"
if grep -q '^Building' "$WORK/among_keys.out"; then fail "keys among others: built something"; fi
[ -e "$SOURCE/somewhere" ] && fail "a refused --build-dir was made"

# The user's own tree, and an old screenshot in it.
if ! cmake -S "$SOURCE" -B "$TREE" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF >"$WORK/configure.txt" 2>&1; then
  cat "$WORK/configure.txt"
  fail "the tree could not be configured"
  finish
fi
echo old >"$TREE/engine.png"

# A demo that cannot start: freeglut ends it when its display cannot be
# opened. The old screenshot must be gone.
run_case failing --build-dir "$TREE" -display :no-such-display
cat "$WORK/failing.out" "$WORK/failing.err"
check_cmp "a run whose demo cannot start fails (status)" "$STATUS" ne 0
[ -e "$TREE/engine.png" ] && fail "a failed run left an old engine.png in place"
check_eq "one line says what is built" "Building the demo, its image reflect.rgb and glwatch in $TREE (Debug)" \
  "$(grep '^Building' "$WORK/failing.out")"
for file in engine reflect.rgb libglwatch.so; do
  [ -e "$TREE/$file" ] || fail "$file was not built"
done
for file in rgbtool ceiling democases validateframes libglsim.so; do
  [ -e "$TREE/$file" ] && fail "$file was built, which ./run does not run"
done
check_eq "the tree's build type is kept" Debug "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$TREE/CMakeCache.txt")"
check_eq "the tree's other settings are kept" OFF "$(sed -n 's/^BUILD_TESTING:BOOL=//p' "$TREE/CMakeCache.txt")"

# "a" stops the animation: no console line follows, the frame after the
# key is the screenshot.
run_case stop_key --build-dir "$TREE" --keys a
cat "$WORK/stop_key.out" "$WORK/stop_key.err"
check_eq "--keys a: status" 0 "$STATUS"
check_eq "--keys a: the last line names the screenshot" "Screenshot: $TREE/engine.png" "$(tail -n 1 "$WORK/stop_key.out")"
if [ -s "$TREE/engine.png" ] && cp "$TREE/engine.png" "$WORK/stopped.png"; then
  check_eq "the screenshot is of the window" "800 500" "$(size_of stopped)"
  check_cmp "the screenshot shows the model" "$(foreground stopped "$(model_region stopped)")" gt 10000
else
  fail "--keys a left no screenshot"
fi

# xdotool refusing a key as it types it (a stand-in first on PATH, for a
# server whose keymap lacks it): with its warning and status 0, as it skips
# a name it has no key for, or with a failing status. The run stops at
# once, saying so, rather than waiting for the key.
mkdir "$WORK/bin"
cat >"$WORK/bin/xdotool" <<EOF
#!/bin/sh
if [ "\$1" = key ] && [ "\$3" = a ]; then
  echo "(symbol) No such key name 'a'. Ignoring it." >&2
  exit \$REFUSE_STATUS
fi
exec $(command -v xdotool) "\$@"
EOF
chmod +x "$WORK/bin/xdotool"
for refuse in 0 1; do
  start=$(now_ms)
  PATH="$WORK/bin:$PATH" REFUSE_STATUS=$refuse run_case "refused_$refuse" --build-dir "$TREE" --keys a
  took=$(($(now_ms) - start))
  cat "$WORK/refused_$refuse.err"
  check_eq "xdotool refusing a key (its status $refuse): status" 1 "$STATUS"
  if grep -qx "run: xdotool did not type the keys 'a'" "$WORK/refused_$refuse.err" &&
    grep -qF "xdotool did not type the key 'a' (status $refuse)" "$WORK/refused_$refuse.err"; then
    echo "ok   xdotool refusing a key (its status $refuse) is told, after ${took} ms"
  else
    fail "xdotool refusing a key (its status $refuse) is not told: $(cat "$WORK/refused_$refuse.err")"
  fi
done

# A tree without the extras has no glwatch to tell a frame after the
# keys: --keys is refused before anything is built.
if cmake -S "$SOURCE" -B "$WORK/bare" -DENGINE_EXTRAS=OFF -DBUILD_TESTING=OFF >"$WORK/configure.txt" 2>&1; then
  run_case no_extras --build-dir "$WORK/bare" --keys a
  check_eq "--keys without the extras: status" 2 "$STATUS"
  if grep -q "configured with -DENGINE_EXTRAS=OFF: it has no glwatch" "$WORK/no_extras.err"; then
    echo "ok   --keys without the extras says why"
  else
    fail "--keys without the extras does not say why: $(cat "$WORK/no_extras.err")"
  fi
  [ -e "$WORK/bare/engine" ] && fail "--keys without the extras built the demo"
else
  cat "$WORK/configure.txt"
  fail "the tree without the extras could not be configured"
fi

# A build that fails shows its errors: here a compiler option the
# compiler does not have, set in the tree as a user would.
cmake -S "$SOURCE" -B "$TREE" -DCMAKE_CXX_FLAGS=-fno-such-option-here >/dev/null 2>&1
run_case failing_build --build-dir "$TREE"
check_eq "a failed build: status" 1 "$STATUS"
if grep -q -- "-fno-such-option-here" "$WORK/failing_build.err" &&
  grep -qx "run: the build failed (its output is above)" "$WORK/failing_build.err"; then
  echo "ok   a failed build shows the compiler's error"
else
  fail "a failed build did not show the compiler's error: $(cat "$WORK/failing_build.err")"
fi
finish
