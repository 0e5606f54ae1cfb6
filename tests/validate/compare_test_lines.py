#!/usr/bin/python3
"""The wireframe frames' lines (lines.py): a line's threshold, reach and
middle, the lines limit, and the line colour's angle, limit, reach,
multisampled mixtures and local fill. Each limit a step inside and a step
outside its edge, with the figures worked out by hand.
Usage: compare_test_lines.py PATH/TO/validation
"""
import sys
import unittest

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
from compare_fixtures import GREY, RED, Run, bands, grey, lines  # noqa: E402


class Lines(unittest.TestCase):
    """Where the wireframe frames' lines are: a line's threshold, reach and
    middle, and the limit on lines missing or added."""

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


if __name__ == "__main__":
    unittest.main()
