#!/usr/bin/python3
"""Compares the validation frames with the reference pictures.

Two measures per frame, each against a limit found by comparing the
pictures of independent rasterizers (llvmpipe, softpipe, zink) and of
deliberately broken builds:

- misplaced pixels: pixels whose colour is further than 32 levels (of
  255, in any channel) from every pixel within one pixel of the same place
  in the other picture, looked up both ways, and that have at least two
  such neighbours. Edges and smooth lines that conforming GLs rasterize a
  pixel apart, and lone pixels where lines meet, do not count; a part
  drawn elsewhere, larger or smaller, or in another polygon mode does.
- tone: the largest difference of mean colour, in levels of 255 in any
  channel, over any window of 31 by 31 pixels weighted as a tent. Rounding of per-vertex lighting
  and line coverage differ by a few levels; a wrong light, material or
  wall colour, or a texture drawn the wrong way, shifts whole areas.

compare FRAMES REFERENCES [--out DIR] [--expected FILE]: prints the table
(case, mode, verdict, both measures), writes frame, reference and
difference images of each failing case into DIR, and exits 0 when every
case holds (or fails exactly as FILE expects), 1 otherwise.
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


def misplaced_mask(frame, reference):
    far = np.maximum(nearest_distance(frame, reference), nearest_distance(reference, frame)) > COLOUR_REACH
    padded = np.pad(far, 1).astype(np.int8)
    height, width = far.shape
    neighbours = sum(padded[1 + dy:1 + dy + height, 1 + dx:1 + dx + width]
                     for dy in (-1, 0, 1) for dx in (-1, 0, 1) if dy or dx)
    return far & (neighbours >= 2)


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


def tone_difference(frame, reference):
    """The largest window difference and the window's top-left corner."""
    d = np.abs(window_means(frame) - window_means(reference)).max(axis=2)
    y, x = np.unravel_index(np.argmax(d), d.shape)
    return float(d[y, x]), (int(x), int(y))


def mask_info_line(frame, reference):
    left, bottom, right, top = INFO_BOX
    height = frame.shape[0]
    frame = frame.copy()
    frame[height - top:height - bottom, left:right] = reference[height - top:height - bottom, left:right]
    return frame


def difference_image(frame, reference, misplaced, corner):
    """The channel differences four times as bright, misplaced pixels in
    magenta, the window of the largest tone difference framed in yellow."""
    image = np.clip(np.abs(frame - reference) * 4, 0, 255).astype(np.uint8)
    image[misplaced] = (255, 0, 255)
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
        if not os.path.exists(reference_path):
            rows.append((case, mode, "no reference", None, None))
            continue
        frame = load(path)
        reference = load(reference_path)
        if frame.shape != reference.shape:
            rows.append((case, mode, "wrong size", None, None))
            continue
        if not frame.any():
            unreadable += 1
        if mode != "immediate":
            frame = mask_info_line(frame, reference)
        misplaced = misplaced_mask(frame, reference)
        tone, corner = tone_difference(frame, reference)
        holds = misplaced.sum() <= MISPLACED_LIMIT and tone <= TONE_LIMIT
        rows.append((case, mode, "holds" if holds else "FAILS", int(misplaced.sum()), tone))
        if not holds and args.out:
            stem = os.path.join(args.out, f"{case}.{mode}")
            Image.fromarray(frame.astype(np.uint8)).save(stem + ".frame.png")
            Image.fromarray(reference.astype(np.uint8)).save(stem + ".reference.png")
            difference_image(frame, reference, misplaced, corner).save(stem + ".difference.png")

    if unreadable == len(frames):
        print("Every frame read back black: this GL's frames cannot be read back here.")
        return 77

    width = max(len(r[0]) for r in rows)
    print(f"{'case':<{width}}  {'mode':<9}  {'verdict':<12}  misplaced px  tone")
    print(f"{'':<{width}}  {'':<9}  {'':<12}  (limit {MISPLACED_LIMIT:>3})   (limit {TONE_LIMIT:.1f})")
    failed = set()
    for case, mode, verdict, misplaced, tone in rows:
        figures = f"{misplaced:>12}  {tone:5.1f}" if misplaced is not None else ""
        note = ""
        if verdict != "holds":
            failed.add((case, mode))
            if (case, mode) in expected:
                note = "  expected: " + expected[(case, mode)]
        print(f"{case:<{width}}  {mode:<9}  {verdict:<12}  {figures}{note}")
    print(f"{len(rows) - len(failed)} of {len(rows)} frames hold.")
    if failed and args.out:
        print(f"Frame, reference and difference image of each failing case: {args.out}")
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
    c.set_defaults(run=compare)
    r = sub.add_parser("references")
    r.add_argument("frames")
    r.add_argument("references")
    r.set_defaults(run=references)
    args = parser.parse_args(argv[1:])
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
