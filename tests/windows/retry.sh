#!/usr/bin/env bash
# tests/windows/validate.sh's one second try, with a stand-in for Wine
# (ENGINE_WINE, scripts/wine.sh): a script that boots a prefix by making
# its folders and, as "the Windows grabber", prints or not, kills itself
# or not, and otherwise runs this build's Linux grabber, whose frames are
# the Linux build's to the bit. Only a grabber killed (SIGKILL) having
# printed nothing is tried again, once, and the test's last line and
# label say so; one that printed a word first, or died of another
# signal, fails the test at once. One killed after its last line, as
# Wine's server kills a program whose exit lingers, has its frames judged,
# and the last line says so. No Wine is needed.
# usage: retry.sh LINUX_BUILD_DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 LINUX_BUILD_DIR" >&2; exit 2; }
top=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$(cd "$1" && pwd) || exit 2
[ -x "$linux_build/validateframes" ] || { echo "FAIL $linux_build/validateframes is not built"; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# The Windows build validate looks for: the grabber's file, and the
# image it reads from beside itself.
mkdir "$work/windows" || exit 1
printf '' >"$work/windows/validateframes.exe"
chmod +x "$work/windows/validateframes.exe"
ln -s "$linux_build/reflect.rgb" "$work/windows/reflect.rgb"

cat >"$work/wine" <<'WINE'
#!/usr/bin/env bash
# The stand-in, called as validate calls Wine: wineboot -i, --version, or
# ./validateframes.exe Z:\FRAMES GLUT-OPTIONS. Its runs of the grabber
# are counted in STAND_IN_RUNS; STAND_IN_CASE says what each one does.
case "$1" in
  wineboot) mkdir -p "$WINEPREFIX/drive_c/windows"; exit 0 ;;
  --version) echo "a stand-in for Wine"; exit 0 ;;
esac
runs=$(($(cat "$STAND_IN_RUNS" 2>/dev/null || echo 0) + 1))
echo "$runs" >"$STAND_IN_RUNS"
# The frames' folder, back from its Windows name on Z: to this system's.
shift
frames=${1#Z:}
frames=${frames//\\//}
shift
case "$STAND_IN_CASE:$runs" in
  said-then-killed:*) echo "heap corrupted" >&2; kill -KILL $$ ;;
  named-its-gl-then-killed:*) echo "renderer: llvmpipe"; kill -KILL $$ ;;
  silent-segfault:*) kill -SEGV $$ ;;
  silent-killed-twice:*) kill -KILL $$ ;;
  silent-killed-once:1) kill -KILL $$ ;;
  # As Wine's server does to a program whose exit lingers: after its last line.
  finished-then-killed:*) "$LINUX_GRABBER" "$frames" "$@"; kill -KILL $$ ;;
esac
exec "$LINUX_GRABBER" "$frames" "$@"
WINE
chmod +x "$work/wine" || exit 1
export ENGINE_WINE=$work/wine LINUX_GRABBER=$linux_build/validateframes
ulimit -c 0  # no core file of the stand-in's segfault

failures=0
# A case's output, indented, with its tags for CTest made inert: they are
# the case's, not this test's.
show() {
  sed -e 's/^/  | /' -e 's/<CTest/<ctest/g' "$1"
}
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# case: validate.sh's status, the grabber's runs, and words its output
# must have ("" none), then words it must not have ("" none).
cases=(
  "said-then-killed|1|1|heap corrupted|trying once more"
  "named-its-gl-then-killed|1|1|the frame grabber was killed by SIGKILL (status 137)|trying once more"
  "silent-segfault|1|1|the frame grabber was killed by SIGSEGV (status 139)|trying once more"
  "silent-killed-twice|1|2|the frame grabber printed nothing|wine-retried"
  "silent-killed-once|0|2|on the second try: the first grabber was killed (SIGKILL) before it printed anything|"
  "finished-then-killed|0|1|killed by Wine's server as it exited, after its last line|trying once more"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name want_status want_runs has lacks <<<"$entry"
  export STAND_IN_CASE=$name STAND_IN_RUNS=$work/$name.runs
  "$top/tests/windows/validate.sh" "$work/windows" "$linux_build" "$work/$name" >"$work/$name.txt" 2>&1
  status=$?
  runs=$(cat "$STAND_IN_RUNS" 2>/dev/null || echo 0)
  tries=$(grep -c 'trying once more' "$work/$name.txt")
  said="status $status, $runs grabber run(s)"
  if [ "$status" -ne "$want_status" ] || [ "$runs" -ne "$want_runs" ]; then
    fail "$name: $said, not status $want_status and $want_runs run(s); its output:"
    show "$work/$name.txt"
  elif [ -n "$has" ] && ! grep -qF -- "$has" "$work/$name.txt"; then
    fail "$name: no '$has' in its output:"
    show "$work/$name.txt"
  elif [ -n "$lacks" ] && grep -qF -- "$lacks" "$work/$name.txt"; then
    fail "$name: '$lacks' in its output:"
    show "$work/$name.txt"
  elif [ "$want_runs" -eq 2 ] && [ "$tries" -ne 1 ]; then
    fail "$name: $tries notes of a second try, not 1"
  else
    echo "ok   $name: $said${has:+, says \"$has\"}"
  fi
done
# The second try's pass is the test's label too, which CTest reads off the
# output and shows in its summary.
if ! grep -qx '<CTestLabel>wine-retried</CTestLabel>' "$work/silent-killed-once.txt"; then
  fail "silent-killed-once: no label wine-retried for CTest"
fi
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
