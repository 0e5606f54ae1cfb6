"""Pixel rules the measures share: squares of two by two, discs, flat
squares, the line's box, the part maps packed into one number a pixel.
A reference's masks serve both modes' frames, so they are worked out once
(cached)."""
import numpy as np


FLAT_REACH = 2  # pixels: a square this far each way of one colour is a fill (the background, a wall)
# The information line reads "Immediate mode" or "Display Lists": the
# replayed frames are compared with the immediate-mode reference outside
# the line (x from 10, baseline at y = 10 from the bottom, 8 by 13 glyphs,
# 41 characters at most, descenders below the baseline).
INFO_BOX = (6, 4, 346, 28)  # left, bottom, right, top, from the bottom-left corner


def cached(memo, key, work):
    """memo[key], worked out once: a reference serves both modes' frames."""
    if key not in memo:
        memo[key] = work()
    return memo[key]


def in_squares(mask):
    """The pixels of the mask that make a square of two by two with three
    neighbours of the mask."""
    square = mask[:-1, :-1] & mask[1:, :-1] & mask[:-1, 1:] & mask[1:, 1:]
    counted = np.zeros_like(mask)
    counted[:-1, :-1] |= square
    counted[1:, :-1] |= square
    counted[:-1, 1:] |= square
    counted[1:, 1:] |= square
    return counted


def packed_colours(picture):
    """Each pixel's colour as one number, 0xRRGGBB."""
    return (picture[..., 0].astype(np.int32) << 16) | (picture[..., 1].astype(np.int32) << 8) | picture[..., 2]


def colour_number(c):
    """A colour (red, green, blue) as packed_colours packs it."""
    return (c[0] << 16) | (c[1] << 8) | c[2]


def level_step(bits):
    """One step of a channel of the given bits, in levels of 255."""
    return 255.0 / ((1 << bits) - 1)


def background_colour(picture):
    """The most common colour: the clear colour around the lines."""
    values, counts = np.unique(packed_colours(picture), return_counts=True)
    v = int(values[np.argmax(counts)])
    return np.array([v >> 16, (v >> 8) & 255, v & 255], dtype=np.int16)


def channel_max(picture):
    """The largest of each pixel's three channels (numpy's reduction over
    so short an axis is several times slower)."""
    return np.maximum(np.maximum(picture[..., 0], picture[..., 1]), picture[..., 2])


def channel_min(picture):
    return np.minimum(np.minimum(picture[..., 0], picture[..., 1]), picture[..., 2])


def channel_sum(picture):
    """The sum of each pixel's three channels, added in their order."""
    return (picture[..., 0] + picture[..., 1]) + picture[..., 2]


def contrast(picture, background):
    return channel_max(np.abs(picture - background))


def disc(reach):
    """(r, steps): the reach in whole pixels, and the (dy, dx) steps to
    every pixel within it."""
    r = int(np.floor(reach))
    return r, [(dy, dx) for dy in range(-r, r + 1) for dx in range(-r, r + 1) if dx * dx + dy * dy <= reach * reach]


def near(mask, reach):
    """Every pixel within reach (a disc) of a pixel of the mask."""
    height, width = mask.shape
    r, steps = disc(reach)
    padded = np.pad(mask, r)
    grown = np.zeros_like(mask)
    for dy, dx in steps:
        grown |= padded[r + dy:r + dy + height, r + dx:r + dx + width]
    return grown


def square_extremes(picture, k):
    """(highest, lowest): each channel's largest and least value over the
    square k pixels each way of every pixel (held at the edges), a row of
    them and then a column."""
    height, width = picture.shape[:2]
    p = np.pad(picture, ((k, k), (k, k)) + ((0, 0),) * (picture.ndim - 2), mode="edge")
    extremes = []
    for pick in (np.maximum, np.minimum):
        rows = p[:, 0:width]
        for dx in range(1, 2 * k + 1):
            rows = pick(rows, p[:, dx:dx + width])
        square = rows[0:height]
        for dy in range(1, 2 * k + 1):
            square = pick(square, rows[dy:dy + height])
        extremes.append(square)
    return tuple(extremes)


def flat_squares(picture):
    """The pixels at the middle of a square of one colour FLAT_REACH each way."""
    highest, lowest = square_extremes(picture, FLAT_REACH)
    return (highest == lowest).all(axis=2)


def unit_directions(v):
    """The unit vectors of colour differences (the last axis)."""
    v = v.astype(np.float32)
    length = np.sqrt(channel_sum(v * v))
    return v / np.maximum(length, 1e-6)[..., None]


def textured(fields, parts_map):
    """The pixels a texture colours: every part's in the reflection-mapped
    style, none when the part map is not known."""
    if fields["style"] != "reflection" or parts_map is None:
        return None
    colours = fields.get("parts") or {}
    packed = packed_colours(parts_map)
    mask = np.zeros(packed.shape, dtype=bool)
    for name in ("crankshaft", "piston", "rod", "block"):
        if name in colours:
            mask |= packed == colour_number(colours[name])
    return mask


def textured_inside(fields, parts_map):
    """The textured pixels whose eight neighbours are of their own part in
    the part map, or None."""
    mask = textured(fields, parts_map)
    if mask is None:
        return None
    highest, lowest = square_extremes(packed_colours(parts_map), 1)
    return mask & (highest == lowest)


def text_box_mask(shape):
    left, bottom, right, top = INFO_BOX
    box = np.zeros(shape[:2], dtype=bool)
    box[shape[0] - top:shape[0] - bottom, left:right] = True
    return box


def part_mask(packed, colour):
    """A part's pixels in a part map packed by packed_maps."""
    return packed == colour_number(colour)


def inset(mask, pixels):
    """The mask less the given number of pixels at its edges."""
    for _ in range(pixels):
        inner = np.zeros_like(mask)
        inner[1:-1, 1:-1] = mask[1:-1, 1:-1] & mask[:-2, 1:-1] & mask[2:, 1:-1] & mask[1:-1, :-2] & mask[1:-1, 2:]
        mask = inner
    return mask


def packed_maps(pair):
    """The frame's part map and the reference's, each pixel's colour one
    number (None for a map not drawn), worked out once."""
    def packed(holder, key):
        return lambda: None if holder.get(key) is None else packed_colours(holder[key])
    return (cached(pair, "packed parts", packed(pair, "parts")),
            cached(pair["ref"], "packed parts", packed(pair["ref"], "parts")))


def both_maps(pair, name):
    colour = pair["fields"]["parts"][name]
    return cached(pair, ("both maps", name), lambda: part_mask(packed_maps(pair)[0], colour) &
                  part_mask(packed_maps(pair)[1], colour))


def mask_info_line(frame, reference):
    left, bottom, right, top = INFO_BOX
    height = frame.shape[0]
    frame = frame.copy()
    frame[height - top:height - bottom, left:right] = reference[height - top:height - bottom, left:right]
    return frame
