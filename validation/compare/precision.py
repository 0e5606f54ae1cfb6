"""The reference as the frame's GL could have drawn it: a channel of fewer
bits, a texture of fewer bits and a multisampled framebuffer's edges each
widen each pixel to a range (low, high) the frame is judged against."""
import numpy as np

from .frames import frame_bits, multisampled, texture_bits
from .masks import cached, channel_max, level_step, square_extremes, textured, textured_inside


# A GL drawing into a framebuffer of several samples (as a user may force
# on any GL) covers each edge's pixels by their samples: between the colours
# on either side of it, where the reference took one of them.
COVERAGE_EDGE = 16  # levels across a pixel's neighbours: an edge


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


def coverage(pair):
    """The reference's coverage bounds, worked out once for both modes."""
    ref = pair["ref"]
    return cached(ref, "coverage", lambda: coverage_bounds(
        ref["picture"], textured_inside(pair["fields"], ref.get("parts"))))


def reference_bounds(pair, edges=True):
    """(low, high): each pixel of the reference as low and as high as a GL
    at the frame's precision could have drawn it, or None at 8 bits with
    the texture at 8 (and, with edges, one sample). A channel of fewer
    bits holds a colour at either of its two nearest levels (GL's
    dithering rule allows either, and a rounding of the GL's own before it
    may cross a level), so up to a step of its own either way; a texture
    of fewer bits moves each texel by up to half a step of its own, which
    modulation by a lit colour of at most one does not widen. With edges,
    a multisampled frame's edges are its GL's coverage (coverage_bounds);
    without, they are the reference's, for a measure whose windows average
    the coverage away."""
    def work():
        fields, reference = pair["fields"], pair["ref"]["picture"]
        bits, tbits = frame_bits(fields), texture_bits(fields)
        mask = textured(fields, pair["ref"].get("parts"))
        covered = edges and multisampled(fields)
        if bits == [8, 8, 8] and (tbits >= 8 or mask is None) and not covered:
            return None
        low, high = [b.astype(np.int64) for b in coverage(pair)] if covered else \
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
    # Both modes' frames of a case share the reference and, but for the
    # mode, their fields: what the bounds depend on is the key.
    fields = pair["fields"]
    key = ("bounds", edges, tuple(frame_bits(fields)), texture_bits(fields), multisampled(fields), fields["style"],
           tuple(sorted((name, tuple(c)) for name, c in (fields.get("parts") or {}).items())))
    return cached(pair["ref"], key, work)
