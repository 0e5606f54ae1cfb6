#!/usr/bin/env bash
# ./validate with a renderer it cannot reach must say so with status 77 (a
# CTest skip), never 0, and give the reason: zink with no Vulkan driver to
# load, in a window and headless; virgl with no vtest server installed;
# virgl-gles with a server that ends at once; headless with no headless
# frame grabber built; multisampling asked of softpipe, which has none, in
# a window and headless.
# Usage: missing_renderer.sh VALIDATE BUILD_DIR
set -uo pipefail
validate=$1
build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/empty-build"
no_vulkan=("VK_ICD_FILENAMES=$out/none.json" "VK_DRIVER_FILES=$out/none.json")

# name | environment | arguments | what the log must say
cases=(
  "zink in a window|${no_vulkan[*]}|--renderer zink --xvfb --build-dir $build|no GL context with Mesa's zink"
  "zink headless|${no_vulkan[*]} DISPLAY=|--renderer zink --headless --build-dir $build|no GL context with Mesa's zink"
  "virgl, no server|VIRGL_TEST_SERVER=$out/no-such-server|--renderer virgl --headless --build-dir $build|no vtest server"
  "virgl-gles, server ends|VIRGL_TEST_SERVER=/bin/false|--renderer virgl-gles --xvfb --build-dir $build|did not start"
  "headless, no grabber|DISPLAY=|--headless --build-dir $out/empty-build|libegl-dev"
  "softpipe multisampled in a window||--renderer softpipe --xvfb --build-dir $build --simulate multisample:4|cannot simulate here: the GL's framebuffer has no sample buffers"
  "softpipe multisampled headless|DISPLAY=|--renderer softpipe --headless --build-dir $build --simulate multisample:4|cannot simulate here: EGL offers no config"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name environment arguments reason <<<"$c"
  # shellcheck disable=SC2086
  env $environment "$validate" $arguments --out "$out/out" >"$out/log" 2>&1
  status=$?
  if [ "$status" -ne 77 ]; then
    cat "$out/log"
    echo "$name: expected status 77 for a missing renderer, got $status"
    failed=1
  elif ! grep -q "$reason" "$out/log"; then
    cat "$out/log"
    echo "$name: the reason ('$reason') is not given"
    failed=1
  else
    echo "$name: reported missing with status 77"
  fi
done
exit "$failed"
