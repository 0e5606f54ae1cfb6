#!/usr/bin/env bash
# The real demo under valgrind's memcheck, driven as the end-to-end tests
# drive it: "commands" starts it, gives every command by key and some by
# the menu, drags, resizes and ends it with Esc; "bad-image" starts it
# with a truncated reflection image, so the reader's failure path runs.
# Any memcheck error that the suppression file (GL driver and loader only)
# does not cover makes valgrind end with status 99 and fails the test.
# Usage: memcheck.sh commands|bad-image ENGINE SUPPRESSIONS
source "$(dirname "$0")/../e2e/lib.sh"
CASE=$1
ENGINE=$2
SUPPRESSIONS=$3
LOG="$WORK/memcheck.txt"
INSTALLED=/usr/local/share/tavolin/reflect.rgb

# The software rasterizer on one thread: memcheck serializes threads
# anyway, and fewer of them start faster.
ENGINE_ENV=(env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible
  --keep-debuginfo=yes --num-callers=40 --suppressions="$SUPPRESSIONS" --log-file="$LOG")
WINDOW_WAIT=180

report() {
  grep -E 'ERROR SUMMARY|definitely lost:|indirectly lost:|possibly lost:' "$LOG" | sed 's/^==[0-9]*== /     /'
  if [ "$1" != 0 ]; then
    sed 's/^==[0-9]*== //' "$LOG" | awk '/^(Invalid|Conditional|Use of|Syscall|Mismatched|Source and)|lost in loss record/{p=1} p{print} /^$/{p=0}' | head -200
  fi
}

case $CASE in
  commands)
    engine_start "$(dirname "$ENGINE")"
    sleep 2
    # Each step waits for the slowed demo to draw what it was given.
    engine_keys "$ENGINE_ID" a r b x i m m m
    shot keys-1
    engine_keys "$ENGINE_ID" d e e e d b x i
    shot keys-2
    engine_menu "$ENGINE_ID" 6 || fail "the menu could not be used"
    shot menu-1
    engine_menu "$ENGINE_ID" 3 || fail "the menu could not be used"
    shot menu-2
    engine_keys "$ENGINE_ID" m
    engine_drag "$ENGINE_ID" 1 400 250 500 300
    engine_drag "$ENGINE_ID" 2 400 150 400 350
    shot drags
    xdotool windowsize "$ENGINE_ID" 1000 400
    shot wide
    xdotool windowsize "$ENGINE_ID" 800 500
    shot back
    engine_keys "$ENGINE_ID" a
    sleep 3
    engine_keys "$ENGINE_ID" d e Escape
    engine_wait_exit 120
    check_eq "under memcheck: the demo ends with status 0 and no error" 0 "${ENGINE_STATUS:-still running}"
    report "${ENGINE_STATUS:-1}"
    ;;
  bad-image)
    if [ -e "$INSTALLED" ]; then
      echo "skip: $INSTALLED is installed, so the demo never reads the one beside it"
      finish
    fi
    mkdir -p "$WORK/run"
    head -c 2000 "$(dirname "$ENGINE")/reflect.rgb" >"$WORK/run/reflect.rgb"
    (cd "$WORK/run" && exec "${ENGINE_ENV[@]}" "$ENGINE" -geometry 800x500+0+0) >"$WORK/stdout.txt" 2>"$WORK/stderr.txt"
    status=$?
    check_eq "under memcheck: a truncated image ends the demo with status 1 and no error" 1 "$status"
    report "$((status != 1))"
    ;;
  *)
    echo "usage: $0 commands|bad-image ENGINE SUPPRESSIONS" >&2
    exit 2
    ;;
esac
finish
