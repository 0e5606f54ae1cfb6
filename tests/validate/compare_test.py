#!/usr/bin/python3
"""The comparer's verdicts on made-up pictures whose differences are
known by construction: what conforming GLs differ in (an edge a pixel
over, lone pixels) holds; a part moved, a tint over an area, a picture
that never read back, and the bookkeeping of expected failures. Every
limit and rule a step inside and a step outside its edge, with the
figures worked out by hand; the diagnosis after the table; each kind of
JUnit case. The figures are read from the JUnit file's properties. The
pictures are as large as each case needs (a 31-pixel window, a square, a
line), not a whole frame.
Usage: compare_test.py PATH/TO/compare.py
"""
import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import time
import json
import unittest
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image

found = importlib.util.spec_from_file_location("compare", sys.argv.pop(1))
compare = importlib.util.module_from_spec(found)
found.loader.exec_module(compare)

WIDTH, HEIGHT = 800, 500  # a whole frame, where a case spreads over it
SMALL = (480, 320)  # room for a square at (300, 200), or lines 300 pixels long at row 250
PATCHES = (640, 420)  # room for 25 patches 120 by 70 pixels apart
GREY = 76  # the demo's clear colour
ENGINES = ("v6", "inline4", "boxer6")
STYLES = ("shaded", "wireframe", "reflection")


def grey(width=WIDTH, height=HEIGHT):
    return np.full((height, width, 3), GREY, dtype=np.uint8)


def fields_of(name, mode):
    """The fields a fixture's frame is drawn with, from the fixture's own
    naming: ENGINE-STYLE-..., with "box" or "block" among the words; any
    other name is a shaded V-6 frame."""
    words = name.split("-")
    return {"case": name, "mode": mode, "engine": next((w for w in words if w in ENGINES), "v6"),
            "style": next((w for w in words if w in STYLES), "shaded"), "block": "block" in words,
            "box": "box" in words, "angle": 20, "view": "initial", "info": True}


def scene(square_x=300, tint=0, size=100):
    """A grey picture with one 100 by 100 square of (200, 120, 120) + tint."""
    p = grey(*SMALL)
    p[200:200 + size, square_x:square_x + size] = (200 + tint, 120, 120)
    return p


class Run:
    """A frames directory and a references directory, then the comparer.
    A case named NAME@lists is drawn in the display-list mode; fields
    (a {name: {field: value}}) override those of the name; files (a
    {(side, file): picture}) are written beside the frames ("frames") or
    the references ("refs"): text masks and part maps."""

    def __init__(self, cases, expected=None, fields=None, args=(), files=None):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        self.frames = os.path.join(root, "frames")
        self.refs = os.path.join(root, "refs")
        self.out = os.path.join(root, "out")
        os.makedirs(self.frames)
        os.makedirs(self.refs)
        with open(os.path.join(self.frames, "frames.txt"), "w") as listing:
            listing.write("renderer: made up\n")
            for key, pictures in cases.items():
                name, _, mode = key.partition("@")
                mode = mode or "immediate"
                stem = os.path.join(self.frames, f"{name}.{mode}")
                Image.fromarray(pictures[0]).save(stem + ".ppm")
                if pictures[1] is not None:
                    Image.fromarray(pictures[1]).save(os.path.join(self.refs, name + ".png"))
                described = fields_of(name, mode)
                described.update((fields or {}).get(name, {}))
                with open(stem + ".json", "w") as f:
                    json.dump(described, f)
                listing.write(f"frame {name} {mode}\n")
        for (side, name), picture in (files or {}).items():
            Image.fromarray(picture).save(os.path.join(self.frames if side == "frames" else self.refs, name))
        junit = os.path.join(root, "junit.xml")
        argv = ["compare.py", "compare", self.frames, self.refs, "--out", self.out, "--jobs", "1",
                "--junit", junit, "--junit-name", "made-up", *args]
        if expected is not None:
            path = os.path.join(root, "expected.txt")
            with open(path, "w") as f:
                f.write(expected)
            argv += ["--expected", path]
        text = io.StringIO()
        with contextlib.redirect_stdout(text):
            self.status = compare.main(argv)
        self.text = text.getvalue()
        self.junit = None
        if os.path.exists(junit):
            with open(junit) as f:
                self.junit = f.read()
        self.dir.cleanup()

    def figures(self, name, mode="immediate"):
        """{property: value} of a case's testcase in the JUnit file."""
        for test in ET.fromstring(self.junit).iter("testcase"):
            if test.get("name") == f"{name} {mode}":
                return {p.get("name"): p.get("value") for p in test.iter("property")}
        raise AssertionError(f"no testcase for {name} {mode} in\n{self.junit}\n{self.text}")

    def row(self, name, mode="immediate"):
        """(verdict, misplaced pixels, tone) of a case."""
        f = self.figures(name, mode)
        return f["verdict"], int(f["misplaced"]), float(f["tone"])

    def lines(self, name, mode="immediate"):
        """(verdict, line pixels missing, line pixels added) of a wireframe case."""
        f = self.figures(name, mode)
        return f["verdict"], int(f["lines missing"]), int(f["lines added"])

    def colour(self, name, mode="immediate"):
        """(verdict, line pixels of another colour) of a wireframe case."""
        f = self.figures(name, mode)
        return f["verdict"], int(f["line colour"])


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
            with open(os.path.join(frames, "moved.immediate.json"), "w") as f:
                json.dump(fields_of("moved", "immediate"), f)
            with contextlib.redirect_stdout(io.StringIO()):
                status = compare.main(["compare.py", "compare", frames, refs, "--out", argv_out, "--jobs", "1"])
            self.assertEqual(status, 1)
            self.assertEqual(sorted(os.listdir(argv_out)), [
                "moved.immediate.difference.png", "moved.immediate.frame.png", "moved.immediate.reference.png"])
            with Image.open(os.path.join(argv_out, "moved.immediate.frame.png")) as saved:
                self.assertTrue((np.asarray(saved) == scene(square_x=320)).all())

    def test_frames_that_never_read_back_are_not_a_pass(self):
        # Unreadable here only from zink's or the display's GL in a window;
        # from a GL that always reads back, or off-screen, nothing was drawn.
        small = grey(64, 48)
        black = np.zeros_like(small)
        for args, status in [((), 77), (("--renderer", "zink"), 77), (("--renderer", "zink", "--headless"), 1),
                             (("--headless",), 1), (("--renderer", "llvmpipe"), 1), (("--renderer", "softpipe"), 1),
                             (("--renderer", "virgl"), 1), (("--renderer", "virgl-gles"), 1)]:
            with self.subTest(args=args):
                run = Run({"a": (black, small), "b": (black, small)}, args=args)
                self.assertEqual(run.status, status, run.text)
                self.assertIn("read back black", run.text)
                self.assertEqual(run.figures("a")["verdict"], "black")
        # One frame drawn is not a black run.
        self.assertEqual(Run({"a": (black, small), "b": (small, small)}).status, 1)

    def test_expected_failures_must_match_exactly(self):
        cases = {"good": (scene(), scene()), "bad": (scene(square_x=340), scene())}
        self.assertEqual(Run(cases, expected="bad immediate  # known\n").status, 0)
        # A case expected to fail that holds means the list is out of date.
        self.assertEqual(Run(cases, expected="bad immediate\ngood immediate\n").status, 1)
        # A failure the list does not name is a failure.
        self.assertEqual(Run(cases, expected="# nothing known\n").status, 1)

    def test_a_frame_without_its_fields_is_refused_by_name(self):
        # The fields are what the frame is: none, unreadable, or lacking
        # one, and the comparer stops, naming the frame and what is wrong.
        for written, says in [(None, "cannot be read"), ("{not json", "cannot be read"),
                              ('{"case": "a", "mode": "immediate", "engine": "v6", "block": false, "box": false}',
                               "lacks style")]:
            with self.subTest(says=says), tempfile.TemporaryDirectory() as root:
                frames, refs = os.path.join(root, "frames"), os.path.join(root, "refs")
                os.makedirs(frames)
                os.makedirs(refs)
                Image.fromarray(grey(64, 48)).save(os.path.join(frames, "a.immediate.ppm"))
                Image.fromarray(grey(64, 48)).save(os.path.join(refs, "a.png"))
                with open(os.path.join(frames, "frames.txt"), "w") as f:
                    f.write("frame a immediate\n")
                if written is not None:
                    with open(os.path.join(frames, "a.immediate.json"), "w") as f:
                        f.write(written)
                with self.assertRaises(SystemExit) as stopped:
                    compare.main(["compare.py", "compare", frames, refs, "--jobs", "1"])
                self.assertIn(says, str(stopped.exception.code))
                self.assertIn("a", str(stopped.exception.code))


class WaitSocket(unittest.TestCase):
    def test_waits_for_a_listening_server_and_not_for_one_that_ended(self):
        import socket
        import subprocess
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, "server.socket")
            server = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(60)"])
            try:
                with socket.socket(socket.AF_UNIX) as listening:
                    listening.bind(path)
                    listening.listen(1)
                    self.assertEqual(compare.main(["compare.py", "wait-socket", path, str(server.pid)]), 0)
                # Nothing listens any more: the time runs out.
                self.assertEqual(compare.main(["compare.py", "wait-socket", path, str(server.pid),
                                               "--seconds", "0.2"]), 1)
            finally:
                server.kill()
                server.wait()
            # The server ended: no waiting for the time to run out.
            started = time.monotonic()
            self.assertEqual(compare.main(["compare.py", "wait-socket", path, str(server.pid), "--seconds", "30"]), 1)
            self.assertLess(time.monotonic() - started, 20)


def patches(picture, size, count, level):
    """count squares of size pixels and the given grey, 120 by 70 pixels
    apart, so no 31-pixel window sees two of them."""
    for i in range(count):
        x, y = 100 + 120 * (i % 5), 100 + 70 * (i // 5)
        picture[y:y + size, x:x + size] = level
    return picture


def lines(rows, level=226, first=100, last=400):
    """Horizontal lines one pixel wide, 300 pixels long by default."""
    p = grey(*SMALL)
    for row in rows:
        p[row, first:last] = level
    return p


class Limits(unittest.TestCase):
    """Each limit and rule of the comparer, a step inside and a step
    outside its edge, with figures worked out by hand."""

    def test_colour_reach_is_32_levels(self):
        # Four 6x6 squares of 150 in the reference, 32 or 33 levels brighter
        # in the frame: 4 * 36 = 144 pixels misplaced at 33. The tone stays
        # low: a 6-pixel run under the 31-pixel tent weighs
        # (13+14+15+16+15+14)/256 in each direction, 33 * 0.3398^2 = 3.8.
        reference = patches(grey(*PATCHES), 6, 4, 150)
        run = Run({"reach-32": (patches(grey(*PATCHES), 6, 4, 182), reference),
                   "reach-33": (patches(grey(*PATCHES), 6, 4, 183), reference)})
        self.assertEqual(run.row("reach-32")[:2], ("holds", 0))
        verdict, misplaced, tone = run.row("reach-33")
        self.assertEqual((verdict, misplaced), ("FAILS", 144))
        self.assertLess(tone, 4.0)

    def test_only_squares_of_misplaced_pixels_count(self):
        # A line one pixel wide (an edge a GL covers a pixel over, a face
        # seen edge-on) counts nothing; two pixels wide, all of it.
        reference = grey(*SMALL)
        sliver, band = grey(*SMALL), grey(*SMALL)
        sliver[200:210, 300] = GREY + 44
        band[200:210, 300:302] = GREY + 44
        run = Run({"sliver": (sliver, reference), "band": (band, reference)})
        self.assertEqual(run.row("sliver")[:2], ("holds", 0))
        self.assertEqual(run.row("band")[:2], ("holds", 20))

    def test_misplaced_limit_is_100_pixels(self):
        # 25 squares of 2x2 are 100 pixels; 23 of them and one of 3x3 are
        # 101. Each small square weighs little in the tone: a 3x3 of 176
        # levels over the grey, 100 * (46/256)^2 = 3.2.
        reference = grey(*PATCHES)
        hundred = patches(grey(*PATCHES), 2, 25, 176)
        over = patches(grey(*PATCHES), 2, 23, 176)
        over[100 + 70 * 4:103 + 70 * 4, 100 + 120 * 4:103 + 120 * 4] = 176
        run = Run({"hundred": (hundred, reference), "hundred-and-one": (over, reference)})
        self.assertEqual(run.row("hundred")[:2], ("holds", 100))
        self.assertEqual(run.row("hundred-and-one")[:2], ("FAILS", 101))

    def test_tone_limit_is_8_levels(self):
        # One level more on the middle pixel of a window inside the square
        # adds (16/256)^2 of a level: 8.0039 fails.
        reference = scene()
        bit = scene(tint=8)
        bit[250, 350] += 1
        run = Run({"tint-8": (scene(tint=8), reference), "tint-9": (scene(tint=9), reference),
                   "tint-8-and-a-bit": (bit, reference)})
        self.assertEqual(run.row("tint-8"), ("holds", 0, 8.0))
        self.assertEqual(run.row("tint-9"), ("FAILS", 0, 9.0))
        self.assertEqual(run.row("tint-8-and-a-bit")[:2], ("FAILS", 0))
        self.assertAlmostEqual(compare.tone_difference(bit.astype(np.int16), reference.astype(np.int16))[0],
                               8.0 + 1 / 256, places=5)

    def test_tone_window_is_a_31_pixel_tent(self):
        # A 16x16 square 20 levels over a flat grey: the tent of two 16-pixel
        # boxes weighs (8+9+...+16+15+...+9)/256 = 192/256 of it in each
        # direction, 20 * 0.75^2 = 11.25 levels.
        reference = grey(*SMALL)
        frame = grey(*SMALL)
        frame[200:216, 300:316] = GREY + 20
        self.assertAlmostEqual(compare.tone_difference(frame.astype(np.int16), reference.astype(np.int16))[0],
                               11.25, places=4)

    def test_tone_matches_windows_half_a_pixel_away(self):
        # An edge from 40 to 200 at column 400. Covered half a pixel over,
        # the column at the edge is their mean: windows half a pixel apart
        # match exactly. A whole pixel over, the nearest match is half a
        # pixel short: half of 160 * 16/256 (the tent's middle column) = 5.
        reference = grey(*SMALL)
        reference[:, :400] = 40
        reference[:, 400:] = 200
        half, whole = reference.copy(), reference.copy()
        half[:, 400] = 120
        whole[:, 400] = 40
        run = Run({"half-pixel": (half, reference), "whole-pixel": (whole, reference)})
        self.assertEqual(run.row("half-pixel"), ("holds", 0, 0.0))
        self.assertEqual(run.row("whole-pixel"), ("holds", 0, 5.0))

    def test_info_line_box_is_left_out_of_the_display_list_frames(self):
        # The box: x from 6 to 345, y from 4 to 27 counted from the bottom,
        # rows 472 to 495 of 500 counted from the top.
        frame = np.full((HEIGHT, WIDTH, 3), 255, dtype=np.int16)
        reference = np.zeros((HEIGHT, WIDTH, 3), dtype=np.int16)
        masked = compare.mask_info_line(frame, reference)
        inside = masked[:, :, 0] == 0
        expected = np.zeros((HEIGHT, WIDTH), dtype=bool)
        expected[472:496, 6:346] = True
        self.assertTrue((inside == expected).all())
        # The same text change holds from the lists and fails immediately.
        reference = grey()
        text = grey()
        text[472:496, 6:346] = 255
        run = Run({"info@lists": (text, reference), "info@immediate": (text, reference)})
        self.assertEqual(run.row("info", "lists")[:2], ("holds", 0))
        self.assertEqual(run.row("info", "immediate")[0], "FAILS")

    def test_a_line_is_24_levels_off_the_background(self):
        reference = lines([250])
        faint, seen = lines([250]), lines([250])
        faint[100, 100:400] = GREY + 24
        seen[100, 100:400] = GREY + 25
        run = Run({"v6-wireframe-faint": (faint, reference), "v6-wireframe-seen": (seen, reference)})
        self.assertEqual(run.lines("v6-wireframe-faint"), ("holds", 0, 0))
        self.assertEqual(run.lines("v6-wireframe-seen"), ("FAILS", 0, 300))

    def test_a_line_within_one_and_a_half_pixels_is_the_same_line(self):
        reference = lines([250])
        run = Run({"v6-wireframe-1": (lines([251]), reference), "v6-wireframe-2": (lines([252]), reference),
                   # A pixel over and a pixel down: the ends are 1.414 apart.
                   "v6-wireframe-diagonal": (lines([251], first=101, last=401), reference)})
        self.assertEqual(run.lines("v6-wireframe-1"), ("holds", 0, 0))
        self.assertEqual(run.lines("v6-wireframe-2"), ("FAILS", 300, 300))
        self.assertEqual(run.lines("v6-wireframe-diagonal"), ("holds", 0, 0))

    def test_a_line_s_middle_is_three_quarters_of_its_brightest_neighbour(self):
        # A line of 150 over the grey between edges of 112 or 113 over it:
        # 0.75 * 150 = 112.5, so the edges are middles only at 113. The
        # frame's line is 3 rows away and counts none of them as present.
        soft, hard = lines([250], level=GREY + 150), lines([250], level=GREY + 150)
        soft[249, 100:400] = soft[251, 100:400] = GREY + 112
        hard[249, 100:400] = hard[251, 100:400] = GREY + 113
        far = lines([246], level=GREY + 150)
        run = Run({"v6-wireframe-soft": (far, soft), "v6-wireframe-hard": (far, hard)})
        self.assertEqual(run.lines("v6-wireframe-soft")[1], 300)
        self.assertEqual(run.lines("v6-wireframe-hard")[1], 900)

    def test_lines_limit_is_20_pixels(self):
        reference = lines([250])
        twenty, more = lines([250]), lines([250])
        twenty[100, 100:120] = 226
        more[100, 100:121] = 226
        run = Run({"v6-wireframe-20": (twenty, reference), "v6-wireframe-21": (more, reference),
                   # The line starts later: its first pixel still counts the
                   # one before it as near, so 121 leaves 100 to 119 missing.
                   "v6-wireframe-gone-20": (lines([250], first=121), reference),
                   "v6-wireframe-gone-21": (lines([250], first=122), reference)})
        self.assertEqual(run.lines("v6-wireframe-20"), ("holds", 0, 20))
        self.assertEqual(run.lines("v6-wireframe-21"), ("FAILS", 0, 21))
        self.assertEqual(run.lines("v6-wireframe-gone-20"), ("holds", 20, 0))
        self.assertEqual(run.lines("v6-wireframe-gone-21"), ("FAILS", 21, 0))


def bands(*placed):
    """Bands of lines two pixels high on the grey: (first row, colour,
    first column, last column) each."""
    p = grey(*SMALL)
    for row, colour, first, last in placed:
        p[row:row + 2, first:last] = colour
    return p


RED = (GREY + 150, GREY, GREY)


class LineColour(unittest.TestCase):
    """The line colour of the wireframe frames: the direction of a line
    pixel's difference from the local fill, coverage aside."""

    def test_colour_angle_is_4_degrees(self):
        # The reference's line 150 levels of red over the grey. Green added:
        # atan(10/150) = 3.81 degrees, atan(11/150) = 4.19. Half as bright
        # (half the coverage) with half the green, atan(5/75) = 3.81 again:
        # brightness is not colour.
        reference = bands((250, RED, 100, 400))
        run = Run({
            "v6-wireframe-10": (bands((250, (GREY + 150, GREY + 10, GREY), 100, 400)), reference),
            "v6-wireframe-11": (bands((250, (GREY + 150, GREY + 11, GREY), 100, 400)), reference),
            "v6-wireframe-half": (bands((250, (GREY + 75, GREY + 5, GREY), 100, 400)), reference),
        })
        self.assertEqual(run.colour("v6-wireframe-10"), ("holds", 0))
        self.assertEqual(run.colour("v6-wireframe-11"), ("FAILS", 600))
        self.assertEqual(run.lines("v6-wireframe-11"), ("FAILS", 0, 0))
        self.assertEqual(run.colour("v6-wireframe-half"), ("holds", 0))

    def test_colour_limit_is_250_pixels_in_squares_of_two_by_two(self):
        # Green lines where the reference's are red: 2 x 125 = 250 pixels
        # hold; 2 x 121 and a square of 3 x 3 are 251. A line one pixel
        # high counts nothing (lone pixels where lines of two colours cross).
        green = (GREY, GREY + 150, GREY)
        reference = bands((250, RED, 100, 225), (300, RED, 100, 221), (300, RED, 400, 403), (301, RED, 400, 403))
        thin_reference = lines([250], level=RED, first=100, last=400)
        thin_frame = lines([250], level=green, first=100, last=400)
        run = Run({
            "v6-wireframe-250": (bands((250, green, 100, 225), (300, RED, 100, 221), (300, RED, 400, 403),
                                       (301, RED, 400, 403)), reference),
            "v6-wireframe-251": (bands((250, RED, 100, 225), (300, green, 100, 221), (300, green, 400, 403),
                                       (301, green, 400, 403)), reference),
            "v6-wireframe-thin": (thin_frame, thin_reference),
        })
        self.assertEqual(run.colour("v6-wireframe-250"), ("holds", 250))
        self.assertEqual(run.colour("v6-wireframe-251"), ("FAILS", 251))
        self.assertEqual(run.colour("v6-wireframe-thin"), ("holds", 0))

    def test_a_line_of_that_colour_within_5_pixels_is_enough(self):
        # Where another GL draws a line of its own over a part, the part's
        # colour is still there a few pixels away. The frame's green line
        # lies on the reference's red one; the reference's green line 6 rows
        # below (rows 256 and 257) is 5 pixels from the frame's lower row
        # and 6 from its upper: a line a pixel high counts nothing. 7 rows
        # below, both rows count, 2 x 100.
        green = (GREY, GREY + 150, GREY)
        run = Run({
            "v6-wireframe-6": (bands((250, green, 100, 200), (256, green, 100, 200)),
                               bands((250, RED, 100, 200), (256, green, 100, 200))),
            "v6-wireframe-7": (bands((250, green, 100, 200), (257, green, 100, 200)),
                               bands((250, RED, 100, 200), (257, green, 100, 200))),
        })
        self.assertEqual(run.colour("v6-wireframe-6"), ("holds", 0))
        self.assertEqual(run.colour("v6-wireframe-7"), ("holds", 200))

    def test_a_multisampled_pixel_of_two_lines_may_mix_their_colours(self):
        # The reference's red band over a green one (rows 250 to 253). The
        # frame's red rows drawn yellow, (150, 150, 0) from the grey: 45
        # degrees from either, 2 x 300 = 600 pixels with one sample. With
        # four, a pixel that both lines cross (within 1.5 pixels of each:
        # row 251, not row 250) may be any mixture of the two: row 250
        # alone is a line a pixel high, which counts nothing. Blue is no
        # mixture of red and green, and fails with four as with one.
        green = (GREY, GREY + 150, GREY)
        reference = bands((250, RED, 100, 400), (252, green, 100, 400))
        yellow = bands((250, (GREY + 150, GREY + 150, GREY), 100, 400), (252, green, 100, 400))
        blue = bands((250, (GREY, GREY, GREY + 150), 100, 400), (252, green, 100, 400))
        four = {"sample_buffers": 1, "samples": 4}
        run = Run({"v6-wireframe-one": (yellow, reference), "v6-wireframe-four": (yellow, reference),
                   "v6-wireframe-blue": (blue, reference)},
                  fields={"v6-wireframe-four": four, "v6-wireframe-blue": four})
        self.assertEqual(run.colour("v6-wireframe-one"), ("FAILS", 600))
        self.assertEqual(run.colour("v6-wireframe-four"), ("holds", 0))
        self.assertEqual(run.colour("v6-wireframe-blue"), ("FAILS", 600))

    def test_lines_over_a_wall_are_judged_from_the_wall(self):
        # White lines over a wall of (102, 102, 153); the frame's at half
        # coverage are (178, 178, 204) (rounded down). From the wall the
        # two point the same way, (76, 76, 51) and (153, 153, 102), 0.15
        # degrees apart; from the grey clear colour, (102, 102, 128) and
        # (179, 179, 179), they would be 6.3 degrees apart.
        def wall(level):
            p = grey()
            p[150:350, 200:600] = (102, 102, 153)
            p[250:252, 220:580] = level
            p[200:202, 220:580] = level
            return p
        run = Run({"inline4-wireframe-box": (wall((178, 178, 204)), wall((255, 255, 255))),
                   "v6-wireframe-wall-tinted": (wall((178, 178, 230)), wall((255, 255, 255)))})
        self.assertEqual(run.colour("inline4-wireframe-box"), ("holds", 0))
        # Blue 26 levels up: (76, 76, 77) from the wall, 10.4 degrees off.
        self.assertEqual(run.colour("v6-wireframe-wall-tinted"), ("FAILS", 2 * 2 * 360))


def outline(colour=(GREY + 150, GREY + 150, GREY + 150), filled=False):
    """A rectangle's outline one pixel wide (rows 150 and 249, columns 150
    and 349) on the grey, or the rectangle filled with its colour."""
    p = grey(*SMALL)
    if filled:
        p[150:250, 150:350] = colour
    else:
        p[150, 150:350] = p[249, 150:350] = colour
        p[150:250, 150] = p[150:250, 349] = colour
    return p


PARTS = {"background": [0, 0, 0], "crankshaft": [255, 0, 0], "piston": [0, 255, 0], "rod": [0, 0, 255],
         "block": [255, 255, 0], "box-lines": [255, 0, 255], "box-walls": [0, 255, 255], "info": [255, 255, 255]}


def part_map(shape, regions):
    """A part map of the shape: (part, rows, columns) painted in turn over
    the background."""
    m = np.zeros(shape[:2] + (3,), dtype=np.uint8)
    for part, rows, columns in regions:
        m[rows, columns] = PARTS[part]
    return m


def with_parts(name, mode, frame_map, reference_map, **more):
    """The fields and files of a frame with part maps."""
    fields = {"parts_map": f"{name}.{mode}.parts.ppm", "parts": PARTS, **more}
    files = {("frames", f"{name}.{mode}.parts.ppm"): frame_map, ("refs", f"{name}.parts.png"): reference_map}
    return fields, files


def run_with_parts(entries, reference_map, **more):
    """A Run of immediate-mode frames with part maps: each entry is (name,
    frame, reference), with the frame's own part map (None: the
    reference's) and fields of its own after them if given."""
    cases, fields, files = {}, {}, {}
    for name, frame, reference, *rest in entries:
        frame_map = rest[0] if rest and rest[0] is not None else reference_map
        own = rest[1] if len(rest) > 1 else {}
        cases[name] = (frame, reference)
        fields[name], parts_files = with_parts(name, "immediate", frame_map, reference_map, **more, **own)
        files.update(parts_files)
    return Run(cases, fields=fields, files=files)


class Precision(unittest.TestCase):
    """The reference as a GL of the frame's precision could draw it."""

    def test_a_16_bit_frame_is_judged_between_its_two_nearest_levels(self):
        # A 5-bit step is 255/31 = 8.23 levels, a 6-bit one 4.05: level 70
        # may be drawn from 61 to 79 in red and blue, from 65 to 75 in green.
        reference = np.full(SMALL[::-1] + (3,), 70, dtype=np.uint8)
        frame = np.full_like(reference, 61)
        frame[..., 1] = 66
        low = frame.copy()
        low[..., 0] = 50  # 11 below 61
        sixteen = {"colour_bits": [5, 6, 5, 0]}
        run = Run({"eight": (frame, reference), "sixteen": (frame, reference), "low": (low, reference)},
                  fields={"sixteen": sixteen, "low": sixteen})
        self.assertEqual(run.row("eight"), ("FAILS", 0, 9.0))
        self.assertEqual(run.row("sixteen"), ("holds", 0, 0.0))
        self.assertEqual(run.row("low"), ("FAILS", 0, 11.0))

    def test_a_5_bit_texture_moves_each_texel_half_its_step(self):
        # Half of 255/31 is 4.11, so level 120 textured may be drawn from 115
        # to 125 (widened to whole levels): 4 levels off is none beyond, 6
        # off is 1; where nothing is textured, 4 off is 4.
        reference = np.full(SMALL[::-1] + (3,), 120, dtype=np.uint8)
        frame = np.full_like(reference, 124)
        far = np.full_like(reference, 126)
        everywhere = part_map(reference.shape, [("crankshaft", slice(None), slice(None))])
        run = run_with_parts([(name, picture, reference, None, {"style": style})
                              for name, picture, style in (("v6-reflection-20", frame, "reflection"),
                                                           ("v6-reflection-245", far, "reflection"),
                                                           ("v6-shaded-20", frame, "shaded"))],
                             everywhere, texture_bits=[5, 5, 5, 0])
        self.assertEqual(run.row("v6-reflection-20"), ("holds", 0, 0.0))
        self.assertEqual(run.row("v6-reflection-245"), ("holds", 0, 1.0))
        self.assertEqual(run.row("v6-shaded-20"), ("holds", 0, 4.0))


    def test_a_multisampled_frame_s_edges_are_between_the_colours_either_side(self):
        # The square's edge covered by samples: the two pixels straddling it
        # (the square's outermost ring and the ring just outside) each half
        # the square and half the grey, (138, 98, 98). Drawn with one
        # sample that band is 2 pixels wide and 62 levels from either side:
        # 396 + 404 = 800 pixels misplaced. With four, each of those pixels
        # may be anything between its neighbours': nothing misplaced, no
        # tone. The square's inside 9 levels off is no edge, and fails as
        # with one sample.
        reference = scene()
        ring = scene()
        ring[199:301, 299:401] = (138, 98, 98)
        ring[201:299, 301:399] = (200, 120, 120)
        four = {"sample_buffers": 1, "samples": 4}
        run = Run({"ring-one": (ring, reference), "ring-four": (ring, reference),
                   "tint-four": (scene(tint=9), reference)},
                  fields={"ring-four": four, "tint-four": four})
        self.assertEqual(run.row("ring-one")[:2], ("FAILS", 800))
        self.assertEqual(run.row("ring-four"), ("holds", 0, 0.0))
        self.assertEqual(run.row("tint-four"), ("FAILS", 0, 9.0))


class Text(unittest.TestCase):
    """The information line's box against the glyphs of the expected line."""

    def setUp(self):
        self.reference = grey(*SMALL)
        # Three glyph pixels in the box, 10 to 12 across, 8 up from the bottom.
        self.mask = np.zeros(SMALL[::-1], dtype=np.uint8)
        self.mask[SMALL[1] - 9, 10:13] = 255
        self.drawn = self.reference.copy()
        self.drawn[self.mask == 255] = 255

    def run_cases(self, frames, mode="immediate", bits=None):
        cases, fields, files = {}, {}, {}
        for name, picture in frames.items():
            key = name if mode == "immediate" else f"{name}@{mode}"
            cases[key] = (picture, self.reference)
            fields[name] = {"text_mask": f"{name}.{mode}.text.pgm", **({"colour_bits": bits} if bits else {})}
            files[("frames", f"{name}.{mode}.text.pgm")] = self.mask
        return Run(cases, fields=fields, files=files)

    def test_the_glyphs_exactly_and_nothing_else(self):
        dim = self.drawn.copy()
        dim[SMALL[1] - 9, 11] = 250  # 3 levels and an 8-bit step are 251
        near_white = self.drawn.copy()
        near_white[SMALL[1] - 9, 11] = 251
        moved = self.reference.copy()
        moved[SMALL[1] - 9, 12:15] = 255  # two to the right: one glyph pixel kept, two missing, two added
        run = self.run_cases({"drawn": self.drawn, "dim": dim, "near": near_white, "moved": moved})
        self.assertEqual(run.figures("drawn")["text"], "0")
        self.assertEqual(run.figures("near")["text"], "0")
        self.assertEqual((run.figures("dim")["text"], run.figures("dim")["verdict"]), ("1", "FAILS"))
        self.assertEqual(run.figures("moved")["text"], "4")

    def test_a_16_bit_frame_may_hold_white_a_step_lower(self):
        # 3 levels and a 5-bit step (8.2) below white: 244 holds, 243 not.
        step = self.drawn.copy()
        step[SMALL[1] - 9, 11] = 244
        under = self.drawn.copy()
        under[SMALL[1] - 9, 11] = 243
        run = self.run_cases({"step": step, "under": under}, bits=[5, 6, 5, 0])
        self.assertEqual(run.figures("step")["text"], "0")
        self.assertEqual(run.figures("under")["text"], "1")

    def test_the_display_list_frames_line_is_judged_too(self):
        # The rest of the box is the reference's, as before, but the line's
        # own pixels are the frame's.
        run = self.run_cases({"drawn": self.drawn, "none": self.reference}, mode="lists")
        self.assertEqual(run.figures("drawn", "lists")["text"], "0")
        self.assertEqual(run.figures("none", "lists")["text"], "3")


class Parts(unittest.TestCase):
    """The parts' mean colours, and the box's lines in the wireframe style."""

    def test_a_part_s_mean_colour_within_6_levels(self):
        # A square 40 by 40 of the crankshaft, its edge pixels left out: 7
        # levels off fails, 4 holds, however the pixels share the difference.
        reference = grey(*SMALL)
        reference[100:140, 100:140] = 150
        m = part_map(reference.shape, [("crankshaft", slice(100, 140), slice(100, 140))])
        entries = []
        for name, levels in (("v6-shaded-20", 7), ("v6-shaded-245", 4), ("inline4-shaded-20", None)):
            frame = reference.copy()
            if levels is None:  # 8 levels off on rows 101 to 119 of the 38 judged (101 to 138): 4 on the mean
                frame[100:120, 100:140] = 158
            else:
                frame[100:140, 100:140] = 150 + levels
            entries.append((name, frame, reference))
        run = run_with_parts(entries, m)
        self.assertEqual(run.figures("v6-shaded-20")["part colour"], "7.0")
        self.assertEqual(run.figures("v6-shaded-20")["verdict"], "FAILS")
        self.assertEqual(run.figures("v6-shaded-245")["part colour"], "4.0")
        self.assertEqual(run.figures("v6-shaded-245")["verdict"], "holds")
        self.assertEqual(run.figures("inline4-shaded-20")["part colour"], "4.0")

    def test_the_block_s_blend_once_the_gl_s_rounding_and_placement_are_allowed_for(self):
        # A block 80 by 80 at (200, 100): two faces (own colour 200 above,
        # 120 below) over two things behind it (40 on the left, 240 on the
        # right), drawn at alpha 0.75, so the quarters read 160, 210, 100,
        # 150. At alpha 0.70 they read 152, 212, 96, 156: 8 down, 2 up, 4
        # down, 6 up. The straight line fitted through (160, -8), (210, 2),
        # (100, -4), (150, 6) (each a quarter of the pixels) is
        # -7.61 + 0.0426 x, which leaves 7.2 in the quarters of 150 and
        # 160. With every level 2 % and 3 up, rounded (166, 217, 105, 156),
        # the line is 3.205 + 0.018 x and 0.09 is left in the same quarters;
        # drawn a whole pixel to the right, its part map too, nothing is.
        def block(alpha, x=200):
            picture = grey(*SMALL)
            for rows, own in ((slice(100, 140), 200), (slice(140, 180), 120)):
                for columns, behind in ((slice(x, x + 40), 40), (slice(x + 40, x + 80), 240)):
                    picture[rows, columns] = round(alpha * own + (1 - alpha) * behind)
            return picture, part_map(picture.shape, [("block", slice(100, 180), slice(x, x + 80))])
        reference, m = block(0.75)
        faint, _ = block(0.70)
        levels = np.clip(np.round(reference * 1.02 + 3), 0, 255).astype(np.uint8)
        moved, moved_map = block(0.75, x=201)
        run = run_with_parts([("v6-shaded-block", faint, reference), ("inline4-shaded-block", levels, reference),
                              ("boxer6-shaded-block", moved, reference, moved_map)], m)
        self.assertEqual(run.figures("v6-shaded-block")["block blend"], "7.2")
        self.assertEqual(run.figures("v6-shaded-block")["verdict"], "FAILS")
        self.assertEqual(run.figures("inline4-shaded-block")["block blend"], "0.1")
        self.assertEqual(run.figures("boxer6-shaded-block")["block blend"], "0.0")
        self.assertEqual(run.figures("boxer6-shaded-block")["verdict"], "holds")

    def test_flat_faces_of_a_part_must_move_along_one_line(self):
        # Three flat faces of the crankshaft, 40 by 40, at levels 100, 150
        # and 200, and a fourth that is a ramp of 5 levels a pixel. The
        # middle face 12 up: the line through (100, 0), (150, 12), (200, 0)
        # is flat at 4, which leaves 8 on the middle face. Every level 2 %
        # and 3 up, rounded (105, 156, 207), leaves 0.0; the ramp 20 up is
        # not flat, so not judged.
        def faces(middle=0, ramp=0):
            p = grey(*SMALL)
            for k, level in enumerate((100, 150 + middle, 200)):
                p[100:140, 40 + 60 * k:80 + 60 * k] = level
            p[100:140, 220:260] = (np.arange(40) * 5 + ramp)[None, :, None]
            return p
        m = part_map(SMALL[::-1], [("crankshaft", slice(100, 140), slice(40 + 60 * k, 80 + 60 * k)) for k in range(4)])
        reference = faces()
        levels = np.clip(np.round(reference * 1.02 + 3), 0, 255).astype(np.uint8)
        run = run_with_parts([("v6-shaded-20", faces(middle=12), reference), ("v6-shaded-245", faces(ramp=20), reference),
                              ("inline4-shaded-20", levels, reference)], m)
        self.assertEqual(run.figures("v6-shaded-20")["flat tone"], "8.0")
        self.assertEqual(run.figures("v6-shaded-20")["verdict"], "FAILS")
        self.assertEqual(run.figures("v6-shaded-245")["flat tone"], "0.0")
        self.assertEqual(run.figures("inline4-shaded-20")["flat tone"], "0.0")

    def test_the_box_lines_contrast_summed_across_them(self):
        # A white line a pixel wide over the grey: 179 levels a channel. Drawn
        # half on each of two rows (166: 90 each) it sums to 180, 0.6 percent
        # more; grey 0.7 (179: 103) is 42.5 percent less.
        reference = lines([250], level=255, first=90, last=390)
        m = part_map(reference.shape, [("box-lines", slice(250, 251), slice(90, 390))])
        split = grey(*SMALL)
        split[250:252, 90:390] = 166
        dim = grey(*SMALL)
        dim[250, 90:390] = 179
        run = run_with_parts([("inline4-wireframe-box", split, reference), ("v6-wireframe-box", dim, reference)], m,
                             style="wireframe", box=True)
        self.assertEqual(run.figures("inline4-wireframe-box")["box lines"], "0.6")
        self.assertEqual(run.figures("inline4-wireframe-box")["verdict"], "holds")
        self.assertEqual(run.figures("v6-wireframe-box")["box lines"], "42.5")
        self.assertEqual(run.figures("v6-wireframe-box")["verdict"], "FAILS")


class Diagnosis(unittest.TestCase):
    def test_each_wireframe_fault_is_named_its_own_way(self):
        # Two wireframe frames fail the same way, a shaded one holds.
        red, green = bands((250, RED, 100, 400)), bands((250, (GREY, GREY + 150, GREY), 100, 400))
        # Blue 16 levels up on a red 150 over the grey: atan(16/150) = 6.1 degrees.
        tinted = bands((250, (GREY + 150, GREY, GREY + 16), 100, 400))
        shaded = scene()
        faults = [
            ("diagonals", lines([250, 100]), lines([250]), "lines added",
             "line polygon mode: the outlines are not those of the polygons"),
            ("filled", outline(filled=True), outline(), "lines added", "the polygons are drawn filled"),
            ("rings", lines([250]), lines([250, 100]), "lines missing", "edges of the reference are not drawn"),
            ("colour", green, red, "line colour", "the parts' lines are drawn in other colours"),
            ("tint", tinted, red, "line colour", "the parts' lines are of a colour a few degrees off"),
        ]
        named = set()
        for name, frame, reference, measure, words in faults:
            with self.subTest(fault=name):
                run = Run({"v6-wireframe-20": (frame, reference), "inline4-wireframe-20": (frame, reference),
                           "v6-shaded-20": (shaded, shaded)})
                diagnosis = [line for line in run.text.splitlines() if line.startswith("- ")]
                self.assertEqual(len(diagnosis), 1, run.text)
                self.assertTrue(diagnosis[0].startswith("- the 2 wireframe frames, and only they: "), run.text)
                self.assertIn(words, diagnosis[0])
                self.assertIn(f"(failed on {measure}", diagnosis[0])
                named.add(diagnosis[0].split(": ", 1)[1].split(" (failed")[0])
        self.assertEqual(len(named), len(faults), named)

    def test_failing_frames_are_named_by_what_they_share(self):
        reference = lines([250])
        shaded = scene()
        # Every lit frame too dark: lighting, found by its tone.
        cases = {
            "v6-wireframe-20": (reference, reference),
            "v6-shaded-20": (scene(tint=-20), shaded),
            "v6-reflection-20": (scene(tint=-20), shaded),
            "v6-shaded-box": (scene(tint=-20), shaded),
        }
        run = Run(cases)
        self.assertIn("- the 3 lit frames, and only they: lighting (failed on tone)", run.text)
        # The box's filled walls: the box frames that are not wireframe.
        cases["v6-shaded-box"] = (scene(tint=-20), shaded)
        cases["v6-shaded-20"] = cases["v6-reflection-20"] = (shaded, shaded)
        cases["v6-shaded-245"] = (shaded, shaded)
        run = Run(cases)
        self.assertIn("- the 1 frames with the box's filled walls, and only they: unlit colour (failed on tone)", run.text)
        # One frame alone shares nothing with no holding frame: no feature
        # is named, the frame is.
        run = Run({"v6-shaded-20": (scene(tint=-20), shaded), "v6-shaded-245": (shaded, shaded)})
        self.assertIn("- no single GL feature: these frames fail (on tone): v6-shaded-20 immediate", run.text)
        # Nor is one when a group fails in part: half the lit frames, and a
        # wireframe frame beside a whole group.
        cases = {"v6-shaded-20": (scene(tint=-20), shaded), "v6-shaded-245": (shaded, shaded),
                 "v6-reflection-20": (scene(tint=-20), shaded), "v6-reflection-245": (shaded, shaded),
                 "v6-wireframe-20": (reference, reference)}
        run = Run(cases)
        diagnosis = [line for line in run.text.splitlines() if line.startswith("- ")]
        self.assertEqual(diagnosis, ["- no single GL feature: these frames fail (on tone); all of them among the "
                                     "lit frames (2 of the 4): v6-reflection-20 immediate, v6-shaded-20 immediate"],
                         run.text)
        cases["v6-reflection-245"] = (scene(tint=-20), shaded)
        cases["v6-wireframe-20"] = (lines([250, 100]), reference)
        run = Run(cases)
        diagnosis = [line for line in run.text.splitlines() if line.startswith("- ")]
        self.assertEqual(len(diagnosis), 1, run.text)
        self.assertTrue(diagnosis[0].startswith("- no single GL feature: "), run.text)
        # The groups that fail whole are told as facts, and no feature of
        # theirs is named.
        self.assertIn("; among them the wireframe frames, the reflection-mapped frames: ", diagnosis[0])
        for feature in ("line polygon mode", "sphere-map", "lighting"):
            self.assertNotIn(feature, diagnosis[0])

    def test_parts_drawn_elsewhere_are_told_by_their_part_maps(self):
        # Two of the shaded frames fail, no group of the table: geometry only
        # when their part maps show the square moved, else nothing is named.
        shaded, moved = scene(), scene(square_x=340)
        here = part_map(shaded.shape, [("piston", slice(200, 300), slice(300, 400))])
        there = part_map(shaded.shape, [("piston", slice(200, 300), slice(340, 440))])
        for frame_map, words in ((there, "geometry or the view: the part maps of every failing frame differ"),
                                 (here, "no single GL feature")):
            run = run_with_parts([("v6-shaded-20", moved, shaded, frame_map),
                                  ("inline4-shaded-20", moved, shaded, frame_map), ("v6-shaded-245", shaded, shaded)], here)
            diagnosis = [line for line in run.text.splitlines() if line.startswith("- ")]
            self.assertEqual(len(diagnosis), 1, run.text)
            self.assertIn(words, diagnosis[0])

    def test_the_frames_fields_not_their_names_say_what_they_share(self):
        # Named as nothing in particular, described as wireframe frames:
        # judged by their lines, and named as the wireframe frames.
        reference = lines([250])
        added = lines([250, 100])
        wire = {"style": "wireframe"}
        run = Run({"first": (added, reference), "second": (added, reference), "third": (scene(), scene())},
                  fields={"first": wire, "second": wire})
        self.assertEqual(run.lines("first"), ("FAILS", 0, 300))
        self.assertNotIn("lines added", run.figures("third"))
        self.assertIn("- the 2 wireframe frames, and only they: ", run.text)
        # And a name that reads as wireframe, described as shaded, is shaded.
        run = Run({"v6-wireframe-20": (scene(), scene())}, fields={"v6-wireframe-20": {"style": "shaded"}})
        self.assertEqual(run.row("v6-wireframe-20"), ("holds", 0, 0.0))


# The 25 cases the grabber draws, each in both modes: every engine in
# every style at two crank angles, the block, the box.
CASES = [f"{e}-{s}-{a}" for e in ENGINES for s in STYLES for a in (20, 245)] + [
    "v6-shaded-block", "inline4-shaded-block", "boxer6-shaded-block", "v6-wireframe-block", "v6-shaded-box",
    "inline4-wireframe-box", "boxer6-reflection-box-block"]
FRAMES = [(c, m) for m in ("immediate", "lists") for c in CASES]


def style(frame):
    return fields_of(*frame)["style"]


def has_walls(frame):
    return fields_of(*frame)["box"] and style(frame) != "wireframe"


# Each group of frames a GL feature alone reaches, counted by hand from
# the cases, and the words its diagnosis must give when exactly it fails.
GROUPS = [
    ("lit", lambda f: style(f) != "wireframe", 34, "the 34 lit frames, and only they: lighting"),
    ("wireframe", lambda f: style(f) == "wireframe", 16, "the 16 wireframe frames, and only they: line polygon mode"),
    ("reflection", lambda f: style(f) == "reflection", 14,
     "the 14 reflection-mapped frames, and only they: sphere-map texture generation or the texture image"),
    ("shaded", lambda f: style(f) == "shaded", 20, "the 20 shaded frames, and only they: lighting without texture"),
    ("block", lambda f: fields_of(*f)["block"], 10, "the 10 block frames, and only they: blending with culling"),
    ("walls", has_walls, 4, "the 4 frames with the box's filled walls, and only they: unlit colour"),
    ("box", lambda f: fields_of(*f)["box"], 6, "the 6 box frames, and only they: the box's unlit lines and walls"),
    ("lists", lambda f: f[1] == "lists", 25, "the 25 display-list frames, and only they: display lists"),
    ("immediate", lambda f: f[1] == "immediate", 25,
     "the 25 immediate-mode frames, and only they: immediate mode (the lists draw right)"),
    ("v6", lambda f: f[0].startswith("v6-"), 18, "the 18 V-6 frames, and only they: the V-6's parts"),
    ("inline4", lambda f: f[0].startswith("inline4-"), 16, "the 16 Inline-4 frames, and only they: the Inline-4's parts"),
    ("boxer6", lambda f: f[0].startswith("boxer6-"), 16, "the 16 Boxer-6 frames, and only they: the Boxer-6's parts"),
]
# Every feature a line may name, for the lines that must name none.
FEATURES = ["lighting", "line polygon mode", "sphere-map", "blending", "unlit colour", "unlit lines", "display lists",
            "immediate mode", "parts", "geometry", "information line", "glColor"]


def rows_of(failing, measures=("tone",), signs=None):
    """The comparer's rows of the 50 frames, those of failing failing on
    measures (a wireframe frame on its own measures: lines added if not
    said), with signs ({frame: set}) of their own."""
    rows = []
    for frame in FRAMES:
        fails = frame in failing
        judged = list(measures)
        if style(frame) == "wireframe" and fails and "tone" in judged:
            judged = ["lines added"]
        rows.append({"case": frame[0], "mode": frame[1], "fields": fields_of(*frame), "figures": {},
                     "verdict": "FAILS" if fails else "holds", "failed": judged if fails else [],
                     "signs": set((signs or {}).get(frame, set())) if fails else set()})
    return rows


def frames_where(test):
    return {f for f in FRAMES if test(f)}


class DiagnosisOfRows(unittest.TestCase):
    def diagnosis(self, rows):
        lines = compare.diagnose(rows)
        self.assertEqual(len(lines), 1, lines)
        return lines[0]

    def test_each_group_failing_alone_is_named(self):
        for key, test, count, words in GROUPS:
            with self.subTest(group=key):
                failing = frames_where(test)
                self.assertEqual(len(failing), count)
                line = self.diagnosis(rows_of(failing))
                self.assertTrue(line.startswith(f"- {words}"), line)

    def test_no_group_failing_exactly_names_no_feature(self):
        walls_case = {("v6-shaded-box", "immediate"), ("v6-shaded-box", "lists")}
        lit = frames_where(lambda f: style(f) != "wireframe")
        v6_shaded = {f for f in lit if f[0].startswith("v6-shaded-") and f[0] != "v6-shaded-block"}
        lists = frames_where(lambda f: f[1] == "lists")
        cases = [
            # One case of the walls' two, in both modes: half of that group.
            ("one case of the walls", walls_case, "the shaded frames (2 of the 20), the frames with the box's "
                                                  "filled walls (2 of the 4), the V-6 frames (2 of the 18)"),
            # A weaker highlight: the V-6's shaded frames of the lit ones.
            ("a part of the lit frames", v6_shaded, "the shaded frames (6 of the 20), the V-6 frames (6 of the 18)"),
            ("the lit frames but one", lit - {("boxer6-shaded-20", "lists")}, "the lit frames (33 of the 34)"),
            ("the lit frames and one more", lit | {("v6-wireframe-20", "immediate")}, None),
            ("spread over the groups", {("v6-wireframe-20", "lists"), ("inline4-reflection-245", "immediate"),
                                        ("boxer6-shaded-block", "lists")}, None),
            ("the display-list frames but one", lists - {("inline4-wireframe-box", "lists")},
             "the display-list frames (24 of the 25)"),
        ]
        for name, failing, within in cases:
            with self.subTest(case=name):
                line = self.diagnosis(rows_of(failing))
                self.assertTrue(line.startswith("- no single GL feature: these frames fail (on "), line)
                named = line.split(": ", 2)[1]
                for feature in FEATURES:
                    self.assertNotIn(feature, named)
                for case, mode in failing:
                    self.assertIn(f"{case} {mode}", line)
                if within:
                    self.assertIn(f"; all of them among {within}: ", line)
                else:
                    self.assertNotIn("all of them among", line)

    def test_signs_word_the_feature(self):
        wire = frames_where(lambda f: style(f) == "wireframe")
        half = set(sorted(wire)[:8])
        lit = frames_where(lambda f: style(f) != "wireframe")
        most = set(FRAMES) - {("v6-wireframe-block", "immediate"), ("v6-wireframe-block", "lists")}
        cases = [
            # Faces filled: half the frames show it, or fewer.
            ("filled in half", wire, ("lines added", "line colour"), {f: {"filled"} for f in half},
             "- the 16 wireframe frames, and only they: line polygon mode: the polygons are drawn filled"),
            ("filled in fewer", wire, ("lines added",), {f: {"filled"} for f in sorted(half)[:7]},
             "- the 16 wireframe frames, and only they: line polygon mode: the outlines are not those"),
            ("lines missing", wire, ("lines missing",), {},
             "- the 16 wireframe frames, and only they: line polygon mode: edges of the reference are not drawn"),
            ("tint", wire, ("line colour",), {f: {"tint"} for f in wire},
             "- the 16 wireframe frames, and only they: the unlit current colour (glColor): the parts' lines are "
             "of a colour a few degrees off"),
            ("another colour", wire, ("line colour",), {},
             "- the 16 wireframe frames, and only they: the unlit current colour (glColor): the parts' lines are "
             "drawn in other colours"),
            # Parts moved in every failing frame: geometry, a group or none.
            ("moved, every frame", set(FRAMES), ("tone",), {f: {"moved"} for f in FRAMES},
             "- every frame: geometry or the view: parts drawn at other places or sizes"),
            ("moved, the lit frames", lit, ("tone",), {f: {"moved"} for f in lit},
             "- the 34 lit frames, and only they: geometry or the view: the part maps of every failing frame"),
            ("moved, no group", most, ("tone",), {f: {"moved"} for f in most},
             "- 48 of the 50 frames: geometry or the view: the part maps of every failing frame differ"),
            ("moved, but one", most, ("tone",), {f: {"moved"} for f in sorted(most)[1:]},
             "- no single GL feature: "),
            ("every frame, moved in one", set(FRAMES), ("tone",), {FRAMES[0]: {"moved"}},
             "- every frame: no single GL feature (failed on "),
            ("moved in half the lit frames", lit, ("tone",), {f: {"moved"} for f in sorted(lit)[:17]},
             "- the 34 lit frames, and only they: lighting (failed on "),
        ]
        for name, failing, measures, signs, words in cases:
            with self.subTest(case=name):
                line = self.diagnosis(rows_of(failing, measures, signs))
                self.assertTrue(line.startswith(words), line)

    def test_the_text_is_named_where_its_frames_fail_on_it(self):
        everything = set(FRAMES)
        lists = frames_where(lambda f: f[1] == "lists")
        cases = [
            ("every frame's line", everything, ("text",), {},
             "- every frame: the information line: its glyphs are not those of the expected line"),
            # The lines of the immediate wireframe frames are judged with
            # the text in them.
            ("and the lines about it", everything, ("text", "lines added"), {},
             "- every frame: the information line: its glyphs are not those of the expected line"),
            ("the display-list frames' line", lists, ("text",), {},
             "- the 25 display-list frames, and only they: the information line of the display-list frames"),
        ]
        for name, failing, measures, signs, words in cases:
            with self.subTest(case=name):
                line = self.diagnosis(rows_of(failing, measures, signs))
                self.assertTrue(line.startswith(words), line)
        # One frame's text beside every part moved says nothing of the text.
        rows = rows_of(everything, ("tone",), {f: {"moved"} for f in FRAMES})
        for row in rows[:1]:
            row["failed"] = ["text"]
        line = self.diagnosis(rows)
        self.assertTrue(line.startswith("- every frame: geometry or the view: parts drawn at other places"), line)

    def test_nothing_failing_is_no_diagnosis(self):
        self.assertEqual(compare.diagnose(rows_of(set())), [])


names_found = importlib.util.spec_from_file_location(
    "diagnosis_names", os.path.join(os.path.dirname(os.path.abspath(__file__)), "diagnosis_names.py"))
diagnosis_names = importlib.util.module_from_spec(names_found)
names_found.loader.exec_module(diagnosis_names)


class FaultWords(unittest.TestCase):
    """The departure tests' check of a fault's diagnosis: the words of its
    cause, and no other group's feature."""

    def test_a_diagnosis_names_the_words_feature_and_no_other(self):
        lit = "- the 34 lit frames, and only they: lighting (failed on part colour, tone)"
        shaded = "- the 20 shaded frames, and only they: lighting without texture (failed on tone)"
        walls = "- the 4 frames with the box's filled walls, and only they: unlit colour (failed on tone)"
        box = "- the 6 box frames, and only they: the box's unlit lines and walls (failed on box lines, tone)"
        none = ("- no single GL feature: these frames fail (on tone); all of them among the lit frames (6 of the "
                "34): v6-shaded-20 immediate")
        every = "- every frame: no single GL feature (failed on tone)"
        moved = ("- 48 of the 50 frames: geometry or the view: the part maps of every failing frame differ from "
                 "the references' (failed on misplaced, tone); these hold: v6-wireframe-block immediate")
        all_moved = "- every frame: geometry or the view: parts drawn at other places or sizes (failed on tone)"
        filled = ("- the 16 wireframe frames, and only they: line polygon mode: the polygons are drawn filled (areas "
                  "of one colour where the reference has lines) (failed on line colour, lines added)")
        diagonals = ("- the 16 wireframe frames, and only they: line polygon mode: the outlines are not those of "
                     "the polygons (lines where the reference has none: the diagonals of split polygons) (failed "
                     "on lines added)")
        text = ("- every frame: the information line: its glyphs are not those of the expected line (glBitmap's "
                "image or raster position, or the text itself) (failed on text)")
        cases = [
            ("lighting", lit, True),
            ("lighting", shaded, False),
            ("lighting", walls, False),
            ("lighting", none, False),
            ("lighting/no single GL feature", none, True),
            ("lighting/no single GL feature", every, True),
            ("lighting/no single GL feature", box, False),
            ("unlit colour", walls, True),
            ("unlit colour", box, False),
            ("the box's unlit lines and walls", walls, False),
            ("geometry or the view", moved, True),
            ("geometry or the view", all_moved, True),
            ("geometry or the view", every, False),
            ("geometry or the view", text, False),
            ("the polygons are drawn filled", filled, True),
            ("the polygons are drawn filled", diagonals, False),
            ("the outlines are not those of the polygons", diagonals, True),
            ("the information line: its glyphs are not those of the expected line", text, True),
            ("the information line: its glyphs are not those of the expected line", all_moved, False),
            ("no single GL feature", "", False),
            ("a feature no group has", lit, False),
        ]
        for words, line, right in cases:
            with self.subTest(words=words, line=line[:60]):
                why = diagnosis_names.refusal(compare, words, f"some table\n{line}\n")
                self.assertEqual(why is None, right, why)


class JUnit(unittest.TestCase):
    def test_each_kind_of_case(self):
        # A pass, a failure, a failure the GL is known for (skipped, with its
        # reason), a known failure that holds (a failure: the list is out of
        # date), and a frame with no reference (an error: it cannot be judged).
        cases = {"good": (scene(), scene()), "bad": (scene(square_x=340), scene()),
                 "known": (scene(square_x=340), scene()), "healed": (scene(), scene()),
                 "odd<&>name": (scene(), scene()), "orphan": (scene(), None)}
        expected = "known immediate  # a <known> & listed fault\nhealed immediate  # fixed since\n"
        run = Run(cases, expected=expected)
        self.assertEqual(run.status, 1)
        suite = ET.fromstring(run.junit)
        self.assertEqual((suite.get("name"), suite.get("tests"), suite.get("failures"), suite.get("skipped"),
                          suite.get("errors")), ("validate.made-up", "6", "2", "1", "1"))
        tests = {t.get("name"): t for t in suite.iter("testcase")}
        self.assertEqual(sorted(tests), ["bad immediate", "good immediate", "healed immediate", "known immediate",
                                         "odd<&>name immediate", "orphan immediate"])

        def kinds(name):
            return sorted(child.tag for child in tests[name] if child.tag != "properties")
        self.assertEqual(kinds("good immediate"), ["system-out"])
        self.assertIn("misplaced 0 px (limit 100), tone 0.0 levels (limit 8.0)",
                      tests["good immediate"].find("system-out").text)
        self.assertEqual(kinds("odd<&>name immediate"), ["system-out"])
        self.assertEqual(kinds("bad immediate"), ["failure"])
        self.assertIn("(limit 100)", tests["bad immediate"].find("failure").get("message"))
        self.assertEqual(kinds("known immediate"), ["skipped"])
        self.assertIn("a <known> & listed fault", tests["known immediate"].find("skipped").get("message"))
        self.assertEqual(kinds("healed immediate"), ["failure"])
        self.assertIn("but holds", tests["healed immediate"].find("failure").get("message"))
        self.assertEqual(kinds("orphan immediate"), ["error"])
        self.assertIn("no reference", tests["orphan immediate"].find("error").get("message"))
        self.assertEqual(run.figures("orphan")["verdict"], "no reference")
        self.assertIn("expected to fail but holds: healed immediate", run.text)

    def test_the_table_is_the_measures(self):
        # Every measure's column, unit, limit and frames are printed; a
        # frame the measure does not judge shows "-".
        run = Run({"v6-shaded-20": (scene(), scene()), "v6-wireframe-20": (lines([250]), lines([250]))})
        head = run.text.splitlines()[:3]
        for name, unit, limit, frames in [("misplaced", "px", "100", "filled"), ("tone", "levels", "8.0", "filled"),
                                          ("lines missing", "px", "20", "wireframe"),
                                          ("lines added", "px", "20", "wireframe"),
                                          ("line colour", "px", "250", "wireframe")]:
            self.assertIn(f"{name} {unit}", head[0])
            self.assertIn(f"(limit {limit})", head[1])
            self.assertIn(f"{frames} frames", head[2])
        shaded = run.text.splitlines()[3].split()
        self.assertEqual(shaded[:5] + shaded[-3:], ["v6-shaded-20", "immediate", "holds", "0", "0.0", "-", "-", "-"])


if __name__ == "__main__":
    unittest.main()
