#!/usr/bin/env bash
# bench/run with one key lost on its way to the demo: an xdotool stand-in
# first on PATH drops it. The run must either confirm every case it
# measures or stop with status 1 naming the case; a row labelled with a
# case other than the one the demo was in fails the test. What the demo
# was in is worked out here, apart from bench/run: from the keys that
# really reached it, replayed from the demo's start-up state, in order
# with the rows bench/run prints. No frame rate is judged.
# Usage: lost_key.sh once|every|focus ROWS BENCH_RUN [OPTIONS...]
#   once:  the first 'm' is lost; the run must recover and print ROWS rows
#   every: every 'b' is lost; the run must stop with status 1 naming the
#          first case with the block, after ROWS rows
#   focus: another window takes the focus at bench/run's third look at it;
#          the run must stop with status 1 naming the case it was driving
#          to, after ROWS rows, having typed nothing since
set -uo pipefail
how=$1
rows_wanted=$2
shift 2
SKIP=77

for tool in xdotool Xvfb xwd; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit "$SKIP"; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cp "$(dirname "$0")/xdotool-losing-key" "$work/bin/xdotool"
export LOSE_REAL LOSE_KEY LOSE_WHICH LOSE_STATE="$work/lost-count"
LOSE_REAL=$(command -v xdotool)
case $how in
  once) LOSE_KEY=m LOSE_WHICH=1 ;;
  every) LOSE_KEY=b LOSE_WHICH=every ;;
  focus) export STEAL_FOCUS=3 ;;
  *) echo "usage: $0 once|every|focus ROWS BENCH_RUN [OPTIONS...]" >&2; exit 2 ;;
esac

# A private server of bench/run's own, whatever this shell has. No rate
# is judged, so the run takes the CPUs at a lower priority, and glwatch
# (which bench/run preloads into the demo) holds the demo to 20 frames a
# second (--pace): the run waits out windows in which the demo would
# otherwise draw as fast as it can, while what is judged, the case each
# frame shows and the keys that reached it, needs only a frame soon after
# each key.
env -u DISPLAY -u GLWATCH_PACE PATH="$work/bin:$PATH" nice -n 10 "$@" --pace 20 >"$work/out.txt" 2>&1
status=$?
cat "$work/out.txt"
echo "---- bench/run ended with status $status"

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# The demo starts with the V-6, shaded, no block, immediate mode.
engines=(V-6 Inline-4 Boxer-6)
styles=(shaded wireframe reflection)
engine=0 style=0 block=off mode=immediate
rows=0 dropped=0
pattern='^  (V-6|Inline-4|Boxer-6) +(shaded|wireframe|reflection) +block (on|off) +(immediate|lists) '
while IFS= read -r line; do
  case $line in
    "xdotool stand-in: dropped "*) dropped=$((dropped + 1)) ;;
    "xdotool stand-in: sent "*)
      case ${line#xdotool stand-in: sent } in
        e) engine=$(((engine + 1) % 3)) ;;
        m) style=$(((style + 1) % 3)) ;;
        b) if [ $block = on ]; then block=off; else block=on; fi ;;
        d) if [ $mode = lists ]; then mode=immediate; else mode=lists; fi ;;
      esac ;;
    *)
      if [[ $line =~ $pattern ]]; then
        rows=$((rows + 1))
        was="${engines[engine]} ${styles[style]} block $block $mode"
        said="${BASH_REMATCH[1]} ${BASH_REMATCH[2]} block ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
        if [ "$was" = "$said" ]; then
          echo "ok   row $rows: $said"
        else
          fail "row $rows is labelled '$said', but the demo was in '$was'"
        fi
      fi ;;
  esac
done <"$work/out.txt"

if [ "$how" = focus ]; then
  # The stand-in's own record, in order: nothing typed after the loss.
  if ! grep -qx "another window took the focus" "$LOSE_STATE.log" 2>/dev/null; then
    fail "the focus was never taken away, so nothing was tested"
  fi
  typed_after=$(sed -n '/^another window took the focus$/,$p' "$LOSE_STATE.log" 2>/dev/null | grep -c '^sent ')
  [ "$typed_after" -eq 0 ] || fail "$typed_after key(s) typed after another window took the focus"
else
  [ "$dropped" -ge 1 ] || fail "no key was lost, so nothing was tested"
fi
[ "$rows" -eq "$rows_wanted" ] || fail "$rows rows, not $rows_wanted"
case $how in
  once)
    [ "$status" -eq 0 ] || fail "the run did not recover from one lost key (status $status)"
    ;;
  every)
    [ "$status" -eq 1 ] || fail "the run went on without the block ever shown (status $status, not 1)"
    grep -v '^  ' "$work/out.txt" >"$work/said.txt"
    grep -q "the case 'V-6 shaded block on immediate'" "$work/said.txt" ||
      fail "the run did not name the case it could not confirm"
    ;;
  focus)
    [ "$status" -eq 1 ] || fail "the run went on without the focus (status $status, not 1)"
    grep -q "could not be given the focus for the case 'V-6 wireframe block off immediate'" "$work/out.txt" ||
      fail "the run did not stop naming the case it was driving to"
    ;;
esac
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
