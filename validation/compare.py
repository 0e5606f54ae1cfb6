#!/usr/bin/python3
"""Compares the validation frames with the reference pictures.

Each frame is measured against limits found by comparing the pictures of
independent rasterizers (llvmpipe, softpipe, zink), of GLs changed only
where OpenGL leaves the choice to the implementation (validation/glsim.c
simulates them) and of deliberately broken builds (docs/validation.md has
the figures). The measures, their limits and the frames each judges are
the table MEASURES below; the printed table, the JUnit file and the
figures in words all come from it.

compare FRAMES REFERENCES [--out DIR] [--expected FILE] [--junit FILE]
        [--renderer NAME] [--headless] [--jobs N]:
prints the table (case, mode, verdict, the measures), what the failing
frames share, writes frame, reference and difference images of each
failing case into DIR, the verdicts as JUnit XML into FILE, and exits 0
when every case holds (or fails exactly as the expected file says), 1
otherwise, 77 when every frame read back black from a GL whose frames may
be unreadable here (the renderer and --headless say which).
references FRAMES REFERENCES: writes the immediate-mode frames as the new
reference pictures.
junit-error FILE NAME MESSAGE: writes a JUnit file of one case that could
not be judged (an error), for a run that could not take its frames.
wait-socket PATH PID [--seconds S]: waits until a server (PID) accepts a
connection on the Unix socket PATH; 1 when it ends or the time runs out.
Each frame NAME.MODE.ppm has its fields (engine, style, block, box, mode)
beside it in NAME.MODE.json; the comparer reads them, not the name.
"""
import argparse
import json
import os
import socket
import sys
import time

import numpy as np
from PIL import Image

COLOUR_REACH = 32  # levels: farther than this from every neighbour is misplaced
TONE_WINDOW = 16  # pixels, a power of two

# The wireframe frames are judged by where their lines are: smooth lines'
# coverage and width are the GL's choice, so how bright a line is says
# nothing, but a line missing or added does.
LINE_THRESHOLD = 24  # levels from the background: a pixel of a line
LINE_CORE = 0.75  # of the brightest neighbour: the middle of a line
LINE_REACH = 1.5  # pixels: a line this near in the other picture is the same line

# A smooth line's pixel is the background blended with the line's colour by
# its coverage, p = bg + a (c - bg): the direction of p - bg is that of
# c - bg whatever the coverage. A middle of the frame's lines is of the
# right colour when a line of the reference near it has that direction.
# The reach is wider than LINE_REACH because a GL that draws other lines
# (split polygons' diagonals) hides other parts' lines behind them.
FLAT_REACH = 2  # pixels: a square this far each way of one colour is a fill (the background, a wall)
FILL_REACH = 12  # pixels: a line's local background is the fill nearest it within this
HUE_REACH = 5.0  # pixels: a line of the reference this near with the frame line's colour
HUE_ANGLE = 4.0  # degrees between the colours' directions from the background

# A GL drawing into a framebuffer of several samples (as a user may force
# on any GL) covers each edge's pixels by their samples: between the colours
# on either side of it, where the reference took one of them.
COVERAGE_EDGE = 16  # levels across a pixel's neighbours: an edge

# The information line reads "Immediate mode" or "Display Lists": the
# replayed frames are compared with the immediate-mode reference outside
# the line (x from 10, baseline at y = 10 from the bottom, 8 by 13 glyphs,
# 41 characters at most, descenders below the baseline).
INFO_BOX = (6, 4, 346, 28)  # left, bottom, right, top, from the bottom-left corner

# The information line's glyphs, drawn by glBitmap at a window position,
# leave a GL no freedom but the colour's precision: every pixel the font
# covers (the grabber's text mask) is white to within TEXT_REACH levels and
# a step of the frame's precision, and no other pixel of the line's box is
# white where the reference is not.
TEXT_REACH = 3  # levels
TEXT_CLEAR = 2.0  # pixels from any part

# The parts' mean colours: each part's pixels where the reference's part
# map and the frame's agree, less a pixel at every edge of a filled part
# (where coverage is the GL's choice), averaged in the frame and in the
# reference at the frame's precision. Rounding averages away over a part;
# a wrong alpha, light or colour moves its mean.
PART_NAMES = ("crankshaft", "piston", "rod", "block", "box-lines", "box-walls")
PART_LEAST = 300  # pixels: a part with fewer is not measured
PART_COLOUR_LIMIT = 6.0  # levels
PARTS_MOVED = 20  # misplaced pixels of a part map: the parts moved (a sign for the diagnosis)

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

# Signs the diagnosis reads in a wireframe frame that fails (no verdict
# rests on them). Polygons filled in line mode leave areas of one flat
# colour where the reference has lines over the background (8 of 10 of
# the lines added or more, against 1 in 10 for split polygons' diagonals);
# a current colour a little off turns the lines by a few degrees (5 to 6
# for a blue 0.1 high), another colour by many (15 to 30).
FILLED_SHARE = 0.5  # of the lines added lying in flat squares: faces filled
TINT_ANGLE = 10.0  # degrees: lines of another colour turned by less (the median) are a tint


def load(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"), dtype=np.int16)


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


def misplaced_mask(frame, reference, bounds=None):
    """Pixels whose colour is further than COLOUR_REACH (in any channel)
    from every pixel within one pixel of the same place in the other
    picture, looked up both ways, that make a square of two by two such
    pixels with their neighbours: a sliver a pixel wide (an edge covered a
    pixel over, a face seen edge-on that one GL's pixel centres catch and
    another's miss, lone pixels where lines meet) does not count. Only a
    pixel far from its own place in the other picture can be far from all
    nine, so the neighbours are looked up for those alone. bounds, (low,
    high), is the reference as the frame's GL could have drawn it: a pixel
    is then as far as it lies outside them."""
    low, high = bounds if bounds is not None else (reference, reference)

    def off(v, lo, hi):
        return channel_max(np.maximum(np.maximum(lo - v, v - hi), 0)) if bounds is not None else \
            channel_max(np.abs(v - lo))
    far_here = off(frame, low, high) > COLOUR_REACH
    ys, xs = np.nonzero(far_here)
    far = np.zeros_like(far_here)
    if len(ys):
        edge = ((1, 1), (1, 1), (0, 0))
        padded_f, padded_lo, padded_hi = (np.pad(p, edge, mode="edge") for p in (frame, low, high))
        f, lo, hi = frame[ys, xs], low[ys, xs], high[ys, xs]
        f_far = np.ones(len(ys), dtype=bool)
        r_far = np.ones(len(ys), dtype=bool)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                if dy or dx:
                    at = (ys + 1 + dy, xs + 1 + dx)
                    f_far &= off(f, padded_lo[at], padded_hi[at]) > COLOUR_REACH
                    r_far &= off(padded_f[at], lo, hi) > COLOUR_REACH
        keep = f_far | r_far
        far[ys[keep], xs[keep]] = True
    return in_squares(far)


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


def line_cores(c):
    """The middle of each line: pixels of a line at LINE_CORE of the
    brightest of their eight neighbours or more. A smooth line's faint
    edges, which another GL may not draw at all, are left out."""
    height, width = c.shape
    padded = np.pad(c, 1)
    brightest = c.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            brightest = np.maximum(brightest, padded[1 + dy:1 + dy + height, 1 + dx:1 + dx + width])
    return (c > LINE_THRESHOLD) & (c >= LINE_CORE * brightest)


def line_differences(pair):
    """(missing, added): the middles of the reference's lines with no line
    of the frame within LINE_REACH, and the middles of the frame's lines
    with none of the reference's, a line being a pixel further than
    LINE_THRESHOLD from the reference's background colour."""
    def work():
        ref = pair["ref"]
        background = cached(ref, "background", lambda: background_colour(ref["picture"]))
        r = cached(ref, "contrast", lambda: contrast(ref["picture"], background))
        r_cores = cached(ref, "cores", lambda: line_cores(r))
        r_near = cached(ref, "near lines", lambda: near(r > LINE_THRESHOLD, LINE_REACH))
        f = contrast(pair["frame"], background)
        missing = r_cores & ~near(f > LINE_THRESHOLD, LINE_REACH)
        added = line_cores(f) & ~r_near
        return missing, added
    return cached(pair, "lines", work)


def local_background(reference):
    """Per pixel, the colour of the reference's fill nearest it (within
    FILL_REACH, steps of four neighbours), the most common colour further
    away: a fill is a square of one colour FLAT_REACH each way, the clear
    colour or a wall, never a smooth line. Each step grows the fills by a
    pixel, the four directions in turn, from where they were before the
    step; only the pixels not yet reached are looked at."""
    height, width, _ = reference.shape
    stride = width + 2
    have = np.pad(flat_squares(reference), 1).ravel()
    fill = np.pad(reference, ((1, 1), (1, 1), (0, 0))).reshape(-1, 3).copy()
    fill[~have] = 0
    inside = np.zeros((height + 2, stride), dtype=bool)
    inside[1:-1, 1:-1] = True
    (pending,) = np.nonzero(inside.ravel() & ~have)
    for _ in range(FILL_REACH):
        if not len(pending):
            break
        before = have.copy()
        for step in (1, -1, stride, -stride):
            take = before[pending + step]
            reached = pending[take]
            fill[reached] = fill[reached + step]
            have[reached] = True
            pending = pending[~take]
    fill[pending] = background_colour(reference)
    return fill.reshape(height + 2, stride, 3)[1:-1, 1:-1]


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


def line_colour_cosines(pair):
    """(ys, xs, cosine): the middles of the frame's lines near a line of
    the reference, and per middle the largest cosine between its colour's
    direction from the reference's local fill and that of a pixel of a
    line of the reference within HUE_REACH (-1 with none). Only these
    pixels are judged, so only they are searched, the nearest places
    first; a middle whose colour is found is not searched further, so its
    cosine is one at or above the angle's, not always the largest."""
    def work():
        ref = pair["ref"]
        fill = cached(ref, "fill", lambda: local_background(ref["picture"]))
        ur, ref_line = cached(ref, "hue", lambda: (unit_directions(ref["picture"] - fill),
                                                   contrast(ref["picture"], fill) > LINE_THRESHOLD))
        near_line = cached(ref, "near hue lines", lambda: near(ref_line, LINE_REACH))
        frame = pair["frame"]
        judged = line_cores(contrast(frame, fill)) & near_line
        ys, xs = np.nonzero(judged)
        uf = unit_directions(frame[ys, xs] - fill[ys, xs])
        # The directions of pixels of no line are not-a-number, which fmax
        # passes over as the -1 of no line at all.
        reach, steps = disc(HUE_REACH)

        def padded():
            u = np.where(ref_line[..., None], ur, np.float32(np.nan))
            return np.pad(u, ((reach, reach), (reach, reach), (0, 0)), constant_values=np.nan).reshape(-1, 3)
        padded_u = cached(ref, "padded hue", padded)
        stride = frame.shape[1] + 2 * reach
        base = (ys + reach) * stride + xs + reach
        best = np.full(len(ys), -1.0, dtype=np.float32)
        left = np.arange(len(ys))
        for dy, dx in sorted(steps, key=lambda step: step[0] ** 2 + step[1] ** 2):
            g = padded_u.take(base[left] + (dy * stride + dx), axis=0)
            u = uf[left]
            found = np.fmax(best[left], (u[:, 0] * g[:, 0] + u[:, 1] * g[:, 1]) + u[:, 2] * g[:, 2])
            best[left] = found
            left = left[colour_off(found)]
            if not len(left):
                break
        return ys, xs, best
    return cached(pair, "hue", work)


def colour_off(cosine):
    """Whether a line's colour is more than HUE_ANGLE from the nearest."""
    return cosine < np.cos(np.radians(HUE_ANGLE))


def line_colour_differences(pair):
    """The middles of the frame's lines, near a line of the reference,
    whose colour's direction from the reference's local fill is more than
    HUE_ANGLE from that of every pixel of a line of the reference within
    HUE_REACH, counted in squares of two by two: a lone pixel where lines
    of two colours cross, blended by another GL's coverage, does not
    count; a part's lines in another colour do."""
    ys, xs, best = line_colour_cosines(pair)
    off = np.zeros(pair["frame"].shape[:2], dtype=bool)
    wrong = colour_off(best)
    if multisampled(pair["fields"]):
        wrong[wrong] = colour_off(mixture_cosines(pair, ys[wrong], xs[wrong]))
    off[ys[wrong], xs[wrong]] = True
    return in_squares(off)


def mixture_cosines(pair, ys, xs):
    """Per middle of the frame's lines, the largest cosine between its
    colour's direction from the reference's local fill and a mixture of
    two lines of the reference within LINE_REACH of it (-1 with none). A
    GL covering lines by their samples colours a pixel that two lines
    cross with both, by the samples each covers, p - fill = a (c1 - fill)
    + b (c2 - fill): a direction between theirs, which smooth lines blended
    one over the other need not reach."""
    ref = pair["ref"]
    fill = cached(ref, "fill", lambda: local_background(ref["picture"]))
    ur, ref_line = cached(ref, "hue", lambda: (unit_directions(ref["picture"] - fill),
                                               contrast(ref["picture"], fill) > LINE_THRESHOLD))
    uf = unit_directions(pair["frame"][ys, xs] - fill[ys, xs])
    _, steps = disc(LINE_REACH)
    height, width = ref_line.shape
    near_u = []
    for dy, dx in steps:
        y, x = np.clip(ys + dy, 0, height - 1), np.clip(xs + dx, 0, width - 1)
        near_u.append(np.where(ref_line[y, x][:, None], ur[y, x], np.float32(np.nan)))
    best = np.full(len(ys), -1.0, dtype=np.float32)
    for i in range(len(near_u)):
        for j in range(i + 1, len(near_u)):
            a, b = near_u[i], near_u[j]
            # u's projection on the plane of a and b, as a a + b b with
            # both weights at least 0, and its length, the cosine to u.
            c = channel_sum(a * b)
            ua, ub = channel_sum(uf * a), channel_sum(uf * b)
            det = 1.0 - c * c
            with np.errstate(invalid="ignore", divide="ignore"):
                wa, wb = (ua - c * ub) / det, (ub - c * ua) / det
                between = (wa >= 0) & (wb >= 0) & (det > 1e-6)
                cosine = np.sqrt(np.maximum(wa * ua + wb * ub, 0))
            best = np.where(between & (cosine > best), cosine, best)
    return best


def box_sums(channels):
    """The sum over every TONE_WINDOW square window of each channel (the
    first axis): along each axis, sums of two neighbours, then of two such
    sums, and so on (TONE_WINDOW is a power of two). Twice over a picture
    of 800 by 500 they stay below 2**31."""
    sums = channels
    width = 1
    while width < TONE_WINDOW:
        sums = sums[:, :-width] + sums[:, width:]
        width *= 2
    width = 1
    while width < TONE_WINDOW:
        sums = sums[:, :, :-width] + sums[:, :, width:]
        width *= 2
    return sums


def window_means(picture):
    """Mean colour of every window weighted by a tent twice TONE_WINDOW
    wide (the box twice), per channel: a sharp line a pixel to the side,
    which a box's edge would cut, moves the mean by less than a level.
    Summed in whole numbers, which are exact, then divided once; a box's
    sums of levels fit 16 bits, the tent's need 32 and stay below 2**24,
    so a float32 holds them, and the mean, exactly."""
    channels = np.ascontiguousarray(picture.transpose(2, 0, 1), dtype=np.uint16)
    sums = box_sums(box_sums(channels).astype(np.int32))
    return sums.astype(np.float32) / np.float32(TONE_WINDOW ** 4)


def half_steps(means, axis):
    """The means read half a pixel back, in place and half a pixel on
    along an axis (between two windows, the average), held at the edges."""
    n = means.shape[axis]
    back = np.take(means, np.r_[0, 0:n - 1], axis=axis)
    on = np.take(means, np.r_[1:n, n - 1], axis=axis)
    return [(back + means) / 2, means, (means + on) / 2]


def moved_at(means, indices):
    """The nine places of half_steps (along the rows, then the columns)
    at the windows of the given flat indices alone, added and halved in
    the same order."""
    height, width = means.shape[1:]
    y, x = np.divmod(indices, width)
    ys = (np.maximum(y - 1, 0), y, np.minimum(y + 1, height - 1))
    xs = (np.maximum(x - 1, 0), x, np.minimum(x + 1, width - 1))

    def row(kind, columns):
        if kind == 0:
            return (means[:, ys[0], columns] + means[:, y, columns]) / 2
        if kind == 1:
            return means[:, y, columns]
        return (means[:, y, columns] + means[:, ys[2], columns]) / 2
    places = []
    for kind in range(3):
        places += [(row(kind, xs[0]) + row(kind, x)) / 2, row(kind, x), (row(kind, x) + row(kind, xs[2])) / 2]
    return places


def tone_difference(frame, reference, memo=None):
    """The largest window difference and the window's top-left corner.
    Each window is matched with the reference's windows up to half a pixel
    away (nine places, a half-pixel step apart): a GL that covers the
    pixels of every edge half a pixel over moves a window across a sharp
    edge by several levels, and that is not a difference of tone. The
    match in place bounds each window's difference from above, so the
    nine are tried only where that bound reaches the largest found."""
    memo = {} if memo is None else memo
    f = window_means(frame)
    r = cached(memo, "means", lambda: window_means(reference))

    def difference(f, m):
        e = np.abs(f - m)
        return np.maximum(np.maximum(e[0], e[1]), e[2])  # the largest channel

    def matched(f, places):
        d = None
        for m in places:
            e = difference(f, m)
            d = e if d is None else np.minimum(d, e)
        return d

    bound = difference(f, r).ravel()
    some = np.argpartition(bound, -64)[-64:] if bound.size > 64 else np.arange(bound.size)

    def at(indices):
        return f.reshape(3, -1)[:, indices], moved_at(r, indices)

    floor = matched(*at(some)).max()
    (candidates,) = np.nonzero(bound >= floor)
    if floor == bound[candidates].max():
        # The largest is known (frames alike to the level give 0 every-
        # where): only its first window in reading order is to be found.
        for start in range(0, len(candidates), 4096):
            chunk = candidates[start:start + 4096]
            (hits,) = np.nonzero(matched(*at(chunk)) == floor)
            if len(hits):
                y, x = np.unravel_index(chunk[hits[0]], f.shape[1:])
                return float(floor), (int(x), int(y))
    if 4 * len(candidates) > bound.size:
        moved = cached(memo, "moved", lambda: [m for row in half_steps(r, 1) for m in half_steps(row, 2)])
        d = matched(f, moved)
        y, x = np.unravel_index(np.argmax(d), d.shape)
        return float(d[y, x]), (int(x), int(y))
    d = matched(*at(candidates))
    y, x = np.unravel_index(candidates[np.argmax(d)], f.shape[1:])
    return float(d.max()), (int(x), int(y))


def frame_bits(fields):
    """The bits of red, green and blue the frame was drawn with (8 when
    the grabber did not say)."""
    bits = fields.get("colour_bits") or [8, 8, 8]
    return [b if 0 < b < 8 else 8 for b in bits[:3]]


def texture_bits(fields):
    bits = [b for b in (fields.get("texture_bits") or [8, 8, 8])[:3] if b > 0]
    return min(bits) if bits else 8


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


def multisampled(fields):
    """Whether the frame was drawn into a framebuffer of several samples
    (the grabber reads GL_SAMPLE_BUFFERS and GL_SAMPLES from the GL)."""
    return fields.get("sample_buffers", 0) > 0 and fields.get("samples", 0) > 1


def coverage_bounds(reference, inside=None):
    """(low, high): the reference as a GL covering edges by their samples
    could have drawn it. Such a GL colours a pixel an edge crosses with the
    primitives on either side weighted by the samples each covers, where
    the reference, sampled at the pixel's middle, took one of them: the
    pixels by the edge (they and their neighbours within one pixel apart
    by more than COVERAGE_EDGE levels) may hold any colour between their
    neighbours'. Inside a primitive, shading and texturing are the same
    once a pixel, so every other pixel is as the reference has it, and so
    are the pixels of inside (a texture's own contrast is no edge)."""
    high, low = square_extremes(reference, 1)
    flat = channel_max(high - low) <= COVERAGE_EDGE
    if inside is not None:
        flat |= inside
    low[flat], high[flat] = reference[flat], reference[flat]
    return low, high


def textured_inside(fields, parts_map):
    """The textured pixels whose eight neighbours are of their own part in
    the part map, or None."""
    mask = textured(fields, parts_map)
    if mask is None:
        return None
    highest, lowest = square_extremes(packed_colours(parts_map), 1)
    return mask & (highest == lowest)


def coverage(pair):
    """The reference's coverage bounds, worked out once for both modes."""
    ref = pair["ref"]
    return cached(ref, "coverage", lambda: coverage_bounds(
        ref["picture"], textured_inside(pair["fields"], ref.get("parts"))))


def reference_bounds(pair):
    """(low, high): each pixel of the reference as low and as high as a GL
    at the frame's precision could have drawn it, or None at 8 bits with
    the texture at 8. A channel of fewer bits holds a colour at either of
    its two nearest levels (GL's dithering rule allows either, and a
    rounding of the GL's own before it may cross a level), so up to a step
    of its own either way; a texture of fewer bits moves each texel by up
    to half a step of its own, which modulation by a lit colour of at most
    one does not widen. A multisampled frame's edges are its GL's
    coverage (coverage_bounds)."""
    def work():
        fields, reference = pair["fields"], pair["ref"]["picture"]
        bits, tbits = frame_bits(fields), texture_bits(fields)
        mask = textured(fields, pair["ref"].get("parts"))
        if bits == [8, 8, 8] and (tbits >= 8 or mask is None) and not multisampled(fields):
            return None
        low, high = [b.astype(np.int64) for b in coverage(pair)] if multisampled(fields) else \
            (reference.astype(np.int64), reference.astype(np.int64))
        if tbits < 8 and mask is not None:
            half = level_step(tbits) / 2
            low[mask] = np.floor(low[mask] - half).astype(np.int64)
            high[mask] = np.ceil(high[mask] + half).astype(np.int64)
        low, high = np.clip(low, 0, 255), np.clip(high, 0, 255)
        for c, b in enumerate(bits):
            if b < 8:
                step = level_step(b)
                low[..., c] = np.floor(low[..., c] - step)
                high[..., c] = np.ceil(high[..., c] + step)
        low, high = np.clip(low, 0, 255), np.clip(high, 0, 255)
        return low.astype(np.int16), high.astype(np.int16)
    return cached(pair, "bounds", work)


def tone_between(frame, low, high):
    """The tone's difference against a reference known only between two
    pictures: how far each window's mean lies outside the means of low and
    high, matched at the nine places as tone_difference does."""
    f = window_means(frame)
    places = [[m for row in half_steps(window_means(p), 1) for m in half_steps(row, 2)] for p in (low, high)]
    d = None
    for lo, hi in zip(*places):
        e = np.maximum(np.maximum(f - hi, lo - f), 0)
        e = np.maximum(np.maximum(e[0], e[1]), e[2])
        d = e if d is None else np.minimum(d, e)
    y, x = np.unravel_index(np.argmax(d), d.shape)
    return float(d[y, x]), (int(x), int(y))


def misplaced_figure(pair):
    bounds = coverage(pair) if multisampled(pair["fields"]) else None
    mask = misplaced_mask(pair["frame"], pair["ref"]["picture"], bounds)
    return int(mask.sum()), mask


def tone_figure(pair):
    bounds = reference_bounds(pair)
    if bounds is not None:
        return tone_between(pair["frame"], *bounds)
    tone, corner = tone_difference(pair["frame"], pair["ref"]["picture"], pair["ref"])
    return tone, corner


def text_box_mask(shape):
    left, bottom, right, top = INFO_BOX
    box = np.zeros(shape[:2], dtype=bool)
    box[shape[0] - top:shape[0] - bottom, left:right] = True
    return box


def part_mask(packed, colour):
    """A part's pixels in a part map packed by packed_maps."""
    return packed == colour_number(colour)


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
    f, lo, hi = part_means(pair["frame"], regions), part_means(low, regions), part_means(high, regions)
    worst, where = 0.0, None
    for name in regions:
        d = float(np.max(np.maximum(np.maximum(f[name] - hi[name], lo[name] - f[name]), 0)))
        if where is None or d > worst:
            worst, where = d, name
    return round(worst, 1), regions[where]


def inset(mask, pixels):
    """The mask less the given number of pixels at its edges."""
    for _ in range(pixels):
        inner = np.zeros_like(mask)
        inner[1:-1, 1:-1] = mask[1:-1, 1:-1] & mask[:-2, 1:-1] & mask[2:, 1:-1] & mask[1:-1, :-2] & mask[1:-1, 2:]
        mask = inner
    return mask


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
    for c, b in enumerate(frame_bits(pair["fields"])):
        r = reference[..., c]
        inside = region & (original[..., c] < below)
        count = int(inside.sum())
        if count < PART_LEAST:
            continue
        cover = window_sums(inside.astype(np.float64), window)
        judged = cover >= BLEND_COVER * window * window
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


def lines_missing_figure(pair):
    missing = line_differences(pair)[0]
    return int(missing.sum()), missing


def lines_added_figure(pair):
    added = line_differences(pair)[1]
    return int(added.sum()), added


def line_colour_figure(pair):
    hue = line_colour_differences(pair)
    return int(hue.sum()), hue


def wireframe(fields):
    return fields["style"] == "wireframe"


def filled(fields):
    return fields["style"] != "wireframe"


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
     "what": "how far the contrast from the background summed over the pixels within 2 of the reference's "
             "box lines (and 3 from any other part) falls from the reference's, in percent"},
)
BY_NAME = {m["name"]: m for m in MEASURES}


def is_whole(measure):
    return isinstance(measure["limit"], int)


def figure_text(measure, value):
    return f"{value}" if is_whole(measure) else f"{value:.1f}"


def limit_text(measure):
    return figure_text(measure, measure["limit"])


def mask_info_line(frame, reference):
    left, bottom, right, top = INFO_BOX
    height = frame.shape[0]
    frame = frame.copy()
    frame[height - top:height - bottom, left:right] = reference[height - top:height - bottom, left:right]
    return frame


def measure(fields, frame, ref, text=None, parts=None):
    """{measure: figure} of a frame, the names of the measures over their
    limits, the frame as judged, and each measure's marks. text is the
    grabber's mask of the line's glyphs, parts the frame's part map."""
    drawn = frame
    if fields["mode"] != "immediate":
        frame = mask_info_line(frame, ref["picture"])
    pair = {"frame": frame, "drawn": drawn, "ref": ref, "fields": fields, "text": text, "parts": parts}
    # A frame that is its reference to the bit differs by nothing: every
    # figure is 0 (the tone's window the first), worked out or not.
    same = np.array_equal(frame, ref["picture"])
    figures, failed, marks = {}, [], {}
    for m in MEASURES:
        if m["judges"](fields):
            value, marks[m["name"]] = m["figure"](pair) if not same or m["none"] is None else m["none"](frame)
            figures[m["name"]] = value
            if value > m["limit"]:
                failed.append(m["name"])
    signs = diagnostic_signs(pair, failed) if failed else set()
    return figures, failed, frame, marks, signs


def diagnostic_signs(pair, failed):
    """What a failing wireframe frame's differences look like, for the
    diagnosis: "filled" when a good share of the lines added lie in
    squares of one flat colour, "tint" when the lines of another colour
    are turned by less than TINT_ANGLE (their median); and of any failing
    frame, "moved" when its part map differs from the reference's in more
    than PARTS_MOVED misplaced pixels (outside the line's box): the parts
    themselves are drawn elsewhere or at other sizes."""
    signs = set()
    if pair.get("parts") is not None and pair["ref"].get("parts") is not None:
        drawn = mask_info_line(pair["parts"], pair["ref"]["parts"])
        if misplaced_mask(drawn, pair["ref"]["parts"]).sum() > PARTS_MOVED:
            signs.add("moved")
    if "lines added" in failed:
        added = line_differences(pair)[1]
        inside = flat_squares(pair["frame"]) & added
        if inside.sum() >= FILLED_SHARE * added.sum():
            signs.add("filled")
    if "line colour" in failed:
        _, _, best = line_colour_cosines(pair)
        off = best[colour_off(best)]
        if len(off) and np.median(off) > np.cos(np.radians(TINT_ANGLE)):
            signs.add("tint")
    return signs


def describe(figures):
    """The figures against their limits, as words."""
    return ", ".join(f"{name} {figure_text(BY_NAME[name], value)} {BY_NAME[name]['unit']} "
                     f"(limit {limit_text(BY_NAME[name])})" for name, value in figures.items())


def difference_image(frame, reference, marks):
    """The channel differences four times as bright, the pixels each
    measure found (misplaced, lines added, lines of another colour) in
    magenta, lines missing in cyan, the window of the largest tone
    difference framed in yellow."""
    image = np.clip(np.abs(frame - reference) * 4, 0, 255).astype(np.uint8)
    k = 2 * TONE_WINDOW - 1
    # Cyan last: a line missing is never also a line added or recoloured.
    for name, mark in sorted(marks.items(), key=lambda item: BY_NAME[item[0]]["mark"] == "cyan"):
        how = BY_NAME[name]["mark"]
        if how == "window":
            x, y = mark
            image[y, x:x + k] = image[y + k - 1, x:x + k] = (255, 255, 0)
            image[y:y + k, x] = image[y:y + k, x + k - 1] = (255, 255, 0)
        else:
            image[mark] = (255, 0, 255) if how == "magenta" else (0, 255, 255)
    return Image.fromarray(image)


FIELDS = ("engine", "style", "block", "box", "mode")


def frame_files(frames):
    """(case, mode, path, fields) of every frame, in the order they were
    drawn; the fields are those the grabber wrote beside the frame."""
    listing = os.path.join(frames, "frames.txt")
    if not os.path.exists(listing):
        sys.exit(f"compare: {listing} is missing (no frames were drawn?)")
    found = []
    with open(listing) as f:
        for line in f:
            words = line.split()
            if len(words) == 3 and words[0] == "frame":
                stem = os.path.join(frames, f"{words[1]}.{words[2]}")
                try:
                    with open(stem + ".json") as described:
                        fields = json.load(described)
                except (OSError, ValueError) as e:
                    sys.exit(f"compare: the fields of {words[1]} {words[2]} cannot be read: {e}")
                lacking = [k for k in FIELDS if k not in fields]
                if lacking:
                    sys.exit(f"compare: {stem}.json lacks {', '.join(lacking)}")
                found.append((words[1], words[2], stem + ".ppm", fields))
    return found


def read_expected(path):
    """{(case, mode): reason} of the cases expected to fail on this GL."""
    expected = {}
    if not path:
        return expected
    with open(path) as f:
        for line in f:
            text, _, reason = line.partition("#")
            words = text.split()
            if len(words) == 2:
                expected[(words[0], words[1])] = reason.strip()
    return expected


# What the cases share, from their fields, and the GL feature a failure of
# exactly those frames points at. The first entries are the widest; a
# measure (or a sign of diagnostic_signs) named in the last column words
# the feature its own way, the first that half the failing frames show;
# failing frames whose part maps all show the parts moved are geometry,
# whatever group they make. Every frame failing shares no feature of its
# own: it points at the text when the line fails, at geometry when the
# parts moved, and at nothing in particular otherwise.
def case_features(fields):
    words = {fields["engine"], fields["style"], fields["mode"], "all"}
    if fields["block"]:
        words.add("block")
    if fields["box"]:
        words.add("box")
    if fields["style"] in ("shaded", "reflection"):
        words.add("lit")
    if fields["box"] and fields["style"] != "wireframe":
        words.add("walls")
    return words


NO_FEATURE = "no single GL feature"
EVERY_FRAME_MOVED = "geometry or the view: parts drawn at other places or sizes"
PARTS_MOVED_FEATURE = "geometry or the view: the part maps of every failing frame differ from the references'"

DIAGNOSES = [
    ("all", "every frame", NO_FEATURE, [
        ("text", "the information line: its glyphs are not those of the expected line "
                 "(glBitmap's image or raster position, or the text itself)"),
    ]),
    ("lit", "the lit frames", "lighting", []),
    ("wireframe", "the wireframe frames", "line polygon mode", [
        ("filled", "line polygon mode: the polygons are drawn filled "
                   "(areas of one colour where the reference has lines)"),
        ("lines added", "line polygon mode: the outlines are not those of the polygons "
                        "(lines where the reference has none: the diagonals of split polygons)"),
        ("lines missing", "line polygon mode: edges of the reference are not drawn "
                          "(fewer rings or sides, or lines left out)"),
        ("tint", "the unlit current colour (glColor): the parts' lines are of a colour a few degrees off"),
        ("line colour", "the unlit current colour (glColor): the parts' lines are drawn in other colours"),
    ]),
    ("reflection", "the reflection-mapped frames", "sphere-map texture generation or the texture image", []),
    ("shaded", "the shaded frames", "lighting without texture", []),
    ("block", "the block frames", "blending with culling", []),
    ("walls", "the frames with the box's filled walls", "unlit colour", []),
    ("box", "the box frames", "the box's unlit lines and walls", []),
    ("lists", "the display-list frames", "display lists", [
        ("text", "the information line of the display-list frames: it does not read as that mode's line"),
    ]),
    ("immediate", "the immediate-mode frames", "immediate mode (the lists draw right)", [
        ("text", "the information line of the immediate-mode frames: it does not read as that mode's line"),
    ]),
    ("v6", "the V-6 frames", "the V-6's parts", []),
    ("inline4", "the Inline-4 frames", "the Inline-4's parts", []),
    ("boxer6", "the Boxer-6 frames", "the Boxer-6's parts", []),
]


def diagnosis_features():
    """Every feature a diagnosis line can name, the words of each group's
    measures and signs among them."""
    named = [NO_FEATURE, EVERY_FRAME_MOVED, PARTS_MOVED_FEATURE]
    for _, _, feature, worded in DIAGNOSES:
        named += [feature] + [words for _, words in worded]
    return list(dict.fromkeys(named))


def diagnose(rows):
    """The line naming what the failing frames share: the group of the
    table that fails exactly (the widest first), or, when no group does,
    that no single feature is shared, with the frames by name."""
    measured = [r for r in rows if r["figures"] is not None]
    cases = [(r["case"], r["mode"]) for r in measured]
    features = {(r["case"], r["mode"]): case_features(r["fields"]) for r in measured}
    failing = {(r["case"], r["mode"]): r for r in rows if r["verdict"] != "holds"}
    if not failing:
        return []
    members = {key: {c for c in cases if key in features[c]} for key, *_ in DIAGNOSES}

    def failed_on(frames):
        measures = sorted({m for c in frames for m in failing[c]["failed"]})
        return ", ".join(measures) if measures else "no figures"

    def line(key, frames, only):
        _, what, feature, worded = next(d for d in DIAGNOSES if d[0] == key)
        # A measure or a sign names the feature when half the frames fail
        # on it or show it: one frame's text beside a whole picture moved
        # says nothing of the text.
        shown = [m for c in frames for m in failing[c]["failed"]] + [s for c in frames for s in failing[c]["signs"]]
        for name, words in worded:
            if 2 * shown.count(name) >= len(frames):
                feature = words
                break
        else:
            # Parts drawn elsewhere in every frame are geometry, whatever
            # else the frames share: the part maps take no light, texture
            # or blending.
            if frames and all("moved" in failing[c]["signs"] for c in frames):
                feature = EVERY_FRAME_MOVED if key == "all" else PARTS_MOVED_FEATURE
        count = len(members[key])
        if key == "all":
            head = "every frame" if len(frames) == count else f"{len(frames)} of the {count} frames"
        elif only:
            head = f"the {len(frames)} {what[4:]}, and only they"
        elif len(frames) == count:
            head = f"all {count} of {what}"
        else:
            head = f"{len(frames)} of the {count} {what[4:]}"
        return f"- {head}: {feature} (failed on {failed_on(frames)})"

    failed = set(failing)
    for key, *_ in DIAGNOSES:
        if members[key] and members[key] == failed:
            return [line(key, failed, key != "all")]
    # A feature is named only when the failing frames all have it and the
    # holding ones none: a group that fails in part, or beside others,
    # points at nothing in particular. What every failing frame shows is
    # evidence all the same: parts drawn elsewhere, by their part maps.
    if all("moved" in failing[c]["signs"] for c in failed):
        held = sorted(set(cases) - failed)
        return [f"- {len(failed)} of the {len(cases)} frames: {PARTS_MOVED_FEATURE} "
                f"(failed on {failed_on(failed)})" +
                ("; these hold: " + ", ".join(f"{c} {m}" for c, m in held) if held else "")]
    # The facts, with no feature named: the groups that fail whole, and
    # the smallest groups that hold every failing frame and more.
    whole = [what for key, what, *_ in DIAGNOSES if key != "all" and members[key] and members[key] < failed]
    among = f"; among them {', '.join(whole)}" if whole else ""
    around = [key for key, *_ in DIAGNOSES if failed < members[key] < set(cases)]
    around = [key for key in around if not any(members[other] < members[key] for other in around)]
    within = ", ".join(f"{what} ({len(failed)} of the {len(members[key])})"
                       for key, what, *_ in DIAGNOSES if key in around)
    within = f"; all of them among {within}" if within else ""
    return [f"- {NO_FEATURE}: these frames fail (on {failed_on(failed)})"
            f"{among}{within}: " + ", ".join(f"{c} {m}" for c, m in sorted(failed))]


def junit_verdict(row, expected):
    """The JUnit kind of a row: "passed", "failure" (a frame wrong, or
    expected to fail and holding), "skipped" (a failure the GL is known
    for: neither a pass nor news), or "error" (the frame could not be
    judged), with its message."""
    key = (row["case"], row["mode"])
    figures = describe(row["figures"]) if row["figures"] is not None else row["verdict"]
    if row["figures"] is None and row["verdict"] not in ("holds", "FAILS"):
        return "error", f"{row['verdict']}"
    if row["verdict"] != "holds" and key in expected:
        return "skipped", f"expected on this GL: {expected[key]}; {figures}"
    if row["verdict"] != "holds":
        return "failure", f"{row['verdict']}: {figures}"
    if key in expected:
        return "failure", f"expected to fail on this GL ({expected[key]}) but holds: {figures}"
    return "passed", figures


def write_junit(path, name, rows, expected):
    """One testcase per case and mode, each figure a property."""
    import xml.etree.ElementTree as ET
    suite = ET.Element("testsuite", name=f"validate.{name}", tests=str(len(rows)))
    counts = {"failure": 0, "skipped": 0, "error": 0, "passed": 0}
    for r in rows:
        test = ET.SubElement(suite, "testcase", classname=f"validate.{name}", name=f"{r['case']} {r['mode']}")
        properties = ET.SubElement(test, "properties")
        ET.SubElement(properties, "property", name="verdict", value=r["verdict"])
        for measure_name, value in (r["figures"] or {}).items():
            ET.SubElement(properties, "property", name=measure_name, value=figure_text(BY_NAME[measure_name], value))
        kind, message = junit_verdict(r, expected)
        counts[kind] += 1
        if kind == "passed":
            ET.SubElement(test, "system-out").text = message
        else:
            ET.SubElement(test, kind, message=message)
    suite.set("failures", str(counts["failure"]))
    suite.set("skipped", str(counts["skipped"]))
    suite.set("errors", str(counts["error"]))
    ET.ElementTree(suite).write(path, encoding="utf-8", xml_declaration=True)


def black_frames_status(renderer, headless):
    """When every frame read back black: 77 (cannot validate here) from a
    GL whose frames in a window may be unreadable here (zink's, or an
    unnamed display's), 1 from one that always reads its frames back
    (llvmpipe, softpipe, virgl's, and every off-screen frame), where black
    means nothing was drawn."""
    if headless or renderer in ("llvmpipe", "softpipe", "virgl", "virgl-gles"):
        return 1
    return 77


def compare_case(job):
    """The rows of one case's frames (both modes share its reference, whose
    own data is worked out once), and the failing frames' pictures."""
    case, frames, references, out = job
    reference_path = os.path.join(references, case + ".png")
    ref = {"picture": load(reference_path)} if os.path.exists(reference_path) else None
    parts_path = os.path.join(references, case + ".parts.png")
    if ref is not None and os.path.exists(parts_path):
        ref["parts"] = load(parts_path)
    rows = []
    for mode, path, fields in frames:
        row = {"case": case, "mode": mode, "fields": fields, "figures": None, "failed": [], "signs": set(),
               "black": False}
        rows.append(row)
        if ref is None:
            row["verdict"] = "no reference"
            continue
        frame = load(path)
        if frame.shape != ref["picture"].shape:
            row["verdict"] = "wrong size"
            continue
        row["black"] = not frame.any()
        text = parts = None
        where = os.path.dirname(path)
        if fields.get("text_mask") and os.path.exists(os.path.join(where, fields["text_mask"])):
            with Image.open(os.path.join(where, fields["text_mask"])) as image:
                text = np.asarray(image.convert("L")) == 255
        if fields.get("parts_map") and os.path.exists(os.path.join(where, fields["parts_map"])):
            parts = load(os.path.join(where, fields["parts_map"]))
        if text is None or text.shape != frame.shape[:2]:
            fields = {k: v for k, v in fields.items() if k != "text_mask"}
            text = None
        if parts is None or parts.shape != frame.shape or "parts" not in ref or not fields.get("parts"):
            fields = {k: v for k, v in fields.items() if k != "parts_map"}
            parts = None
        figures, failed, judged, marks, signs = measure(fields, frame, ref, text, parts)
        row.update(figures=figures, failed=failed, signs=signs, verdict="FAILS" if failed else "holds")
        if failed and out:
            stem = os.path.join(out, f"{case}.{mode}")
            Image.fromarray(judged.astype(np.uint8)).save(stem + ".frame.png")
            Image.fromarray(ref["picture"].astype(np.uint8)).save(stem + ".reference.png")
            difference_image(judged, ref["picture"], marks).save(stem + ".difference.png")
    return rows


def usable_cpus():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def measure_all(frames, references, out, jobs):
    """Every frame's row, in the order drawn; the cases spread over jobs
    processes."""
    by_case = {}
    for case, mode, path, fields in frames:
        by_case.setdefault(case, []).append((mode, path, fields))
    # The wireframe cases, the costliest, first: the others fill in after.
    work = sorted(((case, listed, references, out) for case, listed in by_case.items()),
                  key=lambda w: not wireframe(w[1][0][2]))
    if jobs > 1 and len(work) > 1:
        import multiprocessing
        with multiprocessing.get_context("fork").Pool(min(jobs, len(work))) as pool:
            done = pool.map(compare_case, work, chunksize=1)
    else:
        done = [compare_case(w) for w in work]
    found = {(r["case"], r["mode"]): r for rows in done for r in rows}
    return [found[(case, mode)] for case, mode, _, _ in frames]


def print_table(rows, expected):
    width = max(len(r["case"]) for r in rows)
    heads = [f"{m['name']} {m['unit']}" for m in MEASURES]
    limits = [f"(limit {limit_text(m)})" for m in MEASURES]
    columns = [max(len(h), len(l)) for h, l in zip(heads, limits)]
    lead = f"{'':<{width}}  {'':<9}  {'':<12}"
    print(f"{'case':<{width}}  {'mode':<9}  {'verdict':<12}" + "".join(f"  {h:>{c}}" for h, c in zip(heads, columns)))
    print(lead + "".join(f"  {l:>{c}}" for l, c in zip(limits, columns)))
    print(f"{'':<{width}}  {'':<9}  {'':<12}" +
          "".join(f"  {(m['frames'] + ' frames'):>{c}}" for m, c in zip(MEASURES, columns)))
    for r in rows:
        figures = ""
        if r["figures"] is not None:
            figures = "".join(f"  {figure_text(m, r['figures'][m['name']]) if m['name'] in r['figures'] else '-':>{c}}"
                              for m, c in zip(MEASURES, columns))
        note = ""
        if r["verdict"] != "holds" and (r["case"], r["mode"]) in expected:
            note = "  expected: " + expected[(r["case"], r["mode"])]
        print(f"{r['case']:<{width}}  {r['mode']:<9}  {r['verdict']:<12}{figures}{note}")


def compare(args):
    frames = frame_files(args.frames)
    if not frames:
        sys.exit("compare: no frames were drawn")
    expected = read_expected(args.expected)
    if args.out:
        os.makedirs(args.out, exist_ok=True)
    rows = measure_all(frames, args.references, args.out, args.jobs or min(usable_cpus(), 8))

    if all(r["black"] for r in rows):
        status = black_frames_status(args.renderer, args.headless)
        if status == 77:
            print("Every frame read back black: this GL's frames cannot be read back here.")
        else:
            print(f"Every frame read back black, from {args.renderer or 'a GL'} that reads its frames back "
                  f"{'off-screen' if args.headless else 'here'}: nothing was drawn.")
        for r in rows:
            r["verdict"] = "black"
            r["figures"] = None
        if args.junit:
            write_junit(args.junit, args.junit_name or "gl", rows, {})
        return status

    print_table(rows, expected)
    failed = {(r["case"], r["mode"]) for r in rows if r["verdict"] != "holds"}
    print(f"{len(rows) - len(failed)} of {len(rows)} frames hold.")
    diagnosis = diagnose(rows)
    if diagnosis:
        print("What the failing frames share, and the GL feature it points at:")
        for text in diagnosis:
            print(text)
    if failed and args.out:
        print(f"Frame, reference and difference image of each failing case: {args.out}")
    if args.junit:
        write_junit(args.junit, args.junit_name or "gl", rows, expected)
    if not expected:
        return 1 if failed else 0
    surprises = sorted(failed - set(expected))
    healed = sorted(set(expected) - failed)
    for case, mode in surprises:
        print(f"unexpected failure: {case} {mode}")
    for case, mode in healed:
        print(f"expected to fail but holds: {case} {mode} (remove it from {args.expected})")
    if not surprises and not healed:
        print(f"Every failure is one that {args.expected} expects on this GL.")
    return 1 if surprises or healed else 0


def references(args):
    os.makedirs(args.references, exist_ok=True)
    written = 0
    for case, mode, path, fields in frame_files(args.frames):
        if mode != "immediate":
            continue
        with Image.open(path) as image:
            image.convert("RGB").save(os.path.join(args.references, case + ".png"), optimize=True)
        written += 1
        # The part map beside it: llvmpipe draws it the same in a window,
        # headless and at any depth of colour.
        if fields.get("parts_map"):
            with Image.open(os.path.join(os.path.dirname(path), fields["parts_map"])) as image:
                image.convert("RGB").save(os.path.join(args.references, case + ".parts.png"), optimize=True)
    print(f"Wrote {written} reference pictures and their part maps into {args.references}")
    return 0


def junit_error(args):
    """A suite of one case in error: the frames could not be taken."""
    import xml.etree.ElementTree as ET
    suite = ET.Element("testsuite", name=f"validate.{args.name}", tests="1", failures="0", skipped="0", errors="1")
    test = ET.SubElement(suite, "testcase", classname=f"validate.{args.name}", name="frames")
    ET.SubElement(test, "error", message=args.message)
    ET.ElementTree(suite).write(args.file, encoding="utf-8", xml_declaration=True)
    return 0


def wait_socket(args):
    """0 once the socket accepts a connection; 1 when the server ends or
    the time runs out first (the wall clock's, however loaded the machine)."""
    deadline = time.monotonic() + args.seconds
    while time.monotonic() < deadline:
        try:
            os.kill(args.pid, 0)
        except OSError:
            return 1  # the server ended
        with socket.socket(socket.AF_UNIX) as s:
            try:
                s.connect(args.path)
                return 0
            except OSError:
                pass
        time.sleep(0.02)
    return 1


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("compare")
    c.add_argument("frames")
    c.add_argument("references")
    c.add_argument("--out")
    c.add_argument("--expected")
    c.add_argument("--junit", help="also write the verdicts as JUnit XML into this file")
    c.add_argument("--junit-name", help="the suite's name in the JUnit file (the GL or simulation)")
    c.add_argument("--renderer", default="", help="Mesa's driver that drew the frames (none: the display's GL)")
    c.add_argument("--headless", action="store_true", help="the frames were drawn off-screen")
    c.add_argument("--jobs", type=int, help="processes comparing frames (default: the CPUs, 8 at most)")
    c.set_defaults(run=compare)
    r = sub.add_parser("references")
    r.add_argument("frames")
    r.add_argument("references")
    r.set_defaults(run=references)
    j = sub.add_parser("junit-error")
    j.add_argument("file")
    j.add_argument("name")
    j.add_argument("message")
    j.set_defaults(run=junit_error)
    w = sub.add_parser("wait-socket")
    w.add_argument("path")
    w.add_argument("pid", type=int)
    w.add_argument("--seconds", type=float, default=30)
    w.set_defaults(run=wait_socket)
    args = parser.parse_args(argv[1:])
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
