# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine: a work
# directory of the script's own holding its one Wine prefix (a fresh prefix
# costs seconds, so the cases of a script share it), and the checks and
# the end that the demo's own scripts have too (tests/support/checks.sh).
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
# shellcheck source=../support/checks.sh
source "$TOP/tests/support/checks.sh"

WORK=$(mktemp -d)
BACKGROUND_PID=""

windows_cleanup() {
  end_child "$BACKGROUND_PID"
  stop_wine
  stop_xvfb
  rm -rf "$WORK"
}
trap windows_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# needs FILE...: the Windows build's files are there, or the script is
# skipped naming the first missing one.
needs() {
  local file
  for file in "$@"; do
    [ -f "$file" ] || skip_script "no Windows build here: $file is missing"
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
  [ "$status" -eq 77 ] && skip_script "Wine is not installed"
  [ "$status" -eq 0 ] || exit 1
}
