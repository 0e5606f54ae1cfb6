#!/usr/bin/python3
"""Decode speed and peak memory of rgbtool against Pillow's SGI decoder,
netpbm's sgitopnm and ImageMagick's convert, side by side in one run, on
generated 4096 by 4096 pictures: RGB and RGBA, run-length and plain, 8 and
16 bits a sample.

usage: bench/reader/bench-decode.py RGBTOOL [--runs N] [--size N] [--work DIR]

Before timing, every decoder's output of every file is checked to hold the
same samples as rgbtool's (sgitopnm gives colour only, so only colour is
compared for RGBA; Pillow gives 8 bits a sample, so it is compared with
the high bytes of 16-bit ones), and the run-length 16-bit RGBA file, which
this script encodes itself, to decode to exactly the plain one's samples.
Then each decoder runs N times per file, the four interleaved so that they
share the machine's state; the median wall time counts. Peak memory is the
child's maximum resident set. The targets: rgbtool at least twice as fast
as the fastest of the others on every file, with a peak of at most 64 MiB.
"""
import argparse
import array
import os
import re
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import traceback

SPEED_TARGET = 2.0
PEAK_TARGET = 64 << 20

# Pillow decodes (load() reads every row) and writes the samples as PPM, or
# for RGBA as a PAM of its own bytes (Pillow writes no PAM).
PILLOW_SCRIPT = r"""
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
if im.mode == "RGBA":
    with open(sys.argv[2], "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % im.size)
        f.write(im.tobytes())
else:
    im.save(sys.argv[2], "PPM")
"""


def run(argv, stdout_path=None):
    """Runs argv to completion; returns (seconds, peak resident bytes)."""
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
    return elapsed, usage.ru_maxrss * 1024


def pillow_python():
    """Debian's interpreter, the one every script of the project runs on
    (docs/testing.md), once it is known to have Debian's Pillow."""
    python = "/usr/bin/python3"
    if subprocess.run([python, "-c", "import PIL"], stderr=subprocess.DEVNULL).returncode != 0:
        sys.exit("Pillow is needed (python3-pil; scripts/deps.sh bench installs it)")
    return python


def read_netpbm(path):
    """(width, height, depth, bytes a sample, samples) of a P6 PPM or P7 PAM."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"P7\n"):
        end = data.index(b"ENDHDR\n") + 7
        fields = dict(line.split(b" ", 1) for line in data[3:end - 7].split(b"\n") if b" " in line)
        width, height = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
        depth, maxval = int(fields[b"DEPTH"]), int(fields[b"MAXVAL"])
    else:
        words, at = [], 2
        while len(words) < 3:
            while data[at:at + 1].isspace():
                at += 1
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            words.append(int(data[start:at]))
        width, height, maxval = words
        depth, end = 3, at + 1
    size = 2 if maxval > 255 else 1
    samples = data[end:]
    if len(samples) != width * height * depth * size:
        sys.exit(f"{path}: {len(samples)} bytes of samples, not {width * height * depth * size}")
    return width, height, depth, size, samples


def colour_of(depth, size, samples):
    """The first three channels of each pixel."""
    if depth == 3:
        return samples
    out = bytearray(len(samples) // 4 * 3)
    for z in range(3):
        for b in range(size):
            out[z * size + b::3 * size] = samples[z * size + b::4 * size]
    return bytes(out)


# Three or more equal words are worth a repeat packet; a pair costs as much
# either way and would split a copy packet. One character a word, so that a
# match cannot start inside a word.
REPEAT = re.compile(r"(.)\1{2,}", re.S)


def rle16_row(row):
    """One row of big-endian 16-bit samples as 16-bit run-length packets: a
    count word (low 7 bits the count, 0x80 for a copy) followed by that many
    words to copy, or by one word to repeat; a zero word ends the row."""
    words = array.array("H", row)
    if sys.byteorder == "little":
        words.byteswap()
    text = "".join(map(chr, words))
    packets = []

    def copy(start, end):
        while start < end:
            n = min(end - start, 127)
            packets.append(struct.pack(">H", 0x80 | n) + row[2 * start:2 * (start + n)])
            start += n

    at = 0
    for match in REPEAT.finditer(text):
        copy(at, match.start())
        value = row[2 * match.start():2 * match.start() + 2]
        left = match.end() - match.start()
        while left:
            n = min(left, 127)
            packets.append(struct.pack(">H", n) + value)
            left -= n
        at = match.end()
    copy(at, len(words))
    packets.append(b"\0\0")
    return b"".join(packets)


def write_rle16(pam, path):
    """A run-length 16-bit SGI file of a 16-bit PAM's samples: the 512-byte
    header, the row start and row length tables (one big-endian 32-bit entry
    a row of each channel, channel by channel), then the rows, bottom row
    first as the format stores them."""
    width, height, depth, size, samples = read_netpbm(pam)
    if size != 2:
        sys.exit(f"{pam}: not 16 bits a sample")
    values = array.array("H", samples)
    header = struct.pack(">hBBHHHHii4x80si", 474, 1, 2, 3, width, height, depth,
                         min(values), max(values), b"", 0)
    del values
    header += bytes(512 - len(header))
    stride = width * depth * 2
    rows = []
    for z in range(depth):
        for y in range(height):
            line = samples[(height - 1 - y) * stride:(height - y) * stride]
            row = bytearray(width * 2)
            row[0::2] = line[2 * z::2 * depth]
            row[1::2] = line[2 * z + 1::2 * depth]
            rows.append(rle16_row(bytes(row)))
    starts, at = [], 512 + 8 * len(rows)
    for row in rows:
        starts.append(at)
        at += len(row)
    with open(path, "wb") as f:
        f.write(header)
        f.write(struct.pack(f">{len(rows)}I", *starts))
        f.write(struct.pack(f">{len(rows)}I", *(len(row) for row in rows)))
        f.writelines(rows)


def in_child(what, function, *args):
    """Runs function in a process of its own. A child inherits its parent's
    peak memory when it starts a program, so whatever holds a whole picture
    stays out of this process, whose peak every decoder timed would show."""
    sys.stdout.flush()
    sys.stderr.flush()
    pid = os.fork()
    if pid == 0:
        status = 1
        try:
            function(*args)
            status = 0
        except SystemExit as stop:
            print(stop, file=sys.stderr)
        except BaseException:
            traceback.print_exc()
        finally:
            sys.stdout.flush()
            sys.stderr.flush()
            os._exit(status)
    _, status = os.waitpid(pid, 0)
    if status != 0:
        sys.exit(f"{what}: failed")


def check_outputs(files, same, decoders):
    """Exits unless every decoder gives rgbtool's samples of every file (as
    far as it keeps them) and the pairs in same decode alike."""
    differ = False
    kept = {}
    for label, path, _ in files:
        outputs = {}
        for name, argv_of, result in decoders:
            argv, stdout_path = argv_of(path)
            run(argv, stdout_path)
            outputs[name] = read_netpbm(result)
        if any(label in pair for pair in same):
            kept[label] = outputs["rgbtool"]
        w, h, depth, size, ours = outputs["rgbtool"]
        for name, _, _ in decoders[1:]:
            pw, ph, pdepth, psize, theirs = outputs[name]
            mine = ours
            if pdepth != depth:
                mine, theirs = colour_of(depth, size, ours), colour_of(pdepth, psize, theirs)
            if psize != size:
                mine = mine[0::2]
            if (pw, ph) != (w, h) or mine != theirs:
                print(f"{label}: {name} decodes {path} differently from rgbtool", file=sys.stderr)
                differ = True
    for first, second in same:
        if kept[first] != kept[second]:
            print(f"{first} and {second} hold one picture, but rgbtool decodes them differently",
                  file=sys.stderr)
            differ = True
    if differ:
        sys.exit("outputs differ; nothing timed")


def make_pictures(work, size):
    """SGI files of a smooth gradient with a noisy square and a disk, so
    run-length rows mix long runs and literal stretches. convert writes the
    8-bit ones and the plain 16-bit ones (its 16-bit files are always plain),
    pnmtosgi the run-length 16-bit RGB one (it writes no alpha). No tool at
    hand writes run-length 16-bit RGBA, so this script encodes that one from
    the picture of the plain 16-bit RGBA file. Returns the files and the
    pairs of them that must decode to the same samples."""
    files, same = [], []
    for depth in (8, 16):
        src = os.path.join(work, f"src{depth}.ppm")
        subprocess.run(
            ["convert", "-size", f"{size}x{size}", "gradient:#203040-#e0d0c0",
             "(", "-size", f"{size * 3 // 8}x{size * 3 // 8}", "-seed", "5", "plasma:", ")",
             "-gravity", "center", "-composite",
             "-fill", "#c03020", "-draw", f"circle {size // 5},{size // 5} {size // 5},{size // 3}",
             "-depth", str(depth), src], check=True)
        alpha = os.path.join(work, f"src{depth}.pam")
        subprocess.run(
            ["convert", src,
             "(", "-size", f"{size}x{size}", "radial-gradient:white-black", ")",
             "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-depth", str(depth), alpha],
            check=True)
        for name, source, channels in (("RGB", src, 3), ("RGBA", alpha, 4)):
            for kind, compress in (("run-length", "RLE"), ("plain", "None")):
                label = f"{name} {kind} {depth}"
                path = os.path.join(work, f"{name.lower()}-{compress.lower()}-{depth}.rgb")
                if depth == 16 and kind == "run-length" and channels == 4:
                    in_child("writing " + path, write_rle16, source, path)
                    same.append((label, f"{name} plain {depth}"))
                elif depth == 16 and kind == "run-length":
                    with open(path, "wb") as f:
                        subprocess.run(["pnmtosgi", "-rle", source], stdout=f, check=True)
                else:
                    subprocess.run(["convert", source, "-compress", compress, "-depth", str(depth), "sgi:" + path],
                                   check=True)
                files.append((label, path, channels))
        os.remove(src)
        os.remove(alpha)
    return files, same


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("rgbtool")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size", type=int, default=4096)
    parser.add_argument("--work", help="scratch directory (default: a new one under the system's temp)")
    args = parser.parse_args()
    for tool in ("convert", "sgitopnm", "pnmtosgi"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed (scripts/deps.sh bench installs it)")
    python = pillow_python()

    work = tempfile.mkdtemp(prefix="reader-bench-", dir=args.work)
    try:
        files, same = make_pictures(work, args.size)
        out = os.path.join(work, "out")
        decoders = (
            ("rgbtool", lambda f: ([args.rgbtool, "decode", f, out + ".pam"], None), out + ".pam"),
            ("Pillow", lambda f: ([python, "-c", PILLOW_SCRIPT, f, out + ".pil"], None), out + ".pil"),
            ("sgitopnm", lambda f: (["sgitopnm", "-quiet", f], out + ".ppm"), out + ".ppm"),
            ("convert", lambda f: (["convert", "sgi:" + f, "pam:" + out + ".im.pam"], None), out + ".im.pam"),
        )
        peers = [name for name, _, _ in decoders[1:]]

        # Same samples from everyone before anything is timed; the
        # pictures are held in a process of their own.
        in_child("the check of the outputs", check_outputs, files, same, decoders)
        print("outputs checked: every decoder gives rgbtool's samples")

        print(f"{args.size} x {args.size} pixels, median of {args.runs} runs each, wall time; "
              "ratio = fastest other / rgbtool")
        print(f"{'file':20} {'MB':>6} {'rgbtool':>9} {'Pillow':>9} {'sgitopnm':>9} {'convert':>9}"
              f" {'ratio':>7} {'peak MiB':>9}")
        met = True
        for label, path, channels in files:
            times = {name: [] for name, _, _ in decoders}
            peaks = {name: [] for name, _, _ in decoders}
            for _ in range(args.runs):
                for name, argv_of, _ in decoders:
                    argv, stdout_path = argv_of(path)
                    seconds, peak = run(argv, stdout_path)
                    times[name].append(seconds)
                    peaks[name].append(peak)
            median = {name: statistics.median(t) for name, t in times.items()}
            peak = max(peaks["rgbtool"])
            ratio = min(median[name] for name in peers) / median["rgbtool"]
            ok = ratio >= SPEED_TARGET and peak <= PEAK_TARGET
            met = met and ok
            print(f"{label:20} {os.path.getsize(path) / 1e6:6.1f} {median['rgbtool']:8.3f}s"
                  f" {median['Pillow']:8.3f}s {median['sgitopnm']:8.3f}s {median['convert']:8.3f}s"
                  f" {ratio:6.2f}x {peak / 2**20:9.1f}{'' if ok else '  MISSED'}")
        own = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
        print(f"(a peak of {own:.1f} MiB or less is this script's own, which a child inherits when it starts)")
        print("targets met" if met else "targets MISSED")
        return 0 if met else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
