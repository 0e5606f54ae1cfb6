#!/usr/bin/env bash
# Runs one Windows program under Wine, as CMake's emulator for the cross
# build: each run gets a Wine prefix (and a home) of its own in a fresh
# temporary directory (scripts/wine.sh), removed afterwards. WINE_RUN_XVFB=1
# gives the run a private Xvfb as well. The program's exit status is this
# script's.
# Usage: cmake/wine-run.sh PROGRAM.exe [ARGS...]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../scripts/wine.sh
source "$top/scripts/wine.sh"
# shellcheck source=../scripts/xvfb.sh
source "$top/scripts/xvfb.sh"

work=$(mktemp -d) || exit 1
cleanup() {
  stop_wine
  [ "${WINE_RUN_XVFB:-0}" = 1 ] && stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
# Ended from outside (a test's deadline, an interrupt): the prefix's
# processes go with it.
trap 'exit 143' TERM
trap 'exit 130' INT

if [ "${WINE_RUN_XVFB:-0}" = 1 ]; then
  start_xvfb || exit 1
else
  # No window appears without a display, and none is used by accident.
  unset DISPLAY WAYLAND_DISPLAY
fi

start_wine "$work"
status=$?
[ "$status" -eq 77 ] && { echo "$0: wine is not installed" >&2; exit 77; }
[ "$status" -eq 0 ] || exit 1
# In the background, so that a signal is taken while the program runs.
"$WINE" "$@" &
wait $!
