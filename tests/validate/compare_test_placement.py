#!/usr/bin/python3
"""Placement and tone of the filled frames (placement.py): the colour's
reach, squares of misplaced pixels, the misplaced and tone limits, the
tone's tent window matched half a pixel away, and the information line
left out of the display-list frames. Each limit a step inside and a step
outside its edge, with the figures worked out by hand.
Usage: compare_test_placement.py PATH/TO/validation
"""
import sys
import unittest

import numpy as np

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
from compare.masks import mask_info_line  # noqa: E402
from compare.placement import tone_difference  # noqa: E402
from compare_fixtures import GREY, HEIGHT, PATCHES, Run, SMALL, WIDTH, grey, patches, scene  # noqa: E402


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
        self.assertAlmostEqual(tone_difference(bit.astype(np.int16), reference.astype(np.int16))[0],
                               8.0 + 1 / 256, places=5)

    def test_tone_window_is_a_31_pixel_tent(self):
        # A 16x16 square 20 levels over a flat grey: the tent of two 16-pixel
        # boxes weighs (8+9+...+16+15+...+9)/256 = 192/256 of it in each
        # direction, 20 * 0.75^2 = 11.25 levels.
        reference = grey(*SMALL)
        frame = grey(*SMALL)
        frame[200:216, 300:316] = GREY + 20
        self.assertAlmostEqual(tone_difference(frame.astype(np.int16), reference.astype(np.int16))[0],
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
        masked = mask_info_line(frame, reference)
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


if __name__ == "__main__":
    unittest.main()
