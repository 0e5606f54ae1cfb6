#!/usr/bin/env bash
# Configures and builds the Windows cross build, with MinGW-w64 in a tree
# of its own (freeglut made there once, from Debian's source package), the
# one place that does: the package (scripts/windows.sh), ./validate
# --renderer wine and the windows tests all build their tree here, with
# the same settings and under the tree's lock. By default the programs
# the Linux build's windows tests run: the demo, rgbtool, the frame
# grabber and the reflection image; other targets may be named instead.
# Nothing of the build runs under Wine (the image comes from a mkreflect
# of this machine's, tools/host), so a machine without Wine builds it all.
# The test command's Windows part builds its cross-built tiers in the same
# tree, so each of its runs cross-builds every program once: whoever comes
# second waits on the tree's lock and then finds nothing left to build.
# Skipped (77) without the cross compiler; a second run builds only what
# changed. The configuring's output goes to configure.log in the tree,
# shown when it fails.
# usage: windows-build.sh SOURCE_DIR WINDOWS_BUILD_DIR [TARGET...]
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SOURCE_DIR WINDOWS_BUILD_DIR [TARGET...]" >&2; exit 2; }
source_dir=$(realpath "$1")
build_dir=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(windows_programs)
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "SKIP no MinGW-w64 cross compiler (x86_64-w64-mingw32-g++-posix; Debian's mingw-w64)"
  exit 77
fi
mkdir -p "$build_dir" || exit 1
# One builder at a time. The lock is this script's descriptor 9, closed
# for every command it runs: a daemon the build might leave behind must
# not hold it.
exec 9>"$build_dir/build.lock" || exit 1
if ! flock -n 9; then
  echo "waiting for the build of $build_dir that is under way"
  flock 9 || exit 1
fi
# Configured every time with the same settings, which keeps a tree that
# has them as it is (CMake rewrites nothing that would not change), and
# mends one whose last configuring failed.
if ! cmake -S "$source_dir" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DENGINE_EXTRAS=ON >"$build_dir/configure.log" 2>&1 9>&-; then
  cat "$build_dir/configure.log" >&2
  echo "$0: configuring $build_dir failed (its output above, and in $build_dir/configure.log)" >&2
  exit 1
fi
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}" 9>&-
