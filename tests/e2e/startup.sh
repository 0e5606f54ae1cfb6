#!/usr/bin/env bash
# The real demo as it starts with no arguments: its window's title and
# size, the information line at the bottom left, and the console lines,
# the first of which comes after five seconds, in their exact format.
# Usage: startup.sh ENGINE GLWATCH
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
ENGINE=$1
GLWATCH=$2

# "%d frames in %6.3f seconds = %6.3f FPS": each %6.3f has three decimals
# and at least six characters, so one-digit figures get a leading space.
FIGURE='( [0-9]|[0-9]{2,})\.[0-9]{3}'
CONSOLE_LINE="^[0-9]+ frames in $FIGURE seconds = $FIGURE FPS\$"

watch_gl "$WORK/glwatch.txt"
launched=$(now_ms)
engine_start "$(dirname "$ENGINE")" --bare
check_eq "window title" "OpenGL Engine Demo" "$(xdotool getwindowname "$ENGINE_ID")"
eval "$(xdotool getwindowgeometry --shell "$ENGINE_ID")"
check_eq "window size" "800x500" "${WIDTH}x${HEIGHT}"

# Unplaced, the window hangs one pixel off the screen's corner. The move
# is the one event sent; a frame after it has the whole window drawn.
mark
sends 1
xdotool windowmove "$ENGINE_ID" 0 0
fresh first
check_cmp "the information line is drawn at the bottom left (white pixels)" "$(whites first "$(info_band first)")" gt 100
check_cmp "the model is drawn (pixels not of the clear colour, above the line)" \
  "$(foreground first "$(model_region first)")" gt 10000

# The demo's clock starts after the launch, so nothing may be printed
# before five seconds have passed here: standard output is watched until
# 4.8 seconds after the launch (not scaled: the demo's clock is the
# wall's). On a machine so loaded that the window came later than that,
# the time of the one line written says when it came.
until_ms=$((launched + 4800))
silent_until() {
  [ ! -s "$WORK/stdout.txt" ] && [ "$(now_ms)" -lt "$until_ms" ]
}
while silent_until; do sleep "$POLL"; done
written_ms=$(stat -c %.3Y "$WORK/stdout.txt")
written_ms=${written_ms/[.,]/}
lines=$(wc -l <"$WORK/stdout.txt")
if [ "$lines" -eq 0 ] || { [ "$lines" -eq 1 ] && [ "$written_ms" -ge "$until_ms" ]; }; then
  echo "ok   no console line in the first 4.8 seconds"
else
  fail "a console line in the first 4.8 seconds: $(head -n 1 "$WORK/stdout.txt")"
fi

# shellcheck disable=SC2317  # run through poll_until
two_lines() {
  [ "$(grep -c frames "$WORK/stdout.txt")" -ge 2 ]
}
poll_until 45 two_lines
check_cmp "console lines within 45 seconds" "$(wc -l <"$WORK/stdout.txt")" ge 2

n=0
while IFS= read -r line; do
  n=$((n + 1))
  if [[ $line =~ $CONSOLE_LINE ]]; then
    echo "ok   console line $n in the format: '$line'"
  else
    fail "console line $n: '$line' is not in the format $CONSOLE_LINE"
    continue
  fi
  read -r frames _ _ seconds _ _ fps _ <<<"$line"
  # The rate is the count over the seconds, in single precision.
  if awk -v f="$frames" -v s="$seconds" -v r="$fps" 'BEGIN { exit !(s >= 5.0 && (f / s - r) ^ 2 < 0.0001 * (1 + r * r)) }'; then
    echo "ok   console line $n: at least 5 seconds, and $frames / $seconds = $fps"
  else
    fail "console line $n: expected seconds >= 5 and frames / seconds = FPS, observed $frames, $seconds, $fps"
  fi
done <"$WORK/stdout.txt"
finish
