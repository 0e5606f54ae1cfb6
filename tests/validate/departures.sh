#!/usr/bin/env bash
# Runs ./validate on a GL changed on purpose and checks its verdict: a
# simulated departure OpenGL allows must hold every frame; a
# fault must fail, and fail at least the frames it names (with only,
# exactly those: a fault the other frames cannot show must not move them).
# Usage:
#   departures.sh VALIDATE BUILD_DIR hold RENDERER SWITCHES
#   departures.sh VALIDATE BUILD_DIR fail|only RENDERER SWITCHES PATTERN [WORDS]
#   departures.sh VALIDATE BUILD_DIR patch RENDERER NAME PATTERN [WORDS]
#   departures.sh VALIDATE BUILD_DIR diagnosis RENDERER WORDS
#   departures.sh VALIDATE BUILD_DIR patch-build RENDERER NAME DIR
# SWITCHES are validation/glsim.c's; PATTERN is a regular expression of the
# case names that must all fail (in both modes, or, ending in @immediate
# or @lists, in that mode alone); WORDS, what the diagnosis
# must say of them (diagnosis: of the renderer's own failures, with no
# simulation), or alternatives separated by "/", each a right diagnosis
# of the fault (its feature, or "no single GL feature" where the frames
# it fails need not make a group). A patch NAME is one of the
# faults below, built from a scratch copy of the source tree (the folder of
# VALIDATE, less .git and build directories), the grabber alone. The
# verdicts are read from ./validate's JUnit file. patch-build builds the
# patched grabbers (and copies the simulation library) into DIR, made
# afresh, for the patch runs that name DIR in DEPARTURES_PATCHED: one
# build serves each of them (with DEPARTURES_PATCH_GLES=1 the grabber
# through the fixed-function layer too, for renderer gles). With DEPARTURES_HEADLESS=1
# the frames are drawn headless instead of in a window on a private Xvfb;
# with DEPARTURES_HEADLESS=both, both ways (a patch: from one patched
# build of both grabbers): it fails when either fails, and is a skip when
# either could not run. With DEPARTURES_SIMULATE=SWITCHES a patch's frames
# are drawn through those switches of the simulation library too (the
# patched demo on a multisampled GL, say), which must each take effect.
# With DEPARTURES_MEASURES=NAMES (measures separated by commas) a fault
# draws only the frames of its pattern and works out only those measures,
# the ones that judge it: each frame drawn must fail. Its diagnosis, which
# sees only those frames, and the frames it cannot show are the
# single-sampled run's to judge.
set -uo pipefail
validate=$1 build=$2 verdict=$3 renderer=$4 what=$5 pattern=${6:-} words=${7:-}
if [ "$verdict" = diagnosis ]; then
  words=$what what="" pattern=.
fi
# A fault of one mode's frames: the pattern's mode.
mode=""
case "$pattern" in
  *@immediate | *@lists) mode=${pattern##*@} pattern=${pattern%@*} ;;
esac
top=$(cd "$(dirname "$validate")" && pwd)
# shellcheck source=../../scripts/python.sh
source "$top/scripts/python.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The faults no wrapper of the GL can make: the demo's own numbers changed.
patch_sources() {
  case "$1" in
    # crank-late:N, the crank (and with it the pistons and rods) drawn N
    # degrees behind the angle asked for (crank-late alone: 5).
    crank-late | crank-late:*)
      late=5
      [ "$1" = crank-late ] || late=${1#crank-late:}
      if ! [[ "$late" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
        echo "departures: crank-late takes degrees, not '$late'" >&2
        return 2
      fi
      sed -i "s/float angle = AppState.CrankAngle;/float angle = AppState.CrankAngle - (float)(${late});/" \
        "$work/src/src/demos/engine/app.cpp" ;;
    piston-small) sed -i 's/float r = eng->PistonRadius;/float r = (float)(0.95 * eng->PistonRadius);/' \
                      "$work/src/src/demos/engine/parts.cpp" ;;
    *) echo "departures: no patch named $1" >&2; return 2 ;;
  esac
}

# A patched copy of the sources in $work/build, with the grabbers named.
build_patched() {
  # Every file of the tree, whether or not git knows it (a tarball, a
  # source package), but no build directory: each holds a CMakeCache.txt.
  mkdir -p "$work/src"
  if ! tar -C "$top" --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . | tar -C "$work/src" -xf -; then
    echo "departures: could not copy the sources of $top" >&2
    return 1
  fi
  before=$(md5sum "$work"/src/src/demos/engine/*.cpp)
  patch_sources "$what" || return 2
  if [ "$before" = "$(md5sum "$work"/src/src/demos/engine/*.cpp)" ]; then
    echo "departures: the patch $what no longer applies to the sources" >&2
    return 1
  fi
  # The texture the grabber loads is the same in any build: the built
  # one is taken where there is one.
  targets=("$@")
  if [ -r "$build/reflect.rgb" ]; then
    mkdir -p "$work/build" && cp "$build/reflect.rgb" "$work/build/"
  else
    targets+=(reflect_image)
  fi
  # The simulation library is no part of what a patch changes either.
  if [ -n "${DEPARTURES_SIMULATE:-}" ] || [ "$verdict" = patch-build ]; then
    if [ -r "$build/libglsim.so" ]; then
      mkdir -p "$work/build" && cp "$build/libglsim.so" "$work/build/"
    else
      targets+=(glsim)
    fi
  fi
  if ! { cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null &&
         cmake --build "$work/build" -j4 --target "${targets[@]}" >/dev/null; }; then
    cmake --build "$work/build" --target "${targets[@]}" 2>&1 | tail -20
    echo "departures: the patched copy does not build" >&2
    return 1
  fi
}

if [ "$verdict" = patch-build ]; then
  dir=$pattern
  if [ -z "$dir" ]; then
    echo "departures: patch-build needs the directory to build into" >&2
    exit 2
  fi
  rm -rf "$work"
  trap - EXIT
  rm -rf "$dir" && mkdir -p "$dir" || exit 1
  work=$(cd "$dir" && pwd)
  # democases lists the frames a run judged on some of them draws; the
  # grabber through the fixed-function layer only for the patches drawn
  # through it too (DEPARTURES_PATCH_GLES=1), where the tree has one.
  grabbers=(validateframes validateframes-headless democases)
  if [ "${DEPARTURES_PATCH_GLES:-0}" = 1 ] && [ -x "$build/validateframes-gles" ]; then
    grabbers+=(validateframes-gles)
  fi
  build_patched "${grabbers[@]}"
  status=$?
  if [ "$status" -ne 0 ]; then
    rm -rf "$work"  # no half-built tree for the runs to take
    exit "$status"
  fi
  rm -rf "$work/src"
  echo "departures: the patch $what is built in $dir"
  exit 0
fi

if [ "${DEPARTURES_HEADLESS:-0}" = both ]; then
  if [ "$verdict" = patch ] && [ -z "${DEPARTURES_PATCHED:-}" ]; then
    build_patched validateframes validateframes-headless
    status=$?
    [ "$status" -eq 0 ] || exit "$status"
    export DEPARTURES_PATCHED=$work/build
  fi
  # Headless first; its frames, log and JUnit file are kept for the
  # window's run, which compares its own only where they differ.
  export DEPARTURES_SHARED=$work/shared
  mkdir -p "$DEPARTURES_SHARED"
  result=0
  for headless in 1 0; do
    DEPARTURES_HEADLESS=$headless "$0" "$@"
    status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
      result=1
    elif [ "$status" -eq 77 ] && [ "$result" -eq 0 ]; then
      result=77
    fi
  done
  exit "$result"
fi

args=(--renderer "$renderer" --xvfb --out "$work/out")
grabber=validateframes
if [ "${DEPARTURES_HEADLESS:-0}" = 1 ]; then
  args=(--renderer "$renderer" --headless --out "$work/out")
  grabber=validateframes-headless
  # gles: the same frames through the fixed-function layer, headless.
  [ "$renderer" = gles ] && grabber=validateframes-gles
fi
if [ "$verdict" = patch ] && [ -n "${DEPARTURES_PATCHED:-}" ]; then
  args+=(--build-dir "$DEPARTURES_PATCHED")
elif [ "$verdict" = patch ]; then
  build_patched "$grabber"
  status=$?
  [ "$status" -eq 0 ] || exit "$status"
  args+=(--build-dir "$work/build")
elif [ "$verdict" = diagnosis ]; then
  args+=(--build-dir "$build")
else
  args+=(--build-dir "$build" --simulate "$what")
fi
simulated=$what
if [ "$verdict" = patch ]; then
  simulated=${DEPARTURES_SIMULATE:-}
  [ -n "$simulated" ] && args+=(--simulate "$simulated")
fi
judged=${DEPARTURES_MEASURES:-}
if [ -n "$judged" ]; then
  case "$verdict" in
    fail | only | patch) ;;
    *) echo "departures: DEPARTURES_MEASURES judges a fault, not a $verdict run"; exit 2 ;;
  esac
  args+=(--cases "$pattern${mode:+@$mode}" --measures "$judged")
fi
args+=(--junit "$work/junit.xml")
# Frames another run of the suite compared before (a fault's frames that
# it leaves as the GL without it draws them) keep that run's verdicts.
args+=(--cache "$build/validate-cache")
# Drawn both ways (DEPARTURES_SHARED): a GL that draws the same bytes in a
# window as headless gets the same verdicts from the comparer, so the
# window's frames are compared only where they differ from the headless
# run's, which are kept for it; their verdicts are then that run's.
shared=${DEPARTURES_SHARED:-}
same=no
if [ -n "$shared" ] && [ "${DEPARTURES_HEADLESS:-0}" = 1 ]; then
  args+=(--keep-frames --out "$shared/frames")
elif [ -n "$shared" ] && [ -r "$shared/status" ]; then
  GLSIM_REPORT=$work/report "$validate" "${args[@]}" --frames-only --out "$work/frames" >"$work/log" 2>&1
  status=$?
  [ "$status" -eq 77 ] && { cat "$work/log"; exit 77; }
  same=yes
  for file in "$shared"/frames/*.ppm "$shared"/frames/*.pgm "$shared"/frames/frames.txt; do
    cmp -s "$file" "$work/frames/${file##*/}" || { same=no; break; }
  done
  # As many frames and lists on each side (the folders hold others of
  # validate's: its marker, and the comparer's table and pictures).
  kept() {
    find "$1" -type f \( -name '*.ppm' -o -name '*.pgm' -o -name '*.json' -o -name frames.txt \) | wc -l
  }
  [ "$(kept "$work/frames")" -eq "$(kept "$shared/frames")" ] || same=no
  [ "$status" -eq 0 ] || same=no
  # Each frame's fields alike too, but for the alpha bits a window's visual
  # (none) and EGL's config (8) differ in, which no measure reads: the
  # comparer takes the red, green and blue bits alone.
  [ "$same" = no ] || /usr/bin/python3 -c '
import glob, json, os, sys
def fields(path):
    with open(path) as f:
        d = json.load(f)
    d["colour_bits"] = (d.get("colour_bits") or [])[:3]
    return d
one, other = sys.argv[1:]
names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(one, "*.json")))
sys.exit(0 if names and all(fields(os.path.join(one, n)) == fields(os.path.join(other, n)) for n in names) else 1)
' "$shared/frames" "$work/frames" || same=no
fi
if [ "$same" = yes ]; then
  cat "$work/log"
  echo "departures: the window's frames, masks, part maps and fields are the headless run's: its verdicts are theirs"
  cp "$shared/log" "$work/log" && cp "$shared/junit.xml" "$work/junit.xml" || exit 1
  status=$(cat "$shared/status")
else
  : >"$work/report"
  GLSIM_REPORT=$work/report "$validate" "${args[@]}" >"$work/log" 2>&1
  status=$?
fi
cat "$work/log"
if [ -n "$shared" ] && [ "${DEPARTURES_HEADLESS:-0}" = 1 ]; then
  cp "$work/log" "$shared/log" && { [ ! -r "$work/junit.xml" ] || cp "$work/junit.xml" "$shared/junit.xml"; } &&
    echo "$status" >"$shared/status"
fi
case "$status" in
  77) exit 77 ;;
  0 | 1) ;;
  *) echo "departures: ./validate ended with status $status"; exit 1 ;;
esac
# A switch that changed nothing would hold (or fail) for no reason of its own.
if [ "$verdict" != diagnosis ] && [ -n "$simulated" ]; then
  IFS=, read -ra switches <<<"$simulated"
  for switch in "${switches[@]}"; do
    name=${switch%%:*}
    case "$name" in widths-*) name=widths ;; rgb565*) name=rgb565 ;; esac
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
# Each frame's verdict, "case mode verdict" a line, from the JUnit file.
if ! "$PYTHON" -c '
import sys, xml.etree.ElementTree as ET
for t in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    verdict = {p.get("name"): p.get("value") for p in t.iter("property")}.get("verdict", "?")
    print(t.get("name"), verdict)
' "$work/junit.xml" >"$work/verdicts"; then
  echo "departures: ./validate wrote no readable JUnit file"
  exit 1
fi
if [ -n "$judged" ]; then
  if ! drawn=$("$build/democases" | "$PYTHON" "$top/validation/compare" frame-ids -- "$pattern${mode:+@$mode}"); then
    echo "departures: the frames of /$pattern/ cannot be listed"
    exit 1
  fi
  read -ra drawn <<<"$drawn"
  if [ "$(wc -l <"$work/verdicts")" -ne ${#drawn[@]} ]; then
    echo "departures: the JUnit file holds $(wc -l <"$work/verdicts") frames, not the ${#drawn[@]} of /$pattern/"
    exit 1
  fi
  held=$(awk '$3 != "FAILS" { print $1, $2 }' "$work/verdicts")
  if [ -n "$held" ]; then
    echo "departures: the fault $what held, on $judged, where it must fail:"
    echo "$held"
    exit 1
  fi
  echo "departures: the fault $what on $renderer fails each of the ${#drawn[@]} frames of /$pattern/ on $judged"
  exit 0
fi
if [ "$(wc -l <"$work/verdicts")" -ne 50 ]; then
  echo "departures: the JUnit file holds $(wc -l <"$work/verdicts") frames, not 50"
  exit 1
fi
# The diagnosis (its lines, each "- " and continued on lines indented by
# two spaces) names the fault's feature, and no other group's
# (diagnosis_names.py).
if [ -n "$words" ]; then
  said=$(sed -n '/^What the failing frames share/,$p' "$work/log")
  if ! verdict_of_words=$("$PYTHON" "$(dirname "$0")/diagnosis_names.py" "$top/validation" \
                           "$words" "$said" 2>&1); then
    echo "departures: the diagnosis of $what on $renderer does not name \"$words\" alone:"
    echo "$verdict_of_words"
    exit 1
  fi
  echo "departures: the diagnosis names \"$verdict_of_words\" (of \"$words\")"
  if [ "$verdict" = diagnosis ]; then
    exit 0
  fi
fi
# Every case of the pattern must fail in both modes.
missed=$(awk -v p="$pattern" -v m="$mode" '$1 ~ p && (m == "" || $2 == m) && $3 != "FAILS" { print $1, $2 }' \
  "$work/verdicts")
if [ -n "$missed" ]; then
  echo "departures: the fault $what held where it must fail:"
  echo "$missed"
  exit 1
fi
if [ "$verdict" = only ]; then
  moved=$(awk -v p="$pattern" -v m="$mode" '!($1 ~ p && (m == "" || $2 == m)) && $3 != "holds" { print $1, $2 }' \
    "$work/verdicts")
  if [ -n "$moved" ]; then
    echo "departures: the fault $what failed frames outside /$pattern/, which cannot show it:"
    echo "$moved"
    exit 1
  fi
  echo "departures: the fault $what on $renderer fails exactly the frames of /$pattern/"
  exit 0
fi
echo "departures: the fault $what on $renderer fails, and fails every frame of /$pattern/"
