# Sourced by the scripts that run the real demo: find its window, type on
# it, and take screenshots of it. Needs DISPLAY, xdotool, xwd and convert.

# Waits until the demo's window is mapped and prints its id.
engine_window() {
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name '^OpenGL Engine Demo$' 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# With no window manager the focus follows the pointer, so the pointer goes
# over the window before the keys are typed through XTEST.
engine_keys() {
  local id=$1; shift
  xdotool mousemove --window "$id" 400 250
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  local key
  for key in "$@"; do
    xdotool key --clearmodifiers "$key"
    sleep 0.2
  done
}

# Saves the window's contents as a PNG.
engine_screenshot() {
  local id=$1 out=$2
  xwd -silent -id "$id" | convert xwd:- "$out"
}

# Waits (up to $2 seconds) until file $1 has a line matching $3.
wait_for_line() {
  local file=$1 seconds=$2 pattern=$3
  local tries=$((seconds * 10))
  for _ in $(seq 1 "$tries"); do
    grep -q -E "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
