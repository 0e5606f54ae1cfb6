#!/usr/bin/env bash
# ./validate --cases and --measures, headless on llvmpipe: a run judged on
# some frames draws exactly those, in the modes asked, to the bytes a run of
# every frame draws them (a frame drawn alone is the same frame); a run
# judged by some measures works out those alone, to the figures a run of
# every measure gives them. A pattern naming no frame and a measure of no
# name are refused.
# Usage: subsets.sh VALIDATE BUILD_DIR
set -uo pipefail
# shellcheck source=../../scripts/python.sh
source "$(dirname "$0")/../../scripts/python.sh"
validate=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DISPLAY="" WAYLAND_DISPLAY=""
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$validate" --renderer llvmpipe --headless --build-dir "$build" --out "$work/all" --frames-only >"$work/log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/log"
  grep -q "no GL context" "$work/log" && { echo "no llvmpipe headless here"; exit 77; }
  echo "FAIL: the frames of every case could not be drawn"
  exit 1
fi

# figures JUNIT: "case mode verdict measure=figure..." a line, sorted.
figures() {
  "$PYTHON" - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET
lines = []
for t in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    props = {p.get("name"): p.get("value") for p in t.iter("property")}
    verdict = props.pop("verdict", "?")
    lines.append(" ".join([t.get("name"), verdict] + [f"{k}={v}" for k, v in sorted(props.items())]))
print("\n".join(sorted(lines)))
PY
}

# The wireframe box case in both modes, the 245-degree V-6 frames in the
# list mode alone: 3 frames of the 50.
"$validate" --renderer llvmpipe --headless --build-dir "$build" --out "$work/some" --keep-frames \
  --cases '^inline4-wireframe-box$' --junit "$work/some.xml" >"$work/log" 2>&1 || { cat "$work/log"; fail "--cases failed"; }
"$validate" --renderer llvmpipe --headless --build-dir "$build" --out "$work/lists" --keep-frames \
  --cases '^v6-(shaded|reflection)-245$@lists' --junit "$work/lists.xml" >"$work/log2" 2>&1 ||
  { cat "$work/log2"; fail "--cases with @lists failed"; }
got=$( (cd "$work/some" && ls ./*.ppm; cd "$work/lists" && ls ./*.ppm) | grep -v '\.parts\.ppm$' | sort | tr '\n' ' ')
want="./inline4-wireframe-box.immediate.ppm ./inline4-wireframe-box.lists.ppm ./v6-reflection-245.lists.ppm ./v6-shaded-245.lists.ppm "
[ "$got" = "$want" ] || fail "the frames drawn are '$got', not '$want'"
grep -q "^2 of 2 frames hold\.$" "$work/log" || fail "the run of one case in both modes does not judge its 2 frames"
grep -q "^2 of 2 frames hold\.$" "$work/log2" || fail "the run of two cases in one mode does not judge their 2 frames"
for dir in some lists; do
  for file in "$work/$dir"/*.ppm "$work/$dir"/*.pgm; do
    [ -e "$file" ] || continue
    cmp -s "$file" "$work/all/${file##*/}" || fail "${file##*/} drawn alone is not the frame of the run of every case"
  done
done

# The same frames by two measures alone: those figures, and no others.
"$validate" --renderer llvmpipe --headless --build-dir "$build" --out "$work/two" \
  --cases '^inline4-wireframe-box$' --measures 'lines added,text' --junit "$work/two.xml" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "--measures failed"; }
got=$(figures "$work/two.xml")
# Of the run of every measure, those two (a property's name may hold a space).
want=$(figures "$work/some.xml" | "$PYTHON" -c '
import sys
for line in sys.stdin:
    words = line.split(" ")
    print(" ".join(words[:3]), end="")
    rest = line.rstrip("\n").split(" ", 3)[3]
    kept = [f for f in rest.replace("lines added=", "lines_added=").split(" ") if f.startswith(("lines_added=", "text="))]
    print("".join(" " + f.replace("lines_added=", "lines added=") for f in kept))
')
[ "$got" = "$want" ] || { fail "the two measures' figures differ from a run of every measure:"; echo "got:"; echo "$got"; echo "want:"; echo "$want"; }

# Refused before anything is drawn.
"$validate" --renderer llvmpipe --headless --build-dir "$build" --out "$work/none" --cases '^no-such-case$' \
  >"$work/log" 2>&1
status=$?
{ [ "$status" -eq 2 ] && grep -qF -- "--cases ^no-such-case$ names no frame" "$work/log"; } ||
  { cat "$work/log"; fail "a pattern of no frame: status $status"; }
[ ! -e "$work/none/frames.txt" ] || fail "a pattern of no frame drew frames"
"$validate" --renderer llvmpipe --headless --build-dir "$build" --out "$work/bad" --cases '^v6-shaded-20$' \
  --measures 'tone,no such measure' >"$work/log" 2>&1
status=$?
{ [ "$status" -eq 2 ] && grep -qF "no measure is named no such measure" "$work/log"; } ||
  { cat "$work/log"; fail "a measure of no name: status $status"; }
[ ! -e "$work/bad/frames.txt" ] || fail "a measure of no name drew frames"

[ "$failed" -eq 0 ] && echo "--cases draws those frames alone, as a whole run draws them; --measures works out those alone"
exit "$failed"
