#!/usr/bin/env bash
# Resizing the real demo's window: wider shows more of the scene sideways
# with the model at the same size and still centred; taller enlarges the
# model with the height; a window squeezed to one row does not stop the
# program, and the first size gives back the first picture. The animation
# and the information line are off, so the window shows only the model.
# Usage: resize.sh ENGINE GLWATCH
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
ENGINE=$1
GLWATCH=$2

# resize_to W H NAME: the window at W x H, its screenshot as NAME.
resize_to() {
  resize "$1" "$2"
  shot "$3"
}

# near A B SLACK: A and B differ by at most SLACK.
near() {
  local d=$(($1 - $2))
  [ "${d#-}" -le "$3" ]
}

watch_gl "$WORK/glwatch.txt"
engine_start "$(dirname "$ENGINE")"
keys a i
shot base
read -r w0 h0 x0 y0 <<< "$(extent base)"
check_cmp "the model is in the window" "$(foreground base)" gt 10000

resize_to 1200 500 wide
check_eq "the window is 1200 by 500" "1200 500" "$(size_of wide)"
read -r w h x y <<< "$(extent wide)"
if near "$w" "$w0" 1 && near "$h" "$h0" 1; then
  echo "ok   wider: the model keeps its size ($w x $h)"
else
  fail "wider: the model's size changed from $w0 x $h0 to $w x $h"
fi
check_eq "wider: the model stays centred (moves by half the added width)" "$((x0 + 200)) $y0" "$x $y"
convert "$WORK/wide.png" -crop 800x500+200+0 +repage "$WORK/wide-middle.png"
check_cmp "wider: the middle 800 columns show the first picture (pixels that differ)" \
  "$(differ base wide-middle)" le 50

resize_to 800 750 tall
read -r w h x y <<< "$(extent tall)"
if near $((w * 2)) $((w0 * 3)) 6 && near $((h * 2)) $((h0 * 3)) 6; then
  echo "ok   taller by half: the model grows by half ($w0 x $h0 to $w x $h)"
else
  fail "taller by half: the model went from $w0 x $h0 to $w x $h, expected about $((w0 * 3 / 2)) x $((h0 * 3 / 2))"
fi

# X has no windows of no height (it refuses 0), so one row is the least.
resize_to 800 1 flat
check_eq "the window is one row high" "800 1" "$(size_of flat)"
if engine_alive; then echo "ok   one row high: the demo keeps running"; else fail "one row high: the demo ended"; fi

resize_to 800 500 again
check_eq "back at 800 by 500 the first picture is back" 0 "$(differ base again)"
engine_keys "$ENGINE_ID" Escape
engine_wait_exit "$EXIT_WAIT"
check_eq "after all that, Esc ends the demo with status 0" 0 "$ENGINE_STATUS"
finish
