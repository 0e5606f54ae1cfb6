"""The parts, by the part maps: each part's mean colour, the block's blend,
the flat faces' tone and the box's lines, once what a sound GL may change
everywhere alike (placement, rounding, lighting's scale) is allowed for."""
import numpy as np

from .frames import frame_bits
from .masks import (
    FLAT_REACH, background_colour, both_maps, cached, channel_sum, inset, level_step, near, packed_maps, part_mask,
    square_extremes, text_box_mask)
from .precision import reference_bounds


# The parts' mean colours: each part's pixels where the reference's part
# map and the frame's agree, less a pixel at every edge of a filled part
# (where coverage is the GL's choice), averaged in the frame and in the
# reference at the frame's precision. Rounding averages away over a part;
# a wrong alpha, light or colour moves its mean.
PART_NAMES = ("crankshaft", "piston", "rod", "block", "box-lines", "box-walls")
PART_LEAST = 300  # pixels: a part with fewer is not measured
PART_COLOUR_LIMIT = 6.0  # levels
# The box's lines in the wireframe style, a pixel wide, which no rounding
# of widths changes: however a GL covers a line's pixels, smoothly or not,
# the contrast summed across it is its width times its colour's, so the
# sum over every pixel near the reference's box lines (and no other part)
# is the same within what drawing diagonals aliased loses.
BOX_LINE_REACH = 2.0  # pixels around the reference's box lines
BOX_LINE_CLEAR = 3.0  # pixels from any other part
BOX_LINE_LIMIT = 20.0  # percent
BLEND_INSET = 2  # pixels: the block's edges left out
BLEND_WINDOW = 16  # pixels: the square a residual is averaged over
BLEND_COVER = 0.5  # of a window inside the block, or it is not judged
BLEND_LIMIT = 6.0  # levels
FLAT_TONE_REACH = 2  # levels: the most a flat pixel's square spans
FLAT_TONE_WINDOW = 8  # pixels
FLAT_TONE_BELOW = 250  # levels: a channel this high may be saturated
FLAT_TONE_LIMIT = 6.0  # levels
PLACE_LEAST = 2000  # pixels of a part in both maps, to place it by its centroid


def part_means(picture, regions):
    return {name: picture[r].mean(axis=0) for name, r in regions.items()}


def part_regions(pair):
    """{part: pixels}: each part's pixels in both part maps less a pixel at
    its edges (the frames judged are filled)."""
    def work():
        colours = pair["fields"].get("parts") or {}
        regions = {}
        for name in PART_NAMES:
            if name not in colours:
                continue
            r = inset(both_maps(pair, name), 1)
            if r.sum() >= PART_LEAST:
                regions[name] = r
        return regions
    return cached(pair, "regions", work)


def box_line_figure(pair):
    """How far, in percent, the contrast summed over the box's lines falls
    from the reference's, and the pixels summed."""
    colours = pair["fields"]["parts"]
    ref = pair["ref"]
    frame_map, ref_map = packed_maps(pair)
    lines = part_mask(ref_map, colours["box-lines"])
    others = np.zeros_like(lines)
    for m in (m for m in (ref_map, frame_map) if m is not None):
        for name in PART_NAMES + ("info",):
            if name != "box-lines" and name in colours:
                others |= part_mask(m, colours[name])
    region = near(lines, BOX_LINE_REACH) & ~near(others, BOX_LINE_CLEAR)
    background = cached(ref, "background", lambda: background_colour(ref["picture"]))
    summed = [float(channel_sum(np.abs(p[region] - background)).sum()) for p in (pair["frame"], ref["picture"])]
    if summed[1] <= 0:
        return 0.0, region
    return round(abs(100.0 * (summed[0] / summed[1] - 1.0)), 1), region


def part_colour_figure(pair):
    """The largest difference of a part's mean colour, in any channel,
    from the reference's at the frame's precision, and that part's pixels."""
    regions = part_regions(pair)
    if not regions:
        return 0.0, np.zeros(pair["frame"].shape[:2], dtype=bool)
    bounds = reference_bounds(pair)
    low, high = bounds if bounds is not None else (pair["ref"]["picture"], pair["ref"]["picture"])
    f, lo = part_means(pair["frame"], regions), part_means(low, regions)
    hi = lo if high is low else part_means(high, regions)
    worst, where = 0.0, None
    for name in regions:
        d = float(np.max(np.maximum(np.maximum(f[name] - hi[name], lo[name] - f[name]), 0)))
        if where is None or d > worst:
            worst, where = d, name
    return round(worst, 1), regions[where]


def placement(pair):
    """(dx, dy) in pixels (y down the rows): how far the frame's parts lie
    from the reference's, the median over the large parts of the move of
    each part's centroid in the part maps. A GL's sub-pixel placement moves
    every edge the same way, and over thousands of edge pixels a centroid
    averages the coverage's rounding away."""
    colours = pair["fields"].get("parts") or {}
    moves = []
    for name in ("crankshaft", "piston", "rod", "block"):
        if name not in colours:
            continue
        centroids = []
        for m in packed_maps(pair):
            mask = part_mask(m, colours[name])
            columns, rows = mask.sum(axis=0), mask.sum(axis=1)
            count = int(rows.sum())
            if count < PLACE_LEAST:
                break
            centroids.append((columns @ np.arange(len(columns)) / count, rows @ np.arange(len(rows)) / count))
        if len(centroids) == 2:
            (xa, ya), (xb, yb) = centroids
            moves.append((xa - xb, ya - yb))
    if not moves:
        return 0.0, 0.0
    return float(np.median([m[0] for m in moves])), float(np.median([m[1] for m in moves]))


def moved_picture(picture, dx, dy):
    """The picture moved by (dx, dy) pixels, read between pixels linearly
    (held at the edges): the same move everywhere, so one axis at a time."""
    p = picture.astype(np.float64)
    for axis, d in ((1, dx), (0, dy)):
        n = p.shape[axis]
        first = np.floor(-d)
        share = -d - first
        at = np.arange(n) + int(first)
        p = (np.take(p, np.clip(at, 0, n - 1), axis=axis) * (1 - share) +
             np.take(p, np.clip(at + 1, 0, n - 1), axis=axis) * share)
    return p


def window_sums(values, size):
    """The sum over every size-by-size window (its top-left corner)."""
    c = np.cumsum(np.cumsum(np.pad(values, ((1, 0), (1, 0))), axis=0), axis=1)
    return c[size:, size:] - c[:-size, size:] - c[size:, :-size] + c[:-size, :-size]


def moved_reference(pair):
    def work():
        dx, dy = placement(pair)
        if dx == 0 and dy == 0:
            return pair["ref"]["picture"].astype(np.float64)
        return moved_picture(pair["ref"]["picture"], dx, dy)
    return cached(pair, "moved reference", work)


def fitted_residual(pair, region, window, below=256):
    """(levels, marks): the largest mean over a window of the region
    (covered at least BLEND_COVER) of what is left of the frame's
    difference from the reference, once the reference is moved as the part
    maps say and, in each channel, a straight line from the reference's
    levels to the frame's is fitted over the region (its pixels below the
    given level: a saturated channel is not on the line). A channel of
    fewer bits is allowed a step of its own."""
    marks = np.zeros(pair["frame"].shape[:2], dtype=bool)
    if region.sum() < PART_LEAST:
        return 0.0, marks
    # Only windows that overlap the region can be judged.
    (ys,), (xs,) = np.nonzero(region.any(axis=1)), np.nonzero(region.any(axis=0))
    top, left = max(int(ys[0]) - window, 0), max(int(xs[0]) - window, 0)
    box = np.s_[top:int(ys[-1]) + window + 1, left:int(xs[-1]) + window + 1]
    region, frame = region[box], pair["frame"][box].astype(np.float64)
    reference, original = moved_reference(pair)[box], pair["ref"]["picture"][box]
    worst, corner = 0.0, None
    last = None  # the channel before's pixels, and their windows' cover
    for c, b in enumerate(frame_bits(pair["fields"])):
        r = reference[..., c]
        inside = region & (original[..., c] < below)
        count = int(inside.sum())
        if count < PART_LEAST:
            continue
        if last is not None and np.array_equal(inside, last[0]):
            cover, judged = last[1:]  # the channels share their pixels (none saturated)
        else:
            cover = window_sums(inside.astype(np.float64), window)
            judged = cover >= BLEND_COVER * window * window
            last = inside, cover, judged
        if not judged.any():
            continue
        d = frame[..., c] - r
        line = np.stack([np.ones(count), r[inside]], axis=1)
        (offset, gain), *_ = np.linalg.lstsq(line, d[inside], rcond=None)
        rest = np.where(inside, d - (offset + gain * r), 0.0)
        means = np.abs(window_sums(rest, window)[judged] / cover[judged])
        allowed = level_step(b) if b < 8 else 0.0
        k = int(np.argmax(means))
        if corner is None or means[k] - allowed > worst:
            worst = max(float(means[k] - allowed), 0.0)
            corner = np.argwhere(judged)[k]
    if corner is None:
        return 0.0, marks
    y, x = corner
    marks[box][y:y + window, x:x + window] = region[y:y + window, x:x + window]
    return round(worst, 1), marks


def block_blend_figure(pair):
    """How far the translucent block's colour, window by window, is from
    the reference's once what a sound GL may change everywhere alike is
    allowed for: its sub-pixel placement and its rounding of colours and
    lighting (fitted_residual). What is left follows what lies behind the
    block, which is what a wrong alpha changes: (1 - alpha) of it shows
    through."""
    region = inset(both_maps(pair, "block") & ~text_box_mask(pair["frame"].shape), BLEND_INSET)
    return fitted_residual(pair, region, BLEND_WINDOW)


def flat_tone_figure(pair):
    """The same, part by part, over the pixels where the reference is flat
    (spanning FLAT_TONE_REACH levels FLAT_REACH pixels each way): a flat
    face's colour is its lighting alone, which no sub-pixel placement
    moves, and a light from another direction changes each face by its
    own amount, where a GL's rounding moves all the faces of a part along
    one line."""
    flat = cached(pair["ref"], "flat", lambda: near_flat(pair["ref"]["picture"]))
    worst, where = 0.0, None
    for name in PART_NAMES:
        if name not in pair["fields"]["parts"]:
            continue
        region = inset(both_maps(pair, name) & ~text_box_mask(pair["frame"].shape), BLEND_INSET) & flat
        value, marks = fitted_residual(pair, region, FLAT_TONE_WINDOW, below=FLAT_TONE_BELOW)
        if where is None or value > worst:
            worst, where = value, marks
    return worst, where


def near_flat(picture):
    """The pixels whose square FLAT_REACH each way spans at most
    FLAT_TONE_REACH levels in every channel."""
    highest, lowest = square_extremes(picture, FLAT_REACH)
    return ((highest.astype(np.int16) - lowest) <= FLAT_TONE_REACH).all(axis=2)
