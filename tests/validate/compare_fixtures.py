"""Made-up pictures and runs for the comparer's tests: frames and
references whose differences are known by construction, written as the
frame grabber writes them (the picture, its fields, its part map and text
mask), and the comparer run on them with its JUnit file read back. The
pictures are as large as each case needs (a 31-pixel window, a square, a
line), not a whole frame. The test importing this has put the folder of
the comparer's package (validation/) on the path."""
import contextlib
import io
import json
import os
import tempfile
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image

import compare
from diagnosis_names import diagnosis_lines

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


def write_cases(frames, refs, cases, fields=None):
    """Writes cases ({NAME[@MODE]: (frame, reference or None)}) into new
    frames and references directories as the grabber and the references
    leave them: each frame, its fields (fields overriding those of the
    name) and its line in frames.txt, and each reference."""
    os.makedirs(frames)
    os.makedirs(refs)
    with open(os.path.join(frames, "frames.txt"), "w") as listing:
        listing.write("renderer: made up\n")
        for key, pictures in cases.items():
            name, _, mode = key.partition("@")
            mode = mode or "immediate"
            stem = os.path.join(frames, f"{name}.{mode}")
            Image.fromarray(pictures[0]).save(stem + ".ppm")
            if pictures[1] is not None:
                Image.fromarray(pictures[1]).save(os.path.join(refs, name + ".png"))
            described = fields_of(name, mode)
            described.update((fields or {}).get(name, {}))
            with open(stem + ".json", "w") as f:
                json.dump(described, f)
            listing.write(f"frame {name} {mode}\n")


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
        write_cases(self.frames, self.refs, cases, fields)
        for (side, name), picture in (files or {}).items():
            Image.fromarray(picture).save(os.path.join(self.frames if side == "frames" else self.refs, name))
        junit = os.path.join(root, "junit.xml")
        argv = ["compare", "compare", self.frames, self.refs, "--out", self.out, "--jobs", "1",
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
        self.junit = self.table = None
        if os.path.exists(junit):
            with open(junit) as f:
                self.junit = f.read()
        if os.path.exists(os.path.join(self.out, "table.txt")):
            with open(os.path.join(self.out, "table.txt")) as f:
                self.table = f.read()
        self.dir.cleanup()

    def diagnosis(self):
        """The diagnosis's lines, each joined from the lines it is wrapped
        over, as the departure tests read them."""
        return diagnosis_lines(self.text)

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


def bands(*placed):
    """Bands of lines two pixels high on the grey: (first row, colour,
    first column, last column) each."""
    p = grey(*SMALL)
    for row, colour, first, last in placed:
        p[row:row + 2, first:last] = colour
    return p


RED = (GREY + 150, GREY, GREY)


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
