#!/usr/bin/env bash
# Instructions of a frame by object file, with valgrind's callgrind: the
# demo's own start-up and frame display (bench/framedriver) draw a fixed
# number of frames in each rendering style, in immediate mode and with
# display lists, each case dumped apart; bench/report.py adds up the cost
# of each object file. Writes build/bench-results/callgrind.md and callgrind.csv.
# Options: --frames N per case (default 10), --all-engines (default V-6).
# About a minute with the defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

usage() {
  cat <<'EOF'
Usage: bench/callgrind.sh [--frames N] [--all-engines]
Instructions of a frame by object file, with callgrind: bench/framedriver
draws N frames (default 10) in each rendering style, in immediate mode and
with display lists, for the V-6 or, with --all-engines, every engine.
Writes build/bench-results/callgrind.md and callgrind.csv.
EOF
}

frames=10
engines=()
while [ $# -gt 0 ]; do
  case "$1" in
    --frames)
      if [ $# -lt 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
        echo "--frames takes a whole number of at least 1" >&2
        exit 2
      fi
      frames=$2
      shift 2 ;;
    --all-engines) engines=(--all-engines); shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "unknown option $1 (--frames N, --all-engines)" >&2; exit 2 ;;
  esac
done

scripts/deps.sh bench
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target framedriver reflect_image >/dev/null

# shellcheck source=../scripts/xvfb.sh
source "$top/scripts/xvfb.sh"
# shellcheck source=../scripts/python.sh
source "$top/scripts/python.sh"
[ -n "${DISPLAY:-}" ] || { start_xvfb; trap stop_xvfb EXIT; }

out="$top/build/bench-results"
dumps="$out/callgrind"
rm -rf "$dumps"
mkdir -p "$dumps"
cd build  # reflect.rgb
# One rasterizer thread: callgrind runs threads one at a time anyway, and
# its counts cover every thread.
LP_NUM_THREADS=1 valgrind --tool=callgrind --instr-atstart=no \
  --callgrind-out-file="$dumps/frames.%p" \
  ./framedriver -geometry 800x500+0+0 --frames "$frames" "${engines[@]}" >"$dumps/framedriver.txt" 2>"$dumps/valgrind.txt"
"$PYTHON" "$top/bench/report.py" callgrind --ours "$top/build/framedriver" --frames "$frames" \
  --out "$out" "$dumps"/frames.*.*
