#!/usr/bin/env bash
# The browser build the web tests open, and that scripts/web.sh makes:
# build-web/engine.html, the demo compiled by Emscripten into one page.
# Built in a tree of its own, once for every test of a run: whoever comes
# second waits on the tree's lock and then finds nothing left to build.
# Skipped (77) without Emscripten; a second run builds only what changed.
# By default the page; other targets may be named instead (./validate
# --renderer web builds the frame grabber's page, validateframes_page).
# --sanitize builds it with Emscripten's AddressSanitizer and
# UndefinedBehaviorSanitizer (Debug, for the sanitized build's tests).
# usage: build.sh [--sanitize] SOURCE_DIR WEB_BUILD_DIR [TARGET...]
set -uo pipefail
settings=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1-}" = --sanitize ]; then
  settings=(-DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON)
  shift
fi
[ $# -ge 2 ] || { echo "usage: $0 [--sanitize] SOURCE_DIR WEB_BUILD_DIR [TARGET...]" >&2; exit 2; }
source_dir=$(realpath "$1")
build_dir=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(engine_page)
if ! command -v emcc >/dev/null; then
  echo "SKIP no Emscripten (emcc; Debian's emscripten)"
  exit 77
fi
# Emscripten's CMake toolchain beside its compiler (Debian's lies in
# /usr/share/emscripten, emcc on PATH being a wrapper).
emscripten_root=$(em-config EMSCRIPTEN_ROOT 2>/dev/null) || emscripten_root=$(dirname "$(readlink -f "$(command -v emcc)")")
toolchain=$emscripten_root/cmake/Modules/Platform/Emscripten.cmake
if [ ! -f "$toolchain" ]; then
  echo "$0: no Emscripten toolchain file at $toolchain" >&2
  exit 1
fi
mkdir -p "$build_dir" || exit 1
exec 9>"$build_dir/build.lock" || exit 1
if ! flock -n 9; then
  echo "waiting for the build of $build_dir that is under way"
  flock 9 || exit 1
fi
# The install prefix is the one the demo's messages name (its image's
# places); Emscripten's own default would be its system root.
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${settings[@]}" \
  -DCMAKE_INSTALL_PREFIX=/usr/local 9>&- || exit 1
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}" 9>&-
