"""Compares the validation frames with the reference pictures.

Each frame is measured against limits found by comparing the pictures of
independent rasterizers (llvmpipe, softpipe, zink), of GLs changed only
where OpenGL leaves the choice to the implementation (validation/glsim.c
simulates them) and of deliberately broken builds (docs/validation.md has
the figures). The measures, their limits and the frames each judges are
the table MEASURES (measures.py); the report, the table, the JUnit file,
the HTML page and the figures in words all come from it.

compare FRAMES REFERENCES [--out DIR] [--expected FILE] [--junit FILE]
        [--renderer NAME] [--headless] [--jobs N] [--table] [--cache DIR]:
prints a line per failing frame (its case, mode and the measures over
their limits), how many hold and what the failing frames share; writes
the whole table (case, mode, verdict, every measure) into DIR/table.txt
(--table prints it too), the frame, reference and difference images of
each failing case and index.html showing them into DIR, the verdicts as
JUnit XML into FILE (with --cache, the rows of frames that hold are kept
in DIR and a frame compared before is not measured again), and exits 0
when every case holds (or fails exactly as the expected file says), 1
otherwise, 77 when every frame read back black from a GL whose frames may
be unreadable here (the renderer and --headless say which).
references FRAMES REFERENCES: writes the immediate-mode frames as the new
reference pictures.
junit-error FILE NAME MESSAGE: writes a JUnit file of one case that could
not be judged (an error), for a run that could not take its frames.
wait-socket PATH PID [--seconds S]: waits until a server (PID) accepts a
connection on the Unix socket PATH; 1 when it ends or the time runs out.
out-folder DIR [--check] [--default]: makes DIR validate's output folder
(outdir.py: new, empty, or validate's own; --default: the default
folder, its own by its place), or with --check only says whether it may
be; 2, with the reason, for a folder that is not validate's (compare's
--out is held to the same), 1 when it cannot be made.
Each frame NAME.MODE.ppm has its fields (engine, style, block, box, mode)
beside it in NAME.MODE.json; the comparer reads them, not the name.
"""
import argparse
import json
import os
import re
import socket
import sys
import time

from .outdir import claim, refusal

# The measuring's modules, numpy's and Pillow's among them, are imported
# by the commands that use them: ./validate runs the small ones (the
# output folder's, the frames named by a pattern, a socket's) several
# times a run, and a tenth of a second of imports each time adds up over
# the suite's hundreds of runs.


def black_frames_status(renderer, headless):
    """When every frame read back black: 77 (cannot validate here) from a
    GL whose frames in a window may be unreadable here (zink's, or an
    unnamed display's), 1 from one that always reads its frames back
    (llvmpipe, softpipe, virgl's, and every off-screen frame), where black
    means nothing was drawn."""
    if headless or renderer in ("llvmpipe", "softpipe", "virgl", "virgl-gles"):
        return 1
    return 77


def compare(args):
    from .diagnosis import diagnose
    from .frames import frame_files, read_expected
    from .junit import write_junit
    from .page import write_page
    from .pool import idle_cpus, measure_all
    from .report import failing_lines, table_lines, where, wrapped

    frames = frame_files(args.frames)
    if not frames:
        sys.exit("compare: no frames were drawn")
    expected = read_expected(args.expected)
    if args.out:
        status, why = claim(args.out)
        if status:
            print(f"compare: {why}", file=sys.stderr)
            return status
    names = measure_names(args.measures) if args.measures else None
    if names is None and args.measures:
        return 2
    rows = measure_all(frames, args.references, args.out, args.jobs or idle_cpus(), args.cache, names)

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

    table = table_lines(rows, expected)
    if args.table:
        print("\n".join(table))
    failed = {(r["case"], r["mode"]) for r in rows if r["verdict"] != "holds"}
    for line in failing_lines(rows, expected):
        print(line)
    print(f"{len(rows) - len(failed)} of {len(rows)} frames hold.")
    diagnosis = diagnose(rows)
    if diagnosis:
        print("What the failing frames share, and the GL feature it points at:")
        for text in diagnosis:
            print("\n".join(wrapped(text, "  ")))
    if args.out:
        with open(os.path.join(args.out, "table.txt"), "w") as f:
            f.write("\n".join(table) + "\n")
        page = os.path.join(args.out, "index.html")
        if failed:
            write_page(page, rows, expected, diagnosis, args.frames)
            said = where("The whole table, and each failing case's pictures (index.html):", args.out)
        else:
            if os.path.exists(page):
                os.remove(page)  # a failing run's before this one
            said = where("The whole table:", os.path.join(args.out, "table.txt"))
        print("\n".join(said))
    if args.junit:
        write_junit(args.junit, args.junit_name or "gl", rows, expected)
    if not expected:
        return 1 if failed else 0
    surprises = sorted(failed - set(expected))
    healed = sorted(set(expected) - failed)
    for case, mode in surprises:
        print(f"unexpected failure: {case} {mode}")
    for case, mode in healed:
        print("\n".join(wrapped(f"expected to fail but holds: {case} {mode} (remove it from {args.expected})",
                                "  ")))
    if not surprises and not healed:
        print("\n".join(wrapped(f"Every failure is one that {args.expected} expects on this GL.", "  ")))
    return 1 if surprises or healed else 0


def references(args):
    from PIL import Image

    from .frames import frame_files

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


def out_folder(args):
    """0 when the folder is (or, with --check, may be made) validate's
    output folder; 2 for one that is someone else's, 1 for one that
    cannot be made, with the reason."""
    if args.check:
        why = refusal(args.dir, args.default)
        status = 2 if why else 0
    else:
        status, why = claim(args.dir, args.default)
    if why:
        print(f"validate: {why}", file=sys.stderr)
    return status


def junit_error(args):
    """A suite of one case in error: the frames could not be taken."""
    from .junit import write_junit_error

    write_junit_error(args.file, args.name, args.message)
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


def measure_names(listed, who="compare"):
    """The set of measures named in listed (separated by commas), or None,
    said why, when one is named no measure."""
    from .measures import BY_NAME

    names = set(listed.split(","))
    unknown = sorted(names - set(BY_NAME))
    if unknown:
        print(f"{who}: no measure is named {', '.join(unknown)} (the measures: {', '.join(BY_NAME)})",
              file=sys.stderr)
        return None
    return names


def check_measures(args):
    return 0 if measure_names(args.names, "validate") is not None else 2


def frame_ids(args):
    """Prints the frames (CASE.MODE) of the demo's table, read from standard
    input as democases prints it, whose case name matches the pattern; with
    @immediate or @lists at its end, in that mode alone."""
    pattern, mode = args.pattern, None
    for m in ("immediate", "lists"):
        if pattern.endswith("@" + m):
            pattern, mode = pattern[:-len(m) - 1], m
    try:
        matcher = re.compile(pattern)
    except re.error as e:
        print(f"validate: --cases {args.pattern}: not a regular expression ({e})", file=sys.stderr)
        return 2
    table = json.load(sys.stdin)
    ids = [f"{f['case']}.{f['mode']}" for f in table["frames"]
           if matcher.search(f["case"]) and mode in (None, f["mode"])]
    if not ids:
        print(f"validate: --cases {args.pattern} names no frame", file=sys.stderr)
        return 2
    print(" ".join(ids))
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
    c.add_argument("--renderer", default="", help="Mesa's driver that drew the frames (none: the display's GL)")
    c.add_argument("--headless", action="store_true", help="the frames were drawn off-screen")
    c.add_argument("--jobs", type=int,
                   help="processes comparing frames (default: the CPUs the load leaves idle, 8 at most)")
    c.add_argument("--table", action="store_true", help="also print the whole table")
    c.add_argument("--cache", help="a directory of the rows of frames that held, kept for later runs: a frame "
                   "compared before (the same bytes, reference and comparer) is not measured again")
    c.add_argument("--measures", help="the measures to work out, by name, separated by commas (default: all)")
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
    o = sub.add_parser("out-folder")
    o.add_argument("dir")
    o.add_argument("--check", action="store_true", help="say whether it may be, and write nothing")
    o.add_argument("--default", action="store_true", help="the default folder, validate's own by its place")
    o.set_defaults(run=out_folder)
    n = sub.add_parser("measure-names")
    n.add_argument("names")
    n.set_defaults(run=check_measures)
    f = sub.add_parser("frame-ids")
    f.add_argument("pattern")
    f.set_defaults(run=frame_ids)
    args = parser.parse_args(argv[1:])
    return args.run(args)
