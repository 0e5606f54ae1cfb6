# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine (./validate
# --renderer wine, tests/windows/): start_wine DIR makes a Wine prefix (and
# a home) of its own in DIR, quiet, without Mono, Gecko or menu entries,
# and boots it; stop_wine ends that prefix's server and every program it
# still holds. A fresh prefix costs seconds, so a script makes one and
# runs all its programs in it. Returns 77 from start_wine without Wine.
# ENGINE_WINE names a program to run instead of Wine (a test's stand-in,
# which makes the prefix's drive_c/windows for "wineboot -i" and has no
# server to stop). ENGINE_WINE_THROUGH names a program that every Wine
# program is started through instead, with ENGINE_WINE_LOADER the loader
# it runs them with (a test's way to change how a Wine process ends,
# tests/windows/demoends.sh).
WINE=""
WINE_KEEPER=""
WINE_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WINE_KEEP_FD=""

# find_wine: sets WINE to the program start_wine runs Wine's programs with
# (Wine's loader, through wine-loader.sh where it can), or says Wine is
# not installed and returns 77 (1 for an ENGINE_WINE that is no program).
find_wine() {
  local loader
  WINE=""
  if [ -n "${ENGINE_WINE:-}" ]; then
    [ -x "$ENGINE_WINE" ] || { echo "ENGINE_WINE: $ENGINE_WINE is not a program" >&2; return 1; }
    WINE=$ENGINE_WINE
  fi
  # Debian's wine64 alone has no wine64 on PATH: /usr/bin/wine finds it.
  for loader in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null)" "$(command -v wine 2>/dev/null)"; do
    if [ -z "$WINE" ] && [ -n "$loader" ] && [ -x "$loader" ]; then
      WINE=$loader
    fi
  done
  if [ -z "$WINE" ] || { [ -z "${ENGINE_WINE:-}" ] && ! command -v wineserver >/dev/null; }; then
    WINE=""
    echo "Wine is not installed (wine, wine64)" >&2
    return 77
  fi
  export ENGINE_WINE_LOADER=$WINE
  if [ -n "${ENGINE_WINE_THROUGH:-}" ]; then
    [ -x "$ENGINE_WINE_THROUGH" ] || { echo "ENGINE_WINE_THROUGH: $ENGINE_WINE_THROUGH is not a program" >&2; return 1; }
    export ENGINE_WINE_THROUGH
    WINE=$ENGINE_WINE_THROUGH
  fi
  # Wine's own processes, not a stand-in's, start through wine-loader.sh
  # with the kernel's address randomization off: randomized, a start now
  # and then found the address Windows keeps its shared user data at
  # taken, and ended with status 1, silently (the script says why). A
  # system that refuses that personality (a container's seccomp may) runs
  # the loader as it is.
  if [ -z "${ENGINE_WINE:-}" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
    WINE=$WINE_SCRIPTS/wine-loader.sh
  fi
}

start_wine() {
  local dir=$1
  find_wine || return
  mkdir -p "$dir/home" "$dir/tmp" || return 1
  # Debian's wineserver keeps its socket in a directory it makes under
  # TMPDIR and never removes: inside DIR, it goes with the prefix.
  export HOME=$dir/home WINEPREFIX=$dir/prefix WINEDEBUG=-all TMPDIR=$dir/tmp
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset WINESERVER
  [ "$ENGINE_WINE_LOADER" = /usr/lib/wine/wine64 ] && export WINELOADER=$ENGINE_WINE_LOADER
  # wineboot returns once the prefix is made, with the server it started.
  if ! "$WINE" wineboot -i >"$dir/wineboot.txt" 2>&1 || [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    cat "$dir/wineboot.txt" >&2
    echo "wineboot could not make a Wine prefix in $WINEPREFIX" >&2
    return 1
  fi
  [ -n "${ENGINE_WINE:-}" ] && return 0
  # With no program of its own running, a prefix winds down: from about a
  # second after the last one ends its desktop and services stop, and a
  # few seconds later the server ends. A program started meanwhile waits
  # ten seconds for a desktop that cannot start the RPC service ("Failed
  # to start RpcSs", docs/testing.md). A console reading a pipe that
  # nothing writes to keeps the prefix up until stop_wine, so every
  # program starts in a moment however long the machine takes between
  # two of them.
  mkfifo "$dir/keep" || return 1
  exec {WINE_KEEP_FD}<>"$dir/keep"
  "$WINE" cmd.exe <"$dir/keep" >/dev/null 2>&1 &
  WINE_KEEPER=$!
}

stop_wine() {
  if [ -z "${ENGINE_WINE:-}" ] && [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
  fi
  if [ -n "$WINE_KEEPER" ]; then
    exec {WINE_KEEP_FD}>&-
    wait "$WINE_KEEPER" 2>/dev/null
    WINE_KEEPER=""
  fi
  return 0
}

# windows_path PATH: the Windows name of a Unix path, on the Z: drive
# that Wine maps to /, with backslashes.
windows_path() {
  local absolute
  absolute=$(realpath -m "$1")
  echo "Z:${absolute//\//\\}"
}
