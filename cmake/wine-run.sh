#!/usr/bin/env bash
# Runs one Windows program under Wine, as CMake's emulator for the cross
# build: each run gets a Wine prefix (and a home) of its own in a fresh
# temporary directory, removed afterwards, with Wine quiet and without the
# Mono and Gecko installers or menu entries. WINE_RUN_XVFB=1 gives the run
# a private Xvfb as well. The program's exit status is this script's.
# Usage: cmake/wine-run.sh PROGRAM.exe [ARGS...]
set -uo pipefail

wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || { echo "$0: wine is not installed" >&2; exit 77; }
work=$(mktemp -d) || exit 1
mkdir "$work/tmp" || exit 1
# Debian's wineserver keeps its socket in a directory it makes under
# TMPDIR and never removes: inside the run's own, it goes with the prefix.
export HOME=$work WINEPREFIX=$work/prefix WINEDEBUG=-all TMPDIR=$work/tmp
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINESERVER WINELOADER

cleanup() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  [ "${WINE_RUN_XVFB:-0}" = 1 ] && stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
# Ended from outside (a test's deadline, an interrupt): the prefix's
# processes go with it.
trap 'exit 143' TERM
trap 'exit 130' INT

if [ "${WINE_RUN_XVFB:-0}" = 1 ]; then
  # shellcheck source=../scripts/xvfb.sh
  source "$(dirname "$0")/../scripts/xvfb.sh"
  start_xvfb || exit 1
else
  # No window appears without a display, and none is used by accident.
  unset DISPLAY WAYLAND_DISPLAY
fi

wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
# In the background, so that a signal is taken while the program runs.
"$wine" "$@" &
wait $!
