#!/usr/bin/env bash
# Makes sure a task has what it needs, and says nothing when it has. On
# Debian (a system whose packages dpkg keeps) it asks dpkg for the Debian
# packages the task needs: as root it installs the missing ones, otherwise
# it names them with what each is for and prints the one apt-get line to
# run, and stops. Elsewhere it looks for the programs, headers, modules and
# files themselves (CHECKS), and names each one missing with what it is
# for, and stops.
# Usage: scripts/deps.sh run|test|bench|validate|cross|windows|web
set -euo pipefail
here=${BASH_SOURCE[0]%/*}
[ "$here" != "${BASH_SOURCE[0]}" ] || here=.
# shellcheck source=scripts/python.sh
source "$here/python.sh"

# The Debian packages of each task. A package added here needs its line in
# CHECKS below too, how it is found off Debian (lint.deps fails without it).
build=(cmake g++ make python3-glad freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri)
display=(xvfb xauth x11-apps xdotool imagemagick)
# The end-to-end tests ask xwininfo whether the window is mapped.
e2e=(x11-utils)
# The validation compares pictures with Debian's Python, Pillow and numpy,
# and draws them headless through EGL; the test command also runs it on
# zink, which needs lavapipe, and on virgl, which needs the vtest server;
# the fixed-function layer draws on OpenGL ES 2.0 (libgles-dev).
validate=(python3 python3-pil python3-numpy libegl-dev libgles-dev)
# The installed tree's test renders the manual pages and validates the
# desktop entry and the metainfo.
install=(man-db desktop-file-utils appstream)
# The Windows package (scripts/windows.sh): MinGW-w64, freeglut's Debian
# source package (apt-get source runs dpkg-source), this machine's
# compiler for the reflection image's generator (tools/host), zip for the
# package; nothing of it runs under Wine. Its trial run and the Windows
# tests add GoogleTest's sources for the cross-built tests, and Wine, on
# an X server of their own, to run them.
cross=(cmake make g++ python3-glad mingw-w64 dpkg-dev zip unzip)
windows=("${cross[@]}" googletest wine wine64 xvfb xauth)
# The browser build (scripts/web.sh): Emscripten (its node with it), the
# host's compiler and freeglut for the font table the page draws with,
# glad for the loader; its tests open the page in Debian's chromium and
# Firefox ESR.
web=(cmake make python3-glad emscripten g++ freeglut3-dev)
task=${1:-run}
case "$task" in
  run) packages=("${build[@]}" "${display[@]}") ;;
  test) packages=("${build[@]}" "${display[@]}" "${e2e[@]}" ninja-build libgtest-dev netpbm valgrind clang libclang-rt-14-dev clang-16 libc++-16-dev libc++abi-16-dev "${validate[@]}" mesa-vulkan-drivers virgl-server "${install[@]}" shellcheck chromium firefox-esr "${windows[@]}" "${web[@]}") ;;
  bench) packages=("${build[@]}" "${display[@]}" libegl-dev libgles-dev libgtest-dev python3 python3-pil netpbm valgrind gnuplot-nox libbenchmark-dev mesa-vulkan-drivers) ;;
  validate) packages=("${build[@]}" "${display[@]}" "${validate[@]}") ;;
  cross) packages=("${cross[@]}") ;;
  windows) packages=("${windows[@]}") ;;
  web) packages=("${web[@]}") ;;
  *) echo "usage: $0 run|test|bench|validate|cross|windows|web" >&2; exit 2 ;;
esac

# What each package gives, found without dpkg: PACKAGE|CHECK|WHAT IT IS
# FOR. A check is one way or more, joined by " or ", in which it may be
# there: "program NAME" on PATH, "header NAME" that the C++ compiler
# includes, "python MODULE" that the tree's Python imports, "file PATTERN"
# (a path, shell wildcards allowed), "clang-file NAME" that Clang finds
# among its own libraries, "libc++ NAME" a header Clang includes from
# libc++. Every package of a task needs its line (lint.deps sees that each
# has one): on Debian they are not read unless a package is missing.
CHECKS=(
  "cmake|program cmake|configures and builds the tree"
  "g++|program g++|GCC's C++ compiler, which builds the tree"
  "make|program make|builds what CMake's default generator writes"
  "python3-glad|program glad|glad, which generates the GL loader"
  "freeglut3-dev|header GL/freeglut.h|freeglut, the demo's window, menu, keys and pointer"
  "libglu1-mesa-dev|header GL/glu.h|GLU, which makes the demo's quadrics and mipmaps"
  "libgl1-mesa-dri|file /usr/lib/*/dri/swrast_dri.so or file /usr/lib64/dri/swrast_dri.so or file /usr/lib/dri/swrast_dri.so|Mesa's software GL (llvmpipe, softpipe), which draws where no GPU does"
  "xvfb|program Xvfb|the private X server the demo runs on without a display"
  "xauth|program xauth|the X servers' authorization"
  "x11-apps|program xwd|takes the window's screenshots"
  "xdotool|program xdotool|finds the demo's window and types keys into it"
  "imagemagick|program convert|ImageMagick, which turns the screenshots into PNG"
  "x11-utils|program xwininfo|tells the tests when the demo's window is mapped"
  "ninja-build|program ninja|Ninja, the second generator the tests build with"
  "libgtest-dev|header gtest/gtest.h|GoogleTest, the unit tests' framework"
  "netpbm|program pamtopnm|netpbm, whose tools the image tools are checked against"
  "valgrind|program valgrind|runs the demo and the unit tests under memcheck"
  "clang|program clang++|Clang, which builds the image reader's fuzzer"
  "libclang-rt-14-dev|clang-file libclang_rt.fuzzer-x86_64.a|libFuzzer and the sanitizers for Clang"
  "clang-16|program clang++-16 or program clang++|a Clang of version 16 or later, for the check of the standard headers"
  "libc++-16-dev|libc++ vector|libc++, whose headers pull in no others, for the check of the standard headers"
  "libc++abi-16-dev|file /usr/lib/llvm-*/lib/libc++abi.so or file /usr/lib*/libc++abi.so or file /usr/lib/*/libc++abi.so|libc++'s ABI library, for the check of the standard headers"
  "python3|file $PYTHON|Python 3 (scripts/python.sh), which compares the pictures and runs the tools"
  "python3-pil|python PIL|Pillow, which reads and writes the pictures"
  "python3-numpy|python numpy|numpy, the comparer's arithmetic"
  "libegl-dev|header EGL/egl.h|EGL, which draws the frames with no window system"
  "libgles-dev|header GLES2/gl2.h|OpenGL ES 2.0, which the fixed-function layer draws on"
  "mesa-vulkan-drivers|file /usr/share/vulkan/icd.d/lvp_icd*.json|lavapipe, the Vulkan driver under zink"
  "virgl-server|program virgl_test_server|virglrenderer's vtest server, the host side of virgl"
  "man-db|program man|renders the manual pages"
  "desktop-file-utils|program desktop-file-validate|checks the desktop entry"
  "appstream|program appstreamcli|checks the metainfo"
  "shellcheck|program shellcheck|checks the shell scripts"
  "chromium|program chromium|shows a failing validation's page, headless, and opens the browser build's page"
  "firefox-esr|program firefox-esr or program firefox|Firefox ESR, the second browser the browser build's page is tested in"
  "emscripten|program emcc|Emscripten, which compiles the demo for the browser"
  "mingw-w64|program x86_64-w64-mingw32-g++-posix|MinGW-w64, the Windows build's cross compiler"
  "dpkg-dev|program dpkg-source|unpacks freeglut's Debian source package for the Windows build"
  "googletest|file /usr/src/googletest/CMakeLists.txt|GoogleTest's sources, which the Windows build's tests are built with"
  "wine|program wine|Wine, which runs the Windows build"
  "wine64|file /usr/lib/wine/wine64 or program wine64|Wine's 64-bit loader"
  "zip|program zip|packs the Windows build"
  "unzip|program unzip|unpacks the Windows build's package to try it"
  "gnuplot-nox|program gnuplot|draws the benchmarks' charts"
  "libbenchmark-dev|header benchmark/benchmark.h|Google Benchmark, for the image reader's benchmarks"
)

# check_of PACKAGE: sets CHECK and PURPOSE from its line of CHECKS; fails
# when it has none (which only matters off Debian: lint.deps finds it).
CHECK="" PURPOSE=""
check_of() {
  local line rest
  CHECK="" PURPOSE=""
  for line in "${CHECKS[@]}"; do
    [ "${line%%|*}" = "$1" ] || continue
    rest=${line#*|}
    CHECK=${rest%%|*}
    PURPOSE=${rest#*|}
    return 0
  done
  return 1
}

# Debian: dpkg keeps the packages, dpkg's own among them.
on_debian() {
  command -v dpkg-query >/dev/null && [[ $(dpkg-query -W -f='${Status}' dpkg 2>/dev/null) == *"install ok installed"* ]]
}

if on_debian; then
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && exit 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:" >&2
    for p in "${missing[@]}"; do
      check_of "$p" || true
      echo "  $p${PURPOSE:+: $PURPOSE}" >&2
    done
    echo "Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  exit 0
fi

# found KIND NAME: the one way of a check holds. WHAT is how it is named.
WHAT=""
found() {
  local kind=$1 name=$2 compiler said
  case $kind in
    program)
      WHAT="the program $name"
      command -v "$name" >/dev/null ;;
    header)
      WHAT="the header $name"
      if command -v g++ >/dev/null; then
        g++ -E -x c++ - <<<"#include <$name>" >/dev/null 2>&1
      else
        [ -e "/usr/include/$name" ] || [ -e "/usr/local/include/$name" ]
      fi ;;
    python)
      WHAT="the Python module $name"
      [ -x "$PYTHON" ] && "$PYTHON" -c "import $name" 2>/dev/null ;;
    file)
      WHAT="a file $name"
      compgen -G "$name" >/dev/null ;;
    clang-file)
      WHAT="Clang's $name"
      command -v clang >/dev/null && said=$(clang -print-file-name="$name" 2>/dev/null) &&
        [ "$said" != "$name" ] && [ -e "$said" ] ;;
    libc++)
      WHAT="libc++'s header <$name>"
      compiler=clang++-16
      command -v "$compiler" >/dev/null || compiler=clang++
      command -v "$compiler" >/dev/null &&
        "$compiler" -stdlib=libc++ -E -x c++ - <<<"#include <$name>" >/dev/null 2>&1 ;;
    *)
      echo "$0: no such kind of check: $kind" >&2
      exit 2 ;;
  esac
}

lines=()
declare -A checked=()
for p in "${packages[@]}"; do
  [ -z "${checked[$p]:-}" ] || continue
  checked[$p]=1
  if ! check_of "$p"; then
    lines+=("  Debian's package $p: scripts/deps.sh knows no way to look for it elsewhere (its CHECKS)")
    continue
  fi
  ways=$CHECK first=""
  while :; do
    way=${ways%% or *}
    found "${way%% *}" "${way#* }" && { first=""; break; }
    [ -n "$first" ] || first=$WHAT
    [ "$way" = "$ways" ] && break
    ways=${ways#* or }
  done
  [ -z "$first" ] || lines+=("  $first: $PURPOSE")
done
[ ${#lines[@]} -eq 0 ] && exit 0
echo "Missing here, for scripts/deps.sh $task:" >&2
printf '%s\n' "${lines[@]}" >&2
echo "Install them with this system's own packages." >&2
exit 1
