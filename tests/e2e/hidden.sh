#!/usr/bin/env bash
# The real demo while its window cannot be seen: unmapped (as a window
# manager does when it iconifies) with the animation on, it rests, using
# next to no processor time against a visible stretch of the same run;
# mapped again it animates at once, and the first console line after
# that counts only time spent drawing, so its seconds fall short of the
# time the window was hidden.
# Usage: hidden.sh ENGINE GLWATCH
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
ENGINE=$1
# shellcheck disable=SC2034  # lib.sh preloads it (watch_gl)
GLWATCH=$2

# Seconds each stretch is watched (SLOWDOWN scales them). Hidden for more
# than one report window and a half: a line that counted the hidden time
# would show more seconds than that.
VISIBLE_SPAN=2
HIDDEN_SPAN=8
# While hidden the demo may use this share of its visible rate, plus a
# few ticks for the events of the unmap itself.
HIDDEN_SHARE_PERCENT=10
HIDDEN_SLACK_TICKS=3
# Fewer ticks than this in the visible stretch: the machine starved the
# demo and the two stretches say nothing against each other.
VISIBLE_LEAST_TICKS=20

# The demo's processor time so far, user and system, in clock ticks. The
# command name is in parentheses and may hold spaces; fields count after it.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$ENGINE_PID/stat") || return 1
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $((${12} + ${13}))
}

console_lines() {
  wc -l <"$WORK/stdout.txt"
}

# shellcheck disable=SC2317  # run through poll_until
unmapped() {
  xwininfo -id "$ENGINE_ID" 2>/dev/null | grep -q 'Map State: IsUnMapped'
}
# shellcheck disable=SC2317  # run through poll_until
viewable() {
  xwininfo -id "$ENGINE_ID" 2>/dev/null | grep -q 'Map State: IsViewable'
}
# No frame comes for half a second: the demo has taken the unmap.
# shellcheck disable=SC2317  # run through poll_until
settled() {
  mark
  holds 0.5 no_new_frame
}
# shellcheck disable=SC2317  # run through poll_until
new_console_line() {
  [ "$(console_lines)" -gt "$LINES_BEFORE" ]
}

export LP_NUM_THREADS=1
# The visible stretch is the yardstick of the hidden one: the demo draws
# there as fast as it can, unpaced, so the two stand far apart.
PACE=0
watch_gl "$WORK/glwatch.txt"
engine_start "$(dirname "$ENGINE")"
animating || fail "the demo does not animate at start-up"

# ---- visible and animating ----
t0=$(now_ms)
c0=$(cpu_ticks)
holds "$VISIBLE_SPAN" engine_alive || fail "the demo ended while visible"
visible_ticks=$(($(cpu_ticks) - c0))
visible_ms=$(($(now_ms) - t0))
echo "visible: $visible_ticks ticks in $visible_ms ms"

# ---- unmapped, the animation still on ----
xdotool windowunmap "$ENGINE_ID"
poll_until "$STEP_WAIT" unmapped || fail "the window was not unmapped"
poll_until "$STEP_WAIT" settled || fail "frames kept coming with the window unmapped"
hidden_from=$(now_ms)
LINES_BEFORE=$(console_lines)
c0=$(cpu_ticks)
mark
holds "$HIDDEN_SPAN" no_new_frame || fail "a frame was swapped while the window was unmapped"
hidden_ticks=$(($(cpu_ticks) - c0))
hidden_ms=$(($(now_ms) - hidden_from))
echo "hidden: $hidden_ticks ticks in $hidden_ms ms"
if [ "$visible_ticks" -lt "$VISIBLE_LEAST_TICKS" ]; then
  skip "the demo got only $visible_ticks ticks in its visible stretch: nothing to compare the hidden one with"
else
  # The visible rate over the hidden stretch's length, in ticks.
  bound=$((visible_ticks * hidden_ms * HIDDEN_SHARE_PERCENT / (visible_ms * 100) + HIDDEN_SLACK_TICKS))
  check_cmp "processor time while unmapped (ticks; $visible_ticks in $visible_ms ms visible)" \
    "$hidden_ticks" le "$bound"
fi
check_eq "no console line while unmapped" "$LINES_BEFORE" "$(console_lines)"

# ---- mapped again ----
hidden_until=$(now_ms)
xdotool windowmap "$ENGINE_ID"
poll_until "$STEP_WAIT" viewable || fail "the window was not mapped again"
animating || fail "the demo does not animate once mapped again"
engine_alive || fail "the demo ended"

# The first line after the show: a whole report window of drawing, five
# seconds or a little more, and far less than the hidden time.
if poll_until $((STEP_WAIT + 10)) new_console_line; then
  line=$(sed -n "$((LINES_BEFORE + 1))p" "$WORK/stdout.txt")
  echo "first line after the show: $line"
  read -r frames _ _ seconds _ _ fps _ <<<"$line"
  seconds_ms=$(ms_of "$seconds")
  check_cmp "its seconds (ms) cover a report window" "$seconds_ms" ge 5000
  check_cmp "its seconds (ms) fall short of the hidden time ($((hidden_until - hidden_from)) ms)" \
    "$seconds_ms" lt $((hidden_until - hidden_from))
  check_cmp "it counts frames" "$frames" gt 0
  # Its rate is its frames over its seconds; the seconds are printed
  # rounded, so the two agree to a thousandth of the rate.
  if awk -v f="$frames" -v s="$seconds" -v r="$fps" 'BEGIN { d = f / s - r; exit !(d * d <= r * r / 1e6 + 1e-6) }'; then
    echo "ok   its rate is its frames over its seconds"
  else
    fail "its rate $fps is not $frames frames over $seconds seconds"
  fi
else
  fail "no console line came after the window was mapped again"
fi

finish
