"""Comparing every frame: the cases spread over processes (a case's two
frames share its reference), each failing frame's pictures written out."""
import os
import shutil

import numpy as np
from PIL import Image

from .frames import load, load_grey, wireframe
from .kept import load_picture, load_row, row_key, save_row
from .measures import measure
from .report import difference_image


def compare_case(job):
    """The rows of one case's frames (both modes share its reference, whose
    own data is worked out once), and the failing frames' pictures; with a
    cache, rows kept from an earlier run of the same bytes."""
    case, frames, references, out, cache, names = job
    reference_path = os.path.join(references, case + ".png")
    parts_path = os.path.join(references, case + ".parts.png")
    ref = None

    def picture(path):
        return load_picture(cache, path, load) if cache else load(path)

    def reference():
        nonlocal ref
        if ref is None and os.path.exists(reference_path):
            ref = {"picture": picture(reference_path)}
            if os.path.exists(parts_path):
                ref["parts"] = picture(parts_path)
        return ref
    rows = []
    for mode, path, fields in frames:
        row = {"case": case, "mode": mode, "fields": fields, "figures": None, "failed": [], "signs": set(),
               "black": False}
        rows.append(row)
        key = None
        where = os.path.dirname(path)
        if cache:
            key = row_key(case, mode, fields, names, [path, reference_path, parts_path] + [
                os.path.join(where, fields[k]) if fields.get(k) else None for k in ("text_mask", "parts_map")])
            kept = load_row(cache, key)
            if kept is not None:
                row.update(kept)
                continue
        if reference() is None:
            row["verdict"] = "no reference"
            continue
        frame = load(path)
        if frame.shape != ref["picture"].shape:
            row["verdict"] = "wrong size"
            continue
        row["black"] = not frame.any()
        text = parts = None
        if fields.get("text_mask") and os.path.exists(os.path.join(where, fields["text_mask"])):
            text = load_grey(os.path.join(where, fields["text_mask"])) == 255
        if fields.get("parts_map") and os.path.exists(os.path.join(where, fields["parts_map"])):
            parts = load(os.path.join(where, fields["parts_map"]))
        if text is None or text.shape != frame.shape[:2]:
            fields = {k: v for k, v in fields.items() if k != "text_mask"}
            text = None
        if parts is None or parts.shape != frame.shape or "parts" not in ref or not fields.get("parts"):
            fields = {k: v for k, v in fields.items() if k != "parts_map"}
            parts = None
        figures, failed, judged, marks, signs = measure(fields, frame, ref, text, parts, names)
        row.update(figures=figures, failed=failed, signs=signs, verdict="FAILS" if failed else "holds")
        if key is not None:
            save_row(cache, key, row)
        if failed and out:
            stem = os.path.join(out, f"{case}.{mode}")
            # Pictures to look at, written fast (zlib's quickest level:
            # the same pixels in a somewhat larger file); the reference is
            # its own file.
            Image.fromarray(judged.astype(np.uint8)).save(stem + ".frame.png", compress_level=1)
            shutil.copyfile(reference_path, stem + ".reference.png")
            difference_image(judged, ref["picture"], marks).save(stem + ".difference.png", compress_level=1)
    return rows


def usable_cpus():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def idle_cpus(most=8):
    """The processes worth comparing with: the usable CPUs that the load
    average leaves idle (at least 1, at most most). Where other work has
    the CPUs (the test suite's other tests), a pool only adds its own
    processes' cost: the verdicts are the same with any number."""
    cpus = usable_cpus()
    try:
        busy = os.getloadavg()[0]
    except OSError:
        busy = 0.0
    return max(1, min(most, cpus, int(cpus - busy + 0.5)))


def measure_all(frames, references, out, jobs, cache=None, names=None):
    """Every frame's row, in the order drawn; the cases spread over jobs
    processes. cache: a directory of rows kept from earlier runs, or None;
    names: the measures to work out, or None for all."""
    by_case = {}
    for case, mode, path, fields in frames:
        by_case.setdefault(case, []).append((mode, path, fields))
    # The wireframe cases, the costliest, first: the others fill in after.
    work = sorted(((case, listed, references, out, cache, names) for case, listed in by_case.items()),
                  key=lambda w: not wireframe(w[1][0][2]))
    if jobs > 1 and len(work) > 1:
        import multiprocessing
        with multiprocessing.get_context("fork").Pool(min(jobs, len(work))) as pool:
            done = pool.map(compare_case, work, chunksize=1)
    else:
        done = [compare_case(w) for w in work]
    found = {(r["case"], r["mode"]): r for rows in done for r in rows}
    return [found[(case, mode)] for case, mode, _, _ in frames]
