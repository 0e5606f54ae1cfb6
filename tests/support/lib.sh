# shellcheck shell=bash
# Sourced by the scripts that run the real demo (e2e, soak, valgrind,
# install): a private Xvfb per script, the demo started as a user starts
# it, glwatch's records of what it did, screenshots, and the few picture
# measures the checks use. Every check runs and reports (checks.sh);
# `finish` fails the script if any did, and keeps the screenshots under
# e2e-failed/ for a look.
set -uo pipefail

SUPPORT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
TOP=$(cd "$SUPPORT_DIR/../.." && pwd)
# shellcheck source=../../scripts/xvfb.sh
source "$TOP/scripts/xvfb.sh"
# shellcheck source=../../scripts/drive.sh
source "$TOP/scripts/drive.sh"
# shellcheck source=../../scripts/python.sh
source "$TOP/scripts/python.sh"
# shellcheck source=checks.sh
source "$SUPPORT_DIR/checks.sh"

SCRIPT_NAME=$(basename "$0" .sh)
WORK=$(mktemp -d)
ENGINE_PID=""
ENGINE_ID=""
ENGINE_STATUS=""
# Deadlines of a plain run, in seconds (SLOWDOWN scales them): for the
# window to appear, for the demo to take input or draw a frame, and for
# it to end.
WINDOW_WAIT=30
STEP_WAIT=30
# shellcheck disable=SC2034  # read by the scripts
EXIT_WAIT=30
# A negative check ("no frame is drawn") watches this long after the demo
# has taken its input: a frame it asked for would come within it.
NOTHING_WATCH=2

e2e_cleanup() {
  end_child "$ENGINE_PID"
  stop_xvfb
  rm -rf "$WORK"
}
trap e2e_cleanup EXIT

# Screenshots and records: all of them into E2E_KEEP when it is set, and
# into e2e-failed/ of the working directory when a check has failed.
keep_outputs() {
  [ -n "${E2E_KEEP:-}" ] && { mkdir -p "$E2E_KEEP"; cp "$WORK"/*.png "$WORK"/*.txt "$E2E_KEEP"/ 2>/dev/null; }
  if [ "$FAILURES" -gt 0 ]; then
    local keep="$PWD/e2e-failed/$SCRIPT_NAME"
    rm -rf "$keep"
    mkdir -p "$keep"
    cp "$WORK"/* "$keep"/ 2>/dev/null
    echo "screenshots and output in $keep"
  fi
  return 0
}

# What the demo runs under: `env` and settings, see watch_gl. In a
# sanitized build the GL driver is unloaded before LeakSanitizer looks, so
# what the driver keeps until exit shows up with no module to tell it by;
# leaks are left to the memcheck tests, which name every object.
SANITIZER_OPTIONS="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
ENGINE_ENV=(env "$SANITIZER_OPTIONS")

# The frames a second glwatch holds the demo to (GLWATCH_PACE). The waits
# here are for the frame after an input, which then comes within 1/PACE s
# of it, and the checks look at what a frame shows, never how many there
# are: an animation left running between them would otherwise draw
# hundreds a second that nobody looks at, on the CPUs the other tests
# share. A script that judges the demo drawing as fast as it can sets
# PACE=0 before watch_gl.
PACE=20

# watch_gl REPORT: the demo runs with glwatch preloaded (its path in
# GLWATCH), which writes what it saw to REPORT at exit and keeps its live
# counts in LIVE and what its last frame showed in FRAME meanwhile, and
# holds it to PACE frames a second. A sanitized build has its runtime
# loaded after glwatch, which it accepts when told so.
FRAME=""
watch_gl() {
  LIVE="$WORK/live.txt"
  FRAME="$WORK/frame.txt"
  ENGINE_ENV=(env "LD_PRELOAD=$GLWATCH" "GLWATCH_REPORT=$1" "GLWATCH_SWAPS=$LIVE" "GLWATCH_FRAME=$FRAME"
    "GLWATCH_PACE=$PACE" "$SANITIZER_OPTIONS:verify_asan_link_order=0")
}

# glwatch's frame line, "EVENTS_AT_SWAP LIGHTING TEXGEN LINES DEPTH_OFF
# CALL_LISTS|TEXT", of the last frame whose line differed from the one
# before (empty before the first frame).
frame_line() {
  if [ -n "$FRAME" ]; then
    "$PYTHON" "$GLWATCH_READER" frame "$FRAME"
  else
    echo
  fi
}

# shown_text: the information line's text in the last frame swapped, as
# the demo handed it to GLUT character by character ("" with the line
# off). It waits, up to STEP_WAIT, for the frame line of the frame that
# the live line last counted.
FRAME_WANTED=0
frame_line_caught_up() {
  local line _ at
  line=$(frame_line)
  read -r at _ <<< "${line%%|*}"
  [ -n "$at" ] && [ "$at" -ge "$FRAME_WANTED" ]
}
shown_text() {
  local _
  read -r _ _ FRAME_WANTED _ <<< "$(live)"
  poll_until "$STEP_WAIT" frame_line_caught_up || true
  local line
  line=$(frame_line)
  echo "${line#*|}"
}

# check_text WHAT PATTERN: the information line of the last frame swapped
# matches the extended regular expression PATTERN, whole.
check_text() {
  local text
  text=$(shown_text)
  if [[ $text =~ ^$2$ ]]; then echo "ok   $1 ('$text')"; else fail "$1: expected /$2/, observed '$text'"; fi
}

# demo_words DEMOCASES: the words the demo shows, as it spells them
# (harness/democases): ENGINE_NAMES in the order its 'e' steps through
# them, MODE_WORDS (immediate mode, then display lists) and INFO_FORMAT,
# the information line's printf format.
ENGINE_NAMES=()
MODE_WORDS=()
INFO_FORMAT=""
demo_words() {
  local kind text
  while IFS=$'\t' read -r kind text; do
    case $kind in
      engine) ENGINE_NAMES+=("$text") ;;
      mode) MODE_WORDS+=("$text") ;;
      format) INFO_FORMAT=$text ;;
    esac
  done < <("$1" | "$PYTHON" -c '
import json, sys
table = json.load(sys.stdin)
print("format\t" + table["info_line"]["format"])
for mode in table["modes"]:
    print("mode\t" + table["info_line"][mode])
for engine in table["engines"]:
    print("engine\t" + engine["name"])
')
  if [ ${#ENGINE_NAMES[@]} -eq 0 ] || [ ${#MODE_WORDS[@]} -ne 2 ] || [ -z "$INFO_FORMAT" ]; then
    fail "$1 gave no engines, modes and information line"
    finish
  fi
}

# info_pattern NAME WORDS: the information line of engine NAME drawn in
# the mode of WORDS (of MODE_WORDS), whatever its rate.
info_pattern() {
  local pattern=${INFO_FORMAT/\%d/[0-9]+}
  pattern=${pattern/\%s/"$1"}
  echo "${pattern/\%s/"$2"}"
}

# The frames swapped so far.
frames() {
  local n _
  read -r n _ <<< "$(live)"
  echo "$n"
}

# Input and the frames it brings. `mark` notes the frames and the events
# taken so far; each input helper then adds what it sends to SENT, and
# to DRAWN the events up to the last one that asks for a frame. `taken`
# waits until the demo has taken all that was sent, `drawn` until a frame
# has also been swapped after the last event that asks for one.
MARK=""
MARK_EVENTS=0
SENT=0
DRAWN=0
mark() {
  local _
  read -r MARK MARK_EVENTS _ <<< "$(live)"
  SENT=0
  DRAWN=0
}
sends() {
  SENT=$((SENT + $1))
  [ "${2:-draws}" = draws ] && DRAWN=$SENT
  return 0
}
taken() {
  poll_until "$STEP_WAIT" events_taken $((MARK_EVENTS + SENT))
}
drawn() {
  poll_until "$STEP_WAIT" frame_after "$MARK" $((MARK_EVENTS + SENT)) $((MARK_EVENTS + DRAWN))
}

# Key presses that typing KEY makes: Shift comes first for a capital.
presses() {
  case $1 in
    [A-Z]) echo 2 ;;
    *) echo 1 ;;
  esac
}

keys() {
  mark
  local key
  for key in "$@"; do sends "$(presses "$key")"; done
  engine_keys "$ENGINE_ID" "$@"
}
# The menu's window has events of its own, which glwatch leaves out;
# engine_menu itself waits until the menu has gone, by which time the demo
# has taken all that came before the click that picked the entry. The
# uncovered window is then told to draw again: a pointer motion sent
# after that, which asks for nothing, shows when the demo has taken that
# too. A frame must follow the mark of before the menu.
menu() {
  mark
  engine_menu "$ENGINE_ID" "$@" || return 1
  local _
  read -r _ MARK_EVENTS _ <<< "$(live)"
  SENT=0
  DRAWN=0
  move 400 250 quiet
}
# drag BUTTON X1 Y1 X2 Y2 [STEPS]: the move to the start, the press, a
# motion each step (these ask for frames) and the release.
drag() {
  mark
  sends $((2 + ${6:-10}))
  sends 1 quiet
  engine_drag "$ENGINE_ID" "$@"
}
# move X Y [quiet]: the pointer to window pixel (X, Y), one motion event;
# "quiet" when it asks for no frame.
move() {
  sends 1 "${3:-draws}"
  xdotool mousemove --window "$ENGINE_ID" "$1" "$2"
}
resize() {
  mark
  sends 1
  xdotool windowsize "$ENGINE_ID" "$1" "$2" 2>/dev/null
}

# watched NAME REPORT: a figure from a glwatch report.
watched() {
  "$PYTHON" "$GLWATCH_READER" report "$1" "$2"
}

# engine_start DIR [GLUT ARGS...]: runs the demo in DIR (where it finds
# reflect.rgb), records its output, and waits for its window and, with
# glwatch, its first frame. Without arguments it gets -geometry
# 800x500+0+0: with no window manager freeglut leaves an unplaced window
# one pixel off the screen. "--bare" runs it with no arguments at all.
engine_start() {
  local dir=$1; shift
  if [ $# -eq 0 ]; then
    set -- -geometry 800x500+0+0
  elif [ "$1" = --bare ]; then
    shift
  fi
  (cd "$dir" && exec "${ENGINE_ENV[@]}" "$ENGINE" "$@") >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" &
  ENGINE_PID=$!
  ENGINE_STATUS=""
  if ! ENGINE_ID=$(engine_window "$WINDOW_WAIT"); then
    fail "the demo's window did not appear"
    cat "$WORK/stdout.txt" "$WORK/stderr.txt"
    finish
  fi
  MARK=0
  MARK_EVENTS=0
  SENT=0
  DRAWN=0
  if [ -n "$LIVE" ] && ! drawn; then
    fail "the demo drew no frame in its window"
    finish
  fi
  MARK=""
}

# Waits up to $1 seconds (SLOWDOWN scales them) for the demo to end and
# sets ENGINE_STATUS (empty when it is still running, then it is killed).
engine_wait_exit() {
  wait_exit "$ENGINE_PID" "$1"
  # shellcheck disable=SC2034  # read by the scripts
  ENGINE_STATUS=$EXIT_STATUS
  ENGINE_PID=""
}

engine_alive() {
  ! process_ended "$ENGINE_PID"
}

# snap NAME: the window now, as $WORK/NAME.png.
snap() {
  engine_screenshot "$ENGINE_ID" "$WORK/$1.png"
}

# fresh NAME: the window once a frame has been swapped after the input
# since the mark (the animation may run on).
fresh() {
  drawn || fail "$1: no frame was drawn after the input"
  MARK=""
  snap "$1"
}

# shot NAME: the window once the demo has taken the input since the mark
# and drawn the frame after it, and two screenshots in a row, with no frame
# swapped between them, are alike (the animation off). Without a mark it
# waits for the picture alone.
shot() {
  if [ -n "$MARK" ] && ! drawn; then
    fail "$1: no frame came after the input (live $(live), mark $MARK $MARK_EVENTS, sent $SENT)"
  fi
  MARK=""
  poll_until "$STEP_WAIT" still_picture "$1" || fail "$1: the picture did not stand still"
}
still_picture() {
  local before
  before=$(frames)
  engine_screenshot "$ENGINE_ID" "$WORK/.prev.png"
  engine_screenshot "$ENGINE_ID" "$WORK/$1.png"
  [ "$(frames)" = "$before" ] && [ "$(differ "$1" .prev)" = 0 ]
}

# drawn_at_size W H: the last frame was drawn after the demo took the
# size W x H.
drawn_at_size() {
  local _ w h
  read -r _ _ _ w h <<< "$(live)"
  [ "$w $h" = "$1 $2" ]
}

# animating: frames keep coming, in each of three seconds in a row.
animating() {
  local _
  for _ in 1 2 3; do
    mark
    holds 1 no_new_frame && { MARK=""; return 1; }
  done
  MARK=""
}

# frames_beyond N: N frames or more have been swapped since the mark.
frames_beyond() {
  [ "$(frames)" -ge $((MARK + $1)) ]
}

# nothing_drawn WHAT: the demo has taken the input sent since the mark,
# and no frame comes in the NOTHING_WATCH seconds after.
no_new_frame() {
  [ "$(frames)" = "$MARK" ]
}
nothing_drawn() {
  if ! taken; then
    fail "$1: the demo did not take its input (live $(live), mark $MARK $MARK_EVENTS, sent $SENT)"
  elif holds "$NOTHING_WATCH" no_new_frame; then
    echo "ok   $1: no frame is drawn"
  else
    fail "$1: a frame was drawn (frames $MARK before, $(frames) after)"
  fi
  MARK=""
}

size_of() {
  convert "$WORK/$1.png" -format '%w %h' info:
}

# differ A B [GEOMETRY]: how many pixels of screenshots A and B differ,
# within GEOMETRY (WxH+X+Y) when given. Pictures of two sizes differ in all.
differ() {
  local a="$WORK/$1.png" b="$WORK/$2.png" g=${3:+[$3]}
  if [ "$(size_of "$1")" != "$(size_of "$2")" ]; then
    echo 999999999
    return
  fi
  compare -metric AE "$a$g" "$b$g" null: 2>&1 | awk '{printf "%d\n", $1}'
}

# The colour the window is cleared to, (0.3, 0.3, 0.3) on eight bits.
BACKGROUND='srgb(76,76,76)'

# The pixels of the model: all but the colour the window is cleared to.
foreground() {
  convert "$WORK/$1.png${2:+[$2]}" -fill black -opaque "$BACKGROUND" -fill white +opaque black \
    -format '%[fx:round(mean*w*h)]' info:
}

whites() {
  convert "$WORK/$1.png${2:+[$2]}" -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:
}

# The smallest rectangle holding every foreground pixel: "W H X Y".
extent() {
  convert "$WORK/$1.png" -bordercolor "$BACKGROUND" -border 1 -format '%@' info: |
    awk -F'[x+]' '{print $1, $2, $3 - 1, $4 - 1}'
}

# The information line sits 10 pixels above the bottom-left corner in the
# 13-pixel font; the band holds the longest line with room to spare. The
# model region is everything above it.
info_band() {
  local w h
  read -r w h <<< "$(size_of "$1")"
  echo "330x30+0+$((h - 30))"
}
# without_rate SHOT NAME: screenshot SHOT, as SHOT-norate, with the
# information line painted over after the engine's name NAME: its rate and
# mode, whatever their length (41 characters at most), so that two shots
# with the same state compare whole whatever rate each frame showed.
without_rate() {
  local w h
  read -r w h <<< "$(size_of "$1")"
  convert "$WORK/$1.png" -fill "$BACKGROUND" \
    -draw "rectangle $((10 + 8 * (${#2} + 1))),$((h - 30)) $((10 + 8 * 41)),$((h - 1))" "$WORK/$1-norate.png"
}
model_region() {
  local w h
  read -r w h <<< "$(size_of "$1")"
  echo "${w}x$((h - 30))+0+0"
}

# The installed reflection image, which the demo reads before the one in
# its directory. without_installed_image sets WITHOUT_INSTALLED to what
# runs a command with that image out of sight: nothing when none is
# installed, else a private mount namespace with an empty directory
# mounted over the image's (as root). It fails when neither can be had.
INSTALLED_IMAGE=/usr/local/share/tavolin/reflect.rgb
WITHOUT_INSTALLED=()
without_installed_image() {
  WITHOUT_INSTALLED=()
  [ -e "$INSTALLED_IMAGE" ] || return 0
  local empty="$WORK/no-installed-image"
  mkdir -p "$empty"
  # shellcheck disable=SC2016
  WITHOUT_INSTALLED=(unshare --mount --propagation private -- sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
    hide "$empty" "$(dirname "$INSTALLED_IMAGE")")
  "${WITHOUT_INSTALLED[@]}" test ! -e "$INSTALLED_IMAGE" 2>/dev/null
}

# One private server per script, so scripts can run side by side.
start_xvfb || exit 1
