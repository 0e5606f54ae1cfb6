#!/usr/bin/env bash
# ./validate --headless on llvmpipe with no DISPLAY passes and starts no X
# server: an Xvfb placed first on PATH records any start, and the headless
# frame grabber is not even linked with freeglut or Xlib.
# Usage: no_display.sh VALIDATE BUILD_DIR
set -uo pipefail
validate=$1
build=$2
grabber=$build/validateframes-headless
if [ ! -x "$grabber" ]; then
  echo "no headless frame grabber built (libegl-dev missing)"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
cat >"$dir/bin/Xvfb" <<EOS
#!/bin/sh
touch "$dir/xvfb-started"
exit 1
EOS
chmod +x "$dir/bin/Xvfb"

if needed=$(readelf -d "$grabber" | grep -E 'NEEDED.*(libglut|libX11|libxcb|libGLX)'); then
  echo "the headless grabber is linked with a window system's library: $needed"
  exit 1
fi
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$dir/bin:$PATH" \
  "$validate" --headless --renderer llvmpipe --build-dir "$build" --out "$dir/out" >"$dir/log" 2>&1
status=$?
if [ -e "$dir/xvfb-started" ]; then
  cat "$dir/log"
  echo "validate --headless started an X server"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  cat "$dir/log"
  echo "validate --headless with no DISPLAY: status $status, not 0"
  exit 1
fi
grep -q 'on no display' "$dir/log" || { cat "$dir/log"; echo "the GL line does not say it ran with no display"; exit 1; }
echo "headless: passed with no DISPLAY and no X server"
