# shellcheck shell=bash
# Sourced by the scripts that run the real demo: find its window, type on
# it, take screenshots of it, and read from glwatch what it has taken and
# drawn. Needs DISPLAY, xdotool, xwd and convert.
#
# Every wait is a condition polled against a deadline. Deadlines are given
# for a plain run and multiplied by SLOWDOWN, the one factor by which a
# script says its demo runs slower (memcheck.sh sets it).
SLOWDOWN=${SLOWDOWN:-1}
POLL=0.05  # seconds between two looks at a condition

DRIVE_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/python.sh
source "$DRIVE_TOP/scripts/python.sh"

# Milliseconds on the wall clock.
now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((t / 1000))
}

# ms_of SECONDS: SECONDS (a decimal figure) in milliseconds.
ms_of() {
  local s=$1 whole frac=""
  whole=${s%%.*}
  [[ $s == *.* ]] && frac=${s#*.}
  frac="${frac}000"
  echo $((10#${whole:-0} * 1000 + 10#${frac:0:3}))
}

# poll_until SECONDS COMMAND...: runs COMMAND until it succeeds, for at
# most SECONDS times SLOWDOWN; fails if it never did.
poll_until() {
  local deadline=$(($(now_ms) + $(ms_of "$1") * SLOWDOWN))
  shift
  while :; do
    "$@" && return 0
    [ "$(now_ms)" -ge "$deadline" ] && break
    sleep "$POLL"
  done
  "$@"
}

# process_ended PID: the child PID has exited (a zombie not yet waited
# for counts as ended).
process_ended() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
  [ "$state" = Z ]
}

# end_child PID: the child PID, if it still runs, is ended and waited for
# (nothing for an empty PID): what a script's exit trap does with the
# processes it started. The child's status, its signal's, is no failure:
# under set -e it would end the trap with it, the script's own lost.
end_child() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
  return 0
}

# wait_exit PID SECONDS: waits up to SECONDS (times SLOWDOWN) for the child
# PID to end. EXIT_STATUS is then its exit status; when it was still
# running it is killed, EXIT_STATUS is empty and wait_exit fails.
EXIT_STATUS=""
# shellcheck disable=SC2034  # EXIT_STATUS is read by the scripts that call it
wait_exit() {
  if poll_until "$2" process_ended "$1"; then
    wait "$1"
    EXIT_STATUS=$?
    return 0
  fi
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  EXIT_STATUS=""
  return 1
}

# holds SECONDS COMMAND...: COMMAND succeeds every time it is tried over
# SECONDS times SLOWDOWN; fails as soon as it does not.
holds() {
  local deadline=$(($(now_ms) + $(ms_of "$1") * SLOWDOWN))
  shift
  while [ "$(now_ms)" -lt "$deadline" ]; do
    "$@" || return 1
    sleep "$POLL"
  done
  "$@"
}

# glwatch's files are read by its reader, tools/glwatch.py, which the
# benchmark uses too; the live line alone is read here as well (live).
# shellcheck disable=SC2034  # read by the scripts that source this one
GLWATCH_READER=$DRIVE_TOP/tools/glwatch.py

# glwatch's live line, "SWAPS EVENTS EVENTS_AT_SWAP WIDTH HEIGHT", from
# the file LIVE that the demo's GLWATCH_SWAPS names (zeros before the
# first frame, and with no LIVE set). Every wait on the demo reads it at
# each poll, 20 times a second, and a Python started for each read cost
# a poll 20 ms of CPU: it is read by the shell itself, as glwatch.py reads
# it (until two reads agree; five whole numbers, or zeros), which
# tests/e2e/live_line.sh holds it to.
LIVE=""
live() {
  local line="" again _ fields=()
  if [ -n "$LIVE" ]; then
    { IFS= read -r line <"$LIVE" || :; } 2>/dev/null
    for _ in 1 2 3 4 5; do
      again=""
      { IFS= read -r again <"$LIVE" || :; } 2>/dev/null
      [ "$again" = "$line" ] && break
      line=$again
    done
    read -ra fields <<<"$line"
    if [ ${#fields[@]} -eq 5 ]; then
      local field numbers=()
      for field in "${fields[@]}"; do
        [[ $field =~ ^([-+]?)0*([0-9]+)$ ]] || break
        field=${BASH_REMATCH[2]}
        [ "${BASH_REMATCH[1]}" = - ] && [ "$field" != 0 ] && field=-$field
        numbers+=("$field")
      done
      [ ${#numbers[@]} -eq 5 ] && { echo "${numbers[*]}"; return; }
    fi
  fi
  echo "0 0 0 0 0"
}

# events_taken EVENTS: the demo has taken EVENTS events, or more.
events_taken() {
  local _ events
  read -r _ events _ <<< "$(live)"
  [ "$events" -ge "$1" ]
}

# frame_after SWAPS EVENTS DRAWN: the demo has taken EVENTS events (or
# more), and swapped a frame later than its SWAPS-th after it had taken
# DRAWN of them.
frame_after() {
  local swaps events at_swap _
  read -r swaps events at_swap _ <<< "$(live)"
  [ "$swaps" -gt "$1" ] && [ "$events" -ge "$2" ] && [ "$at_swap" -ge "$3" ]
}

# The id of the mapped window named $1, if there is one.
mapped_window() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# The demo's window, found by the title the demo gives it (app.cpp, at
# glutCreateWindow): its id while it is mapped.
DEMO_TITLE='^OpenGL Engine Demo$'
demo_window() {
  mapped_window "$DEMO_TITLE"
}
demo_window_mapped() {
  [ -n "$(demo_window)" ]
}

# Waits (up to $1 seconds, default 10) until the demo's window is mapped
# and prints its id.
engine_window() {
  poll_until "${1:-10}" demo_window_mapped || return 1
  demo_window
}

# Types the keys on the window. The focus is put on it first: with no
# window manager it would otherwise follow the pointer. Fails at the first
# key xdotool does not type: its status, or its warning of a name it has
# no key for, which it skips and still exits 0.
engine_keys() {
  local id=$1; shift
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  local key said status
  for key in "$@"; do
    said=$(xdotool key --clearmodifiers "$key" 2>&1)
    status=$?
    [ -n "$said" ] && echo "$said" >&2
    if [ "$status" -ne 0 ] || grep -q 'No such key name' <<<"$said"; then
      echo "xdotool did not type the key '$key' (status $status)" >&2
      return 1
    fi
  done
}

# Saves the window's contents as a PNG.
engine_screenshot() {
  local id=$1 out=$2
  xwd -silent -id "$id" | convert xwd:- "$out"
}

# Waits (up to $2 seconds) until file $1 has a line matching $3.
wait_for_line() {
  poll_until "$2" grep -q -E "$3" "$1" 2>/dev/null
}

# Presses button $2 at window pixel ($3, $4), moves to ($5, $6) in $7 steps
# (default 10), one motion event each, and releases it there. Each point
# differs from the one before, so each step is one motion event.
engine_drag() {
  local id=$1 button=$2 x1=$3 y1=$4 x2=$5 y2=$6 steps=${7:-10}
  local moves=() i
  for i in $(seq 1 "$steps"); do
    moves+=(mousemove --window "$id" $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps)))
  done
  xdotool mousemove --window "$id" "$x1" "$y1" mousedown "$button" "${moves[@]}" mouseup "$button"
}

# The pop-up menu's own window while it is mapped: "ID X Y WIDTH HEIGHT".
MENU_NAME='^freeglut menu$'
menu_geometry() {
  local menu X Y WIDTH HEIGHT SCREEN WINDOW
  menu=$(mapped_window "$MENU_NAME")
  [ -n "$menu" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  echo "$menu $X $Y $WIDTH $HEIGHT"
}
menu_shown() {
  [ -n "$(mapped_window "$MENU_NAME")" ]
}
menu_gone() {
  ! menu_shown
}

# Opens the pop-up menu with the right button on the window's last column,
# so that it unfolds over the empty screen beside the window, and picks
# entry $2 (0 is the top one) of its $3 entries (default 8) with the left
# button. The menu's own window gives its place; the rows are all of one
# height, so its height over the count places each. A right click that
# brought no menu is given again, a few times. Ends when the menu has gone.
engine_menu() {
  local id=$1 index=$2 count=${3:-8}
  # shellcheck disable=SC2034  # set by the eval, not all of them read
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  local px=$((X + WIDTH - 1)) py=$((Y + 10)) attempt menu mx my mh
  for attempt in 1 2 3; do
    xdotool mousemove "$px" "$py" click 3
    poll_until 10 menu_shown && break
    echo "no menu after right click $attempt" >&2
  done
  # Here-strings, not process substitutions, throughout: under load bash
  # 5.2 was seen to wait for ever on a process substitution's child.
  local geometry
  if ! geometry=$(menu_geometry) || ! read -r menu mx my _ mh <<< "$geometry" ||
    [ "$mx" -lt $((X + WIDTH - 1)) ] || [ "$mh" -lt "$count" ]; then
    echo "the pop-up menu did not appear beside the window" >&2
    return 1
  fi
  local y=$((my + (2 * index + 1) * mh / (2 * count)))
  xdotool mousemove $((mx + 8)) "$y" click 1
  if ! poll_until 10 menu_gone; then
    echo "the pop-up menu stayed open after the click on entry $index" >&2
    return 1
  fi
}
