#!/usr/bin/env python3
"""Decode speed and peak memory of rgbtool against netpbm's sgitopnm and
ImageMagick's convert, side by side in one run, on generated 4096 by 4096
pictures (RGB and RGBA, run-length and plain) written by convert.

usage: bench/reader/bench-decode.py RGBTOOL [--runs N] [--size N] [--work DIR]

Each decoder runs N times per file, the three interleaved so that they
share the machine's state; the median wall time counts. Peak memory is the
child's maximum resident set. The targets: rgbtool faster than both on
every file, with a peak of at most 2.5 times the decoded image's bytes.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(argv, stdout_path=None):
    """Runs argv to completion; returns (seconds, peak resident kilobytes)."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if stdout_path:
        out.close()
    if proc.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed ({proc.returncode}): {err.strip()}")
    return elapsed, usage.ru_maxrss


def make_pictures(work, size):
    """Four SGI files by convert: a smooth gradient with a noisy square and
    a disk, so run-length rows mix long runs and literal stretches."""
    src = os.path.join(work, "src.ppm")
    subprocess.run(
        ["convert", "-size", f"{size}x{size}", "gradient:#203040-#e0d0c0",
         "(", "-size", f"{size * 3 // 8}x{size * 3 // 8}", "-seed", "5", "plasma:", ")",
         "-gravity", "center", "-composite",
         "-fill", "#c03020", "-draw", f"circle {size // 5},{size // 5} {size // 5},{size // 3}",
         "-depth", "8", src], check=True)
    alpha = os.path.join(work, "src.pam")
    subprocess.run(
        ["convert", src,
         "(", "-size", f"{size}x{size}", "radial-gradient:white-black", ")",
         "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-depth", "8", alpha],
         check=True)
    files = []
    for name, source, channels in (("RGB", src, 3), ("RGBA", alpha, 4)):
        for kind, compress in (("run-length", "RLE"), ("plain", "None")):
            path = os.path.join(work, f"{name.lower()}-{compress.lower()}.rgb")
            subprocess.run(["convert", source, "-compress", compress, "-depth", "8", "sgi:" + path], check=True)
            files.append((f"{name} {kind}", path, channels))
    os.remove(src)
    os.remove(alpha)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("rgbtool")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size", type=int, default=4096)
    parser.add_argument("--work", help="scratch directory (default: a new one under the system's temp)")
    args = parser.parse_args()
    for tool in ("convert", "sgitopnm"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed (scripts/deps.sh bench installs it)")

    work = tempfile.mkdtemp(prefix="reader-bench-", dir=args.work)
    try:
        files = make_pictures(work, args.size)
        out = os.path.join(work, "out")
        decoders = (
            ("rgbtool", lambda f: ([args.rgbtool, "decode", f, out + ".pam"], None)),
            ("sgitopnm", lambda f: (["sgitopnm", "-quiet", f], out + ".ppm")),
            ("convert", lambda f: (["convert", "sgi:" + f, "pam:" + out + ".im.pam"], None)),
        )
        print(f"{args.size} x {args.size} pixels, median of {args.runs} runs each, wall time")
        print(f"{'file':16} {'MB':>6} {'rgbtool':>9} {'sgitopnm':>9} {'convert':>9}"
              f" {'vs sgitopnm':>12} {'vs convert':>11} {'peak MB':>8} {'peak/decoded':>13}")
        met = True
        for label, path, channels in files:
            times = {name: [] for name, _ in decoders}
            peaks = {name: [] for name, _ in decoders}
            for _ in range(args.runs):
                for name, argv_of in decoders:
                    argv, stdout_path = argv_of(path)
                    seconds, peak = run(argv, stdout_path)
                    times[name].append(seconds)
                    peaks[name].append(peak)
            median = {name: statistics.median(t) for name, t in times.items()}
            decoded = args.size * args.size * channels
            peak = max(peaks["rgbtool"]) * 1024
            vs_sgi = median["sgitopnm"] / median["rgbtool"]
            vs_im = median["convert"] / median["rgbtool"]
            ratio = peak / decoded
            ok = vs_sgi > 1 and vs_im > 1 and ratio <= 2.5
            met = met and ok
            print(f"{label:16} {os.path.getsize(path) / 1e6:6.1f} {median['rgbtool']:8.3f}s"
                  f" {median['sgitopnm']:8.3f}s {median['convert']:8.3f}s {vs_sgi:11.2f}x {vs_im:10.2f}x"
                  f" {peak / 1e6:8.1f} {ratio:12.2f}x {'' if ok else ' MISSED'}")
        print("targets met" if met else "targets MISSED")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
