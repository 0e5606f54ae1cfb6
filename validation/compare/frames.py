"""Reading the frames: the grabber's listing, each frame's fields beside
it (NAME.MODE.json), the pictures, the expected failures, and what the
fields say of the GL that drew the frame (its precision, its samples)."""
import json
import os
import re
import sys

import numpy as np
from PIL import Image

# A binary PPM or PGM of 8-bit levels with no comment in its header, as
# the grabbers write each frame, part map and text mask: its pixels are
# the file's last bytes, read straight into the array (through Pillow,
# each one was copied twice more).
NETPBM = re.compile(rb"(P[56])\s(\d+)\s+(\d+)\s+255\s")


def netpbm(path, channels):
    """The picture of a plain binary PPM (3 channels) or PGM (1) as an
    array of bytes, or None when the file is anything else."""
    with open(path, "rb") as f:
        data = f.read()
    header = NETPBM.match(data)
    if header is None or header.group(1) != (b"P6" if channels == 3 else b"P5"):
        return None
    width, height = int(header.group(2)), int(header.group(3))
    if len(data) != header.end() + width * height * channels:
        return None
    pixels = np.frombuffer(data, np.uint8, offset=header.end())
    return pixels.reshape((height, width, channels) if channels == 3 else (height, width))


def load(path):
    pixels = netpbm(path, 3)
    if pixels is not None:
        return pixels.astype(np.int16)
    with Image.open(path) as image:
        return np.asarray(image if image.mode == "RGB" else image.convert("RGB"), dtype=np.int16)


def load_grey(path):
    pixels = netpbm(path, 1)
    if pixels is not None:
        return pixels
    with Image.open(path) as image:
        return np.asarray(image if image.mode == "L" else image.convert("L"))


def frame_bits(fields):
    """The bits of red, green and blue the frame was drawn with (8 when
    the grabber did not say)."""
    bits = fields.get("colour_bits") or [8, 8, 8]
    return [b if 0 < b < 8 else 8 for b in bits[:3]]


def texture_bits(fields):
    bits = [b for b in (fields.get("texture_bits") or [8, 8, 8])[:3] if b > 0]
    return min(bits) if bits else 8


def multisampled(fields):
    """Whether the frame was drawn into a framebuffer of several samples
    (the grabber reads GL_SAMPLE_BUFFERS and GL_SAMPLES from the GL)."""
    return fields.get("sample_buffers", 0) > 0 and fields.get("samples", 0) > 1


def wireframe(fields):
    return fields["style"] == "wireframe"


def filled(fields):
    return fields["style"] != "wireframe"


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
