"""Placement and tone of the filled frames: pixels misplaced (no pixel of
a like colour nearby in the other picture) and the tone, a window's mean
colour matched with the reference's up to half a pixel away."""
import numpy as np

from .frames import multisampled
from .masks import cached, channel_max, in_squares
from .precision import coverage, reference_bounds


COLOUR_REACH = 32  # levels: farther than this from every neighbour is misplaced
TONE_WINDOW = 16  # pixels, a power of two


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


def largest_matched(bound, shape, matched_at, matched_everywhere):
    """(largest, (x, y)): the largest of the windows' differences matched at
    the nine places, and the first window in reading order that has it.
    bound (flat) is each window's difference matched in place, which bounds
    its matched one from above; matched_at(indices) gives the matched
    differences of those windows alone, matched_everywhere() all of them.
    The nine are tried only where the bound reaches the largest found among
    the windows of the largest bounds."""
    some = np.argpartition(bound, -64)[-64:] if bound.size > 64 else np.arange(bound.size)
    floor = matched_at(some).max()
    (candidates,) = np.nonzero(bound >= floor)
    if floor == bound[candidates].max():
        # The largest is known (frames alike to the level, or inside the
        # bounds everywhere, give 0 everywhere): only its first window in
        # reading order is to be found.
        for start in range(0, len(candidates), 4096):
            chunk = candidates[start:start + 4096]
            (hits,) = np.nonzero(matched_at(chunk) == floor)
            if len(hits):
                y, x = np.unravel_index(chunk[hits[0]], shape)
                return float(floor), (int(x), int(y))
    if 4 * len(candidates) > bound.size:
        d = matched_everywhere()
        y, x = np.unravel_index(np.argmax(d), d.shape)
        return float(d[y, x]), (int(x), int(y))
    # Every window as far as the largest has its bound at least that far,
    # so it is a candidate; the first of them in reading order is the one
    # the whole picture's argmax finds.
    d = matched_at(candidates)
    y, x = np.unravel_index(candidates[np.argmax(d)], shape)
    return float(d.max()), (int(x), int(y))


def nine_places(means):
    """The means at the nine places of half_steps, the whole picture's."""
    return [m for row in half_steps(means, 1) for m in half_steps(row, 2)]


def tone_difference(frame, reference, memo=None):
    """The largest window difference and the window's top-left corner.
    Each window is matched with the reference's windows up to half a pixel
    away (nine places, a half-pixel step apart): a GL that covers the
    pixels of every edge half a pixel over moves a window across a sharp
    edge by several levels, and that is not a difference of tone."""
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

    return largest_matched(
        difference(f, r).ravel(), f.shape[1:],
        lambda indices: matched(f.reshape(3, -1)[:, indices], moved_at(r, indices)),
        lambda: matched(f, cached(memo, "moved", lambda: nine_places(r))))


def tone_between(frame, low, high, memo=None):
    """The tone's difference against a reference known only between two
    pictures: how far each window's mean lies outside the means of low and
    high, matched at the nine places as tone_difference does."""
    memo = {} if memo is None else memo
    f = window_means(frame)
    lows = cached(memo, "low means", lambda: window_means(low))
    highs = cached(memo, "high means", lambda: window_means(high))

    def outside(f, lo, hi):
        e = np.maximum(np.maximum(f - hi, lo - f), 0)
        return np.maximum(np.maximum(e[0], e[1]), e[2])  # the largest channel

    def matched(f, places_low, places_high):
        d = None
        for lo, hi in zip(places_low, places_high):
            e = outside(f, lo, hi)
            d = e if d is None else np.minimum(d, e)
        return d

    return largest_matched(
        outside(f, lows, highs).ravel(), f.shape[1:],
        lambda indices: matched(f.reshape(3, -1)[:, indices], moved_at(lows, indices), moved_at(highs, indices)),
        lambda: matched(f, cached(memo, "moved low", lambda: nine_places(lows)),
                        cached(memo, "moved high", lambda: nine_places(highs))))


def misplaced_figure(pair):
    bounds = coverage(pair) if multisampled(pair["fields"]) else None
    mask = misplaced_mask(pair["frame"], pair["ref"]["picture"], bounds)
    return int(mask.sum()), mask


def tone_figure(pair):
    # A multisampled frame's tone is judged against the reference's own
    # edges: a pixel an edge crosses takes each side by the share of its
    # samples, so a window's mean keeps each primitive's area, which the
    # reference's pixel middles sample as well. The edges' coverage bounds
    # would let a line a pixel or two wide (every pixel of it an edge) be
    # any colour between it and what lies behind it.
    bounds = reference_bounds(pair, edges=False)
    if bounds is not None:
        # The bounds are the reference's, kept with it: so are their means.
        return tone_between(pair["frame"], *bounds, memo=cached(pair["ref"], ("tone", id(bounds)), dict))
    tone, corner = tone_difference(pair["frame"], pair["ref"]["picture"], pair["ref"])
    return tone, corner
