# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine: a work
# directory of the script's own holding its one Wine prefix (a fresh prefix
# costs seconds, so the cases of a script share it), checks that all run
# and report, and the end: status 1 when a check failed, 77 (a skip) when
# the case could not be run here, else 0.
set -uo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../scripts/xvfb.sh
source "$TOP/scripts/xvfb.sh"
# shellcheck source=../../scripts/drive.sh
source "$TOP/scripts/drive.sh"
# shellcheck source=../../scripts/wine.sh
source "$TOP/scripts/wine.sh"
# shellcheck source=../../scripts/python.sh
source "$TOP/scripts/python.sh"

SKIP_STATUS=77
WORK=$(mktemp -d)
FAILURES=0
BACKGROUND_PID=""

windows_cleanup() {
  if [ -n "$BACKGROUND_PID" ] && kill -0 "$BACKGROUND_PID" 2>/dev/null; then
    kill "$BACKGROUND_PID" 2>/dev/null
    wait "$BACKGROUND_PID" 2>/dev/null
  fi
  stop_wine
  stop_xvfb
  rm -rf "$WORK"
}
trap windows_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "FAIL $*"
  FAILURES=$((FAILURES + 1))
}

ok() {
  echo "ok   $*"
}

skip() {
  echo "SKIP $*"
  exit "$SKIP_STATUS"
}

finish() {
  if [ "$FAILURES" -gt 0 ]; then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# needs FILE...: the Windows build's files are there, or the script is
# skipped naming the first missing one.
needs() {
  local file
  for file in "$@"; do
    [ -f "$file" ] || skip "no Windows build here: $file is missing"
  done
}

# windows_start window|console: the script's prefix, with a private Xvfb for
# "window"; without it no display at all, so nothing draws by accident.
windows_start() {
  if [ "${1:-}" = window ]; then
    start_xvfb || exit 1
  else
    unset DISPLAY WAYLAND_DISPLAY
  fi
  start_wine "$WORK/wine"
  local status=$?
  [ "$status" -eq 77 ] && skip "Wine is not installed"
  [ "$status" -eq 0 ] || exit 1
}
