#!/usr/bin/python3
"""The parts by their part maps (parts.py): a part's mean colour, the
block's blend and the flat faces' tone once the GL's rounding and
placement are allowed for, the box lines' contrast summed across them.
Usage: compare_test_parts.py PATH/TO/validation
"""
import sys
import unittest

import numpy as np

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
from compare_fixtures import SMALL, grey, lines, part_map, run_with_parts  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()
