#!/usr/bin/env bash
# Builds freeglut for 64-bit Windows from Debian's own source package, once
# per build tree: fetched with apt-get source from a source list of this
# script's own (the machine's apt configuration is never changed), its
# progs/ folder deleted unopened right after unpacking, cross-built with
# MinGW-w64 as a static library. Usage: scripts/freeglut-windows.sh DIR
# (DIR/install then holds include/ and lib/; a second run does nothing).
# The source is unpacked and built in a temporary directory, not in the
# tree, whose linter would take freeglut's own scripts for the project's.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
install=$dir/install
if [ -f "$install/lib/libfreeglut_static.a" ] && [ -f "$install/include/GL/freeglut.h" ]; then
  exit 0
fi

# Debian 12's freeglut, from the Debian archive this machine's apt uses,
# checked against Debian's keyring.
suite=bookworm
# shellcheck source=debian-mirror.sh
source "$top/scripts/debian-mirror.sh"
if ! mirror=$(debian_mirror "$suite"); then
  echo "$0: no source of this machine's apt configuration carries Debian's $suite" >&2
  exit 1
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
apt=$work/apt
rm -rf "$install"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$work/source"
echo "deb-src [signed-by=$keyring] $mirror $suite main" >"$apt/sources.list"
# Every list, cache and source part apt would use is this script's own;
# the download runs as whoever runs the script, with no sandbox user.
apt_options=(
  -o "Dir::Etc::SourceList=$apt/sources.list"
  -o "Dir::Etc::SourceParts=$apt/parts"
  -o "Dir::State::Lists=$apt/lists"
  -o "Dir::Cache=$apt/cache"
  -o "APT::Sandbox::User=$(id -un)"
  -o "Debug::NoLocking=1"
)
echo "freeglut: fetching Debian's source package ($suite)"
apt-get "${apt_options[@]}" -qq update
(cd "$work/source" && apt-get "${apt_options[@]}" -qq source freeglut >/dev/null)

src=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'freeglut-*' | head -n 1)
[ -n "$src" ] || { echo "$0: apt-get source unpacked no freeglut-* folder" >&2; exit 1; }
# freeglut's own small programs are not needed and are never looked at;
# the archives they came in go too.
rm -rf "$src/progs"
rm -f "$work"/source/*.tar.*

echo "freeglut: cross-building $(basename "$src") for x86_64-w64-mingw32"
log=$dir/build.log
cmake -S "$src" -B "$work/build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$install" \
  -DFREEGLUT_BUILD_DEMOS=OFF \
  -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
  -DFREEGLUT_BUILD_STATIC_LIBS=ON \
  -DFREEGLUT_GLES=OFF >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
cmake --build "$work/build" -j"$(nproc)" >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
cmake --install "$work/build" >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
cp "$src/COPYING" "$install/COPYING"
echo "freeglut: installed in $install"
