"""Rows kept from earlier runs (--cache DIR). A frame's row is worked out
from its own files (the frame, its text mask and part map), its fields,
its reference's files and the comparer's own code alone, so a frame whose
every byte was compared before, against the same reference by the same
comparer, gets that row back unmeasured: the same verdict and figures to
the bit. Only rows that hold are kept; a failing frame is measured again,
since its pictures are made from the measuring."""
import glob
import hashlib
import json
import os
import platform
import tempfile

import numpy as np
import PIL

_code = None


def code_digest():
    """What the rows depend on besides the files: this package's sources,
    and the Python, numpy and Pillow that run them."""
    global _code
    if _code is None:
        h = hashlib.sha256()
        h.update(f"{platform.python_version()} {np.__version__} {PIL.__version__}\n".encode())
        for path in sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "*.py"))):
            h.update(os.path.basename(path).encode() + b"\n")
            with open(path, "rb") as f:
                h.update(f.read())
        _code = h.digest()
    return _code


def row_key(case, mode, fields, names, files):
    """The key of a frame's row: the code, the case, its fields, the
    measures worked out (None: all), and each of the files it is measured
    from (or that it is missing)."""
    h = hashlib.sha256(code_digest())
    key = [case, mode, fields] if names is None else [case, mode, fields, sorted(names)]
    h.update(json.dumps(key, sort_keys=True).encode())
    for path in files:
        if path is not None and os.path.isfile(path):
            with open(path, "rb") as f:
                data = f.read()
            h.update(b"file %d\n" % len(data))
            h.update(data)
        else:
            h.update(b"none\n")
    return h.hexdigest()


# A figure is a plain int or float (JSON keeps a float's every bit); a row
# with any other kind of value is not kept.
def _plain(value):
    return type(value) in (int, float)


def load_row(cache, key):
    """{figures, black} of a kept row that held, or None."""
    try:
        with open(os.path.join(cache, key + ".json")) as f:
            kept = json.load(f)
    except (OSError, ValueError):
        return None
    figures = kept.get("figures") if isinstance(kept, dict) else None
    if not isinstance(figures, dict) or not all(_plain(v) for v in figures.values()):
        return None
    return {"figures": figures, "black": bool(kept.get("black")), "failed": [], "signs": set(), "verdict": "holds"}


def save_row(cache, key, row):
    """Keeps a row that holds; written whole or not at all, since runs
    side by side share the directory."""
    if row.get("verdict") != "holds" or row["failed"] or not all(_plain(v) for v in row["figures"].values()):
        return
    try:
        os.makedirs(cache, exist_ok=True)
        fd, temporary = tempfile.mkstemp(dir=cache, prefix=".row-")
        with os.fdopen(fd, "w") as f:
            json.dump({"figures": row["figures"], "black": row["black"]}, f)
        os.replace(temporary, os.path.join(cache, key + ".json"))
    except OSError:
        pass  # a row not kept is measured again next time


def load_picture(cache, path, load):
    """A reference's picture (or part map) as load(path) reads it, kept in
    the cache by its file's bytes and the Pillow that decodes it: decoding
    the same PNG files again took a tenth of each run's comparing, and an
    array is read back as it was written. None of it is kept when the
    cache cannot be written."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return load(path)
    key = hashlib.sha256(f"picture {PIL.__version__} {np.__version__}\n".encode() + data).hexdigest()
    kept = os.path.join(cache, "picture-" + key + ".npy")
    try:
        return np.load(kept, allow_pickle=False).astype(np.int16)
    except (OSError, ValueError):
        pass
    picture = load(path)
    try:
        os.makedirs(cache, exist_ok=True)
        fd, temporary = tempfile.mkstemp(dir=cache, prefix=".picture-")
        with os.fdopen(fd, "wb") as f:
            np.save(f, picture.astype(np.uint8), allow_pickle=False)
        os.replace(temporary, kept)
    except OSError:
        pass  # decoded again next time
    return picture
