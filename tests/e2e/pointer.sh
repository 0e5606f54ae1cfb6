#!/usr/bin/env bash
# The two drags against the real demo: the left button turns the model,
# the middle button moves the viewer 0.01 units per pixel, counted from
# where the button went down, and a pointer moving with no button held
# changes nothing. The animation and the information line are off, so
# the window shows only the still model.
# Usage: pointer.sh ENGINE GLWATCH
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
ENGINE=$1
GLWATCH=$2

# no_frame NAME WHAT: after input that must not redraw, the demo took it
# and drew no frame; the window is then saved as NAME.
no_frame() {
  nothing_drawn "$2"
  snap "$1"
}

watch_gl "$WORK/glwatch.txt"
engine_start "$(dirname "$ENGINE")"
keys a i
shot base

mark
move 100 100 quiet
move 700 400 quiet
move 400 250 quiet
no_frame hover "moving the pointer with no button held"
check_eq "moving the pointer with no button held changes nothing" 0 "$(differ base hover)"

drag 1 400 250 520 250
shot turned
check_cmp "a left drag turns the model: pixels changed" "$(differ base turned)" gt 2000
check_cmp "a left drag keeps the model in sight" "$(foreground turned)" gt 10000

# 12 units away at the press; 200 pixels down is 14, back up is 12 again,
# 100 above the press is 11. The model's area goes with 1/distance^2.
mark
move 400 150 quiet
sends 1 quiet
xdotool mousedown 2
for y in 200 250 300 350; do move 400 "$y"; done
shot farther
mark
for y in 300 250 200 150; do move 400 "$y"; done
shot back
mark
for y in 100 50; do move 400 "$y"; done
shot nearer
mark
sends 1 quiet
xdotool mouseup 2
no_frame released "releasing the middle button"

near=$(foreground turned)
far=$(foreground farther)
closer=$(foreground nearer)
check_cmp "a middle drag down makes the model smaller (area x1000 to 12 units away)" $((far * 1000 / near)) lt 800
check_cmp "... but not much smaller: 14 units away is about 735" $((far * 1000 / near)) gt 650
check_eq "dragging back to where the middle button went down restores the view" 0 "$(differ turned back)"
check_cmp "a middle drag up makes the model larger (area x1000 to 12 units away)" $((closer * 1000 / near)) gt 1100
check_eq "releasing the middle button keeps the view" 0 "$(differ nearer released)"

mark
move 400 400 quiet
no_frame after-release "moving the pointer after the release"
check_eq "after the release the pointer no longer zooms" 0 "$(differ released after-release)"
finish
