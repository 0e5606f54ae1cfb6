# Sourced by the end-to-end scripts: a private Xvfb per script, the demo
# started as a user starts it, screenshots, and the few picture measures
# the checks use. Every check runs and reports; `finish` fails the script
# if any did, and keeps the screenshots under e2e-failed/ for a look.
set -uo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
TOP=$(cd "$E2E_DIR/../.." && pwd)
# shellcheck source=../../scripts/xvfb.sh
source "$TOP/scripts/xvfb.sh"
# shellcheck source=../../scripts/drive.sh
source "$TOP/scripts/drive.sh"

SCRIPT_NAME=$(basename "$0" .sh)
WORK=$(mktemp -d)
FAILURES=0
ENGINE_PID=""
ENGINE_ID=""
ENGINE_STATUS=""
WINDOW_WAIT=10  # seconds for the window to appear

e2e_cleanup() {
  if [ -n "$ENGINE_PID" ] && kill -0 "$ENGINE_PID" 2>/dev/null; then
    kill "$ENGINE_PID" 2>/dev/null
    wait "$ENGINE_PID" 2>/dev/null
  fi
  stop_xvfb
  rm -rf "$WORK"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL $*"
  FAILURES=$((FAILURES + 1))
}

# check WHAT EXPECTED OBSERVED: string equality.
check_eq() {
  if [ "$2" = "$3" ]; then echo "ok   $1"; else fail "$1: expected '$2', observed '$3'"; fi
}

# check_cmp WHAT OBSERVED OP BOUND, OP one of the test(1) integer operators.
check_cmp() {
  if [ "$2" "-$3" "$4" ]; then echo "ok   $1 ($2 $3 $4)"; else fail "$1: expected $3 $4, observed $2"; fi
}

finish() {
  [ -n "${E2E_KEEP:-}" ] && { mkdir -p "$E2E_KEEP"; cp "$WORK"/*.png "$WORK"/*.txt "$E2E_KEEP"/ 2>/dev/null; }
  if [ "$FAILURES" -gt 0 ]; then
    local keep="$PWD/e2e-failed/$SCRIPT_NAME"
    rm -rf "$keep"
    mkdir -p "$keep"
    cp "$WORK"/* "$keep"/ 2>/dev/null
    echo "$FAILURES check(s) failed; screenshots and output in $keep"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# What the demo runs under: `env` and settings, see watch_gl. In a
# sanitized build the GL driver is unloaded before LeakSanitizer looks, so
# what the driver keeps until exit shows up with no module to tell it by;
# leaks are left to the memcheck tests, which name every object.
SANITIZER_OPTIONS="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
ENGINE_ENV=(env "$SANITIZER_OPTIONS")

# watch_gl REPORT: the demo runs with glwatch preloaded (its path in
# GLWATCH), which writes what it saw to REPORT at exit and keeps its swap
# count in SWAPS meanwhile. A sanitized build has its runtime loaded after
# glwatch, which it accepts when told so.
SWAPS=""
watch_gl() {
  SWAPS="$WORK/swaps.txt"
  ENGINE_ENV=(env "LD_PRELOAD=$GLWATCH" "GLWATCH_REPORT=$1" "GLWATCH_SWAPS=$SWAPS"
    "$SANITIZER_OPTIONS:verify_asan_link_order=0")
}

# The frames swapped so far, with glwatch preloaded.
frames() {
  local n=0
  [ -n "$SWAPS" ] && [ -s "$SWAPS" ] && read -r n <"$SWAPS"
  echo "${n:-0}"
}

# Input that should bring a frame: `shot` then waits for a frame swapped
# after it, however loaded the machine, before it looks.
MARK=""
mark() {
  MARK=$(frames)
}
keys() {
  mark
  engine_keys "$ENGINE_ID" "$@"
}
menu() {
  mark
  engine_menu "$ENGINE_ID" "$@"
}
drag() {
  mark
  engine_drag "$ENGINE_ID" "$@"
}
resize() {
  mark
  xdotool windowsize "$ENGINE_ID" "$1" "$2" 2>/dev/null
}

# watched NAME REPORT: a figure from a glwatch report.
watched() {
  awk -v k="$1" '$1 == k { print $2 }' "$2"
}

# engine_start DIR [GLUT ARGS...]: runs the demo in DIR (where it finds
# reflect.rgb), records its output, and waits for its window. Without
# arguments it gets -geometry 800x500+0+0: with no window manager freeglut
# leaves an unplaced window one pixel off the screen. "--bare" runs it
# with no arguments at all.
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
  sleep 0.5
}

# Waits up to $1 seconds for the demo to end and sets ENGINE_STATUS (empty
# when it is still running, then it is killed).
engine_wait_exit() {
  local tries=$(($1 * 10)) state
  for _ in $(seq 1 "$tries"); do
    state=$(awk '{print $3}' "/proc/$ENGINE_PID/stat" 2>/dev/null) || state=Z
    [ "$state" = Z ] && break
    sleep 0.1
  done
  if [ "${state:-Z}" = Z ]; then
    wait "$ENGINE_PID"
    ENGINE_STATUS=$?
  else
    kill "$ENGINE_PID" 2>/dev/null
    wait "$ENGINE_PID" 2>/dev/null
    ENGINE_STATUS=""
  fi
  ENGINE_PID=""
}

engine_alive() {
  local state
  state=$(awk '{print $3}' "/proc/$ENGINE_PID/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

# snap NAME: the window now, as $WORK/NAME.png.
snap() {
  engine_screenshot "$ENGINE_ID" "$WORK/$1.png"
}

# shot NAME: the window once the frame after the last marked input has
# been swapped and the picture has stopped changing (the animation off).
shot() {
  local out="$WORK/$1.png" prev="$WORK/.prev.png"
  if [ -n "$MARK" ] && [ -n "$SWAPS" ]; then
    for _ in $(seq 1 300); do
      [ "$(frames)" -gt "$MARK" ] && break
      sleep 0.1
    done
  fi
  MARK=""
  sleep 0.3
  engine_screenshot "$ENGINE_ID" "$prev"
  for _ in $(seq 1 25); do
    sleep 0.2
    engine_screenshot "$ENGINE_ID" "$out"
    [ "$(differ "$1" .prev)" = 0 ] && return 0
    mv "$out" "$prev"
  done
  mv "$prev" "$out"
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
  read -r w h < <(size_of "$1")
  echo "330x30+0+$((h - 30))"
}
model_region() {
  local w h
  read -r w h < <(size_of "$1")
  echo "${w}x$((h - 30))+0+0"
}

# The information line's rate reads 0 in a frame drawn more than two
# seconds after the previous frame, when that one closed a rate window.
# With the animation stopped, frames come only from commands, so pausing
# this long before each makes every frame's text predictable and whole
# screenshots comparable. quiet_keys KEY types KEY after such a pause.
# A window that was covered (by the menu) draws once more when uncovered,
# and two frames need twice the pause: a script sets NEXT_QUIET then.
QUIET=2.1
NEXT_QUIET=""
quiet_keys() {
  sleep "${NEXT_QUIET:-$QUIET}"
  NEXT_QUIET=""
  keys "$@"
}

# One private server per script, so scripts can run side by side.
start_xvfb || exit 1
