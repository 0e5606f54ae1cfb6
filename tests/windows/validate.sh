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
# SIGKILL, the grabber printing nothing; that is no verdict on the frames,
# so such a run is tried once more, saying so. Any other failure stands.
wine_run() {
  "$top/validate" --renderer wine --xvfb --build-dir "$windows_build" --out "$out/wine" --keep-frames \
    2>"$out/wine.err"
  status=$?
  cat "$out/wine.err" >&2
}
wine_run
if [ "$status" -ne 0 ] && grep -q 'the frame grabber was killed by SIGKILL' "$out/wine.err"; then
  echo "note: Wine killed the frame grabber (status 137); trying once more"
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
"$PYTHON" - "$out/linux" "$out/wine" <<'PYTHON'
import glob, os, sys
import numpy
from PIL import Image
linux, wine = sys.argv[1:3]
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
print(f"ok   all {len(names)} pictures (frames, part maps, text masks) are the Linux build's to the bit")
PYTHON
