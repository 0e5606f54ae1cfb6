#!/usr/bin/env bash
# The 50 frames on llvmpipe drawn headless and drawn in a window (on a
# private Xvfb) hold against each other by the comparer's own measures and
# limits, each headless frame judged with the window's frame of the same
# case and mode as its reference; how many are the same to the bit is
# printed.
# Usage: agreement.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
top=$1
build=$2
if [ ! -x "$build/validateframes-headless" ]; then
  echo "no headless frame grabber built (libegl-dev missing)"
  exit 77
fi
dir=$(mktemp -d)
source "$top/scripts/xvfb.sh"
# shellcheck source=../../scripts/python.sh
source "$top/scripts/python.sh"
trap 'stop_xvfb; rm -rf "$dir"' EXIT
export __GLX_VENDOR_LIBRARY_NAME=mesa LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe

cd "$build" || exit 1  # reflect.rgb
env -u DISPLAY -u WAYLAND_DISPLAY ./validateframes-headless "$dir/headless" >"$dir/headless.txt" 2>"$dir/errors.txt" ||
  { cat "$dir/errors.txt"; echo "the headless frame grabber failed"; exit 1; }
start_xvfb || exit 1
./validateframes "$dir/window" -geometry 800x500+0+0 >"$dir/window.txt" 2>"$dir/errors.txt" ||
  { cat "$dir/errors.txt"; echo "the window's frame grabber failed"; exit 1; }
stop_xvfb

"$PYTHON" - "$top/validation/compare" "$dir" <<'PY'
import os
import subprocess
import sys

import numpy as np
from PIL import Image

compare, root = sys.argv[1], sys.argv[2]
listed = {}
for side in ("headless", "window"):
    with open(os.path.join(root, side + ".txt")) as f:
        listed[side] = [tuple(line.split()[1:3]) for line in f if line.startswith("frame ")]
if len(listed["headless"]) != 50 or listed["headless"] != listed["window"]:
    sys.exit(f"the two grabbers drew different frames: {len(listed['headless'])} headless, "
             f"{len(listed['window'])} in the window")

# The comparer takes one reference per case, so each mode is judged apart.
status = 0
identical = 0
for mode in ("immediate", "lists"):
    frames = os.path.join(root, "frames-" + mode)
    refs = os.path.join(root, "refs-" + mode)
    os.makedirs(frames)
    os.makedirs(refs)
    with open(os.path.join(frames, "frames.txt"), "w") as listing:
        listing.write("renderer: llvmpipe headless\n")
        for case, m in listed["headless"]:
            if m != mode:
                continue
            name = f"{case}.{mode}.ppm"
            os.rename(os.path.join(root, "headless", name), os.path.join(frames, name))
            fields = f"{case}.{mode}.json"
            os.rename(os.path.join(root, "headless", fields), os.path.join(frames, fields))
            with Image.open(os.path.join(root, "window", name)) as window:
                window.save(os.path.join(refs, case + ".png"))
                with Image.open(os.path.join(frames, name)) as headless:
                    identical += np.array_equal(np.asarray(window), np.asarray(headless))
            listing.write(f"frame {case} {mode}\n")
    result = subprocess.run([sys.executable, compare, "compare", frames, refs,
                             "--out", os.path.join(root, "out"), "--renderer", "llvmpipe", "--headless"])
    status = status or result.returncode
print(f"{identical} of 50 frames the same to the bit, headless and in the window")
sys.exit(1 if status else 0)
PY
