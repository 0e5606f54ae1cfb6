#!/usr/bin/python3
"""The information line (text.py): the glyphs exactly and nothing else, a
16-bit frame's white, the display-list frames' line.
Usage: compare_test_text.py PATH/TO/validation
"""
import sys
import unittest

import numpy as np

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
from compare_fixtures import Run, SMALL, grey  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()
