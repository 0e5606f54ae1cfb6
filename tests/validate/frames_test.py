#!/usr/bin/python3
"""What the frame grabber writes beside each frame, checked on llvmpipe.

headless: drawn headless, plainly and through validation/glsim.c's
precision and text switches. The precision each frame reports; the
information line's text, mask and pixels, against the line formed here
from the engines' names and drawn here from freeglut's own font data
(read with ctypes, not through the grabber); each part map against the
frame it was drawn beside; and each switch doing what it says.
window: a real 16-bit screen (Xvfb at depth 16) reports a 5-6-5
framebuffer, gives the part maps of a 24-bit one, and holds only the
levels the 5-6-5 simulation reads back; a window of 4 samples reports
them, and gives the part maps of one.

Usage: frames_test.py BUILD_DIR headless|window
Exit 0 when every check holds, 1 with each failure named, 77 when the GL
or the X server to draw with is not there.
"""
import ctypes
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

SKIP = 77
WIDTH, HEIGHT = 800, 500
# The demo's clear colour 0.3 at 8 bits a channel: 76.5, which a GL may
# store as either level next to it.
CLEAR_LEVELS = (76, 77)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


def skip(why):
    print("SKIP:", why)
    sys.exit(SKIP)


def llvmpipe_env(extra=None):
    env = dict(os.environ)
    env.update(__GLX_VENDOR_LIBRARY_NAME="mesa", LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe")
    mesa_egl = "/usr/share/glvnd/egl_vendor.d/50_mesa.json"
    if os.access(mesa_egl, os.R_OK):
        env["__EGL_VENDOR_LIBRARY_FILENAMES"] = mesa_egl
    env.update(extra or {})
    return env


def grab(build, out, program, env, switches=None, args=()):
    """Runs a grabber into out; the frames as {(case, mode): fields}."""
    env = dict(env)
    if switches:
        env.update(GLSIM=switches, GLSIM_REPORT=os.path.join(out, "report"),
                   LD_PRELOAD=os.path.join(build, "libglsim.so"))
    os.makedirs(out)
    run = subprocess.run([os.path.join(build, program), out, *args], cwd=build, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
    if run.returncode != 0:
        if "Unable to create OpenGL" in run.stderr and not switches:
            skip("no GL context for %s here: %s" % (program, run.stderr.strip()))
        print(run.stderr)
        check(False, "%s %s ended with status %d" % (program, switches or "", run.returncode))
        return {}
    frames = {}
    for line in run.stdout.splitlines():
        if line.startswith("frame "):
            case, mode = line.split()[1:3]
            with open(os.path.join(out, "%s.%s.json" % (case, mode))) as f:
                frames[(case, mode)] = json.load(f)
    check(len(frames) == 50, "%s %s drew %d frames, not 50" % (program, switches or "", len(frames)))
    if switches:
        with open(os.path.join(out, "report")) as f:
            counts = dict(line.split() for line in f)
        for word in switches.split(","):
            name = word.split(":")[0]
            counted = "rgb565" if name.startswith("rgb565") else name
            check(int(counts.get(counted, 0)) > 0, "%s changed no call" % word)
    return frames


def picture(out, name):
    return np.asarray(Image.open(os.path.join(out, name))).astype(int)


def frame(out, case, mode):
    return picture(out, "%s.%s.ppm" % (case, mode))


# freeglut's 8x13 font, read here from its library as the record it
# exports: each glyph its width, then a byte a row, bottom row first.
class Font(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("quantity", ctypes.c_int), ("height", ctypes.c_int),
                ("characters", ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))),
                ("xorig", ctypes.c_float), ("yorig", ctypes.c_float)]


def open_font():
    for name in ("libglut.so.3.12", "libglut.so.3"):
        try:
            return Font.in_dll(ctypes.CDLL(name), "fgFontFixed8x13")
        except OSError:
            continue
    skip("no freeglut library to read the 8x13 font from")


def draw_text(font, text, origin, mirrored=False):
    """The pixels glBitmap sets for text at the raster position origin,
    top row first as the pictures are: True where a glyph covers; with
    mirrored, each glyph the other way round in its own width."""
    mask = np.zeros((HEIGHT, WIDTH), bool)
    x = float(origin[0])
    for ch in text.encode():
        glyph = font.characters[ch]
        width = glyph[0]
        left = int(np.floor(x - font.xorig))
        bottom = int(np.floor(origin[1] - font.yorig))
        for row in range(font.height):
            bits = glyph[1 + row]
            for i in range(width):
                if bits & (0x80 >> i):
                    mask[HEIGHT - 1 - (bottom + row), left + (width - 1 - i if mirrored else i)] = True
        x += width
    return mask


def text_box(mask):
    rows, cols = np.nonzero(mask)
    return slice(rows.min() - 3, rows.max() + 4), slice(cols.min() - 3, cols.max() + 12)


def packed(pixels):
    """Each pixel's colour as one number, 0xRRGGBB."""
    return (pixels[..., 0] << 16) | (pixels[..., 1] << 8) | pixels[..., 2]


def white(pixels):
    return (pixels == 255).all(axis=-1)


def headless(build, work):
    if not os.access(os.path.join(build, "validateframes-headless"), os.X_OK):
        skip("no headless frame grabber built (libegl-dev missing)")
    env = llvmpipe_env()
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    # The engines' names and the information line's format and words, as the demo spells them.
    table = json.loads(subprocess.run([os.path.join(build, "democases")], stdout=subprocess.PIPE, text=True,
                                      check=True).stdout)
    names = {e["id"]: e["name"] for e in table["engines"]}
    info = table["info_line"]
    font = open_font()
    plain = os.path.join(work, "plain")
    frames = grab(build, plain, "validateframes-headless", env)

    # What every frame carries, and its line and parts on the plain GL.
    for (case, mode), f in sorted(frames.items()):
        where = "%s %s" % (case, mode)
        check(f["colour_bits"][:3] == [8, 8, 8] and f["colour_bits"][3] in (0, 8),
              "%s: colour bits %s on an 8-bit framebuffer" % (where, f["colour_bits"]))
        check(f["texture_bits"] == [8, 8, 8, 0], "%s: texture bits %s for GL_RGB on llvmpipe" % (where, f["texture_bits"]))
        check(f["samples"] == 0 and f["sample_buffers"] == 0, "%s: multisampled" % where)
        expected = info["format"] % (names[f["engine"]], 0, info[mode])
        check(f["info_text"] == expected, "%s: info_text %r, not %r" % (where, f["info_text"], expected))
        drawn = draw_text(font, expected, f["info_origin"])
        mask = picture(plain, f["text_mask"]) == 255
        check((mask == drawn).all(), "%s: the text mask differs from the line drawn from the font in %d pixels"
              % (where, (mask != drawn).sum()))
        pixels = frame(plain, case, mode)
        box = text_box(drawn)
        covered = white(pixels[box])
        if f["box"]:  # the box's white lines run behind the text
            check(covered[drawn[box]].all(), "%s: a pixel of the glyphs is not white" % where)
        else:
            check((covered == drawn[box]).all(), "%s: the white pixels of the line are not the glyphs' (%d differ)"
                  % (where, (covered != drawn[box]).sum()))

        parts = packed(picture(plain, f["parts_map"]))
        part = {name: (c[0] << 16) | (c[1] << 8) | c[2] for name, c in f["parts"].items()}
        colours = {c: name for name, c in part.items()}
        check(len(colours) == len(part), "%s: two parts share a colour" % where)
        seen = {colours.get(c, "?") for c in np.unique(parts).tolist()}
        check("?" not in seen, "%s: the part map holds a colour of no part" % where)
        want = {"background", "crankshaft", "piston", "rod", "info"}
        want |= {"block"} if f["block"] else set()
        want |= {"box-lines", "box-walls"} if f["box"] else set()
        check(seen == want, "%s: the parts drawn are %s, not %s" % (where, sorted(seen), sorted(want)))
        check(((parts == part["info"]) == drawn).all(), "%s: the info part is not the glyphs" % where)
        # Where the map and its neighbours are all background, the frame
        # shows the clear colour and nothing else.
        bg = parts == part["background"]
        inner = np.zeros_like(bg)
        inner[1:-1, 1:-1] = True
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                inner[1:-1, 1:-1] &= bg[1 + dy:HEIGHT - 1 + dy, 1 + dx:WIDTH - 1 + dx]
        background = pixels[inner]
        level = background[0, 0]
        check(level in CLEAR_LEVELS and (background == level).all(),
              "%s: %d pixels of the background part are not the clear colour"
              % (where, (background != level).any(axis=1).sum()))
    for case, mode in frames:
        if mode == "lists":
            a, b = picture(plain, "%s.immediate.parts.ppm" % case), picture(plain, "%s.lists.parts.ppm" % case)
            a[HEIGHT - 30:, :360] = b[HEIGHT - 30:, :360] = 0
            check((a == b).all(), "%s: the part maps of the two modes differ outside the line" % case)

    def run(switches):
        return os.path.join(work, switches.replace(":", "_")), grab(
            build, os.path.join(work, switches.replace(":", "_")), "validateframes-headless", env, switches)

    # The precision switches: what the frames report, and the levels they hold.
    rounded, got = run("rgb565")
    truncated, got_t = run("rgb565-truncated")
    texture, got_x = run("texture-5bit")
    for (case, mode), f in sorted(frames.items()):
        where = "%s %s" % (case, mode)
        for out, g, name in ((rounded, got, "rgb565"), (truncated, got_t, "rgb565-truncated")):
            if (case, mode) not in g:
                continue
            check(g[(case, mode)]["colour_bits"] == [5, 6, 5, 0], "%s %s: colour bits %s" % (name, where, g[(case, mode)]["colour_bits"]))
            check(g[(case, mode)]["texture_bits"] == [8, 8, 8, 0], "%s %s: the texture's bits moved" % (name, where))
            check((picture(out, f["parts_map"]) == picture(plain, f["parts_map"])).all(),
                  "%s %s: the part map is not the 24-bit one" % (name, where))
        if (case, mode) in got and (case, mode) in got_t:
            r, t = frame(rounded, case, mode), frame(truncated, case, mode)
            check((t <= r).all(), "%s: truncation gives a level above rounding's" % where)
        if (case, mode) in got_x:
            check(got_x[(case, mode)]["texture_bits"] == [5, 5, 5, 0], "texture-5bit %s: texture bits %s"
                  % (where, got_x[(case, mode)]["texture_bits"]))
            changed = (frame(texture, case, mode) != frame(plain, case, mode)).any()
            check(changed == (f["style"] == "reflection"),
                  "texture-5bit %s: the frame %s" % (where, "changed" if changed else "did not change"))
    if got and got_t:
        moved = sum((frame(truncated, c, m) < frame(rounded, c, m)).sum() for c, m in frames)
        check(moved > 0, "rgb565-truncated drew every level as rgb565 does")

    # Four samples: reported as the GL has them, the part maps those of one
    # sample, and the edges covered. Outside a filled frame's silhouette
    # (the background part's pixels beside another part), one sample a
    # pixel leaves every pixel the clear colour; four cover some of them
    # in part, the share of those an edge crosses off their middles.
    many, got_m = run("multisample:4")
    for (case, mode), f in sorted(frames.items()):
        if (case, mode) not in got_m:
            continue
        where = "multisample:4 %s %s" % (case, mode)
        g = got_m[(case, mode)]
        check(g["sample_buffers"] == 1 and g["samples"] == 4,
              "%s: %d sample buffers of %d samples" % (where, g["sample_buffers"], g["samples"]))
        parts = picture(plain, f["parts_map"])
        check((picture(many, f["parts_map"]) == parts).all(), "%s: the part map is not one sample's" % where)
        if f["style"] == "wireframe":
            continue
        bg = (parts == f["parts"]["background"]).all(axis=2)
        beside = np.zeros_like(bg)
        beside[1:, :] |= ~bg[:-1, :]
        beside[:-1, :] |= ~bg[1:, :]
        beside[:, 1:] |= ~bg[:, :-1]
        beside[:, :-1] |= ~bg[:, 1:]
        outline = bg & beside
        one, four = frame(plain, case, mode)[outline], frame(many, case, mode)[outline]
        clear = frame(plain, case, mode)[bg & ~beside][0]
        share_one, share_four = (one != clear).any(axis=1).mean(), (four != clear).any(axis=1).mean()
        check(share_one == 0, "%s: one sample covers %.0f %% of the outline" % (where, 100 * share_one))
        check(share_four >= 0.15, "%s: four samples cover only %.0f %% of the outline" % (where, 100 * share_four))
        # A pixel covered in part is a mixture: more than 4 levels from
        # every pixel of the one-sample frame within one pixel (a read-back
        # of one sample a pixel would give one of them).
        ys, xs = np.nonzero(outline)
        covered = (four != clear).any(axis=1)
        ys, xs = ys[covered], xs[covered]
        single = np.pad(frame(plain, case, mode), ((1, 1), (1, 1), (0, 0)), mode="edge")
        mixed = np.ones(len(ys), dtype=bool)
        for dy in range(3):
            for dx in range(3):
                mixed &= np.abs(four[covered] - single[ys + dy, xs + dx]).max(axis=1) > 4
        check(len(ys) > 0 and mixed.mean() >= 0.5, "%s: %.0f %% of the covered outline is a mixture"
              % (where, 100 * mixed.mean() if len(ys) else 0))

    # The text faults: each draws the line it says it does, and nothing else.
    for switches in ("fault-mirror", "fault-text-right:2", "fault-text-right:5", "fault-fps", "fault-mode-name"):
        out, got = run(switches)
        for (case, mode), f in sorted(got.items()):
            where = "%s %s" % (switches, case + " " + mode)
            text = f["info_text"]
            right = 0
            if switches == "fault-fps":
                text = text.replace("FPS", "fps")
            elif switches == "fault-mode-name":
                text = text.replace(info["lists"], info["immediate"])
            elif switches.startswith("fault-text-right:"):
                right = int(switches.split(":")[1])
            drawn = draw_text(font, text, (f["info_origin"][0] + right, f["info_origin"][1]),
                              mirrored=switches == "fault-mirror")
            pixels, plain_pixels = frame(out, case, mode), frame(plain, case, mode)
            box = text_box(draw_text(font, f["info_text"], f["info_origin"]) | drawn)
            if not f["box"]:
                check((white(pixels[box]) == drawn[box]).all(), "%s: the line is not the one the fault draws" % where)
            outside = np.ones((HEIGHT, WIDTH), bool)
            outside[box] = False
            check((pixels[outside] == plain_pixels[outside]).all(), "%s: the fault moved a pixel outside the line" % where)
            same = (pixels == plain_pixels).all()
            touches = switches != "fault-mode-name" or mode == "lists"
            check(same != touches, "%s: the frame %s" % (where, "did not change" if same else "changed"))


def start_xvfb(depth):
    """A private Xvfb at the depth, on the display it picks: (process, display)."""
    if shutil.which("Xvfb") is None:
        skip("no Xvfb")
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x%d" % depth,
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    text = b""
    deadline = time.monotonic() + 30
    while not text.endswith(b"\n") and time.monotonic() < deadline and server.poll() is None:
        ready, _, _ = select.select([read], [], [], max(0.0, deadline - time.monotonic()))
        if ready:
            piece = os.read(read, 64)
            if not piece:
                break
            text += piece
    os.close(read)
    if not text.strip().isdigit():
        server.kill()
        server.wait()
        skip("Xvfb did not start at depth %d" % depth)
    return server, ":" + text.strip().decode()


def window(build, work):
    if not os.access(os.path.join(build, "validateframes"), os.X_OK):
        check(False, "no validateframes built")
        return
    plain = os.path.join(work, "plain")
    sixteen = os.path.join(work, "sixteen")
    simulated = os.path.join(work, "simulated")
    many = os.path.join(work, "multisampled")
    for depth, out, switches in ((24, plain, None), (16, sixteen, None), (24, simulated, "rgb565"),
                                 (24, many, "multisample:4")):
        server, display = start_xvfb(depth)
        try:
            env = llvmpipe_env({"DISPLAY": display})
            got = grab(build, out, "validateframes", env, switches, ("-geometry", "800x500+0+0"))
        finally:
            server.kill()
            server.wait()
        if out == sixteen:
            sixteen_frames = got
        if out == many:
            many_frames = got
    for (case, mode), f in sorted(many_frames.items()):
        where = "multisample:4: %s %s" % (case, mode)
        check(f["sample_buffers"] == 1 and f["samples"] == 4,
              "%s: %d sample buffers of %d samples" % (where, f["sample_buffers"], f["samples"]))
        check((picture(many, f["parts_map"]) == picture(plain, f["parts_map"])).all(),
              "%s: the part map is not one sample's" % where)
    levels = [set(), set(), set()]
    for (case, mode), f in sorted(sixteen_frames.items()):
        where = "depth 16: %s %s" % (case, mode)
        check(f["colour_bits"] == [5, 6, 5, 0], "%s: colour bits %s" % (where, f["colour_bits"]))
        check((picture(sixteen, f["parts_map"]) == picture(plain, f["parts_map"])).all(),
              "%s: the part map is not the 24-bit screen's" % where)
        pixels = frame(sixteen, case, mode)
        for c in range(3):
            levels[c] |= set(np.unique(pixels[..., c]).tolist())
    check(len(levels[0]) <= 32 and len(levels[1]) <= 64 and len(levels[2]) <= 32,
          "depth 16 holds %s levels of red, green and blue" % [len(l) for l in levels])
    for (case, mode) in sixteen_frames:
        pixels = frame(simulated, case, mode)
        for c in range(3):
            extra = set(np.unique(pixels[..., c]).tolist()) - levels[c]
            check(not extra, "rgb565 %s %s: channel %d has levels no 16-bit screen shows: %s"
                  % (case, mode, c, sorted(extra)[:8]))


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("headless", "window"):
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    if not os.access(os.path.join(build, "libglsim.so"), os.R_OK):
        print("no libglsim.so in", build)
        return 1
    work = tempfile.mkdtemp(prefix="frames-test-")
    try:
        (headless if sys.argv[2] == "headless" else window)(build, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("every check holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
