#!/usr/bin/env bash
# The Windows build the windows tests run, cross-built with MinGW-w64 in a
# tree of its own (freeglut made there once, from Debian's source
# package). By default the programs the release build's windows tests
# run: the demo, rgbtool, the frame grabber and the reflection image;
# other targets may be named instead. The test command's Windows part
# builds its cross-built tiers in the same tree, so each of its runs
# cross-builds every program once: whoever comes second waits on the
# tree's lock and then finds nothing left to build. Skipped (77) without
# the cross compiler; a second run builds only what changed.
# usage: build.sh SOURCE_DIR WINDOWS_BUILD_DIR [TARGET...]
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SOURCE_DIR WINDOWS_BUILD_DIR [TARGET...]" >&2; exit 2; }
source_dir=$(realpath "$1")
build_dir=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(windows_programs)
if ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
  echo "SKIP no MinGW-w64 cross compiler (x86_64-w64-mingw32-g++; Debian's mingw-w64)"
  exit 77
fi
mkdir -p "$build_dir" || exit 1
# One builder at a time. The lock is this script's descriptor 9, closed
# for every command it runs: a daemon the build leaves behind (Wine's
# server, from the step that makes the reflection image) must not hold it.
exec 9>"$build_dir/build.lock" || exit 1
if ! flock -n 9; then
  echo "waiting for the build of $build_dir that is under way"
  flock 9 || exit 1
fi
# Configured every time with the same settings, which keeps a tree that
# has them as it is (CMake rewrites nothing that would not change), mends
# one whose last configuring failed, and gives the frame grabber back to
# a tree configured without the extras (scripts/windows.sh did so once).
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DENGINE_EXTRAS=ON 9>&- || exit 1
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}" 9>&-
