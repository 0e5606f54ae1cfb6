#!/usr/bin/env bash
# How the real demo ends: Esc and the menu's "Exit" end it with status 0;
# a reflection image that is missing or cannot be read ends it at start-up
# with its one-line message and status 1, before any frame is swapped
# (glwatch, preloaded, counts the swaps). The image cases run in a
# directory of their own, so they need the installed image to be absent.
# Usage: exits.sh ENGINE GLWATCH
source "$(dirname "$0")/lib.sh"
ENGINE=$1
GLWATCH=$2
BUILD_DIR=$(dirname "$ENGINE")
INSTALLED=/usr/local/share/tavolin/reflect.rgb
MESSAGE="Error: couldn't load texture image file $INSTALLED"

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

for row in "${EXITS[@]}"; do
  read -r name image ending <<<"$row"
  report="$WORK/glwatch-$name.txt"
  watch_gl "$report"
  dir=$(image_dir "$image")
  if [ "$ending" = - ]; then
    if [ -e "$INSTALLED" ]; then
      echo "skip $name: $INSTALLED is installed, so the demo never reads the one beside it"
      continue
    fi
    (cd "$dir" && exec "${ENGINE_ENV[@]}" timeout 30 "$ENGINE" -geometry 800x500+0+0) \
      >"$WORK/stdout-$name.txt" 2>"$WORK/stderr-$name.txt"
    status=$?
    check_eq "$name image: exit status" 1 "$status"
    check_eq "$name image: the one line on standard output" "$MESSAGE" "$(cat "$WORK/stdout-$name.txt")"
    check_eq "$name image: frames swapped" 0 "$(watched swaps "$report")"
  else
    engine_start "$dir"
    sleep 1
    if [ "$ending" = menu ]; then
      engine_menu "$ENGINE_ID" 7 || fail "$name: the menu's Exit could not be picked"
    else
      engine_keys "$ENGINE_ID" Escape
    fi
    engine_wait_exit 10
    cp "$WORK/stdout.txt" "$WORK/stdout-$name.txt"
    check_eq "$name: exit status" 0 "${ENGINE_STATUS:-still running}"
    check_eq "$name: nothing on standard output in its first second" "" "$(cat "$WORK/stdout.txt")"
    check_cmp "$name: frames swapped before the end" "$(watched swaps "$report")" gt 0
  fi
done
finish
