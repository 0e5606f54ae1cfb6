#!/usr/bin/env bash
# ./validate --renderer wine, then the same frames drawn by this build's
# Linux grabber on the same Mesa: every frame, part map and text mask of
# the Windows build must be the Linux build's to the bit (only the C
# runtime's maths and GLU differ between the two; a difference is named
# with its largest step). A skip of the Wine run is the test's skip.
# usage: validate.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR OUT_DIR
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR OUT_DIR" >&2; exit 2; }
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/python.sh
source "$top/scripts/python.sh"
windows_build=$1
linux_build=$2
out=$3
rm -rf "$out/wine" "$out/linux"
mkdir -p "$out" || exit 1
# Once in many runs on a loaded machine Wine has ended the grabber with
# SIGKILL before it printed its first line (docs/testing.md): it had drawn
# nothing, so that is no verdict on the frames, and such a run is tried
# once more, saying so in the last line and as the test's label
# wine-retried. A grabber killed having printed anything, or ended any
# other way, fails the test.
wine_run() {
  "$top/validate" --renderer wine --xvfb --build-dir "$windows_build" --out "$out/wine" --keep-frames \
    2>"$out/wine.err"
  status=$?
  cat "$out/wine.err" >&2
}
killed_silent() {
  grep -qx 'validate: the frame grabber was killed by SIGKILL (status 137)' "$out/wine.err" &&
    grep -qx 'validate: the frame grabber printed nothing' "$out/wine.err"
}
retried=no
wine_run
if [ "$status" -ne 0 ] && killed_silent; then
  echo "note: the frame grabber was killed (SIGKILL) before it printed anything; trying once more"
  retried=yes
  mv "$out/wine.err" "$out/wine.first.err"
  rm -rf "$out/wine"
  wine_run
fi
[ "$status" -eq 0 ] || exit "$status"
if ! "$top/validate" --renderer llvmpipe --xvfb --build-dir "$linux_build" --out "$out/linux" --keep-frames \
  >"$out/linux.txt" 2>&1; then
  cat "$out/linux.txt"
  echo "FAIL the Linux build's frames do not hold on llvmpipe here: nothing to hold the Windows ones to"
  exit 1
fi
# validate's word that Wine's server killed the grabber as it exited,
# after its last line (its frames whole, and judged).
at_exit=no
grep -q "^validate: Wine's server killed the frame grabber (SIGKILL) as it exited" "$out/wine.err" && at_exit=yes
"$PYTHON" - "$out/linux" "$out/wine" "$retried" "$at_exit" <<'PYTHON'
import glob, os, sys
import numpy
from PIL import Image
linux, wine, retried, at_exit = sys.argv[1:5]
names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(linux, "*.p[pg]m")))
differ = []
for name in names:
    a = numpy.asarray(Image.open(os.path.join(linux, name)), dtype=int)
    other = os.path.join(wine, name)
    if not os.path.exists(other):
        differ.append(f"{name}: not drawn under Wine")
        continue
    b = numpy.asarray(Image.open(other), dtype=int)
    if a.shape != b.shape:
        differ.append(f"{name}: {b.shape} under Wine, {a.shape} under Linux")
    elif (a != b).any():
        differ.append(f"{name}: {(a != b).any(axis=-1).sum() if a.ndim == 3 else (a != b).sum()} pixels differ, "
                      f"by up to {abs(a - b).max()} levels")
if not names:
    sys.exit("FAIL the Linux grabber kept no frames")
for line in differ:
    print("FAIL", line)
if differ:
    sys.exit(f"{len(differ)} of {len(names)} pictures of the Windows build are not the Linux build's")
tries = (", on the second try: the first grabber was killed (SIGKILL) before it printed anything"
         if retried == "yes" else "")
if at_exit == "yes":
    tries += ", the grabber killed by Wine's server as it exited, after its last line"
print(f"ok   all {len(names)} pictures (frames, part maps, text masks) are the Linux build's to the bit{tries}")
PYTHON
status=$?
[ "$at_exit" = yes ] && echo "<CTestLabel>wine-killed-at-exit</CTestLabel>"
if [ "$retried" = yes ]; then
  # CTest reads these from the output: the label shows in its summary.
  echo "<CTestLabel>wine-retried</CTestLabel>"
  [ "$status" -eq 0 ] &&
    echo "<CTestDetails>Passed on the second try: the first grabber was killed before it printed anything</CTestDetails>"
fi
exit "$status"
