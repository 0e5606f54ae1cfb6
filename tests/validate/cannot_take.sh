#!/usr/bin/env bash
# A window the window manager fits to a small screen cannot give the
# frames: ./validate says why, exits 77 ("cannot validate here", not the
# status of wrong frames) and writes a JUnit file whose one case is an
# error. The window manager is simulated (validation/glsim.c's small-window,
# freeglut reporting the window at 640x435).
# Usage: cannot_take.sh VALIDATE BUILD_DIR
set -uo pipefail
# shellcheck source=../../scripts/python.sh
source "$(dirname "$0")/../../scripts/python.sh"
validate=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v Xvfb >/dev/null || { echo "no Xvfb to draw a window on"; exit 77; }

"$validate" --renderer llvmpipe --xvfb --build-dir "$build" --out "$work/out" --junit "$work/junit.xml" \
  --simulate small-window:640:435 >"$work/log" 2>&1
status=$?
cat "$work/log"
if grep -q "no GL context with Mesa's llvmpipe" "$work/log"; then
  echo "no llvmpipe here"
  exit 77
fi
failed=0
[ "$status" -eq 77 ] || { echo "FAIL: status $status, not 77"; failed=1; }
grep -qF "cannot validate here: the window is 640x435, not 800x500" "$work/log" ||
  { echo "FAIL: the reason is not printed"; failed=1; }
"$PYTHON" - "$work/junit.xml" <<'PY' || failed=1
import sys
import xml.etree.ElementTree as ET
try:
    suite = ET.parse(sys.argv[1]).getroot()
except (OSError, ET.ParseError) as e:
    sys.exit(f"FAIL: no JUnit file to read: {e}")
cases = suite.findall("testcase")
errors = [c.find("error") for c in cases]
if suite.get("errors") != "1" or len(cases) != 1 or errors[0] is None:
    sys.exit("FAIL: the JUnit file is not one case in error")
if "the window is 640x435" not in errors[0].get("message", ""):
    sys.exit("FAIL: the JUnit error does not give the reason")
PY
[ "$failed" -eq 0 ] && echo "a window that cannot be drawn at 800x500 is 'cannot validate here', with its reason"
exit "$failed"
