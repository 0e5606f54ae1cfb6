#!/usr/bin/env bash
# ./validate on a renderer that cannot make a context must say so with
# status 77 (a CTest skip), never 0: zink with no Vulkan driver to load.
# Usage: missing_renderer.sh VALIDATE BUILD_DIR
set -uo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
VK_ICD_FILENAMES=$out/none.json VK_DRIVER_FILES=$out/none.json \
  "$1" --renderer zink --xvfb --build-dir "$2" --out "$out" >"$out/log" 2>&1
status=$?
if [ "$status" -ne 77 ]; then
  cat "$out/log"
  echo "expected status 77 for a missing renderer, got $status"
  exit 1
fi
grep -q "no GL context with Mesa's zink" "$out/log" || { cat "$out/log"; echo "no reason given"; exit 1; }
echo "missing zink reported with status 77"
