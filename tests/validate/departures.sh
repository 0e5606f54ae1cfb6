#!/usr/bin/env bash
# Runs ./validate on a GL changed on purpose and checks its verdict: a
# simulated departure OpenGL allows must hold every frame; a
# fault must fail, and fail at least the frames it names (with only,
# exactly those: a fault the other frames cannot show must not move them).
# Usage:
#   departures.sh VALIDATE BUILD_DIR hold RENDERER SWITCHES
#   departures.sh VALIDATE BUILD_DIR fail|only RENDERER SWITCHES PATTERN
#   departures.sh VALIDATE BUILD_DIR patch RENDERER NAME PATTERN
# SWITCHES are validation/glsim.c's; PATTERN is a regular expression of the
# case names that must all fail (in both modes). A patch NAME is one of the
# faults below, built from a scratch copy of the sources. With
# DEPARTURES_HEADLESS=1 the frames are drawn headless instead of in a
# window on a private Xvfb.
set -uo pipefail
validate=$1 build=$2 verdict=$3 renderer=$4 what=$5 pattern=${6:-}
top=$(cd "$(dirname "$validate")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The faults no wrapper of the GL can make: the demo's own numbers changed.
patch_sources() {
  case "$1" in
    crank-late) sed -i 's/float angle = AppState.CrankAngle;/float angle = AppState.CrankAngle - 5.0f;/' \
                    "$work/src/src/demos/engine/app.cpp" ;;
    piston-small) sed -i 's/float r = eng->PistonRadius;/float r = (float)(0.95 * eng->PistonRadius);/' \
                      "$work/src/src/demos/engine/parts.cpp" ;;
    *) echo "departures: no patch named $1" >&2; return 2 ;;
  esac
}

args=(--renderer "$renderer" --xvfb --out "$work/out")
grabber=validateframes
if [ "${DEPARTURES_HEADLESS:-0}" = 1 ]; then
  args=(--renderer "$renderer" --headless --out "$work/out")
  grabber=validateframes-headless
fi
if [ "$verdict" = patch ]; then
  mkdir -p "$work/src"
  (cd "$top" && git ls-files -z --cached --others --exclude-standard 2>/dev/null | xargs -0 cp --parents -t "$work/src") ||
    (cd "$top" && cp -r CMakeLists.txt cmake src tools validation "$work/src"/)
  before=$(md5sum "$work"/src/src/demos/engine/*.cpp)
  patch_sources "$what" || exit 2
  if [ "$before" = "$(md5sum "$work"/src/src/demos/engine/*.cpp)" ]; then
    echo "departures: the patch $what no longer applies to the sources" >&2
    exit 1
  fi
  if ! { cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null &&
         cmake --build "$work/build" -j2 --target "$grabber" reflect_image >/dev/null; }; then
    echo "departures: the patched copy does not build" >&2
    exit 1
  fi
  args+=(--build-dir "$work/build")
else
  args+=(--build-dir "$build" --simulate "$what")
fi
GLSIM_REPORT=$work/report "$validate" "${args[@]}" >"$work/log" 2>&1
status=$?
cat "$work/log"
case "$status" in
  77) exit 77 ;;
  0 | 1) ;;
  *) echo "departures: ./validate ended with status $status"; exit 1 ;;
esac
# A switch that changed nothing would hold (or fail) for no reason of its own.
if [ "$verdict" != patch ]; then
  IFS=, read -ra switches <<<"$what"
  for switch in "${switches[@]}"; do
    name=${switch%%:*}
    case "$name" in widths-*) name=widths ;; esac
    count=$(awk -v n="$name" '$1 == n { print $2 }' "$work/report" 2>/dev/null)
    if [ -z "$count" ] || [ "$count" -eq 0 ]; then
      echo "departures: the switch $switch changed no call of the demo (report: $(tr '\n' ' ' <"$work/report" 2>/dev/null))"
      exit 1
    fi
    echo "departures: $switch changed $count calls"
  done
fi
if [ "$verdict" = hold ]; then
  [ "$status" -eq 0 ] && { echo "departures: $what on $renderer holds every frame"; exit 0; }
  echo "departures: $what on $renderer is allowed by GL, and frames failed"
  exit 1
fi
if [ "$status" -ne 1 ]; then
  echo "departures: the fault $what on $renderer was not caught"
  exit 1
fi
# Every case of the pattern must fail in both modes.
missed=$(awk -v p="$pattern" '$2 == "immediate" || $2 == "lists" { if ($1 ~ p && $3 != "FAILS") print $1, $2 }' "$work/log")
if [ -n "$missed" ]; then
  echo "departures: the fault $what held where it must fail:"
  echo "$missed"
  exit 1
fi
if [ "$verdict" = only ]; then
  moved=$(awk -v p="$pattern" '$2 == "immediate" || $2 == "lists" { if ($1 !~ p && $3 != "holds") print $1, $2 }' "$work/log")
  if [ -n "$moved" ]; then
    echo "departures: the fault $what failed frames outside /$pattern/, which cannot show it:"
    echo "$moved"
    exit 1
  fi
  echo "departures: the fault $what on $renderer fails exactly the frames of /$pattern/"
  exit 0
fi
echo "departures: the fault $what on $renderer fails, and fails every frame of /$pattern/"
