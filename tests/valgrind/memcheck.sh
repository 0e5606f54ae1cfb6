#!/usr/bin/env bash
# The real demo under valgrind's memcheck, driven as the end-to-end tests
# drive it: "commands" starts it, gives every command by key and one by
# the menu, drags, resizes and ends it with Esc; "bad-image" starts it
# with a truncated reflection image, so the reader's failure path runs.
# Any memcheck error that the suppression file (GL driver and loader only)
# does not cover makes valgrind end with status 99 and fails the test.
# glwatch, preloaded under valgrind, tells when a frame has followed the
# input. The bad-image case needs the installed image out of sight; where
# it cannot be hidden the script reports a skip.
# Usage: memcheck.sh commands|bad-image ENGINE SUPPRESSIONS GLWATCH
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
CASE=$1
ENGINE=$2
SUPPRESSIONS=$3
GLWATCH=$4
LOG="$WORK/memcheck.txt"
# Under memcheck the demo runs this many times slower than plain: every
# deadline is stretched by it. Each look at glwatch's counts runs Python,
# so the polls come ten times further apart: a frame takes seconds.
SLOWDOWN=20
POLL=0.5

watch_gl "$WORK/glwatch.txt"
# Mesa's softpipe: memcheck watches the demo's own memory, the driver's is
# suppressed, and softpipe compiles no shaders with LLVM under memcheck,
# which makes llvmpipe's run cost a sixth more. On one thread: memcheck
# serializes threads anyway, and fewer of them start faster.
# shellcheck disable=SC2054  # the commas are valgrind's, inside one word
ENGINE_ENV+=(LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=softpipe LP_NUM_THREADS=1
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible
  --keep-debuginfo=yes --num-callers=40 --suppressions="$SUPPRESSIONS" --log-file="$LOG")

report() {
  grep -E 'ERROR SUMMARY|definitely lost:|indirectly lost:|possibly lost:' "$LOG" | sed 's/^==[0-9]*== /     /'
  if [ "$1" != 0 ]; then
    sed 's/^==[0-9]*== //' "$LOG" | awk '/^(Invalid|Conditional|Use of|Syscall|Mismatched|Source and)|lost in loss record/{p=1} p{print} /^$/{p=0}' | head -200
  fi
}

case $CASE in
  commands)
    # Every line and branch of the demo's own code that the drive reached
    # when it also took screenshots, gave the menu twice and resized the
    # window twice is reached by this shorter one (measured with gcov): under
    # memcheck each frame costs seconds, so each step asks for as few as
    # reach something new. The first keys draw the block, box and text in
    # a style without lighting; the menu turns the lists on, and the box
    # stays shown for the styles, drags and turning crank drawn with them.
    engine_start "$(dirname "$ENGINE")"
    keys a r b x i m m m
    drawn || fail "no frame came after the first keys"
    keys d e e e d b i
    drawn || fail "no frame came after the second keys"
    menu 3 || fail "the menu could not be used"
    drawn || fail "no frame came after the menu"
    keys m
    drawn || fail "no frame came after the next style"
    drag 1 400 250 500 300
    drawn || fail "no frame came after the turning drag"
    drag 2 400 150 400 350
    drawn || fail "no frame came after the zooming drag"
    resize 1000 400
    drawn || fail "no frame came after the resize"
    # A frame of the turning crank, then the lists once more.
    keys a
    drawn || fail "no frame after the animation was started"
    mark
    poll_until "$STEP_WAIT" frames_beyond 1 || fail "the crank does not turn"
    keys d e Escape
    engine_wait_exit "$EXIT_WAIT"
    check_eq "under memcheck: the demo ends with status 0 and no error" 0 "${ENGINE_STATUS:-still running}"
    report "${ENGINE_STATUS:-1}"
    ;;
  bad-image)
    if ! without_installed_image; then
      skip "$INSTALLED_IMAGE is installed and cannot be hidden here (needs root and unshare), so the demo never reads the image beside it"
      finish
    fi
    mkdir -p "$WORK/run"
    head -c 2000 "$(dirname "$ENGINE")/reflect.rgb" >"$WORK/run/reflect.rgb"
    (cd "$WORK/run" && exec "${WITHOUT_INSTALLED[@]}" "${ENGINE_ENV[@]}" "$ENGINE" -geometry 800x500+0+0) \
      >"$WORK/stdout.txt" 2>"$WORK/stderr.txt"
    status=$?
    check_eq "under memcheck: a truncated image ends the demo with status 1 and no error" 1 "$status"
    report "$((status != 1))"
    ;;
  *)
    echo "usage: $0 commands|bad-image ENGINE SUPPRESSIONS GLWATCH" >&2
    exit 2
    ;;
esac
finish
