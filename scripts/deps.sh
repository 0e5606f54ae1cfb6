#!/usr/bin/env bash
# Installs the Debian packages a task needs when any is missing: as root it
# installs them, otherwise it prints the one apt-get line to run and stops.
# Usage: scripts/deps.sh run|test|bench|validate|windows|web
set -euo pipefail

build=(cmake g++ make python3-glad freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri)
display=(xvfb xauth x11-apps xdotool imagemagick)
# The end-to-end tests ask xwininfo whether the window is mapped.
e2e=(x11-utils)
# The validation compares pictures with Debian's Python, Pillow and numpy,
# and draws them headless through EGL; the test command also runs it on
# zink, which needs lavapipe, and on virgl, which needs the vtest server.
validate=(python3 python3-pil python3-numpy libegl-dev)
# The installed tree's test renders the manual pages and validates the
# desktop entry and the metainfo.
install=(man-db desktop-file-utils appstream)
# The Windows build (scripts/windows.sh): MinGW-w64, freeglut's Debian
# source package (apt-get source runs dpkg-source), GoogleTest's sources
# for the cross-built tests, Wine to run them, zip for the package.
windows=(cmake make python3-glad mingw-w64 dpkg-dev googletest wine wine64 xvfb xauth zip unzip)
# The browser build (scripts/web.sh): Emscripten (its node with it), the
# host's compiler and freeglut for the font table the page draws with,
# glad for the loader; its tests open the page in Debian's chromium.
web=(cmake make python3-glad emscripten g++ freeglut3-dev)
case "${1:-run}" in
  run) packages=("${build[@]}" "${display[@]}") ;;
  test) packages=("${build[@]}" "${display[@]}" "${e2e[@]}" ninja-build libgtest-dev netpbm valgrind clang libclang-rt-14-dev clang-16 libc++-16-dev libc++abi-16-dev "${validate[@]}" mesa-vulkan-drivers virgl-server "${install[@]}" shellcheck chromium firefox-esr "${windows[@]}" "${web[@]}") ;;
  bench) packages=("${build[@]}" "${display[@]}" libgtest-dev python3 python3-pil netpbm valgrind gnuplot-nox libbenchmark-dev mesa-vulkan-drivers) ;;
  validate) packages=("${build[@]}" "${display[@]}" "${validate[@]}") ;;
  windows) packages=("${windows[@]}") ;;
  web) packages=("${web[@]}") ;;
  *) echo "usage: $0 run|test|bench|validate|windows|web" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
