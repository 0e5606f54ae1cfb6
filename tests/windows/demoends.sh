#!/usr/bin/env bash
# windows.demo's reading of how the demo ended (tests/windows/demo.sh, run
# whole), with the real Wine and the real demo, every Wine program started
# through a stand-in (ENGINE_WINE_THROUGH, scripts/wine.sh) that changes
# how the demo ends:
# - lingering: the exits of exitcode.exe and of the demo under it linger
#   (lingerexit.cpp, loaded into their processes), as a loaded machine's
#   can, so Wine's server kills each as it exits (SIGKILL, status 137):
#   demo.sh must still read exit code 0 after Esc and 1 with no image, and
#   pass, saying that exitcode.exe was killed after its line;
# - killed: the demo's process is killed (SIGKILL) while it runs, once its
#   first console line is out; Wine then gives the program the exit code
#   0, and demo.sh must fail, saying the demo ended before Esc.
# usage: demoends.sh ENGINE_EXE REFLECT_RGB LINGEREXIT_SO
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 ENGINE_EXE REFLECT_RGB LINGEREXIT_SO" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
# The folders of demo.sh, and the lines it writes, are named in UTF-8.
export LC_ALL=C.UTF-8
[ -f "$3" ] || { echo "FAIL $3 is not built"; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

cat >"$work/through" <<'THROUGH'
#!/usr/bin/env bash
# Called as Wine is (PROGRAM ARGUMENTS...), run by Wine's loader,
# ENGINE_WINE_LOADER; DEMO_END says what becomes of exitcode.exe's runs.
[ "${1##*/}" = exitcode.exe ] || exec "$ENGINE_WINE_LOADER" "$@"
case $DEMO_END in
  lingering) LD_PRELOAD=$LINGEREXIT exec "$ENGINE_WINE_LOADER" "$@" ;;
esac
# killed: the demo of the window's folder, once it has printed a console
# line; its Unix process is the one whose command line (the Windows one,
# as Wine sets it) names it, and not exitcode.exe.
[[ $2 == *'\Démo folder\engine.exe' ]] || exec "$ENGINE_WINE_LOADER" "$@"
"$ENGINE_WINE_LOADER" "$@" &
parent=$!
out=$(readlink -f "/proc/$$/fd/1")
demo_process() {
  local cmdline
  grep -q ' frames in ' "$out" || return 1
  for cmdline in /proc/[0-9]*/cmdline; do
    if grep -qaF -- "$2" "$cmdline" 2>/dev/null && ! grep -qaF exitcode.exe "$cmdline" 2>/dev/null; then
      cmdline=${cmdline%/cmdline}
      echo "${cmdline#/proc/}"
      return 0
    fi
  done
  return 1
}
deadline=$((SECONDS + 60))
until demo=$(demo_process "$@") || [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$parent" 2>/dev/null; do
  sleep 0.1
done
[ -n "$demo" ] && kill -KILL "$demo" && echo "$demo" >"$DEMO_KILLED"
wait "$parent"
THROUGH
chmod +x "$work/through" || exit 1
LINGEREXIT=$(realpath "$3") || exit 1
export ENGINE_WINE_THROUGH=$work/through LINGEREXIT LINGEREXIT_LOG=$work/lingered.txt
export DEMO_KILLED=$work/killed.txt

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
# A run's output, indented, with its tags for CTest made inert.
show() {
  sed -e 's/^/  | /' -e 's/<CTest/<ctest/g' "$1"
}
run() {
  DEMO_END=$1 "$here/demo.sh" "${@:2}" >"$work/$1.txt" 2>&1
}
KILLED_AT_EXIT="(exitcode.exe killed by Wine's server as it exited, after its line)"

run lingering "$1" "$2"
status=$?
[ "$status" -eq 77 ] && { show "$work/lingering.txt"; echo "SKIP demo.sh was skipped"; exit 77; }
if ! grep -q "^lingering: .*Démo folder.engine\.exe" "$LINGEREXIT_LOG" 2>/dev/null; then
  fail "lingering: no exit of the demo lingered: LD_PRELOAD did not reach it"
elif grep -q "^lingered: .*exitcode\.exe" "$LINGEREXIT_LOG"; then
  echo "SKIP lingering: Wine's server let a lingering exitcode.exe live to its end: no kill at exit to read past"
  exit 77
elif grep -q "^lingered: .*engine\.exe" "$LINGEREXIT_LOG"; then
  fail "lingering: Wine's server let a lingering demo live to its end"
elif [ "$status" -ne 0 ]; then
  fail "lingering: demo.sh failed (status $status) where Wine killed the lingering exits; its output:"
  show "$work/lingering.txt"
else
  for line in "ok   Esc: exit code 0 $KILLED_AT_EXIT" "ok   no image: exit code 1 $KILLED_AT_EXIT"; do
    grep -qxF -- "$line" "$work/lingering.txt" || { fail "lingering: no line '$line'; the output:"; show "$work/lingering.txt"; }
  done
  [ "$failures" -eq 0 ] &&
    echo "ok   lingering: the demo and exitcode.exe killed as they exited ($(grep -c '^lingering: ' "$LINGEREXIT_LOG") exits held), read as exit codes 0 and 1"
fi

run killed "$1" "$2"
status=$?
if [ ! -s "$DEMO_KILLED" ]; then
  fail "killed: the stand-in found no demo process to kill; demo.sh's output:"
  show "$work/killed.txt"
elif [ "$status" -ne 1 ] || ! grep -q "^FAIL Esc: the demo had ended before Esc, with exit code 0 " "$work/killed.txt"; then
  fail "killed: demo.sh's status $status, not 1 with its Esc check failed; its output:"
  show "$work/killed.txt"
else
  echo "ok   killed: $(grep -a -m 1 '^FAIL Esc' "$work/killed.txt" | sed 's/^FAIL /demo.sh said "/')\""
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
