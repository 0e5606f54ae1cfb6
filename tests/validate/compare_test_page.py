#!/usr/bin/python3
"""index.html of a failing run (page.py) as a browser shows it: headless
Chromium loads the page from a copy of the output folder, records each
picture's size as decoded and its place on the page, and takes a
screenshot, in which the reference's square, the frame's moved square
and the difference image's magenta strips must be where the pictures are.
The page must also name the failing measure with its figure and limit,
and the diagnosis. A missing chromium is a skip (77).
Usage: compare_test_page.py PATH/TO/validation
"""
import contextlib
import html
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
import compare  # noqa: E402
from compare_fixtures import SMALL, scene, write_cases  # noqa: E402

WINDOW = (1400, 1400)  # the browser's window, pixels
SQUARE = (200, 120, 120)  # scene()'s square
MAGENTA = (255, 0, 255)  # the difference image's misplaced pixels

# Recorded once the page and its pictures have loaded: each picture's
# source, decoded size and box on the page.
PROBE = """<script>
window.addEventListener("load", () => {
  const out = document.createElement("pre");
  out.id = "probe";
  out.textContent = JSON.stringify(Array.from(document.images, (i) => {
    const r = i.getBoundingClientRect();
    return [i.getAttribute("src"), i.naturalWidth, i.naturalHeight, r.left, r.top, r.width, r.height];
  }));
  document.body.appendChild(out);
});
</script>
"""


def chromium(root, *args):
    """chromium headless on a profile of its own in root, its output."""
    command = [shutil.which("chromium"), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={os.path.join(root, 'profile')}", "--force-device-scale-factor=1",
               "--force-color-profile=srgb", "--hide-scrollbars", f"--window-size={WINDOW[0]},{WINDOW[1]}", *args]
    if os.geteuid() == 0:
        command.insert(2, "--no-sandbox")  # chromium refuses to run as root in its sandbox
    done = subprocess.run(command, capture_output=True, text=True, timeout=180)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)}: status {done.returncode}\n{done.stderr}")
    return done.stdout


class Page(unittest.TestCase):
    def test_the_failing_case_s_pictures_are_shown_side_by_side(self):
        with tempfile.TemporaryDirectory() as root:
            frames, refs, out = (os.path.join(root, d) for d in ("frames", "refs", "out"))
            # The square 40 pixels to the right: two strips of 40 by 100
            # pixels misplaced, on either side.
            write_cases(frames, refs, {"v6-shaded-20": (scene(square_x=340), scene())})
            with contextlib.redirect_stdout(io.StringIO()):
                status = compare.main(["compare", "compare", frames, refs, "--out", out, "--jobs", "1"])
            self.assertEqual(status, 1)
            # The folder moved elsewhere: the page's links are its own.
            moved = os.path.join(root, "served", "artifacts")
            shutil.move(out, moved)
            with open(os.path.join(moved, "index.html")) as f:
                page = f.read()
            with open(os.path.join(moved, "probe.html"), "w") as f:
                f.write(page.replace("</body>", PROBE + "</body>"))

            dom = chromium(root, "--virtual-time-budget=10000", "--dump-dom",
                           "file://" + os.path.join(moved, "probe.html"))
            found = re.search(r'<pre id="probe">(.*?)</pre>', dom, re.S)
            self.assertIsNotNone(found, dom[-2000:])
            pictures = {src: rest for src, *rest in json.loads(html.unescape(found.group(1)))}
            stem = "v6-shaded-20.immediate"
            self.assertEqual(sorted(pictures), sorted(f"{stem}.{k}.png" for k in ("difference", "frame", "reference")))
            for src, (width, height, *_) in pictures.items():
                self.assertEqual((width, height), SMALL, f"{src} did not load")
            text = re.sub(r"<[^>]+>", " ", dom)
            self.assertIn("misplaced", text)
            # The figure and its limit: the two strips of 40 by 100 pixels,
            # less the few at their ends that make no square of two by two.
            figure = re.search(r"misplaced\s+(\d+) px\s+100\s", text)
            self.assertIsNotNone(figure, text)
            self.assertTrue(7900 <= int(figure.group(1)) <= 8000, figure.group(0))
            self.assertIn("What the failing frames share", text)
            # Side by side: one row, reference, frame, difference.
            boxes = [pictures[f"{stem}.{k}.png"][2:] for k in ("reference", "frame", "difference")]
            self.assertEqual(len({round(top) for _, top, _, _ in boxes}), 1, boxes)
            self.assertLess(boxes[0][0], boxes[1][0])
            self.assertLess(boxes[1][0], boxes[2][0])

            shot = os.path.join(root, "page.png")
            chromium(root, f"--screenshot={shot}", "file://" + os.path.join(moved, "index.html"))
            with Image.open(shot) as image:
                seen = np.asarray(image.convert("RGB"), dtype=np.int16)

            def at(box, x, y):
                """The screenshot's colour at the picture's pixel (x, y)."""
                left, top, width, height = box
                return seen[int(top + (y + 0.5) * height / SMALL[1]), int(left + (x + 0.5) * width / SMALL[0])]

            def near(colour, wanted):
                return bool(np.abs(colour - np.array(wanted)).max() <= 8)
            reference, frame, difference = boxes
            self.assertTrue(near(at(reference, 320, 250), SQUARE), at(reference, 320, 250))
            self.assertFalse(near(at(reference, 420, 250), SQUARE))
            self.assertTrue(near(at(frame, 420, 250), SQUARE), at(frame, 420, 250))
            self.assertFalse(near(at(frame, 320, 250), SQUARE))
            for x in (320, 420):
                self.assertTrue(near(at(difference, x, 250), MAGENTA), at(difference, x, 250))
            self.assertTrue(near(at(difference, 370, 250), (0, 0, 0)))  # the square in both


if __name__ == "__main__":
    if not shutil.which("chromium"):
        print("no chromium to show the page in")
        sys.exit(77)
    unittest.main()
