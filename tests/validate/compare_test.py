#!/usr/bin/python3
"""The comparer's verdicts on made-up pictures whose differences are
known by construction: what conforming GLs differ in (an edge a pixel
over, lone pixels) holds; a part moved, a tint over an area, a picture
that never read back, and the bookkeeping of expected failures.
Usage: compare_test.py PATH/TO/compare.py
"""
import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

found = importlib.util.spec_from_file_location("compare", sys.argv.pop(1))
compare = importlib.util.module_from_spec(found)
found.loader.exec_module(compare)

WIDTH, HEIGHT = 800, 500
GREY = 76  # the demo's clear colour


def scene(square_x=300, tint=0, size=100):
    """A grey frame with one 100 by 100 square of (200, 120, 120) + tint."""
    p = np.full((HEIGHT, WIDTH, 3), GREY, dtype=np.uint8)
    p[200:200 + size, square_x:square_x + size] = (200 + tint, 120, 120)
    return p


class Run:
    """A frames directory and a references directory, then the comparer."""

    def __init__(self, cases, expected=None):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        self.frames = os.path.join(root, "frames")
        self.refs = os.path.join(root, "refs")
        self.out = os.path.join(root, "out")
        os.makedirs(self.frames)
        os.makedirs(self.refs)
        with open(os.path.join(self.frames, "frames.txt"), "w") as listing:
            listing.write("renderer: made up\n")
            for name, (frame, reference) in cases.items():
                Image.fromarray(frame).save(os.path.join(self.frames, name + ".immediate.ppm"))
                Image.fromarray(reference).save(os.path.join(self.refs, name + ".png"))
                listing.write(f"frame {name} immediate\n")
        argv = ["compare.py", "compare", self.frames, self.refs, "--out", self.out]
        if expected is not None:
            path = os.path.join(root, "expected.txt")
            with open(path, "w") as f:
                f.write(expected)
            argv += ["--expected", path]
        text = io.StringIO()
        with contextlib.redirect_stdout(text):
            self.status = compare.main(argv)
        self.text = text.getvalue()
        self.dir.cleanup()

    def row(self, name):
        """(verdict, misplaced pixels, tone) of a case from the table."""
        for line in self.text.splitlines():
            words = line.split()
            if words and words[0] == name:
                return words[2], int(words[3]), float(words[4])
        raise AssertionError(f"no row for {name} in\n{self.text}")


class Verdicts(unittest.TestCase):
    def test_what_conforming_gls_differ_in_holds(self):
        reference = scene()
        lone = scene()
        lone[10:490:7, 10:790:9] = 255  # white pixels, none next to another
        cases = {
            "same": (scene(), reference),
            "edge-a-pixel-over": (scene(square_x=301), reference),
            "lone-pixels": (lone, reference),
            "tint-of-5": (scene(tint=5), reference),
        }
        run = Run(cases)
        self.assertEqual(run.status, 0, run.text)
        self.assertEqual(run.row("same"), ("holds", 0, 0.0))
        self.assertEqual(run.row("edge-a-pixel-over")[1], 0)
        self.assertEqual(run.row("lone-pixels")[1], 0)
        # A window inside the square sees the whole tint.
        self.assertAlmostEqual(run.row("tint-of-5")[2], 5.0, places=3)

    def test_moved_or_recoloured_parts_fail(self):
        reference = scene()
        flipped = scene()
        flipped[200:300, 300:400] = flipped[200:300, 300:400][::-1]
        flipped[200:250, 300:400] = (120, 120, 200)  # the square's upper half another colour
        cases = {
            # Moved 3 pixels: two strips of 98 rows or more, 2 pixels wide at least.
            "moved-3": (scene(square_x=303), reference),
            "tint-of-12": (scene(tint=12), reference),
            "half-recoloured": (flipped, reference),
            "smaller": (scene(size=94), reference),
        }
        run = Run(cases)
        self.assertEqual(run.status, 1, run.text)
        verdict, misplaced, _ = run.row("moved-3")
        self.assertEqual(verdict, "FAILS")
        self.assertGreaterEqual(misplaced, 2 * 2 * 98)
        verdict, misplaced, tone = run.row("tint-of-12")
        self.assertEqual((verdict, misplaced), ("FAILS", 0))  # 12 levels is within the colour reach
        self.assertAlmostEqual(tone, 12.0, places=3)
        self.assertEqual(run.row("half-recoloured")[0], "FAILS")
        self.assertEqual(run.row("smaller")[0], "FAILS")

    def test_failing_case_leaves_its_three_pictures(self):
        with tempfile.TemporaryDirectory() as keep:
            reference = scene()
            argv_out = os.path.join(keep, "out")
            frames = os.path.join(keep, "frames")
            refs = os.path.join(keep, "refs")
            os.makedirs(frames)
            os.makedirs(refs)
            Image.fromarray(scene(square_x=320)).save(os.path.join(frames, "moved.immediate.ppm"))
            Image.fromarray(reference).save(os.path.join(refs, "moved.png"))
            with open(os.path.join(frames, "frames.txt"), "w") as f:
                f.write("frame moved immediate\n")
            with contextlib.redirect_stdout(io.StringIO()):
                status = compare.main(["compare.py", "compare", frames, refs, "--out", argv_out])
            self.assertEqual(status, 1)
            self.assertEqual(sorted(os.listdir(argv_out)), [
                "moved.immediate.difference.png", "moved.immediate.frame.png", "moved.immediate.reference.png"])
            with Image.open(os.path.join(argv_out, "moved.immediate.frame.png")) as saved:
                self.assertTrue((np.asarray(saved) == scene(square_x=320)).all())

    def test_frames_that_never_read_back_are_not_a_pass(self):
        black = np.zeros((HEIGHT, WIDTH, 3), dtype=np.uint8)
        run = Run({"a": (black, scene()), "b": (black, scene())})
        self.assertEqual(run.status, 77, run.text)

    def test_expected_failures_must_match_exactly(self):
        cases = {"good": (scene(), scene()), "bad": (scene(square_x=340), scene())}
        self.assertEqual(Run(cases, expected="bad immediate  # known\n").status, 0)
        # A case expected to fail that holds means the list is out of date.
        self.assertEqual(Run(cases, expected="bad immediate\ngood immediate\n").status, 1)
        # A failure the list does not name is a failure.
        self.assertEqual(Run(cases, expected="# nothing known\n").status, 1)


if __name__ == "__main__":
    unittest.main()
