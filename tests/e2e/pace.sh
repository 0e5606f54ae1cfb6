#!/usr/bin/env bash
# glwatch's pace (GLWATCH_PACE) on the real demo as it animates. Held to
# N frames a second, each swap returns no sooner than 1/N s after the one
# before returned, so over any span of T seconds its live count grows by
# at most N*T + 1: the first frame counted may come at the span's very
# start. That is a bound, not a rate: it holds however loaded the machine
# is, and a pace that held nothing back breaks it within a few frames. A
# pace follows its N: paced at 20, the demo goes past what a pace of 5
# lets through. 0, empty and unset hold nothing: the demo goes past what
# a pace of 30 (the highest the tests use) lets through, as an unpaced
# software GL does many times over. Each "goes past" is polled against a deadline; a demo starved
# below those few frames a second would fail it, not pass it.
# Usage: pace.sh ENGINE GLWATCH
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
ENGINE=$1
# shellcheck disable=SC2034  # lib.sh preloads it (watch_gl)
GLWATCH=$2
BUILD_DIR=$(dirname "$ENGINE")

# GLWATCH_PACE  the bound it must keep  the pace whose bound it must pass
CASES=(
  "5 5 -"
  "20 20 5"
  "0 - 30"
  "empty - 30"
  "unset - 30"
)
# The frames over which a paced demo's bound is checked: two seconds'
# worth at its pace. One frame is added to N*T + 1 for the two clocks
# (the pace sleeps on the monotonic one, the test reads the wall clock).
SPAN_SECONDS=2
SLACK_FRAMES=2

# Microseconds on the wall clock.
now_us() {
  echo "${EPOCHREALTIME/[.,]/}"
}

# past_bound N: the frames since the mark are more than a pace of N lets
# through since START_US.
# shellcheck disable=SC2317  # run through poll_until
past_bound() {
  local n count
  n=$(frames)
  count=$((n - MARK))
  [ $((count * 1000000)) -gt $(($1 * ($(now_us) - START_US) + SLACK_FRAMES * 1000000)) ]
}

# rate COUNT MICROSECONDS: frames a second, to one decimal place.
rate() {
  echo "$(($1 * 10000000 / $2 / 10)).$(($1 * 10000000 / $2 % 10))"
}

for row in "${CASES[@]}"; do
  read -r pace bound passes <<<"$row"
  watch_gl "$WORK/glwatch-$pace.txt"
  # The environment of watch_gl with the pace as the case has it, and one
  # rasterizer thread, as wherever rates are compared.
  env_of_case=(env -u GLWATCH_PACE LP_NUM_THREADS=1)
  for setting in "${ENGINE_ENV[@]:1}"; do
    [[ $setting == GLWATCH_PACE=* ]] || env_of_case+=("$setting")
  done
  case $pace in
    unset) ;;
    empty) env_of_case+=("GLWATCH_PACE=") ;;
    *) env_of_case+=("GLWATCH_PACE=$pace") ;;
  esac
  ENGINE_ENV=("${env_of_case[@]}")
  engine_start "$BUILD_DIR"
  MARK=$(frames)
  START_US=$(now_us)
  if [ "$passes" != - ]; then
    if poll_until "$STEP_WAIT" past_bound "$passes"; then
      count=$(($(frames) - MARK)) span=$(($(now_us) - START_US))
      echo "ok   GLWATCH_PACE=$pace: $count frames in $((span / 1000)) ms, more than a pace of $passes lets through" \
        "($(rate "$count" "$span") a second)"
    else
      fail "GLWATCH_PACE=$pace: no more frames than a pace of $passes lets through in $STEP_WAIT s" \
        "($(($(frames) - MARK)) frames)"
    fi
  fi
  if [ "$bound" != - ]; then
    poll_until "$STEP_WAIT" frames_beyond $((bound * SPAN_SECONDS)) || fail "GLWATCH_PACE=$pace: the demo stalled"
    count=$(($(frames) - MARK))
    span=$(($(now_us) - START_US))
    allowed=$((bound * span / 1000000 + 1))
    if [ $((count * 1000000)) -le $((bound * span + SLACK_FRAMES * 1000000)) ]; then
      echo "ok   GLWATCH_PACE=$pace: $count frames in $((span / 1000)) ms ($(rate "$count" "$span") a second)," \
        "at most $allowed + 1 let through"
    else
      fail "GLWATCH_PACE=$pace: $count frames in $((span / 1000)) ms, more than the $allowed + 1 a pace of" \
        "$bound lets through"
    fi
  fi
  engine_keys "$ENGINE_ID" Escape
  engine_wait_exit "$EXIT_WAIT"
  check_eq "GLWATCH_PACE=$pace: Esc ends the demo with status 0" 0 "${ENGINE_STATUS:-still running}"
done
finish
