#!/usr/bin/env bash
# The Windows build the windows tests run, cross-built with MinGW-w64 in a
# tree of its own inside the test build (freeglut made there once, from
# Debian's source package): the demo, rgbtool, the frame grabber and the
# reflection image. Skipped (77) without the cross compiler; a second run
# builds only what changed.
# usage: build.sh SOURCE_DIR WINDOWS_BUILD_DIR
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR WINDOWS_BUILD_DIR" >&2; exit 2; }
source_dir=$(realpath "$1")
build_dir=$2
if ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
  echo "SKIP no MinGW-w64 cross compiler (x86_64-w64-mingw32-g++; Debian's mingw-w64)"
  exit 77
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release || exit 1
fi
cmake --build "$build_dir" -j"$(nproc)" --target engine rgbtool validateframes reflect_image
