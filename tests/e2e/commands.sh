#!/usr/bin/env bash
# Every command as a user gives it, by its key or by its entry in the
# right-button menu (the first argument says which), against the real
# demo. With the animation stopped each command's frame is compared with
# the frame before it, and the information line's text of each frame (as
# glwatch saw it drawn) with what the commands so far make of it; pressing
# the command's key until its state has come round again must give back
# the first picture exactly but for the rate's digits, which for a menu
# entry shows that it did what its key does.
# Usage: commands.sh key|menu ENGINE GLWATCH DEMOCASES
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
BY=$1
ENGINE=$2
GLWATCH=$3
demo_words "$4"

# key  menu entry  where the first press shows  presses that come round
COMMANDS=(
  "b 4 model 2"
  "x 6 model 2"
  "i 5 info 2"
  "m 2 model 3"
  "e 1 model 3"
  "d 3 mode 2"
)

# What the information line must say, kept apart from the demo: which
# engine, which mode, and whether the line is shown; the words for them
# are the demo's own (demo_words).
ENGINES=("${ENGINE_NAMES[@]}")
engine=0
lists=0
info=1
# pressed KEY: the state the command of KEY leaves.
pressed() {
  case $1 in
    e) engine=$(((engine + 1) % ${#ENGINES[@]})) ;;
    d) lists=$((1 - lists)) ;;
    i) info=$((1 - info)) ;;
  esac
}
expected_text() {
  if [ "$info" -eq 0 ]; then
    echo ""
  else
    info_pattern "${ENGINES[engine]}" "${MODE_WORDS[lists]}"
  fi
}

# run_command KEY ENTRY: the command once, the way this run gives commands.
run_command() {
  if [ "$BY" = menu ]; then
    menu "$2" || fail "menu entry $2 could not be picked"
  else
    keys "$1"
  fi
}

# moving NAME: the crank turns, so a later frame shows another picture.
# Whole-degree steps may give a few frames in a row alike.
# shellcheck disable=SC2317  # run through poll_until
picture_moved() {
  snap "$1-b"
  [ "$(differ "$1-a" "$1-b")" -gt 0 ]
}
moving() {
  snap "$1-a"
  if poll_until "$STEP_WAIT" picture_moved "$1"; then echo 1; else echo 0; fi
}

watch_gl "$WORK/glwatch.txt"
engine_start "$(dirname "$ENGINE")"

check_eq "the crank turns at start-up: the picture changes" 1 "$(moving start)"
run_command a 0
shot stopped
mark
nothing_drawn "${BY} a: the crank stands still"
snap stopped-later
check_eq "${BY} a: the picture stands still" 0 "$(differ stopped stopped-later)"

# 'r' is key-only. 72 steps of 5 degrees are a whole turn, 36 half of one.
# The information line's rate changes in such a burst of frames; the
# pictures are compared above it.
if [ "$BY" = key ]; then
  turn() {
    mark
    sends "$1"
    # shellcheck disable=SC2046
    xdotool key --delay 5 $(printf 'r %.0s' $(seq 1 "$1"))
  }
  turn 36
  shot half-turn
  check_cmp "key r 36 times: half a turn shows another picture" "$(differ stopped half-turn "$(model_region stopped)")" gt 1000
  turn 36
  shot whole-turn
  # Rounding at 360 degrees more may move an edge pixel; a degree off
  # would move thousands.
  check_cmp "key r 72 times: a whole turn gives back the first picture (pixels that differ)" \
    "$(differ stopped whole-turn "$(model_region stopped)")" le 50
fi

keys r
shot stepped
check_cmp "key r: the crank steps" "$(differ stopped stepped "$(model_region stepped)")" gt 100
keys r
shot base
check_cmp "key r again: the crank steps" "$(differ stepped base "$(model_region base)")" gt 100
check_cmp "the information line is drawn" "$(whites base "$(info_band base)")" gt 100
check_text "the information line: the engine, its rate and the mode" "$(expected_text)"
without_rate base "${ENGINES[engine]}"

# Keys without a command ask for no frame at all.
if [ "$BY" = key ]; then
  for key in A c 5 space; do
    keys "$key"
    nothing_drawn "key $key"
    snap "ignored-$key"
    check_eq "key $key: nothing changes" 0 "$(differ base "ignored-$key")"
  done
fi

for row in "${COMMANDS[@]}"; do
  read -r key entry shows cycle <<<"$row"
  name="$BY $key"
  run_command "$key" "$entry"
  pressed "$key"
  shot "$key-1"
  model=$(differ base "$key-1" "$(model_region base)")
  case $shows in
    model)
      check_cmp "$name: the model's picture changes" "$model" gt 500
      ;;
    info)
      check_eq "$name: the model's picture stays" 0 "$model"
      check_eq "$name: the information line is gone" 0 "$(whites "$key-1" "$(info_band base)")"
      ;;
    mode)
      check_eq "$name: the model's picture stays" 0 "$model"
      check_cmp "$name: the information line changes" "$(differ base "$key-1" "$(info_band base)")" gt 20
      check_cmp "$name: the information line is still there" "$(whites "$key-1" "$(info_band base)")" gt 100
      ;;
  esac
  check_text "$name: the information line" "$(expected_text)"
  for press in $(seq 2 "$cycle"); do
    keys "$key"
    pressed "$key"
    shot "$key-$press"
    check_text "$name, then key $key: the information line" "$(expected_text)"
    if [ "$press" -lt "$cycle" ]; then
      check_cmp "$name, then key $key: the picture changes again" "$(differ "$key-$((press - 1))" "$key-$press")" gt 500
    fi
  done
  without_rate "$key-$cycle" "${ENGINES[engine]}"
  check_eq "$name, then key $key to $cycle presses: the first picture is back but for the rate" \
    0 "$(differ base-norate "$key-$cycle-norate")"
done

run_command a 0
fresh restarting
check_eq "${BY} a again: the crank turns again" 1 "$(moving restarted)"
finish
