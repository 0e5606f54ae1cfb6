# Sourced by the scripts: start_xvfb starts a private virtual X server on a
# free display (Xvfb picks it and reports it once it accepts connections)
# and exports DISPLAY; stop_xvfb ends it. Works with no display at all.
XVFB_PID=""

start_xvfb() {
  local dir
  dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
  XVFB_PID=$!
  # Thirty seconds for the server to accept connections, by the wall clock.
  local deadline=$((${EPOCHREALTIME/[.,]/} / 1000 + 30000))
  while [ $((${EPOCHREALTIME/[.,]/} / 1000)) -lt "$deadline" ]; do
    if [ -s "$dir/display" ]; then
      export DISPLAY=":$(tr -dc 0-9 <"$dir/display")"
      rm -rf "$dir"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05  # between two looks at the display file
  done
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
