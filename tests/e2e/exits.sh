#!/usr/bin/env bash
# How the real demo ends. "commands": Esc and the menu's "Exit" end it
# with status 0. "images": a reflection image that is missing or cannot
# be read ends it at start-up with its one-line message and status 1,
# before any frame is swapped (glwatch, preloaded, counts the swaps).
# Those cases run in a directory of their own, with the installed image
# out of sight; where it cannot be hidden the script reports a skip.
# Usage: exits.sh commands|images ENGINE GLWATCH
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
CASES=$1
ENGINE=$2
GLWATCH=$3
BUILD_DIR=$(dirname "$ENGINE")
MESSAGE="Error: couldn't load texture image file $INSTALLED_IMAGE"

# case  the image in the run directory  how the demo is told to end
EXITS=(
  "esc built key"
  "menu-exit built menu"
  "missing none -"
  "truncated truncated -"
  "empty empty -"
  "not-an-image text -"
)

# image_dir KIND: a directory holding the reflection image of that kind.
image_dir() {
  local dir="$WORK/run-$1"
  mkdir -p "$dir"
  case $1 in
    built) cp "$BUILD_DIR/reflect.rgb" "$dir/" ;;
    none) ;;
    truncated) head -c 2000 "$BUILD_DIR/reflect.rgb" >"$dir/reflect.rgb" ;;
    empty) : >"$dir/reflect.rgb" ;;
    text) yes 'not an SGI image' | head -c 4096 >"$dir/reflect.rgb" ;;
  esac
  echo "$dir"
}

case $CASES in
  commands) ;;
  images)
    if ! without_installed_image; then
      skip "$INSTALLED_IMAGE is installed and cannot be hidden here (needs root and unshare), so the demo never reads the image beside it"
      finish
    fi
    ;;
  *)
    echo "usage: $0 commands|images ENGINE GLWATCH" >&2
    exit 2
    ;;
esac

for row in "${EXITS[@]}"; do
  read -r name image ending <<<"$row"
  [ "$ending" = - ] && [ "$CASES" = commands ] && continue
  [ "$ending" != - ] && [ "$CASES" = images ] && continue
  report="$WORK/glwatch-$name.txt"
  watch_gl "$report"
  dir=$(image_dir "$image")
  if [ "$ending" = - ]; then
    # The time limit only ends a demo that wrongly starts.
    (cd "$dir" && exec "${WITHOUT_INSTALLED[@]}" "${ENGINE_ENV[@]}" timeout 60 "$ENGINE" -geometry 800x500+0+0) \
      >"$WORK/stdout-$name.txt" 2>"$WORK/stderr-$name.txt"
    status=$?
    check_eq "$name image: exit status" 1 "$status"
    check_eq "$name image: the one line on standard output" "$MESSAGE" "$(cat "$WORK/stdout-$name.txt")"
    check_eq "$name image: frames swapped" 0 "$(watched swaps "$report")"
  else
    engine_start "$dir"
    # Nothing is printed before the first rate report, five seconds on.
    if holds 1 test ! -s "$WORK/stdout.txt"; then
      echo "ok   $name: nothing on standard output in its first second"
    else
      fail "$name: standard output in its first second: $(head -n 1 "$WORK/stdout.txt")"
    fi
    if [ "$ending" = menu ]; then
      engine_menu "$ENGINE_ID" 7 || fail "$name: the menu's Exit could not be picked"
    else
      engine_keys "$ENGINE_ID" Escape
    fi
    engine_wait_exit "$EXIT_WAIT"
    cp "$WORK/stdout.txt" "$WORK/stdout-$name.txt"
    check_eq "$name: exit status" 0 "${ENGINE_STATUS:-still running}"
    # On a machine slow enough a rate report may have come before the end;
    # the command that ends the demo prints nothing of its own.
    check_eq "$name: nothing on standard output but rate reports" "" \
      "$(grep -v -E '^[0-9]+ frames in +[0-9]+\.[0-9]{3} seconds = +[0-9]+\.[0-9]{3} FPS$' "$WORK/stdout.txt")"
    check_cmp "$name: frames swapped before the end" "$(watched swaps "$report")" gt 0
  fi
done

# glwatch's pace given as anything but a count of frames a second up to
# 1000 ends the demo before it starts, naming what it was given, and
# leaves none of glwatch's files behind. It ends before the demo opens
# its display; the time limit only ends a demo that wrongly runs on.
if [ "$CASES" = commands ]; then
  for pace in fast -5 1001 20fps 2.5 99999999999999999999; do
    watch_gl "$WORK/glwatch-pace.txt"
    rm -f "$LIVE" "$FRAME"
    (cd "$BUILD_DIR" && exec timeout 10 "${ENGINE_ENV[@]}" "GLWATCH_PACE=$pace" "$ENGINE" -geometry 800x500+0+0) \
      >"$WORK/stdout-pace.txt" 2>"$WORK/stderr-pace.txt"
    check_eq "GLWATCH_PACE=$pace: exit status" 2 "$?"
    check_eq "GLWATCH_PACE=$pace: the message" \
      "glwatch: GLWATCH_PACE takes a whole number of frames a second from 0 to 1000, not '$pace'" \
      "$(cat "$WORK/stderr-pace.txt")"
    check_eq "GLWATCH_PACE=$pace: no file of glwatch's" "" \
      "$(ls "$LIVE" "$FRAME" "$WORK/glwatch-pace.txt" 2>/dev/null)"
  done
fi
finish
