"""The wireframe frames, judged by where their lines are and of what
colour: smooth lines' coverage and width are the GL's choice, so how
bright a line is says nothing, but a line missing, added or recoloured
does."""
import numpy as np

from .frames import multisampled
from .masks import (
    background_colour, cached, channel_sum, contrast, disc, flat_squares, in_squares, near, unit_directions)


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
FILL_REACH = 12  # pixels: a line's local background is the fill nearest it within this
HUE_REACH = 5.0  # pixels: a line of the reference this near with the frame line's colour
HUE_ANGLE = 4.0  # degrees between the colours' directions from the background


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


def lines_missing_figure(pair):
    missing = line_differences(pair)[0]
    return int(missing.sum()), missing


def lines_added_figure(pair):
    added = line_differences(pair)[1]
    return int(added.sum()), added


def line_colour_figure(pair):
    hue = line_colour_differences(pair)
    return int(hue.sum()), hue
