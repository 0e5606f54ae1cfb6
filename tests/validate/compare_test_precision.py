#!/usr/bin/python3
"""The reference as a GL of the frame's precision could draw it
(precision.py): a 16-bit frame, a 5-bit texture, a multisampled frame's
edges.
Usage: compare_test_precision.py PATH/TO/validation
"""
import sys
import unittest

import numpy as np

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
from compare_fixtures import Run, SMALL, grey, part_map, run_with_parts, scene  # noqa: E402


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
        # may be anything between its neighbours': nothing misplaced. The
        # tone is the reference's, the coverage averaging away in the
        # windows but at the ring's 4 outer corners, 62 levels more than
        # the square lost: the window on one, 62 * (256 + 2 * 16 * 120 -
        # 15 * 120 - 15 * 105) / 65536 = 0.7, with one sample or four. The
        # square's inside 9 levels off is no edge, and fails as with one
        # sample.
        reference = scene()
        ring = scene()
        ring[199:301, 299:401] = (138, 98, 98)
        ring[201:299, 301:399] = (200, 120, 120)
        four = {"sample_buffers": 1, "samples": 4}
        run = Run({"ring-one": (ring, reference), "ring-four": (ring, reference),
                   "tint-four": (scene(tint=9), reference)},
                  fields={"ring-four": four, "tint-four": four})
        self.assertEqual(run.row("ring-one"), ("FAILS", 800, 0.7))
        self.assertEqual(run.row("ring-four"), ("holds", 0, 0.7))
        self.assertEqual(run.row("tint-four"), ("FAILS", 0, 9.0))

    def test_a_multisampled_frame_s_tone_is_the_reference_s(self):
        # A band 2 pixels wide across the picture, 160 levels over the
        # grey: every pixel of it and of the rows either side is an edge,
        # which 4 samples may draw anything between 76 and 236. Covered
        # half a pixel over (rows of 156, 236, 156) it is the reference's
        # windows read half a pixel away: tone 0. Drawn 80 over the grey
        # (a colour half as bright, as the box's lines grey 0.7 are), its
        # window weighs its rows by (16 + 15)/256 of the tent: 80 * 31/256
        # = 9.6875 over the grey, against the reference's nearest match
        # half a pixel away, 160 * 30/256 = 18.75: 9.1, with one sample or
        # four; with one, its 2 * 480 pixels are misplaced too.
        reference = grey(*SMALL)
        reference[250:252] = 236
        half, dim = grey(*SMALL), grey(*SMALL)
        half[250], half[251], half[252] = 156, 236, 156
        dim[250:252] = 156
        four = {"sample_buffers": 1, "samples": 4}
        run = Run({"half-four": (half, reference), "dim-four": (dim, reference), "dim-one": (dim, reference)},
                  fields={"half-four": four, "dim-four": four})
        self.assertEqual(run.row("half-four"), ("holds", 0, 0.0))
        self.assertEqual(run.row("dim-four"), ("FAILS", 0, 9.1))
        self.assertEqual(run.row("dim-one"), ("FAILS", 960, 9.1))

if __name__ == "__main__":
    unittest.main()
