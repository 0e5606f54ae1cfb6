# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine: one Wine
# prefix per script, made in the script's own temporary directory (a
# fresh prefix costs seconds, so the cases of a script share it), quiet,
# without Mono, Gecko or menu entries, and a private Xvfb when a window
# is wanted. A machine without Wine, or a script given no Windows build,
# ends the script as skipped (status 77).
set -uo pipefail

WINE_SUPPORT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WINE_TOP=$(cd "$WINE_SUPPORT_DIR/../.." && pwd)
# shellcheck source=../../scripts/xvfb.sh
source "$WINE_TOP/scripts/xvfb.sh"
# shellcheck source=../../scripts/drive.sh
source "$WINE_TOP/scripts/drive.sh"

WINE_SKIP=77
WINE_WORK=$(mktemp -d)
WINE=""

wine_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    # Only this prefix's server, and every process it still holds.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
  fi
  stop_xvfb
  rm -rf "$WINE_WORK"
}
trap wine_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# wine_skip WHY: the script cannot run its case here.
wine_skip() {
  echo "SKIP $*"
  exit "$WINE_SKIP"
}

# wine_needs FILE...: each file of the Windows build is there, or the
# script is skipped naming the first that is not.
wine_needs() {
  local file
  for file in "$@"; do
    [ -f "$file" ] || wine_skip "no Windows build here: $file is missing"
  done
}

# start_wine [window]: the prefix (and a home) in the work directory,
# made and booted; with "window" a private Xvfb too. Without it no
# display is given, so nothing can draw on one by accident.
start_wine() {
  local loader
  for loader in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null)" "$(command -v wine 2>/dev/null)"; do
    [ -n "$loader" ] && [ -x "$loader" ] && { WINE=$loader; break; }
  done
  [ -n "$WINE" ] || wine_skip "Wine is not installed"
  command -v wineserver >/dev/null || wine_skip "Wine's wineserver is not installed"
  export HOME=$WINE_WORK/home WINEPREFIX=$WINE_WORK/prefix WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset WINESERVER WINELOADER
  [ "$WINE" = /usr/lib/wine/wine64 ] && export WINELOADER=$WINE
  mkdir -p "$HOME"
  if [ "${1:-}" = window ]; then
    start_xvfb || exit 1
  else
    unset DISPLAY WAYLAND_DISPLAY
  fi
  # wineboot returns once the prefix is made; the server it started stays
  # up, so every later program of the script starts in a moment.
  if ! "$WINE" wineboot -i >"$WINE_WORK/wineboot.txt" 2>&1; then
    cat "$WINE_WORK/wineboot.txt" >&2
    echo "wineboot could not make a prefix" >&2
    exit 1
  fi
  [ -d "$WINEPREFIX/drive_c/windows" ] || { echo "wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
}

# wine_run PROGRAM [ARGS...]: a Windows program in the prefix; its status
# is the program's.
wine_run() {
  "$WINE" "$@"
}

# windows_path PATH: the Windows name of a Unix path, through the Z:
# drive that Wine maps to /, in backslashes.
windows_path() {
  local absolute
  absolute=$(realpath -m "$1")
  echo "Z:${absolute//\//\\}"
}
