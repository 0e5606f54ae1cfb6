#!/usr/bin/env bash
# bench/run on a machine that is not quiet: a short run (two cases, two
# rounds of one-second windows) pinned to one CPU, with busy loops on
# that same CPU from halfway through the cases (bench/run's progress.txt
# says half its case windows are measured) until the ceiling after them
# is measured (the console goes on to the start-up runs). The cases' second
# round and the ceiling after them run beside the loop, so the run must
# say that its figures cannot be compared: a line that begins with
# "Warning:", in bench.md and on the console, names the ceiling's move
# and each case whose rounds spread, and says what to do. It exits with
# status 0 all the same. The rounds go in the opposite order every other
# one. The two warnings are certain: the loops take the CPU from the
# demo, its server and the ceiling in proportion to their count, eight
# against those two (three with the bench's own), however many other
# programs already share it: with none they leave a quarter of the rates
# or so, with seven other busy programs there (the suite's tests on a
# loaded machine) three fifths, several times the limits either way. No
# rate is judged but against the same run's own.
# Usage: loaded.sh BENCH_RUN BUILD_DIR
set -uo pipefail
# shellcheck source=../../scripts/drive.sh
source "$(dirname "$0")/../../scripts/drive.sh"
bench_run=$1
built=$2
SKIP=77
# The load's own time limit, past any run this short: it ends even if
# this script is killed before its trap runs.
LOAD_SECONDS=120
LOAD_LOOPS=8
DEADLINE=${DEADLINE:-120}

for tool in xdotool Xvfb taskset; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit "$SKIP"; }
done
work=$(mktemp -d)
load_pids=()
run_pid=""
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  load_pids=()
}
cleanup() {
  stop_load
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
ok() {
  echo "ok   $*"
}

# One CPU of those this script may use, the last (the first takes more of
# the kernel's own work): bench/run, its Xvfb, the demo, the ceiling and
# the load all share it.
cpu=$(awk '/^Cpus_allowed_list:/ { n = split($2, a, "[,-]"); print a[n] }' /proc/self/status)
echo "pinned to CPU $cpu"

env -u DISPLAY -u GLWATCH_PACE taskset -c "$cpu" "$bench_run" --built "$built" --out "$work/out" --cases 2 \
  --rounds 2 --window 1 --startups 1 >"$work/console.txt" 2>&1 &
run_pid=$!

# Half the case windows measured: "K of M case windows measured".
half_done() {
  local k m
  [ -s "$work/out/progress.txt" ] || return 1
  read -r k _ m _ <"$work/out/progress.txt"
  [ -n "$m" ] && [ "$k" -ge $((m / 2)) ] && [ "$m" -gt 0 ]
}
# Each wait stops at the run's end too, and all of them share DEADLINE.
deadline=$((SECONDS + DEADLINE))
left() {
  local s=$((deadline - SECONDS))
  echo $((s > 0 ? s : 0))
}
ended() {
  process_ended "$run_pid"
}
half_done_or_ended() {
  half_done || ended
}
started_up_or_ended() {
  grep -q '^start-up: ' "$work/console.txt" || ended
}
poll_until "$(left)" half_done_or_ended
if half_done; then
  echo "load started after: $(cat "$work/out/progress.txt")"
  for _ in $(seq "$LOAD_LOOPS"); do
    timeout "$LOAD_SECONDS" taskset -c "$cpu" bash -c 'while :; do :; done' &
    load_pids+=($!)
  done
else
  fail "bench/run never had half its case windows measured"
fi

# The start-up runs and the CPU use judge nothing here: quiet again.
poll_until "$(left)" started_up_or_ended
stop_load
poll_until "$(left)" ended
if ! ended; then
  fail "bench/run did not end in $DEADLINE s"
  kill "$run_pid"
fi
wait "$run_pid"
status=$?
run_pid=""
stop_load
cat "$work/console.txt"
echo "---- bench/run ended with status $status"
if [ "$status" -eq 0 ]; then ok "status 0"; else fail "status $status, not 0"; fi

# The rounds' order: the first round as the table of cases has them, the
# second the other way round.
order=$(awk -F, '$1 == "demo" { printf "%s/%s/%s ", $3, $4, $6 }' "$work/out/windows.csv" 2>/dev/null)
want="shaded/off/1 shaded/on/1 shaded/on/2 shaded/off/2 "
if [ "$order" = "$want" ]; then ok "the rounds in opposite orders ($order)"; else fail "rounds '$order', not '$want'"; fi

declare -A warning=(
  [ceiling]="^Warning: the ceiling moved from [0-9.]+ FPS before the cases to [0-9.]+ after them \(-[0-9]+ %, more than a tenth\).*Close other programs and run again\.$"
  [cases]="^Warning: the rounds of 2 cases spread more than their limit: V-6 shaded \(immediate\) [0-9]+ % \(limit [0-9]+ %\); V-6 shaded \+ block \(immediate\) [0-9]+ % \(limit [0-9]+ %\)\..*Close other programs and run again\.$"
)
for where in console.txt out/bench.md; do
  for what in ceiling cases; do
    if grep -Eq "${warning[$what]}" "$work/$where"; then
      ok "$where: the warning of the $what"
    else
      fail "$where: no warning of the $what matching /${warning[$what]}/"
    fi
  done
done
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
