#!/usr/bin/python3
"""Each measure's figure as its definition in docs/validation.md gives it,
on fixtures where a weaker reading of the definition gives another
figure: a change in one channel only (the largest channel, not their mean,
sum or length), in a few pixels (a window's mean, not its largest pixel),
matched only on a diagonal or only the other way round, away from the
rows an inset leaves out, and so on. Each case's figure is worked out by
hand in its comment, with what the weaker reading would give.
Usage: compare_test_figures.py PATH/TO/validation
"""
import sys
import unittest

import numpy as np

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
from compare_fixtures import GREY, RED, SMALL, Run, bands, grey, lines, part_map, scene, with_parts  # noqa: E402


def square(level, rows=slice(200, 204), columns=slice(300, 304)):
    """The grey with a square of the given colour (4 by 4 by default)."""
    p = grey(*SMALL)
    p[rows, columns] = level
    return p


def scene_moved(levels):
    """scene() with its square's channels moved by the given levels."""
    p = scene().astype(np.int32)
    p[200:300, 300:400] += np.array(levels)
    return p.astype(np.uint8)


def diagonal_corners():
    """Four lone pixels of 176 at the diagonal corners of the square of
    rows 200-201 and columns 300-301."""
    p = grey(*SMALL)
    for y, x in ((199, 299), (199, 302), (202, 299), (202, 302)):
        p[y, x] = GREY + 100
    return p


def moved_half_a_pixel_both_ways():
    """scene()'s square (rows 200-299, columns 300-399, (200, 120, 120))
    moved half a pixel right and half down: each pixel the mean of itself
    and its neighbours above, to the left and above-left. The edges' rows
    and columns (200, 300 and 300, 400) are half the square, (138, 98, 98);
    the corners a quarter, (107, 87, 87): whole levels."""
    r = scene().astype(np.int32)
    moved = r.copy()
    moved[1:, 1:] = (r[1:, 1:] + r[:-1, 1:] + r[1:, :-1] + r[:-1, :-1]) // 4
    return moved.astype(np.uint8)


def band(widened=False):
    """A band 160 over the grey in columns 150-329; widened, a column of
    half of it on each side (149 and 330): its left edge half a pixel to
    the left, its right edge half a pixel to the right."""
    p = grey(*SMALL)
    p[:, 150:330] = GREY + 160
    if widened:
        p[:, 149] = p[:, 330] = GREY + 80
    return p


def diagonal_lines(side):
    """A line of 150 over the grey from (100, 100) down to the right, 101
    pixels, and beside it, two columns to the right and 100 pixels long, a
    line of the given contrast: each of its pixels touches the first line
    only at a corner (the pixel down and to the left)."""
    p = grey(*SMALL)
    for i in range(101):
        p[100 + i, 100 + i] = GREY + 150
    for i in range(100):
        p[100 + i, 102 + i] = GREY + side
    return p


def faces(middle=(0, 0, 0), saturated=False, levels=None):
    """Three flat faces of the crankshaft, 40 by 40 (rows 100-139), at 100,
    150 and 200 (columns 40, 100 and 160 on), the middle one with a patch
    of 4 by 4 (rows 110-113, columns 110-113) moved by the given levels; a
    fourth at 252 (columns 220 on) when saturated. levels maps every
    level to what a GL draws instead."""
    p = grey(*SMALL).astype(np.int32)
    own = (100, 150, 200, 252) if saturated else (100, 150, 200)
    for k, level in enumerate(own):
        p[100:140, 40 + 60 * k:80 + 60 * k] = level
    if levels is not None:
        p = levels(p)
    p[110:114, 110:114] += np.array(middle)
    return np.clip(p, 0, 255).astype(np.uint8)


def faces_map(saturated=False):
    count = 4 if saturated else 3
    return part_map(SMALL[::-1], [("crankshaft", slice(100, 140), slice(40 + 60 * k, 80 + 60 * k))
                                  for k in range(count)])


def block_faces(patch=0):
    """A block 80 by 80 at (200, 100), its top face 160 and its bottom one
    100; with a patch of 8 by 8 (rows 110-117, columns 230-237) moved by
    the given levels of green."""
    p = grey(*SMALL).astype(np.int32)
    p[100:140, 200:280] = 160
    p[140:180, 200:280] = 100
    p[110:118, 230:238, 1] += patch
    return p.astype(np.uint8)


BLOCK_MAP = part_map(SMALL[::-1], [("block", slice(100, 180), slice(200, 280))])


def two_parts(crankshaft=(0, 0, 0), piston=(0, 0, 0)):
    """The crankshaft (rows 100-139, columns 100-139) and the piston
    (columns 200-239), both 150, each moved by the given levels."""
    p = grey(*SMALL).astype(np.int32)
    p[100:140, 100:140] = 150 + np.array(crankshaft)
    p[100:140, 200:240] = 150 + np.array(piston)
    return p.astype(np.uint8)


TWO_PARTS_MAP = part_map(SMALL[::-1], [("crankshaft", slice(100, 140), slice(100, 140)),
                                       ("piston", slice(100, 140), slice(200, 240))])


def with_line(picture, row, colour):
    """The picture with a line one pixel high across columns 100-399."""
    p = picture.copy()
    p[row, 100:400] = colour
    return p


def with_band(picture, row, colour):
    """The picture with a band two pixels high across columns 100-399."""
    p = picture.copy()
    p[row:row + 2, 100:400] = colour
    return p


def box_line(row=250, colour=(255, 255, 255)):
    p = grey(*SMALL)
    p[row, 90:390] = colour
    return p


BOX_MAP = part_map(SMALL[::-1], [("box-lines", slice(250, 251), slice(90, 390))])


def text_mask():
    """Three glyph pixels of the information line, columns 10-12 of the
    ninth row from the bottom."""
    m = np.zeros(SMALL[::-1], dtype=np.uint8)
    m[SMALL[1] - 9, 10:13] = 255
    return m


def text_drawn(dim=None):
    p = grey(*SMALL)
    p[text_mask() == 255] = 255
    if dim is not None:
        p[SMALL[1] - 9, 11] = dim
    return p


# (measure, case, frame, reference, part map or None, fields of its own,
# the figure as the JUnit file gives it). The case's name gives its style
# and whether the block or the box is in it (compare_fixtures.fields_of).
CASES = (
    # misplaced: pixels further than 32 levels in any channel from all
    # nine of the other picture's, looked up both ways, in squares of two.
    # A square of 4 by 4 green 33 up: every pixel 33 from the grey in one
    # channel, 16. Their mean (11), or a pixel's sum or length over the
    # channels moved only in green, would not reach 32 or would reach it
    # for the next case too.
    ("misplaced", "misplaced-green-33", square((GREY, GREY + 33, GREY)), grey(*SMALL), None, {}, "16"),
    # 20 up in every channel: 20 in the largest; their sum (60) or length
    # (34.6) would count all 16.
    ("misplaced", "misplaced-grey-20", square(GREY + 20), grey(*SMALL), None, {}, "0"),
    # A square of 2 by 2 at 176 in the reference, none in the frame: each
    # frame pixel there has the grey among the reference's nine, but the
    # reference's 176 has none near in the frame: 4, looked up from the
    # reference; from the frame alone, 0.
    ("misplaced", "misplaced-square-missing", grey(*SMALL), square(GREY + 100, slice(200, 202), slice(300, 302)),
     None, {}, "4"),
    # The frame's square of 2 by 2 at 176 and, in the reference, lone 176s
    # at its four diagonal corners: each of its pixels has one of them
    # among its nine (at a corner), and each of them one of its pixels; a
    # lookup of the four beside alone would leave the square, 4.
    ("misplaced", "misplaced-diagonal", square(GREY + 100, slice(200, 202), slice(300, 302)), diagonal_corners(),
     None, {}, "0"),
    # tone: the largest difference of a window's mean in any channel, each
    # window matched up to half a pixel away. The square's red 6 up and
    # green 6 down: 6.0 in a window inside it; their sum of differences
    # would be 12.0, their length 8.5, their signed sum 0.0.
    ("tone", "tone-red-up-green-down", scene_moved((6, -6, 0)), scene(), None, {}, "6.0"),
    # The square moved half a pixel right and half down: every window is
    # the mean of the reference's at four of the nine places, exactly, so
    # 0.0; matching along the rows alone would leave its top and bottom
    # edges half a pixel off.
    ("tone", "tone-half-a-pixel-both-ways", moved_half_a_pixel_both_ways(), scene(), None, {}, "0.0"),
    # A band widened half a pixel on each side: the windows by its left
    # edge match half a pixel to the left, those by its right edge half a
    # pixel to the right, and none sees both (they are 181 apart): 0.0. One
    # place for the whole picture would leave one edge a whole pixel off,
    # half of 160 * 16/256 = 5.0.
    ("tone", "tone-band-widened", band(widened=True), band(), None, {}, "0.0"),
    # lines added: the middles of the frame's lines with none of the
    # reference's within 1.5 pixels, a line's pixel more than 24 levels
    # off the background in any channel. A line of 300 pixels 25 up in
    # green alone: 300; their mean, 8.3, would be no line.
    ("lines added", "v6-wireframe-green-25", with_line(lines([250]), 100, (GREY, GREY + 25, GREY)), lines([250]),
     None, {}, "300"),
    # line colour: only the frame's middles with a line of the reference
    # within 1.5 pixels are judged by colour. A green band 10 rows from
    # the reference's red one: 600 pixels of lines added, but none judged
    # by colour, 0; judged against the reference's lines within 5 pixels,
    # none, all 600 would be of another colour.
    ("line colour", "v6-wireframe-green-apart", with_band(bands((250, RED, 100, 400)), 260, (GREY, GREY + 150, GREY)),
     bands((250, RED, 100, 400)), None, {}, "0"),
    # lines missing: the middles of the reference's lines, a middle being
    # at least 0.75 of the brightest of its eight neighbours. The line of
    # 150 beside one of 112 that touches it at the corners: 112 is below
    # 0.75 * 150 = 112.5 of the neighbour down and to the left, so only the
    # first line's 101 pixels are middles, all missing from a frame of no
    # lines. Among the four beside alone, the second line's 100 would be
    # middles too: 201. At 113 they are: 201.
    ("lines missing", "v6-wireframe-corner-112", grey(*SMALL), diagonal_lines(112), None, {}, "101"),
    ("lines missing", "v6-wireframe-corner-113", grey(*SMALL), diagonal_lines(113), None, {}, "201"),
    # part colour: the largest difference of a part's mean colour in any
    # channel. The crankshaft 7 up in blue alone: 7.0 (their mean, 2.3),
    # the piston as the reference has it.
    ("part colour", "v6-shaded-blue-7", two_parts((0, 0, 7)), two_parts(), TWO_PARTS_MAP, {}, "7.0"),
    # The piston 8 up in every channel, the crankshaft (the first part)
    # not: 8.0, the largest of the parts; over both parts' pixels, or the
    # parts' mean, 4.0; the first part's, 0.0.
    ("part colour", "v6-shaded-one-part-8", two_parts(piston=(8, 8, 8)), two_parts(), TWO_PARTS_MAP, {}, "8.0"),
    # block blend: the largest mean over a window of 16 by 16 of the
    # block (inset by 2: rows 102-177, columns 202-277, two faces of 38 by
    # 76 = 2,888 pixels each) of what is left of the difference once a
    # line in the reference's levels is fitted. A patch of 8 by 8 on the
    # top face 32 up in green alone: the line, through the faces' means,
    # is 32 * 64/2888 = 0.709 on the top face and 0 on the bottom one; a
    # window holding the patch and 192 other pixels of the top face is
    # (64 * (32 - 0.709) - 192 * 0.709)/256 = 8 - 0.709 = 7.29: 7.3. The
    # largest pixel would be 31.3; no line fitted, 8.0; a window of 8, 31.3.
    ("block blend", "v6-shaded-block-patch", block_faces(32), block_faces(), BLOCK_MAP, {}, "7.3"),
    # flat tone: the same over windows of 8 by 8 of each part's flat
    # pixels (inset by 2: three faces of 36 by 36 = 1,296 pixels). A patch
    # of 4 by 4 on the middle face 32 up in green alone: the faces' means
    # are 0, 32 * 16/1296 = 0.395 and 0, whose line is flat at a third of
    # it, 0.132; a window holding the patch and 48 other pixels of the face
    # is (16 * (32 - 0.132) - 48 * 0.132)/64 = 8 - 0.132 = 7.87: 7.9. The
    # largest pixel would be 31.9; no line fitted, 8.0; windows of 16, 3.4
    # (one at the face's corner, 12 by 12 of it on the face: (16 * 31.87 -
    # 128 * 0.132)/144).
    ("flat tone", "v6-shaded-flat-patch", faces(middle=(0, 32, 0)), faces(), faces_map(), {}, "7.9"),
    # A fourth face at 252, above 250: a GL's every level 2 % and 3 up
    # (105, 156, 207, and 260 held at 255) lies on its line below 250, so
    # 0.0. Fitted over the fourth face too, through (100, 5), (150, 6),
    # (200, 7), (252, 3), the line would leave 2.0 on the face of 200.
    ("flat tone", "v6-shaded-flat-saturated", faces(saturated=True, levels=lambda p: np.round(p * 1.02 + 3)),
     faces(saturated=True), faces_map(saturated=True), {}, "0.0"),
    # box lines: how far the difference from the background, summed over
    # the channels and the pixels within 2 of the reference's box lines,
    # falls from the reference's. A white line (179 up in each channel,
    # 537 a pixel) drawn red (179 in red alone): 1 - 179/537 = 66.7 %; the
    # largest channel's would be the same, 0.0.
    ("box lines", "inline4-wireframe-box-red", box_line(colour=(255, GREY, GREY)), box_line(), BOX_MAP,
     {"style": "wireframe", "box": True}, "66.7"),
    # Drawn two rows lower it is still within 2 of the reference's: 0.0;
    # three rows lower, none of it is: 100.0.
    ("box lines", "v6-wireframe-box-2-lower", box_line(row=252), box_line(), BOX_MAP,
     {"style": "wireframe", "box": True}, "0.0"),
    ("box lines", "boxer6-wireframe-box-3-lower", box_line(row=253), box_line(), BOX_MAP,
     {"style": "wireframe", "box": True}, "100.0"),
    # text: a glyph's pixel is white when every channel is within 3 levels
    # (and a step of 8 bits) of 255. (255, 250, 255) is 5 off in green:
    # 1; the channels' mean, 253.3, would pass it.
    ("text", "text-green-250", text_drawn(dim=(255, 250, 255)), grey(*SMALL), None, {"text": True}, "1"),
)


class Figures(unittest.TestCase):
    """Every case of the table, in one run of the comparer."""

    @classmethod
    def setUpClass(cls):
        cases, fields, files = {}, {}, {}
        for _, name, frame, reference, parts, own, _ in CASES:
            cases[name] = (frame, reference)
            own = dict(own)
            if own.pop("text", False):
                fields[name] = {"text_mask": f"{name}.immediate.text.pgm"}
                files[("frames", f"{name}.immediate.text.pgm")] = text_mask()
            if parts is not None:
                fields[name], part_files = with_parts(name, "immediate", parts, parts, **own)
                files.update(part_files)
        cls.comparer = Run(cases, fields=fields, files=files)

    def test_each_measure_s_figure(self):
        for measure, name, *_, figure in CASES:
            with self.subTest(case=name):
                self.assertEqual(self.comparer.figures(name)[measure], figure, self.comparer.text)

    def test_every_measure_has_a_case(self):
        # The measures' table itself, so that a new measure needs its case.
        from compare.measures import MEASURES
        covered = {case[0] for case in CASES}
        self.assertEqual({m["name"] for m in MEASURES} - covered, set())


if __name__ == "__main__":
    unittest.main()
