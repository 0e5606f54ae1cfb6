#!/usr/bin/env bash
# ./validate as a new user runs it, with no --build-dir, in a copy of the
# source tree (so its build/ is this test's own) under one CMake
# generator: first in a build/ configured with -DENGINE_EXTRAS=OFF, which
# must be refused in plain words, then in a fresh one, which it must
# configure and build for itself (what a headless run draws with, and
# nothing else) before it validates the frames headless.
# Usage: self_built.sh SOURCE_DIR GENERATOR
set -uo pipefail
source=$1
generator=$2
SKIP=77

command -v cmake >/dev/null || { echo "SKIP: no cmake"; exit "$SKIP"; }
if [ "$generator" = Ninja ] && ! command -v ninja >/dev/null; then
  echo "SKIP: Ninja is not installed (ninja-build)"
  exit "$SKIP"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/tree

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
ok() {
  echo "ok   $*"
}

# The tree's own files, as a clone has them: build trees and .git left out.
mkdir "$copy"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$copy" -xf - ||
  { echo "FAIL the source tree could not be copied"; exit 1; }
export CMAKE_GENERATOR=$generator
unset DISPLAY WAYLAND_DISPLAY

# A tree without the validation.
if ! cmake -S "$copy" -B "$copy/build" -DENGINE_EXTRAS=OFF -DBUILD_TESTING=OFF >"$work/configure.txt" 2>&1; then
  cat "$work/configure.txt"
  echo "FAIL the tree without the extras could not be configured"
  exit 1
fi
"$copy/validate" --headless >"$work/off.out" 2>"$work/off.err"
status=$?
cat "$work/off.out" "$work/off.err"
if [ "$status" -eq 1 ]; then ok "without the extras: status 1"; else fail "without the extras: status $status, not 1"; fi
if grep -q "validate: build/ was configured with -DENGINE_EXTRAS=OFF" "$work/off.err" &&
  grep -q "cmake -S . -B build/ -DENGINE_EXTRAS=ON" "$work/off.err"; then
  ok "without the extras it says why and what to do"
else
  fail "without the extras it does not say why and what to do"
fi
grep -qi "no rule\|unknown target" "$work/off.err" && fail "without the extras it tried to build"

# A fresh tree, configured and built by ./validate itself.
rm -rf "$copy/build"
"$copy/validate" --headless >"$work/out.txt" 2>"$work/err.txt"
status=$?
cat "$work/out.txt" "$work/err.txt"
case $status in
  0) ok "validate built for itself and every frame holds" ;;
  77)
    # The frames cannot be taken here (no EGL context): say so, unless
    # what was missing was the grabber validate should have built.
    if grep -q "is not built" "$work/err.txt"; then
      fail "validate did not build its headless grabber under $generator"
    elif [ "$failures" -eq 0 ]; then
      echo "SKIP: the frames cannot be taken headless here"
      exit "$SKIP"
    fi ;;
  *) fail "validate ended with status $status" ;;
esac
check_generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$copy/build/CMakeCache.txt")
if [ "$check_generator" = "$generator" ]; then
  ok "the tree was made by $generator"
else
  fail "the tree was made by '$check_generator', not $generator"
fi
for file in validateframes-headless reflect.rgb; do
  [ -e "$copy/build/$file" ] || fail "$file was not built"
done
# What other runs draw with (a window, the layer, a simulation, virgl's
# socket, --cases) is theirs to build.
for file in engine rgbtool democases unit_tests validateframes validateframes-gles libglsim.so libvtestsocket.so; do
  [ -e "$copy/build/$file" ] && fail "$file was built, which ./validate --headless does not need"
done
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
