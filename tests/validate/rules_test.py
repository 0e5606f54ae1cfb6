#!/usr/bin/python3
"""The rules the measures' figures rest on, each on its own: which pixels
are a fill or a flat face, which are an edge, which are textured and
inside their part, which make a square, which are misplaced, which are a
line's middle, how far a reach goes, what an inset leaves, a line's local
fill, the information line's box, the parts' regions, the box lines'
region, the parts' placement and a picture moved by it, and the levels a
channel of fewer bits may hold. Each fixture is a picture of a few pixels
whose answer is worked out by hand in its comment.
Usage: rules_test.py PATH/TO/validation
"""
import sys
import unittest

import numpy as np

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
from compare import lines, masks, parts, placement, precision  # noqa: E402

# The grabber's part colours: the corners of the colour cube.
COLOURS = {"background": (0, 0, 0), "crankshaft": (255, 0, 0), "piston": (0, 255, 0), "rod": (0, 0, 255),
           "block": (255, 255, 0), "box-lines": (255, 0, 255), "box-walls": (0, 255, 255),
           "info": (255, 255, 255)}


def picture(columns, rows):
    """A picture whose every row is the given colours, one a column."""
    return np.tile(np.array(columns, dtype=np.int16)[None], (rows, 1, 1))


def grid(text):
    """A mask drawn as rows of "#" (in) and "." (out)."""
    return np.array([[c == "#" for c in row] for row in text.split()], dtype=bool)


def part_map(shape, placed):
    """A part map of the background with each (part, rows, columns) in its colour."""
    m = np.zeros(shape + (3,), dtype=np.int16)
    for name, rows, columns in placed:
        m[rows, columns] = COLOURS[name]
    return m


class Flat(unittest.TestCase):
    """A fill (the lines' local background) is a square of one colour two
    pixels each way; a flat face (the flat tone's pixels) one that spans at
    most two levels."""

    def test_a_fill_is_one_colour_two_pixels_each_way(self):
        # Grey in columns 0-4, red in 5-8: a column's square reaches two
        # columns either side (held at the picture's edges), so columns 0-2
        # and 7-8 are fills. One level off at the top-left corner spoils
        # every square that holds it: rows 0-2 of columns 0-2.
        p = picture([(76, 76, 76)] * 5 + [(200, 120, 120)] * 4, 5)
        p[0, 0] = (77, 76, 76)
        self.assertTrue(np.array_equal(masks.flat_squares(p), grid("""
            .......##
            .......##
            .......##
            ###....##
            ###....##""")))

    def test_a_flat_face_spans_at_most_two_levels(self):
        # Columns 0-3 at 100, 4-7 two levels higher: every square spans 2
        # at most, all flat. Three levels higher in green alone: the
        # squares of columns 2-5 hold both sides, and are not.
        two = picture([(100, 100, 100)] * 4 + [(102, 102, 102)] * 4, 5)
        three = picture([(100, 100, 100)] * 4 + [(100, 103, 100)] * 4, 5)
        self.assertTrue(parts.near_flat(two).all())
        self.assertTrue(np.array_equal(parts.near_flat(three)[0], [True, True, False, False, False, False, True, True]))


class Edges(unittest.TestCase):
    """A multisampled frame's edges: a pixel whose neighbours within one
    pixel span more than 16 levels may be any colour between theirs."""

    def test_an_edge_spans_more_than_16_levels(self):
        # 100 in columns 0-2, 117 in 3-5: columns 2 and 3 have both among
        # their neighbours, and may be anything from 100 to 117; the rest
        # are as the reference has them. 116 is no edge at all.
        sharp = picture([(100, 100, 100)] * 3 + [(117, 117, 117)] * 3, 3)
        low, high = precision.coverage_bounds(sharp)
        self.assertEqual(low[0, :, 0].tolist(), [100, 100, 100, 100, 117, 117])
        self.assertEqual(high[0, :, 0].tolist(), [100, 100, 117, 117, 117, 117])
        soft = picture([(100, 100, 100)] * 3 + [(116, 116, 116)] * 3, 3)
        low, high = precision.coverage_bounds(soft)
        self.assertTrue(np.array_equal(low, soft) and np.array_equal(high, soft))

    def test_a_texture_s_own_contrast_inside_its_part_is_no_edge(self):
        # The same 17 levels, column 2 inside a textured part: it is as the
        # reference has it; column 3, outside, is still an edge.
        sharp = picture([(100, 100, 100)] * 3 + [(117, 117, 117)] * 3, 3)
        inside = np.zeros(sharp.shape[:2], dtype=bool)
        inside[:, 2] = True
        low, high = precision.coverage_bounds(sharp, inside)
        self.assertEqual(low[0, :, 0].tolist(), [100, 100, 100, 100, 117, 117])
        self.assertEqual(high[0, :, 0].tolist(), [100, 100, 100, 117, 117, 117])


class Textured(unittest.TestCase):
    """The pixels a texture colours, and those inside their own part."""

    def test_the_reflection_mapped_parts_are_textured(self):
        # One column of each part: the crankshaft, piston, rod and block
        # (columns 1-4) take the reflection; the background, the box's
        # lines and walls do not. The shaded style, or no part map, has none.
        names = ("background", "crankshaft", "piston", "rod", "block", "box-lines", "box-walls")
        m = picture([COLOURS[n] for n in names], 2)
        reflection = {"style": "reflection", "parts": COLOURS}
        self.assertEqual(masks.textured(reflection, m)[0].tolist(), [False, True, True, True, True, False, False])
        self.assertIsNone(masks.textured({"style": "shaded", "parts": COLOURS}, m))
        self.assertIsNone(masks.textured(reflection, None))

    def test_inside_is_eight_neighbours_of_the_same_part(self):
        # The crankshaft in columns 0-3 and the piston in 4-7, rows 0-3,
        # over a row of box walls: columns 3 and 4 touch the other part,
        # row 3 the walls, and the walls are not textured.
        m = part_map((5, 8), [("crankshaft", slice(0, 4), slice(0, 4)), ("piston", slice(0, 4), slice(4, 8)),
                              ("box-walls", 4, slice(0, 8))])
        self.assertTrue(np.array_equal(masks.textured_inside({"style": "reflection", "parts": COLOURS}, m), grid("""
            ###..###
            ###..###
            ###..###
            ........
            ........""")))


class Squares(unittest.TestCase):
    def test_only_pixels_in_a_square_of_two_by_two_count(self):
        # A lone pixel, a line a pixel wide, an L of three: none makes a
        # square. A square of two by two and a block of three by two do.
        shapes = grid("""
            #....##...
            .....##...
            ###.......
            .......##.
            #......##.
            ##.....##.""")
        self.assertTrue(np.array_equal(masks.in_squares(shapes), grid("""
            .....##...
            .....##...
            ..........
            .......##.
            .......##.
            .......##.""")))


class Misplaced(unittest.TestCase):
    """A pixel is misplaced when no pixel within one of its place in the
    other picture is within 32 levels of its colour, looked up both ways."""

    def test_an_edge_a_pixel_over_is_not_misplaced_and_three_over_is(self):
        # A band of 200 over 76 in columns 2-5 of the reference, the whole
        # height (so a row's neighbours above and below are alike).
        # Moved a pixel right, each pixel that changed has its old colour
        # beside it: none. Moved three, columns 2-4 (the reference's 200
        # with no 200 near in the frame, or the frame's 76 with no 76 near
        # in the reference) and 6-8 (the other way round) are: 6 columns
        # of 4 rows.
        reference = picture([(76,) * 3] * 2 + [(200,) * 3] * 4 + [(76,) * 3] * 6, 4)
        one = picture([(76,) * 3] * 3 + [(200,) * 3] * 4 + [(76,) * 3] * 5, 4)
        three = picture([(76,) * 3] * 5 + [(200,) * 3] * 4 + [(76,) * 3] * 3, 4)
        self.assertFalse(placement.misplaced_mask(one, reference).any())
        self.assertEqual(placement.misplaced_mask(three, reference)[0].tolist(),
                         [False, False, True, True, True, False, True, True, True, False, False, False])
        self.assertEqual(int(placement.misplaced_mask(three, reference).sum()), 24)


class LineMiddles(unittest.TestCase):
    """A line's pixel is more than 24 levels off the background; its middle,
    at three quarters of its brightest neighbour or more."""

    def test_the_middle_of_a_line(self):
        # Contrasts across a line: 74 is below 0.75 of its neighbour's 100,
        # 75 is not, 30 is below 0.75 of 75. 24 is no line; 25 is.
        across = np.tile(np.array([0, 10, 74, 100, 75, 30, 0]), (3, 1))
        self.assertEqual(lines.line_cores(across)[1].tolist(), [False, False, False, True, True, False, False])
        faint = np.tile(np.array([0, 24, 0, 25, 0]), (3, 1))
        self.assertEqual(lines.line_cores(faint)[1].tolist(), [False, False, False, True, False])


class Reach(unittest.TestCase):
    """A reach is a disc: 1.5 pixels (a line's) takes the eight neighbours,
    2 (the box lines', the text's clearance) the four two away as well, 3
    (the box lines' clearance) 29 pixels."""

    def test_discs(self):
        one = np.zeros((7, 7), dtype=bool)
        one[3, 3] = True
        self.assertTrue(np.array_equal(masks.near(one, 1.5), grid("""
            .......
            .......
            ..###..
            ..###..
            ..###..
            .......
            .......""")))
        self.assertTrue(np.array_equal(masks.near(one, 2.0), grid("""
            .......
            ...#...
            ..###..
            .#####.
            ..###..
            ...#...
            .......""")))
        # Rows of 1, 5, 5, 7, 5, 5, 1.
        self.assertEqual(int(masks.near(one, 3.0).sum()), 29)


class Inset(unittest.TestCase):
    def test_an_inset_takes_a_pixel_off_every_edge_each_time(self):
        # A block of 5 by 6 is 3 by 4 inset once and 1 by 2 twice; one at
        # the picture's corner loses the picture's edge as well.
        block = np.zeros((7, 8), dtype=bool)
        block[1:6, 1:7] = True
        self.assertEqual(int(masks.inset(block, 1).sum()), 12)
        self.assertTrue(np.array_equal(masks.inset(block, 2), grid("""
            ........
            ........
            ........
            ...##...
            ........
            ........
            ........""")))
        corner = np.zeros((5, 6), dtype=bool)
        corner[0:3, 0:4] = True
        self.assertTrue(np.array_equal(masks.inset(corner, 1), grid("""
            ......
            .##...
            ......
            ......
            ......""")))


class LocalFill(unittest.TestCase):
    def test_the_nearest_fill_within_12_pixels_else_the_most_common_colour(self):
        # Grey in columns 0-5 (fills in 0-3), a ramp of a colour a column
        # in 6-32 (no fill), blue in 33-39 (fills in 35-39), the most common
        # colour. The grey fills reach 12 steps, to column 15, the blue
        # ones to column 23; columns 16-22 are further from any, and take
        # the most common colour, blue, though grey is nearer.
        grey, blue = (76, 76, 76), (30, 90, 150)
        p = picture([grey] * 6 + [(100 + x, 0, 0) for x in range(6, 33)] + [blue] * 7, 5)
        fill = lines.local_background(p)
        self.assertEqual([tuple(c) for c in fill[2]], [grey] * 16 + [blue] * 24)


class InfoBox(unittest.TestCase):
    def test_the_line_s_box_from_the_bottom_left_corner(self):
        # Columns 6 to 345 and rows 4 to 27 from the bottom: of 40 rows,
        # rows 12 to 35 from the top, 24 by 340.
        box = masks.text_box_mask((40, 400))
        self.assertEqual(int(box.sum()), 24 * 340)
        self.assertTrue(box[12, 6] and box[35, 345])
        self.assertFalse(box[11, 6] or box[36, 345] or box[12, 5] or box[12, 346])


def pair_of(frame_map, reference_map, frame=None, reference=None):
    return {"fields": {"parts": COLOURS, "style": "shaded"}, "parts": frame_map, "frame": frame,
            "ref": {"parts": reference_map, "picture": reference}}


class PartRegions(unittest.TestCase):
    def test_a_part_is_its_pixels_in_both_maps_less_its_edge_and_300_at_least(self):
        # The crankshaft 20 by 20 in both maps: 18 by 18 = 324 inset.
        # The piston 19 by 19: 17 by 17 = 289, too few. The rod 14 by 30,
        # two columns further right in the frame's map: 14 by 28 in both,
        # 12 by 26 = 312 inset.
        placed = [("crankshaft", slice(2, 22), slice(2, 22)), ("piston", slice(2, 21), slice(30, 49))]
        reference_map = part_map((40, 60), placed + [("rod", slice(25, 39), slice(2, 32))])
        frame_map = part_map((40, 60), placed + [("rod", slice(25, 39), slice(4, 34))])
        regions = parts.part_regions(pair_of(frame_map, reference_map))
        self.assertEqual({name: int(r.sum()) for name, r in regions.items()}, {"crankshaft": 324, "rod": 312})
        self.assertTrue(regions["rod"][26, 5] and not regions["rod"][26, 4] and not regions["rod"][25, 5])


class BoxLineRegion(unittest.TestCase):
    def test_the_pixels_within_2_of_the_box_lines_and_3_from_any_other_part(self):
        # A white box line along row 10 over grey 76, drawn grey 178 in the
        # frame; the crankshaft in rows 0-5 of columns 0-9. Rows 8-12 lie
        # within 2 of the line; row 8 of columns 0-9 lies 3 from the
        # crankshaft: 5 rows of 30 less 10, 140 pixels. What the frame has
        # there (a white of its own) is not summed. The contrast summed is
        # 30 pixels of 3 channels of 102 against 179: 43.0 % less.
        reference = np.full((20, 30, 3), 76, dtype=np.int16)
        reference[10] = 255
        reference[0:6, 0:10] = 150
        frame = reference.copy()
        frame[10] = 178
        frame[8, 0:10] = 255
        m = part_map((20, 30), [("box-lines", 10, slice(0, 30)), ("crankshaft", slice(0, 6), slice(0, 10))])
        figure, region = parts.box_line_figure(pair_of(m, m, frame, reference))
        self.assertEqual(int(region.sum()), 140)
        self.assertFalse(region[8, 0:10].any() or region[7].any() or region[13].any())
        self.assertEqual(figure, 43.0)


class Placement(unittest.TestCase):
    def test_the_median_move_of_the_large_parts_centroids(self):
        # Three parts of 50 by 50 (2,500 pixels): the crankshaft moved 2
        # right, the piston 2 right and 1 down, the rod not at all; the
        # median is 2 right, 0 down. The block, 40 by 40 (1,600, below
        # 2,000), moved 10 each way, is not counted.
        squares = {"crankshaft": (10, 10), "piston": (10, 80), "rod": (65, 10)}
        moves = {"crankshaft": (0, 2), "piston": (1, 2), "rod": (0, 0)}
        reference_map = part_map((130, 160), [(n, slice(y, y + 50), slice(x, x + 50)) for n, (y, x) in squares.items()]
                                 + [("block", slice(65, 105), slice(80, 120))])
        frame_map = part_map((130, 160), [(n, slice(y + moves[n][0], y + moves[n][0] + 50),
                                           slice(x + moves[n][1], x + moves[n][1] + 50))
                                          for n, (y, x) in squares.items()]
                             + [("block", slice(75, 115), slice(90, 130))])
        self.assertEqual(parts.placement(pair_of(frame_map, reference_map)), (2.0, 0.0))

    def test_a_picture_moved_by_part_of_a_pixel_is_read_between_its_pixels(self):
        # Half a pixel right: each pixel is half its own and half its left
        # neighbour's. A whole pixel right: its left neighbour, the first
        # column held.
        row = np.array([[0.0, 0.0, 100.0, 0.0, 0.0]])
        self.assertEqual(parts.moved_picture(row, 0.5, 0).tolist(), [[0.0, 0.0, 50.0, 50.0, 0.0]])
        edge = np.array([[100.0, 0.0, 0.0, 0.0, 0.0]])
        self.assertEqual(parts.moved_picture(edge, 1, 0).tolist(), [[100.0, 100.0, 0.0, 0.0, 0.0]])


class FewerBits(unittest.TestCase):
    def test_a_channel_of_fewer_bits_holds_a_level_a_step_of_its_own_either_way(self):
        # At 5-6-5, a step is 255/31 = 8.23 levels in red and blue and
        # 255/63 = 4.05 in green: level 100 may be drawn from 91 (100 - 8.23,
        # down to a whole level) to 109, and from 95 to 105 in green.
        reference = np.full((2, 3, 3), 100, dtype=np.int16)
        fields = {"colour_bits": [5, 6, 5, 0], "texture_bits": [8, 8, 8, 0], "style": "shaded",
                  "sample_buffers": 0, "samples": 0}
        low, high = precision.reference_bounds({"fields": fields, "ref": {"picture": reference, "parts": None}})
        self.assertEqual(low[0, 0].tolist(), [91, 95, 91])
        self.assertEqual(high[0, 0].tolist(), [109, 105, 109])


if __name__ == "__main__":
    unittest.main(verbosity=2)
