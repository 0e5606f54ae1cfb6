"""The information line, drawn by glBitmap at a window position: its
glyphs leave a GL no freedom but the colour's precision, so it is judged
pixel by pixel against the grabber's mask of the font."""
import numpy as np

from .frames import frame_bits
from .masks import channel_min, level_step, near, packed_maps, part_mask, text_box_mask


# The information line's glyphs, drawn by glBitmap at a window position,
# leave a GL no freedom but the colour's precision: every pixel the font
# covers (the grabber's text mask) is white to within TEXT_REACH levels and
# a step of the frame's precision, and no other pixel of the line's box is
# white where the reference is not.
TEXT_REACH = 3  # levels
TEXT_CLEAR = 2.0  # pixels from any part


def text_figure(pair):
    """The pixels of the information line's box that are not as the font
    draws the expected line: a glyph's pixel not white, or a white pixel
    where no glyph is and the reference is not white; in immediate mode,
    also where the expected line's glyphs are not the reference's (its
    part map's line), so the text itself is judged, not only its drawing."""
    frame, text = pair["drawn"], pair["text"]
    bits = frame_bits(pair["fields"])
    reach = TEXT_REACH + max(level_step(b) for b in bits)
    whitish = channel_min(frame) >= 255 - reach
    box = text_box_mask(frame.shape)
    ref = pair["ref"]
    ref_white = channel_min(ref["picture"]) >= 255 - reach
    colours = pair["fields"].get("parts") or {}
    frame_map, ref_map = packed_maps(pair)
    ref_text = part_mask(ref_map, colours["info"]) if ref_map is not None and "info" in colours \
        else np.zeros_like(box)
    # A white pixel outside the glyphs is judged only where both part maps
    # show nothing but the background and the line within TEXT_CLEAR
    # pixels: a part's own white (a box line, a highlight) may lie under
    # the line's box, drawn where the GL's rules put it.
    clear = np.ones_like(box)
    for m in (ref_map, frame_map):
        if m is not None and "background" in colours and "info" in colours:
            clear &= ~near(~(part_mask(m, colours["background"]) | part_mask(m, colours["info"])), TEXT_CLEAR)
    wrong = (text & ~whitish) | (box & clear & ~text & whitish & ~ref_white & ~ref_text)
    if pair["fields"]["mode"] == "immediate" and ref_map is not None:
        wrong |= box & (text != ref_text)
    return int(wrong.sum()), wrong
