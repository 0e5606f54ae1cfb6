# shellcheck shell=bash
# Sourced by the scripts: start_xvfb starts a private virtual X server on a
# free display (Xvfb picks it and reports it once it accepts connections)
# and exports DISPLAY; stop_xvfb ends it. Works with no display at all.
# XVFB_DEPTH gives the screen that depth of colour (16: a 5-6-5 visual);
# 24 when unset.
# shellcheck shell=bash
XVFB_PID=""

start_xvfb() {
  local dir display="" depth=${XVFB_DEPTH:-24}
  dir=$(mktemp -d)
  # Xvfb writes its display number down a pipe once it accepts
  # connections; reading it blocks until then, or until Xvfb ends.
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 "1280x1024x$depth" -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
  XVFB_PID=$!
  # Thirty seconds for the server to accept connections. A read that
  # fails leaves no display, which is told below: under `set -e` it must
  # not end the caller before the log is shown and the directory removed.
  read -r -t 30 display <"$dir/display" || true
  display=$(tr -dc 0-9 <<<"$display")
  if [ -n "$display" ]; then
    export DISPLAY=":$display"
    rm -rf "$dir"
    return 0
  fi
  echo "could not start Xvfb:" >&2
  cat "$dir/log" >&2
  rm -rf "$dir"
  return 1
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
