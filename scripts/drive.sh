# Sourced by the scripts that run the real demo: find its window, type on
# it, and take screenshots of it. Needs DISPLAY, xdotool, xwd and convert.

# Waits (up to $1 seconds, default 10) until the demo's window is mapped
# and prints its id.
engine_window() {
  local id=""
  for _ in $(seq 1 $((${1:-10} * 10))); do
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

# Presses button $2 at window pixel ($3, $4), moves to ($5, $6) in $7 steps
# (default 10), one motion event each, and releases it there.
engine_drag() {
  local id=$1 button=$2 x1=$3 y1=$4 x2=$5 y2=$6 steps=${7:-10}
  xdotool mousemove --window "$id" "$x1" "$y1" mousedown "$button"
  local i
  for i in $(seq 1 "$steps"); do
    xdotool mousemove --window "$id" $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
    sleep 0.02
  done
  xdotool mouseup "$button"
}

# Opens the pop-up menu with the right button on the window's last column,
# so that it unfolds over the empty screen beside the window, finds it
# there on a screenshot of the screen, and picks entry $2 (0 is the top
# one) of its $3 entries (default 8) with the left button. The rows are
# all of one height, so the menu's height over the count places each.
engine_menu() {
  local id=$1 index=$2 count=${3:-8}
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  local screen_w screen_h
  read -r screen_w screen_h < <(xdotool getdisplaygeometry)
  local px=$((X + WIDTH - 1)) py=$((Y + 10))
  xdotool mousemove "$px" "$py" click 3
  sleep 0.3
  # Freeglut draws the menu whole once the pointer is over it.
  xdotool mousemove $((px + 8)) $((py + 4))
  sleep 0.3
  # The same box on two screenshots in a row: a menu still being drawn
  # would place the rows wrongly.
  local box="" previous=""
  for _ in $(seq 1 30); do
    box=$(xwd -silent -root | convert xwd:- -crop "$((screen_w - X - WIDTH))x${screen_h}+$((X + WIDTH))+0" +repage \
      -bordercolor black -border 1 -format '%@' info: 2>/dev/null)
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[2]}" -ge "$count" ] &&
      [ "$box" = "$previous" ] && break
    previous=$box
    box=""
    sleep 0.2
  done
  if [ -z "$box" ]; then
    echo "the pop-up menu did not appear beside the window" >&2
    return 1
  fi
  local menu_h=${BASH_REMATCH[2]} menu_top=$((BASH_REMATCH[4] - 1))
  local y=$((menu_top + (2 * index + 1) * menu_h / (2 * count)))
  xdotool mousemove $((X + WIDTH + 8)) "$y"
  sleep 0.2
  xdotool click 1
}
