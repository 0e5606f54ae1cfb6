#!/usr/bin/python3
"""Compares the validation frames with the reference pictures.

Each frame is measured against limits found by comparing the pictures of
independent rasterizers (llvmpipe, softpipe, zink), of GLs changed only
where OpenGL leaves the choice to the implementation
(validation/glsim.c simulates them) and of deliberately broken builds
(docs/validation.md has the figures):

- misplaced pixels: pixels whose colour is further than 32 levels (of
  255, in any channel) from every pixel within one pixel of the same place
  in the other picture, looked up both ways, counted where four such pixels
  make a square of two by two. Edges that conforming GLs cover a pixel
  over, faces seen edge-on, and lone pixels where lines meet do not count;
  a part drawn elsewhere, larger or smaller does.
- tone: the largest difference of mean colour, in levels of 255 in any
  channel, over any window of 31 by 31 pixels weighted as a tent, each
  window matched with the reference's up to half a pixel away. Rounding
  of lighting and blending differs by a few levels, and every edge half a
  pixel over moves little; a wrong light, material or wall colour, or a
  texture drawn the wrong way, shifts whole areas.
- in the wireframe frames instead, where smooth lines' coverage and width
  are the GL's choice: lines missing, the middles of the reference's lines
  with no line of the frame within 1.5 pixels, and lines added, the
  middles of the frame's lines with none of the reference's near; and line
  colour, the middles of the frame's lines whose colour no line of the
  reference within 5 pixels has (the direction of the colour's difference
  from the background, which coverage does not change, more than 4
  degrees off), counted in squares of two by two.

compare FRAMES REFERENCES [--out DIR] [--expected FILE] [--junit FILE]:
prints the table (case, mode, verdict, the measures), what the failing
frames share, writes frame, reference and difference images of each
failing case into DIR, the verdicts as JUnit XML into FILE, and exits 0
when every case holds (or fails exactly as the expected file says), 1
otherwise.
references FRAMES REFERENCES: writes the immediate-mode frames as the new
reference pictures.
"""
import argparse
import os
import sys

import numpy as np
from PIL import Image

COLOUR_REACH = 32  # levels: farther than this from every neighbour is misplaced
MISPLACED_LIMIT = 100  # pixels of 800 x 500
TONE_WINDOW = 16  # pixels
TONE_LIMIT = 8.0  # levels

# The wireframe frames (cases of the style's name) are judged by where
# their lines are: smooth lines' coverage and width are the GL's choice,
# so how bright a line is says nothing, but a line missing or added does.
WIREFRAME_WORD = "-wireframe-"
LINE_THRESHOLD = 24  # levels from the background: a pixel of a line
LINE_CORE = 0.75  # of the brightest neighbour: the middle of a line
LINE_REACH = 1.5  # pixels: a line this near in the other picture is the same line
LINES_LIMIT = 20  # pixels of lines missing, and of lines added, each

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
HUE_LIMIT = 250  # pixels of lines of other colours

# The information line reads "Immediate mode" or "Display Lists": the
# replayed frames are compared with the immediate-mode reference outside
# the line (x from 10, baseline at y = 10 from the bottom, 8 by 13 glyphs,
# 41 characters at most, descenders below the baseline).
INFO_BOX = (6, 4, 346, 28)  # left, bottom, right, top, from the bottom-left corner


def load(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"), dtype=np.int16)


def nearest_distance(a, b):
    """Per pixel of a: the smallest colour distance (largest channel
    difference) to a pixel of b within one pixel of the same place."""
    height, width, _ = a.shape
    padded = np.pad(b, ((1, 1), (1, 1), (0, 0)), mode="edge")
    best = None
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            shifted = padded[1 + dy:1 + dy + height, 1 + dx:1 + dx + width]
            d = np.abs(a - shifted).max(axis=2)
            best = d if best is None else np.minimum(best, d)
    return best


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


def misplaced_mask(frame, reference):
    """Pixels far from both ways that make a square of two by two such
    pixels with their neighbours: a sliver a pixel wide (an edge covered a
    pixel over, a face seen edge-on that one GL's pixel centres catch and
    another's miss, lone pixels where lines meet) does not count."""
    far = np.maximum(nearest_distance(frame, reference), nearest_distance(reference, frame)) > COLOUR_REACH
    return in_squares(far)


def packed_colours(picture):
    """Each pixel's colour as one number, 0xRRGGBB."""
    return (picture[..., 0].astype(np.int32) << 16) | (picture[..., 1].astype(np.int32) << 8) | picture[..., 2]


def background_colour(picture):
    """The most common colour: the clear colour around the lines."""
    values, counts = np.unique(packed_colours(picture), return_counts=True)
    v = int(values[np.argmax(counts)])
    return np.array([v >> 16, (v >> 8) & 255, v & 255], dtype=np.int16)


def contrast(picture, background):
    return np.abs(picture - background).max(axis=2)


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


def line_differences(frame, reference):
    """(missing, added): the middles of the reference's lines with no line
    of the frame within LINE_REACH, and the middles of the frame's lines
    with none of the reference's, a line being a pixel further than
    LINE_THRESHOLD from the reference's background colour."""
    background = background_colour(reference)
    f = contrast(frame, background)
    r = contrast(reference, background)
    missing = line_cores(r) & ~near(f > LINE_THRESHOLD, LINE_REACH)
    added = line_cores(f) & ~near(r > LINE_THRESHOLD, LINE_REACH)
    return missing, added


def local_background(reference):
    """Per pixel, the colour of the reference's fill nearest it (within
    FILL_REACH, steps of four neighbours), the most common colour further
    away: a fill is a square of one colour FLAT_REACH each way, the clear
    colour or a wall, never a smooth line."""
    height, width, _ = reference.shape
    k = FLAT_REACH
    packed = packed_colours(reference)
    padded = np.pad(packed, k, mode="edge")
    have = np.ones((height, width), dtype=bool)
    for dy in range(-k, k + 1):
        for dx in range(-k, k + 1):
            have &= padded[k + dy:k + dy + height, k + dx:k + dx + width] == packed
    fill = np.where(have[..., None], reference, 0).astype(np.int16)
    for _ in range(FILL_REACH):
        if have.all():
            break
        grown_have = np.pad(have, 1)
        grown_fill = np.pad(fill, ((1, 1), (1, 1), (0, 0)))
        for dy, dx in ((0, 1), (0, -1), (1, 0), (-1, 0)):
            take = grown_have[1 + dy:1 + dy + height, 1 + dx:1 + dx + width] & ~have
            fill[take] = grown_fill[1 + dy:1 + dy + height, 1 + dx:1 + dx + width][take]
            have |= take
    fill[~have] = background_colour(reference)
    return fill


def colour_directions(picture, fill):
    """The unit vector of each pixel's difference from the fill, and the
    pixels of a line (further than LINE_THRESHOLD from it)."""
    v = (picture - fill).astype(np.float32)
    length = np.sqrt((v * v).sum(axis=2))
    return v / np.maximum(length, 1e-6)[..., None], contrast(picture, fill)


def line_colour_differences(frame, reference):
    """The middles of the frame's lines, near a line of the reference,
    whose colour's direction from the reference's local fill is more than
    HUE_ANGLE from that of every pixel of a line of the reference within
    HUE_REACH, counted in squares of two by two: a lone pixel where lines
    of two colours cross, blended by another GL's coverage, does not
    count; a part's lines in another colour do."""
    fill = local_background(reference)
    uf, cf = colour_directions(frame, fill)
    ur, cr = colour_directions(reference, fill)
    ref_line = cr > LINE_THRESHOLD
    judged = line_cores(cf) & near(ref_line, LINE_REACH)
    height, width = judged.shape
    r, steps = disc(HUE_REACH)
    padded_u = np.pad(ur, ((r, r), (r, r), (0, 0)))
    padded_line = np.pad(ref_line, r)
    best = np.full((height, width), -1.0, dtype=np.float32)
    for dy, dx in steps:
        cosine = (uf * padded_u[r + dy:r + dy + height, r + dx:r + dx + width]).sum(axis=2)
        cosine = np.where(padded_line[r + dy:r + dy + height, r + dx:r + dx + width], cosine, -1.0)
        best = np.maximum(best, cosine)
    return in_squares(judged & (best < np.cos(np.radians(HUE_ANGLE))))


def box_means(picture):
    """Mean colour of every TONE_WINDOW square window, by summed-area table."""
    table = np.zeros((picture.shape[0] + 1, picture.shape[1] + 1, 3))
    table[1:, 1:] = picture.cumsum(axis=0).cumsum(axis=1)
    k = TONE_WINDOW
    sums = table[k:, k:] - table[:-k, k:] - table[k:, :-k] + table[:-k, :-k]
    return sums / (k * k)


def window_means(picture):
    """Means weighted by a tent twice the window wide (the box twice): a
    sharp line a pixel to the side, which a box's edge would cut, moves
    the mean by less than a level."""
    return box_means(box_means(picture))


def half_steps(means, axis):
    """The means read half a pixel back, in place and half a pixel on
    along an axis (between two windows, the average), held at the edges."""
    n = means.shape[axis]
    back = np.take(means, np.r_[0, 0:n - 1], axis=axis)
    on = np.take(means, np.r_[1:n, n - 1], axis=axis)
    return [(back + means) / 2, means, (means + on) / 2]


def tone_difference(frame, reference):
    """The largest window difference and the window's top-left corner.
    Each window is matched with the reference's windows up to half a pixel
    away (nine places, a half-pixel step apart): a GL that covers the
    pixels of every edge half a pixel over moves a window across a sharp
    edge by several levels, and that is not a difference of tone."""
    f = np.ascontiguousarray(window_means(frame).astype(np.float32).transpose(2, 0, 1))
    r = np.ascontiguousarray(window_means(reference).astype(np.float32).transpose(2, 0, 1))
    d = None
    for row in half_steps(r, 1):
        for moved in half_steps(row, 2):
            e = np.abs(f - moved)
            e = np.maximum(np.maximum(e[0], e[1]), e[2])
            d = e if d is None else np.minimum(d, e)
    y, x = np.unravel_index(np.argmax(d), d.shape)
    return float(d[y, x]), (int(x), int(y))


def mask_info_line(frame, reference):
    left, bottom, right, top = INFO_BOX
    height = frame.shape[0]
    frame = frame.copy()
    frame[height - top:height - bottom, left:right] = reference[height - top:height - bottom, left:right]
    return frame


def difference_image(frame, reference, misplaced, corner, missing=None):
    """The channel differences four times as bright, misplaced pixels (or
    lines added, or lines of another colour) in magenta, lines missing in
    cyan, the window of the largest tone difference framed in yellow."""
    image = np.clip(np.abs(frame - reference) * 4, 0, 255).astype(np.uint8)
    image[misplaced] = (255, 0, 255)
    if missing is not None:
        image[missing] = (0, 255, 255)
    if corner is None:
        return Image.fromarray(image)
    x, y = corner
    k = 2 * TONE_WINDOW - 1
    image[y, x:x + k] = image[y + k - 1, x:x + k] = (255, 255, 0)
    image[y:y + k, x] = image[y:y + k, x + k - 1] = (255, 255, 0)
    return Image.fromarray(image)


def frame_files(frames):
    """(case, mode, path) of every frame, in the order they were drawn."""
    listing = os.path.join(frames, "frames.txt")
    if not os.path.exists(listing):
        sys.exit(f"compare: {listing} is missing (no frames were drawn?)")
    found = []
    with open(listing) as f:
        for line in f:
            words = line.split()
            if len(words) == 3 and words[0] == "frame":
                found.append((words[1], words[2], os.path.join(frames, f"{words[1]}.{words[2]}.ppm")))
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


def measure(case, mode, frame, reference):
    """{measure: figure} of a frame, and the names of the measures over
    their limits. A wireframe frame is judged by its lines alone."""
    if mode != "immediate":
        frame = mask_info_line(frame, reference)
    figures = {}
    failed = []
    if WIREFRAME_WORD in case:
        missing, added = line_differences(frame, reference)
        figures["lines missing"] = int(missing.sum())
        figures["lines added"] = int(added.sum())
        hue = line_colour_differences(frame, reference)
        figures["line colour"] = int(hue.sum())
        marks = (added | hue, missing)
        corner = None
    else:
        misplaced = misplaced_mask(frame, reference)
        tone, corner = tone_difference(frame, reference)
        figures["misplaced"] = int(misplaced.sum())
        figures["tone"] = tone
        marks = (misplaced, None)
    for name, value in figures.items():
        if value > LIMITS[name]:
            failed.append(name)
    return figures, failed, frame, marks, corner


LIMITS = {"misplaced": MISPLACED_LIMIT, "tone": TONE_LIMIT, "lines missing": LINES_LIMIT, "lines added": LINES_LIMIT,
          "line colour": HUE_LIMIT}


def describe(figures):
    """The figures against their limits, as words."""
    words = []
    for name, value in figures.items():
        if name == "tone":
            words.append(f"{name} {value:.1f} (limit {LIMITS[name]:.1f})")
        else:
            words.append(f"{name} {value} px (limit {LIMITS[name]})")
    return ", ".join(words)


# What the cases share, from their names and modes, and the GL feature a
# failure of exactly those frames points at. The first entries are the
# widest; a measure named in the third column words the feature its own way.
def case_features(case, mode):
    words = set(case.split("-")) | {mode, "all"}
    if "shaded" in words or "reflection" in words:
        words.add("lit")
    if "box" in words and "wireframe" not in words:
        words.add("walls")
    return words


DIAGNOSES = [
    ("all", "every frame", "geometry or the view: parts drawn at other places or sizes", {}),
    ("lit", "the lit frames", "lighting", {}),
    ("wireframe", "the wireframe frames", "line polygon mode",
     {"lines added": "line polygon mode; the outlines are not those of the polygons "
                     "(lines where the reference has none: the diagonals of split polygons, or faces filled)",
      "lines missing": "line polygon mode; edges of the reference are not drawn "
                       "(fewer rings or sides, or lines left out)",
      "line colour": "the unlit current colour (glColor): the parts' lines are drawn in other colours"}),
    ("reflection", "the reflection-mapped frames", "sphere-map texture generation or the texture image", {}),
    ("shaded", "the shaded frames", "lighting without texture", {}),
    ("block", "the block frames", "blending with culling", {}),
    ("walls", "the frames with the box's filled walls", "unlit colour", {}),
    ("box", "the box frames", "the box's unlit lines and walls", {}),
    ("lists", "the display-list frames", "display lists", {}),
    ("immediate", "the immediate-mode frames", "immediate mode (the lists draw right)", {}),
    ("v6", "the V-6 frames", "the V-6's parts", {}),
    ("inline4", "the Inline-4 frames", "the Inline-4's parts", {}),
    ("boxer6", "the Boxer-6 frames", "the Boxer-6's parts", {}),
]


def diagnose(rows):
    """Lines naming what the failing frames share: a group of the table
    that fails whole (the exact one first), the widest first, then groups
    that fail mostly, then what is left by name."""
    cases = [(r["case"], r["mode"]) for r in rows if r["figures"] is not None]
    failing = {(r["case"], r["mode"]): r["failed"] for r in rows if r["verdict"] != "holds"}
    if not failing:
        return []
    members = {key: {c for c in cases if key in case_features(*c)} for key, *_ in DIAGNOSES}

    def line(key, frames, only):
        _, what, feature, worded = next(d for d in DIAGNOSES if d[0] == key)
        measures = sorted({m for c in frames for m in failing.get(c, [])})
        for m in measures:
            if m in worded:
                feature = worded[m]
                break
        count = len(members[key])
        if key == "all":
            head = "every frame" if len(frames) == count else f"{len(frames)} of the {count} frames"
        elif only:
            head = f"the {len(frames)} {what[4:]}, and only they"
        elif len(frames) == count:
            head = f"all {count} of {what}"
        else:
            head = f"{len(frames)} of the {count} {what[4:]}"
        by = ", ".join(measures) if measures else "no figures"
        return f"- {head}: {feature} (failed on {by})"

    out = []
    failed = set(failing)
    for key, *_ in DIAGNOSES:
        if members[key] and members[key] == failed:
            return [line(key, failed, key != "all")]
    # Most of the frames: the parts themselves, whatever the style.
    if 4 * len(failed) >= 3 * len(cases):
        held = sorted(set(cases) - failed)
        return [line("all", failed, False) + ("; these hold: " + ", ".join(f"{c} {m}" for c, m in held)
                                               if held else "")]
    left = set(failed)
    for key, *_ in sorted(DIAGNOSES, key=lambda d: -len(members[d[0]])):
        group = members[key]
        if group and group <= failed and group & left and key != "all":
            out.append(line(key, group, False))
            left -= group
    for key, *_ in DIAGNOSES:
        group = members[key]
        share = group & left
        if key != "all" and len(share) >= 2 and 2 * len(share) >= len(group):
            out.append(line(key, share, False))
            left -= share
    if left:
        out.append("- and on their own: " + ", ".join(f"{c} {m}" for c, m in sorted(left)))
    return out


def write_junit(path, name, rows, expected):
    """One testcase per case and mode. An expected failure is written as
    skipped, with its reason and figures: it is neither a pass (the frame
    is wrong) nor news (the GL is known for it)."""
    import xml.etree.ElementTree as ET
    suite = ET.Element("testsuite", name=f"validate.{name}", tests=str(len(rows)))
    failures = skipped = 0
    for r in rows:
        key = (r["case"], r["mode"])
        test = ET.SubElement(suite, "testcase", classname=f"validate.{name}", name=f"{r['case']} {r['mode']}")
        figures = describe(r["figures"]) if r["figures"] is not None else r["verdict"]
        if r["verdict"] != "holds" and key in expected:
            ET.SubElement(test, "skipped", message=f"expected on this GL: {expected[key]}; {figures}")
            skipped += 1
        elif r["verdict"] != "holds":
            ET.SubElement(test, "failure", message=f"{r['verdict']}: {figures}")
            failures += 1
        elif key in expected:
            ET.SubElement(test, "failure", message=f"expected to fail on this GL ({expected[key]}) but holds: {figures}")
            failures += 1
        else:
            ET.SubElement(test, "system-out").text = figures
    suite.set("failures", str(failures))
    suite.set("skipped", str(skipped))
    suite.set("errors", "0")
    ET.ElementTree(suite).write(path, encoding="utf-8", xml_declaration=True)


def compare(args):
    frames = frame_files(args.frames)
    if not frames:
        sys.exit("compare: no frames were drawn")
    expected = read_expected(args.expected)
    if args.out:
        os.makedirs(args.out, exist_ok=True)
    rows = []
    unreadable = 0
    for case, mode, path in frames:
        reference_path = os.path.join(args.references, case + ".png")
        row = {"case": case, "mode": mode, "figures": None, "failed": []}
        rows.append(row)
        if not os.path.exists(reference_path):
            row["verdict"] = "no reference"
            continue
        frame = load(path)
        reference = load(reference_path)
        if frame.shape != reference.shape:
            row["verdict"] = "wrong size"
            continue
        if not frame.any():
            unreadable += 1
        figures, failed, frame, marks, corner = measure(case, mode, frame, reference)
        row.update(figures=figures, failed=failed, verdict="FAILS" if failed else "holds")
        if failed and args.out:
            stem = os.path.join(args.out, f"{case}.{mode}")
            Image.fromarray(frame.astype(np.uint8)).save(stem + ".frame.png")
            Image.fromarray(reference.astype(np.uint8)).save(stem + ".reference.png")
            difference_image(frame, reference, marks[0], corner, marks[1]).save(stem + ".difference.png")

    if unreadable == len(frames):
        print("Every frame read back black: this GL's frames cannot be read back here.")
        return 77

    width = max(len(r["case"]) for r in rows)
    print(f"{'case':<{width}}  {'mode':<9}  {'verdict':<12}  misplaced px  tone    lines missing  added px"
          f"  colour px")
    print(f"{'':<{width}}  {'':<9}  {'':<12}  (limit {MISPLACED_LIMIT:>3})   (limit {TONE_LIMIT:.1f})"
          f"  (limit {LINES_LIMIT}, wireframe frames only)  (limit {HUE_LIMIT})")
    failed = set()
    for r in rows:
        figures = ""
        f = r["figures"]
        if f is not None and "misplaced" in f:
            figures = f"{f['misplaced']:>12}  {f['tone']:5.1f}  {'-':>13}  {'-':>8}  {'-':>9}"
        elif f is not None:
            figures = (f"{'-':>12}  {'-':>5}  {f['lines missing']:>13}  {f['lines added']:>8}"
                       f"  {f['line colour']:>9}")
        note = ""
        if r["verdict"] != "holds":
            failed.add((r["case"], r["mode"]))
            if (r["case"], r["mode"]) in expected:
                note = "  expected: " + expected[(r["case"], r["mode"])]
        print(f"{r['case']:<{width}}  {r['mode']:<9}  {r['verdict']:<12}  {figures}{note}")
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
    for case, mode, path in frame_files(args.frames):
        if mode != "immediate":
            continue
        with Image.open(path) as image:
            image.convert("RGB").save(os.path.join(args.references, case + ".png"), optimize=True)
        written += 1
    print(f"Wrote {written} reference pictures into {args.references}")
    return 0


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
    c.set_defaults(run=compare)
    r = sub.add_parser("references")
    r.add_argument("frames")
    r.add_argument("references")
    r.set_defaults(run=references)
    args = parser.parse_args(argv[1:])
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
