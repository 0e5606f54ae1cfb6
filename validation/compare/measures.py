"""The one table of measures, MEASURES, that the table, the short report,
the JUnit file, the HTML page and the figures in words all read; and
measure(), which takes a frame through every measure that judges it."""
import numpy as np

from .diagnosis import diagnostic_signs
from .frames import filled, wireframe
from .lines import line_colour_figure, lines_added_figure, lines_missing_figure
from .masks import mask_info_line
from .parts import (
    BLEND_LIMIT, BOX_LINE_LIMIT, FLAT_TONE_LIMIT, PART_COLOUR_LIMIT, block_blend_figure, box_line_figure,
    flat_tone_figure, part_colour_figure)
from .placement import misplaced_figure, tone_figure
from .text import text_figure


def no_pixels(frame):
    return 0, np.zeros(frame.shape[:2], dtype=bool)


def no_tone(frame):
    return 0.0, (0, 0)


def no_tone_mask(frame):
    return 0.0, np.zeros(frame.shape[:2], dtype=bool)


def every(fields):
    return True


def with_text(fields):
    return bool(fields.get("text_mask"))


def with_parts(fields):
    return bool(fields.get("parts_map")) and fields["style"] != "wireframe"


def with_block(fields):
    return with_parts(fields) and fields["block"] and "block" in (fields.get("parts") or {})


def with_box_lines(fields):
    return bool(fields.get("parts_map")) and fields["style"] == "wireframe" and fields["box"]


# The measures. Each judges the frames its test picks: a wireframe frame
# by its lines alone, smooth lines' coverage and width being the GL's
# choice. Its function gives the figure and what the difference image
# marks (a mask, or the corner of the tone's window); "none" gives them
# for a frame that is its reference to the bit. "mark" says how:
# "magenta" pixels, "cyan" pixels, or the "window" framed in yellow.
MEASURES = (
    {"name": "misplaced", "unit": "px", "limit": 100, "frames": "filled", "judges": filled,
     "figure": misplaced_figure, "none": no_pixels, "mark": "magenta",
     "what": "pixels further than 32 levels (of 255, in any channel) from every pixel within one pixel of "
             "the same place in the other picture, looked up both ways, counted where four make a square "
             "of two by two"},
    {"name": "tone", "unit": "levels", "limit": 8.0, "frames": "filled", "judges": filled,
     "figure": tone_figure, "none": no_tone, "mark": "window",
     "what": "the largest difference of mean colour in any channel over a window of 31 by 31 pixels "
             "weighted as a tent, each window matched with the reference's up to half a pixel away"},
    {"name": "lines missing", "unit": "px", "limit": 20, "frames": "wireframe", "judges": wireframe,
     "figure": lines_missing_figure, "none": no_pixels, "mark": "cyan",
     "what": "the middles of the reference's lines with no line of the frame within 1.5 pixels"},
    {"name": "lines added", "unit": "px", "limit": 20, "frames": "wireframe", "judges": wireframe,
     "figure": lines_added_figure, "none": no_pixels, "mark": "magenta",
     "what": "the middles of the frame's lines with no line of the reference within 1.5 pixels"},
    {"name": "line colour", "unit": "px", "limit": 250, "frames": "wireframe", "judges": wireframe,
     "figure": line_colour_figure, "none": no_pixels, "mark": "magenta",
     "what": "the middles of the frame's lines whose colour's direction from the local fill is more than "
             "4 degrees from that of every line of the reference within 5 pixels, in squares of two by two"},
    {"name": "text", "unit": "px", "limit": 0, "frames": "all", "judges": with_text,
     "figure": text_figure, "none": None, "mark": "magenta",
     "what": "pixels of the information line's box unlike the expected line drawn from the 8x13 font: a "
             "glyph's pixel not white, or a pixel white where no glyph is and the reference is not"},
    {"name": "part colour", "unit": "levels", "limit": PART_COLOUR_LIMIT, "frames": "filled",
     "judges": with_parts, "figure": part_colour_figure, "none": no_tone_mask, "mark": "cyan",
     "what": "the largest difference of a part's mean colour in any channel (its pixels in both part maps "
             "less a pixel at the edges), from the reference's at the frame's precision"},
    {"name": "block blend", "unit": "levels", "limit": BLEND_LIMIT, "frames": "filled block",
     "judges": with_block, "figure": block_blend_figure, "none": no_tone_mask, "mark": "cyan",
     "what": "the largest mean, over a window of 16 by 16 pixels of the block (its pixels in both part maps "
             "less 2 at the edges), of the difference from the reference moved as the part maps say, less "
             "a straight line from the reference's levels to the frame's fitted over the block in each channel"},
    {"name": "flat tone", "unit": "levels", "limit": FLAT_TONE_LIMIT, "frames": "filled",
     "judges": with_parts, "figure": flat_tone_figure, "none": no_tone_mask, "mark": "cyan",
     "what": "the same over windows of 8 by 8 pixels of each part where the reference is flat (spanning "
             "at most 2 levels 2 pixels each way), the line fitted over those pixels below 250 in each channel"},
    {"name": "box lines", "unit": "%", "limit": BOX_LINE_LIMIT, "frames": "wireframe box",
     "judges": with_box_lines, "figure": box_line_figure, "none": no_tone_mask, "mark": "cyan",
     "what": "how far the difference from the background, summed over the channels and the pixels within 2 of "
             "the reference's box lines (and 3 from any other part), falls from the reference's, in percent"},
)
BY_NAME = {m["name"]: m for m in MEASURES}


def is_whole(measure):
    return isinstance(measure["limit"], int)


def figure_text(measure, value):
    return f"{value}" if is_whole(measure) else f"{value:.1f}"


def limit_text(measure):
    return figure_text(measure, measure["limit"])


def measure(fields, frame, ref, text=None, parts=None, names=None):
    """{measure: figure} of a frame, the names of the measures over their
    limits, the frame as judged, and each measure's marks. text is the
    grabber's mask of the line's glyphs, parts the frame's part map; names,
    the measures to work out (None: every one that judges the frame)."""
    drawn = frame
    if fields["mode"] != "immediate":
        frame = mask_info_line(frame, ref["picture"])
    pair = {"frame": frame, "drawn": drawn, "ref": ref, "fields": fields, "text": text, "parts": parts}
    # A frame that is its reference to the bit differs by nothing: every
    # figure is 0 (the tone's window the first), worked out or not.
    same = np.array_equal(frame, ref["picture"])
    figures, failed, marks = {}, [], {}
    for m in MEASURES:
        if m["judges"](fields) and (names is None or m["name"] in names):
            value, marks[m["name"]] = m["figure"](pair) if not same or m["none"] is None else m["none"](frame)
            figures[m["name"]] = value
            if value > m["limit"]:
                failed.append(m["name"])
    signs = diagnostic_signs(pair, failed) if failed else set()
    return figures, failed, frame, marks, signs


def describe(figures):
    """The figures against their limits, as words."""
    return ", ".join(f"{name} {figure_text(BY_NAME[name], value)} {BY_NAME[name]['unit']} "
                     f"(limit {limit_text(BY_NAME[name])})" for name, value in figures.items())
