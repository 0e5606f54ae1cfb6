#!/usr/bin/env bash
# Makes the front page's pictures and the menu icons from the real demo on
# a private Xvfb: docs/engine.png (box, block and reflection in one frame),
# docs/styles.png (shaded, wireframe, reflection-mapped) and the hicolor
# icons under data/icons/. The animation is stopped first, so each shot is
# taken once the picture stands still. Needs a built build/engine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=xvfb.sh
source "$top/scripts/xvfb.sh"
# shellcheck source=drive.sh
source "$top/scripts/drive.sh"

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb

(cd "$top/build" && exec ./engine -geometry 800x500+0+0) >"$work/log" 2>&1 &
pid=$!
id=$(engine_window 30) || { cat "$work/log" >&2; exit 1; }

shot() { engine_screenshot "$id" "$work/$1.png"; }
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = 0 ]; }
still() { shot .a && shot .b && same .a .b; }
changed() { shot .now && ! same .now .before; }
# key KEYS...: types them and waits until the picture has changed and
# stands still.
key() {
  shot .before
  engine_keys "$id" "$@"
  poll_until 10 changed && poll_until 10 still
}

shot .before
poll_until 30 changed
key a        # stop the animation
key i        # no frame rate in the pictures
key x b m m  # box, block, reflection-mapped
shot hero
key x b      # the engine alone
shot reflect
key m
shot shaded
key m
shot wire
engine_keys "$id" Escape
wait "$pid" || true
pid=""

convert "$work/hero.png" -resize 640x400 -strip "$top/docs/engine.png"
for s in shaded wire reflect; do
  convert "$work/$s.png" -crop 440x300+180+95 +repage "$work/$s-crop.png"
done
convert "$work/shaded-crop.png" "$work/wire-crop.png" "$work/reflect-crop.png" +append -resize 840x -strip \
  "$top/docs/styles.png"

# The icon: the shaded engine on a clear ground, squared.
convert "$work/shaded.png" -transparent 'srgb(76,76,76)' -trim +repage "$work/icon.png"
side=$(convert "$work/icon.png" -format '%[fx:max(w,h)]' info:)
convert "$work/icon.png" -background none -gravity center -extent "${side}x${side}" "$work/icon.png"
mkdir -p "$top/data/icons"
for s in 16 22 24 32 48 64 128 256; do
  convert "$work/icon.png" -resize "${s}x${s}" -strip "$top/data/icons/engine-$s.png"
done
echo "Pictures: docs/engine.png docs/styles.png data/icons/engine-*.png"
