#!/usr/bin/env bash
# The Windows demo under Wine, as a user runs it from an unzipped folder
# whose name has a blank and letters outside ASCII, started from another
# directory, on a private Xvfb: its console line, the keys e (the engine
# in the information line, read off the window in freeglut's 8x13 font),
# m (the style: the lit model turns to unlit lines) and Esc (exit code 0);
# then, with no image beside it, the message and exit code 1. glwatch cannot
# go into a Windows process, so what was drawn is read from the window's
# pixels. The demo runs under exitcode.exe (tests/windows/exitcode.cpp),
# which prints the exit code the demo ended with: Wine's server kills a
# program's process soon after the program has ended, so on a loaded
# machine, where the exit can linger, the demo's Unix status is 137
# whatever it ended with, while the server keeps the code it gave.
# usage: demo.sh ENGINE_EXE REFLECT_RGB
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[ $# -eq 2 ] || { echo "usage: $0 ENGINE_EXE REFLECT_RGB" >&2; exit 2; }
EXITCODE_EXE=$(dirname "$1")/exitcode.exe
needs "$1" "$2" "$EXITCODE_EXE"
# Wine turns the folder "Sans imàge" into the program's paths, and what it
# prints back into bytes, through the locale's charset: a machine with no
# locale set (a bare Debian's root) would mangle the "à".
export LC_ALL=C.UTF-8
engine_exe=$(realpath "$1")
EXITCODE_EXE=$(realpath "$EXITCODE_EXE")
reflect=$(realpath "$2")
INFOLINE=$TOP/tests/windows/infoline.py
WINDOW_WAIT=60
STEP_WAIT=30
CONSOLE_WAIT=30
CONSOLE_LINE='^[0-9]+ frames in +[0-9]+\.[0-9]{3} seconds = +[0-9]+\.[0-9]{3} FPS'$'\r''?$'

windows_start window

folder="$WORK/Démo folder"
mkdir -p "$folder" "$WORK/elsewhere"
cp "$engine_exe" "$folder/engine.exe"
cp "$reflect" "$folder/reflect.rgb"

# The image installed on this machine is the first place the demo looks,
# even under Wine (Z: is /): the run without an image needs it hidden, by
# an empty directory mounted over its own in a private mount namespace.
INSTALLED_IMAGE=/usr/local/share/tavolin/reflect.rgb
hidden=()
if [ -e "$INSTALLED_IMAGE" ]; then
  mkdir -p "$WORK/empty"
  # shellcheck disable=SC2016
  hidden=(unshare --mount --propagation private -- sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
    hide "$WORK/empty" "$(dirname "$INSTALLED_IMAGE")")
  "${hidden[@]}" test ! -e "$INSTALLED_IMAGE" 2>/dev/null || hidden=(cannot-hide)
fi

# start FOLDER [PREFIX...]: the demo of FOLDER, from $WORK/elsewhere,
# under exitcode.exe, its output in $WORK/stdout.txt and stderr.txt, where
# exitcode.exe's last line goes.
start() {
  local dir=$1
  shift
  (cd "$WORK/elsewhere" &&
    exec "$@" "$WINE" "$EXITCODE_EXE" "$(windows_path "$dir/engine.exe")" -geometry 800x500+0+0) \
    >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" &
  BACKGROUND_PID=$!
}
# The exit code exitcode.exe read, once the demo has ended ("" before).
exit_code() {
  sed -n -e 's/^exitcode: \([0-9][0-9]*\)\r\{0,1\}$/\1/p' "$WORK/stderr.txt" | tail -n 1
}
# The demo still runs: exitcode.exe has not said how it ended, and runs.
# Wine gives a program whose process is killed while it runs the exit
# code 0, so a demo that ends before Esc is how such a kill shows.
# shellcheck disable=SC2317  # run through poll_until too
demo_runs() {
  [ -z "$(exit_code)" ] && ! process_ended "$BACKGROUND_PID"
}
# wait_end SECONDS: STATUS is the demo's exit code once it has ended, or
# "running" (it is then stopped), or what went wrong in exitcode.exe;
# AT_EXIT names exitcode.exe's own kill at exit, after its line.
STATUS=""
AT_EXIT=""
wait_end() {
  local code
  AT_EXIT=""
  if ! wait_exit "$BACKGROUND_PID" "$1"; then
    STATUS=running
  else
    code=$(exit_code)
    if [ -z "$code" ]; then
      STATUS="unknown: exitcode.exe ended with status $EXIT_STATUS and no exit code: $(tail -c 300 "$WORK/stderr.txt")"
    elif [ "$EXIT_STATUS" -eq 0 ]; then
      STATUS=$code
    elif [ "$EXIT_STATUS" -eq 137 ]; then
      # As Wine's server kills any program whose exit lingers: exitcode.exe
      # had printed its line, and had nothing left to do.
      STATUS=$code
      AT_EXIT=" (exitcode.exe killed by Wine's server as it exited, after its line)"
    else
      STATUS="unknown: exitcode.exe ended with status $EXIT_STATUS after its line"
    fi
  fi
  BACKGROUND_PID=""
}

# poll_running SECONDS COMMAND...: poll_until COMMAND, given up at once
# when the demo has ended: a demo that is gone shows nothing more.
POLL_DONE=no
# shellcheck disable=SC2317  # run through poll_until
done_or_ended() {
  if "$@"; then
    POLL_DONE=yes
    return 0
  fi
  ! demo_runs
}
poll_running() {
  local seconds=$1
  shift
  POLL_DONE=no
  poll_until "$seconds" done_or_ended "$@"
  [ "$POLL_DONE" = yes ]
}
# What a failed check adds when the demo has ended meanwhile.
ended_note() {
  local code
  code=$(exit_code)
  demo_runs || echo " (the demo has ended, exit code ${code:-not told})"
}

snap() {
  engine_screenshot "$WINDOW_ID" "$WORK/$1.png" 2>/dev/null
}
shown_text() {
  snap "$1" && "$PYTHON" "$INFOLINE" "$WORK/$1.png"
}
# text_is NAME PATTERN: a screenshot of the window, named NAME, whose
# information line matches the extended regular expression, whole.
# shellcheck disable=SC2317  # run through poll_until
text_is() {
  local text
  text=$(shown_text "$1") && [[ $text =~ ^$2$ ]]
}
# check_text WHAT PATTERN: the line comes to match PATTERN within the
# deadline (the frames keep coming: the animation runs).
check_text() {
  if poll_running "$STEP_WAIT" text_is "$1" "$2"; then
    ok "$1: the information line reads '$(shown_text "$1")'"
  else
    fail "$1: expected the information line /$2/, observed '$(shown_text "$1")'$(ended_note)"
  fi
}
# The model's pixels darker than the background in some channel, above
# the line's band. Lit, the faces turned from the light are; unlit
# wireframe lines blend their part's colour, brighter than the background
# in every channel, with the background, and none are.
dark_pixels() {
  "$PYTHON" -c '
import sys
from PIL import Image
picture = Image.open(sys.argv[1]).convert("RGB")
width, height = picture.size
pixels = picture.load()
print(sum(1 for y in range(height - 30) for x in range(width) if min(pixels[x, y]) < 60))' "$WORK/$1.png"
}
# shellcheck disable=SC2317  # run through poll_until
few_dark() {
  snap "$1" && [ "$(dark_pixels "$1")" -le "$2" ]
}

# ---- the console line, the keys, Esc ----
start "$folder"
if ! poll_running "$WINDOW_WAIT" demo_window_mapped; then
  fail "the demo's window did not appear$(ended_note)"
  cat "$WORK/stdout.txt" "$WORK/stderr.txt"
  finish
fi
WINDOW_ID=$(demo_window)
# With no window manager Wine gives its window the keyboard only once it
# has been clicked: one left click, with no drag, turns nothing.
xdotool mousemove --window "$WINDOW_ID" 400 250 click 1
if poll_running "$CONSOLE_WAIT" grep -q -E "$CONSOLE_LINE" "$WORK/stdout.txt"; then
  ok "console line: $(grep -m 1 -E "$CONSOLE_LINE" "$WORK/stdout.txt" | tr -d '\r')"
else
  fail "no console line in $CONSOLE_WAIT s: $(head -c 300 "$WORK/stdout.txt")$(ended_note)"
fi
check_text v6 'V-6  [0-9]+ FPS  Immediate mode'
engine_keys "$WINDOW_ID" e
check_text inline4 'Inline-4  [0-9]+ FPS  Immediate mode'
if snap inline4-shaded && shaded=$(dark_pixels inline4-shaded) && [ "$shaded" -ge 200 ]; then
  engine_keys "$WINDOW_ID" m
  if poll_running "$STEP_WAIT" few_dark wireframe $((shaded / 20)); then
    ok "m: the model is drawn unlit ($shaded pixels darker than the background shaded, $(dark_pixels wireframe) after m)"
  else
    fail "m: the model is still lit ($shaded pixels darker than the background shaded, $(dark_pixels wireframe) after m)$(ended_note)"
  fi
  check_text wireframe-line 'Inline-4  [0-9]+ FPS  Immediate mode'
else
  fail "the shaded Inline-4 has too few shadowed pixels to tell its style from another: ${shaded:-none}$(ended_note)"
fi
# A demo gone before Esc was killed, or ended by itself: either fails,
# whatever exit code Wine gives it.
if demo_runs; then
  engine_keys "$WINDOW_ID" Escape
  wait_end 30
  if [ "$STATUS" = 0 ]; then ok "Esc: exit code 0$AT_EXIT"; else fail "Esc: exit code $STATUS, not 0"; fi
else
  wait_end 30
  fail "Esc: the demo had ended before Esc, with exit code $STATUS (Wine gives a program killed while it runs 0)"
fi

# ---- no image ----
bare="$WORK/Sans imàge"
mkdir -p "$bare"
cp "$engine_exe" "$bare/engine.exe"
if [ "${hidden[*]}" = cannot-hide ]; then
  skip "no image: $INSTALLED_IMAGE is installed and cannot be hidden here"
else
  start "$bare" "${hidden[@]}"
  wait_end 60
  if [ "$STATUS" = 1 ]; then ok "no image: exit code 1$AT_EXIT"; else fail "no image: exit code $STATUS, not 1"; fi
  message=$(tr -d '\r' <"$WORK/stdout.txt")
  if [[ $message =~ ^"Error: couldn't load texture image file "[^$'\n']*reflect\.rgb$ ]]; then
    ok "no image: '$message'"
  else
    fail "no image: the console says '$message'"
  fi
  # Every place tried is named, the folder of the executable as it is.
  if grep -q -F "Sans imàge/reflect.rgb" "$WORK/stderr.txt"; then
    ok "no image: the place beside engine.exe is named"
  else
    fail "no image: the place beside engine.exe is not named: $(head -c 600 "$WORK/stderr.txt")"
  fi
  # The same on a console (Wine's, over the pseudo-terminal script gives
  # it): the terminal gets the folder's name in UTF-8, whatever the
  # console's code page.
  if command -v script >/dev/null; then
    (cd "$WORK/elsewhere" &&
      exec "${hidden[@]}" script -qefc "$(printf '%q ' "$WINE" "$bare/engine.exe" -geometry 800x500+0+0)" /dev/null) \
      </dev/null >"$WORK/console.raw" 2>&1 &
    BACKGROUND_PID=$!
    # Its output is what is judged here, not how it ended.
    wait_exit "$BACKGROUND_PID" 60
    BACKGROUND_PID=""
    if ! shown=$("$PYTHON" "$TOP/tests/windows/console.py" "$WORK/console.raw" 2>&1); then
      fail "no image, on a console: the terminal got no UTF-8 ($shown)"
    elif grep -q -F "Sans imàge/reflect.rgb: No such file or directory" <<<"$shown"; then
      ok "no image, on a console: '$(grep -m 1 -F "Sans imàge/reflect.rgb" <<<"$shown")'"
    else
      fail "no image, on a console: the place beside engine.exe is not shown: $(head -c 600 <<<"$shown")"
    fi
  else
    skip "no image, on a console: no script (util-linux) to give Wine a terminal"
  fi
fi

finish
