#!/usr/bin/env bash
# Soak: random commands (keys and menu), drags and resizes at a high rate
# against the real demo for SOAK_SECONDS (default 120). Afterwards, from
# the end of its first fifth, the bytes its allocator has handed out and
# not had back (glwatch's heap line) have grown by no more than
# SOAK_HEAP_GROWTH_KB (default 2048) and its resident memory by no more
# than SOAK_RSS_GROWTH_KB (default 12288), every display-list name it
# was given had been deleted by the frame after each switch-off (glwatch
# keeps count), it still answers a command, and Esc ends it with status 0.
# SOAK_SEED repeats a run. SOAK_PRELOAD=LIB is preloaded before glwatch:
# the build's libsoakleaker.so (leaker.c) leaks LEAKER_BYTES_PER_FRAME
# bytes a frame (default 4096), to see the bounds catch a leak.
# Usage: soak.sh ENGINE GLWATCH
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
ENGINE=$1
GLWATCH=$2
SECONDS_WANTED=${SOAK_SECONDS:-120}
GROWTH_KB=${SOAK_RSS_GROWTH_KB:-12288}
HEAP_GROWTH_KB=${SOAK_HEAP_GROWTH_KB:-2048}
SEED=${SOAK_SEED:-$$}
RANDOM=$SEED
echo "seed $SEED, $SECONDS_WANTED seconds"

REPORT="$WORK/glwatch.txt"
# Every action is taken before the next frame, which then comes within a
# thirtieth of a second. What is judged is what the frames leave behind
# (state, lists, memory), so their count matters only to a leak per
# frame. At thirty a second, some 2,300 to 2,600 frames after the first
# fifth of a default run, a leak of 4 kB a frame grows the heap by about
# 10 MB, five times its bound, and one of 1 kB by 2.3 to 2.7 MB; the heap
# of a run with no leak moved by -0.8 to +0.6 MB. So a leak of 4 kB a
# frame is caught down to about 6 frames a second; at its lower priority
# the unpaced demo drew about 75 a second on free CPUs and 12 beside two
# busy ones. Resident memory moved by up to 8.6 MB with no leak (6.7 MB
# at rest in one state), so its
# own bound alone saw only leaks of 5 kB a frame and more.
PACE=30
watch_gl "$REPORT"
# The driver's buffers follow the window's size. Freeing one raises
# glibc's mmap threshold, so later ones come from the heap, where holes of
# ever other sizes make it grow while its live bytes stay flat: resident
# memory creeps up as long as the sizes change. With a fixed threshold
# such buffers go back when freed, and resident memory tracks live memory.
ENGINE_ENV+=(MALLOC_MMAP_THRESHOLD_=131072)
HEAP="$WORK/heap.txt"
ENGINE_ENV+=("GLWATCH_HEAP=$HEAP")
if [ -n "${SOAK_PRELOAD:-}" ]; then
  for i in "${!ENGINE_ENV[@]}"; do
    [ "${ENGINE_ENV[i]}" = "LD_PRELOAD=$GLWATCH" ] && ENGINE_ENV[i]="LD_PRELOAD=$SOAK_PRELOAD:$GLWATCH"
  done
  echo "preloaded before glwatch: $SOAK_PRELOAD"
fi
# The demo at a lower priority: while it animates it draws as fast as it
# is let, frames the soak does not need, since every action is taken
# before the next frame whenever it comes. Where other tests wait for the
# CPUs it draws fewer of them and takes the same actions.
ENGINE_ENV+=(nice -n 10)
engine_start "$(dirname "$ENGINE")"

rss_kb() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$ENGINE_PID/status" 2>/dev/null
}
# heap_kb: glwatch's heap line in kB; fails when there is none, which
# must not read as a heap that did not grow.
heap_kb() {
  local bytes
  bytes=$("$PYTHON" "$GLWATCH_READER" heap "$HEAP")
  [ -n "$bytes" ] || return 1
  echo $((bytes / 1024))
}

# Commands other than Esc, a key with no command now and then; the menu's
# entries but "Exit".
KEYS=(a e m d b i x r a e m d b i x r A c 5 space)
ACTIONS=0

# One xdotool run per action keeps the rate up; the keyboard focus stays
# on the window whatever its size and wherever the pointer is.
random_action() {
  local id=$ENGINE_ID x=$((RANDOM % 800)) y=$((RANDOM % 500)) r=$((RANDOM % 100))
  if [ "$r" -lt 45 ]; then
    xdotool key --clearmodifiers "${KEYS[RANDOM % ${#KEYS[@]}]}"
  elif [ "$r" -lt 65 ]; then
    xdotool mousemove --window "$id" "$x" "$y" mousedown 1 \
      mousemove --window "$id" $((RANDOM % 800)) $((RANDOM % 500)) \
      mousemove --window "$id" $((RANDOM % 800)) $((RANDOM % 500)) mouseup 1
  elif [ "$r" -lt 75 ]; then
    # Back to where it went down before the release: the zoom moves the
    # viewer on every motion but ends where it began, so the model is in
    # sight at the end whatever the soak did.
    xdotool mousemove --window "$id" 400 "$y" mousedown 2 \
      mousemove --window "$id" 400 $((RANDOM % 500)) mousemove --window "$id" 400 $((RANDOM % 500)) \
      mousemove --window "$id" 400 "$y" mouseup 2
  elif [ "$r" -lt 90 ]; then
    # At most 1100 wide, so the menu still unfolds beside it on the screen.
    xdotool windowsize "$id" $((100 + RANDOM % 1000)) $((1 + RANDOM % 900))
  elif [ "$r" -lt 92 ]; then
    xdotool windowsize "$id" 800 500
    engine_menu "$id" $((RANDOM % 7)) >/dev/null 2>&1 || true
    xdotool windowfocus "$id"
  else
    xdotool mousemove --window "$id" "$x" "$y"
  fi
  ACTIONS=$((ACTIONS + 1))
}

# soak_for SECONDS: random actions until then; fails and stops if the
# demo ends on the way.
soak_for() {
  local until=$(($(date +%s) + $1))
  while [ "$(date +%s)" -lt "$until" ]; do
    random_action
    if ! engine_alive; then
      fail "the demo ended during the soak after $ACTIONS actions"
      engine_wait_exit 1
      echo "status ${ENGINE_STATUS}"
      cat "$WORK/stderr.txt"
      finish
    fi
    if [ "$(date +%s)" -ge "$next_sample" ]; then
      samples="$samples $(rss_kb)"
      next_sample=$((next_sample + 10))
    fi
  done
}

# plain_keys: the keys that take the demo from what its last frame
# showed (glwatch's frame line) to the shaded style with no block, in
# immediate mode; nothing when it is there.
plain_keys() {
  local _ lighting texgen lines depth_offs call_lists
  shown_text >/dev/null
  read -r _ lighting texgen lines depth_offs call_lists <<<"$(frame_line | cut -d'|' -f1)"
  if [ "$lines" = 1 ]; then
    echo m m
  elif [ "$texgen" = 1 ]; then
    echo m
  fi
  [ "${depth_offs:-0}" -gt 0 ] && echo b
  [ "${call_lists:-0}" -gt 0 ] && echo d
  [ -n "$lighting" ]
}

# at_rest: the window at 800 x 500 with the keyboard on it, the demo
# caught up with everything sent, and in one state of the memory it
# holds: shaded, with no block, in immediate mode (the wireframe style
# alone holds some 10 MB of the driver's, the lists half a megabyte).
# It has drawn a frame at a height the random resizes never give, so it
# has taken all input before that size (X keeps their order), and then
# one at 800 x 500. Memory is compared only in this state.
at_rest() {
  xdotool windowsize "$ENGINE_ID" 800 901
  poll_until "$STEP_WAIT" drawn_at_size 800 901 || fail "the demo did not catch up with the soak's input"
  xdotool windowfocus "$ENGINE_ID"
  local plain
  plain=$(plain_keys) || fail "no frame line to tell the demo's state by"
  if [ -n "$plain" ]; then
    # shellcheck disable=SC2086  # one key a word
    keys $plain
    drawn || fail "no frame after the keys '$plain' to the plain state"
    [ -z "$(plain_keys)" ] || fail "the keys '$plain' did not take the demo to the plain state"
  fi
  resize 800 500
  drawn || fail "no frame at 800 x 500 after the soak"
}

# Every combination of style, block, box, information line and drawing
# mode once, each drawn, then a fifth of the time (15 s at least) of
# random use: by then the driver and the C library hold what they keep
# once they have seen everything (shader variants, list storage, buffers
# for many window sizes, the heap's high-water mark). A leak shows as
# growth after that.
for _ in 1 2 3; do
  for toggle in b x b d b x b i b x b d b x b i m; do
    keys "$toggle"
    drawn || fail "no frame after key $toggle"
  done
done
start=$(date +%s)
next_sample=$((start + 10))
samples=""
settle=$((SECONDS_WANTED / 5 > 15 ? SECONDS_WANTED / 5 : 15))
soak_for "$settle"
at_rest
rss_first=$(rss_kb)
heap_first=$(heap_kb) || fail "no heap line from glwatch at rest after the first $settle seconds"
frames_first=$(frames)
echo "resident after the first $settle seconds: $rss_first kB, heap in use $heap_first kB"
soak_for $((SECONDS_WANTED - settle))
echo "$ACTIONS actions in $(($(date +%s) - start)) seconds"

# Stop the crank if it turns. The zoom drags ended where they began, so
# the model is in sight: the box must still come and go. The box sets the
# line width for good in the wireframe style, so it is shown and hidden
# once before the first picture. The information line's rate may change
# between frames; the pictures are compared above it.
at_rest
rss_last=$(rss_kb)
heap_last=$(heap_kb) || fail "no heap line from glwatch at rest after the soak"
frames_last=$(frames)
animating && keys a
keys x x
shot still
keys x
shot boxed
keys x
shot unboxed
check_cmp "after the soak 'x' still changes the picture" "$(differ still boxed "$(model_region still)")" gt 500
check_eq "after the soak a second 'x' brings the picture back" 0 "$(differ still unboxed "$(model_region still)")"
check_cmp "after the soak the model is in sight" "$(foreground still "$(model_region still)")" gt 5000

samples="$samples $rss_last"
echo "resident every 10 s (kB): $samples"
check_cmp "resident memory growth after the first $settle seconds (kB)" $((rss_last - rss_first)) le "$GROWTH_KB"
echo "heap in use at rest: $heap_first kB, then $heap_last kB, $((frames_last - frames_first)) frames later"
if [ -n "$heap_first" ] && [ -n "$heap_last" ]; then
  check_cmp "heap growth after the first $settle seconds (kB)" $((heap_last - heap_first)) le "$HEAP_GROWTH_KB"
fi

engine_keys "$ENGINE_ID" Escape
engine_wait_exit "$EXIT_WAIT"
check_eq "Esc ends the demo with status 0" 0 "${ENGINE_STATUS:-still running}"

if [ ! -s "$REPORT" ]; then
  fail "glwatch wrote no report: was $GLWATCH preloaded?"
  finish
fi
sed 's/^/     glwatch: /' "$REPORT"
generated=$(watched lists_generated "$REPORT")
deleted=$(watched lists_deleted "$REPORT")
live=$(watched lists_live "$REPORT")
check_cmp "display lists were switched off during the soak" "$(watched switch_offs "$REPORT")" gt 1
check_eq "no list name was left after any switch-off" 0 "$(watched lists_left_after_switch_off "$REPORT")"
check_eq "no name was deleted that had not been given out" 0 "$(watched lists_stray_deletes "$REPORT")"
check_eq "never more than one set of lists (12 names) at once" 12 "$(watched lists_max_live "$REPORT")"
check_eq "names given out less names deleted is what was live at exit" "$live" "$((generated - deleted))"
finish
