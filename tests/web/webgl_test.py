#!/usr/bin/python3
"""A browser's WebGL, proved on a page of its own, through web/drive.py as any test drives a page.

tests/web/webgl.html clears a 64x64 canvas to blue and draws an orange
triangle, (1, 0.4, 0) at 8 bits (255, 102, 0), over its lower left half
with a shader, each animation frame. Read back with gl.readPixels (and as
the browser's screenshot shows it), the frame holds, pixel by pixel, what
the triangle's corners give: a pixel is orange when its centre is inside,
blue when outside, either on the long edge. Of the 64 x 64, the 2016 whose
centres are below the edge (x + y < 63: 1 + 2 + ... + 63) are orange. The
key g clears to green; a left drag of (16, -16) moves the triangle right
16 and up 16, and 1776 are then orange (its 48 x 48 rows and columns on
the canvas, less the 528 at or past its edge: 1 + ... + 32). The page's
console line is heard, and the error it throws on t, and no other. The
driver's errors are checked as well: an action it does not know, and a
canvas not on the page (in Chromium). And a driver ended from outside
leaves nothing behind: told to end (SIGTERM, as this test ends a driver
past its time; one beside Chromium's run), it closes its browser and
removes the browser's profile; killed (SIGKILL, as CTest ends a test
past its time; Firefox's run, once its actions are done), its browser
dies with it.

Usage: webgl_test.py firefox|chromium
Exit 0 when every check holds, 1 with each failure named, 77 when the
browser is not installed, or (Firefox) Mesa's EGL, through which it
reaches llvmpipe, is not.
"""
import ctypes.util
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

from checks import check, verdict

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVE = os.path.join(HERE, "..", "..", "web", "drive.py")
PAGE = os.path.join(HERE, "webgl.html")
SKIP = 77
# Below the test's own TIMEOUT (tests/web/web.cmake), so that a driver
# that hangs is ended here, and ends its browser.
DRIVER_SECONDS = 90
SIZE = 64
ORANGE, BLUE, GREEN = (255, 102, 0), (0, 0, 255), (0, 255, 0)

def expected(dx, dy, clear):
    """Each pixel's colour from the triangle's corners moved by (dx, dy) pixels (GL's y up); None on its long edge."""
    picture = {}
    for y in range(SIZE):
        for x in range(SIZE):
            # The corners (0, 0), (64, 0), (0, 64) moved: inside when right of the left side,
            # above the bottom one and below the long one.
            u, v = x + 0.5 - dx, y + 0.5 - dy
            if u + v == SIZE:
                picture[x, y] = None
            else:
                picture[x, y] = ORANGE if (u > 0 and v > 0 and u + v < SIZE) else clear
    return picture


def compare(rows, picture, what):
    """rows: glpixels' rows from the bottom; how many are orange, or None when the frame is not the picture."""
    frame = np.asarray(rows, dtype=np.int32)
    if not check(frame.shape == (SIZE, SIZE, 4), f"{what}: a {SIZE}x{SIZE} frame of RGBA ({frame.shape})"):
        return None
    wrong = [(x, y, frame[y, x].tolist()) for (x, y), colour in picture.items()
             if colour is not None and tuple(frame[y, x]) != colour + (255,)]
    on_edge = [tuple(frame[y, x, :3]) for (x, y), colour in picture.items() if colour is None]
    check(not wrong, f"{what}: {len(wrong)} pixels not as the triangle's corners give, the first {wrong[:3]}")
    clears = {c for c in picture.values() if c is not None and c != ORANGE}
    check(all(c == ORANGE or c in clears for c in on_edge), f"{what}: the long edge's pixels orange or clear")
    return int((frame[:, :, :3] == ORANGE).all(axis=2).sum())


def run_driver(command, tmpdir, end_after=None):
    """The driver run in a TMPDIR of its own, as subprocess.run gives its end; killed (SIGKILL) once it has printed
    end_after values, when asked; past its time told to end, so that it ends its browser."""
    driver = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=dict(os.environ, TMPDIR=tmpdir))
    out = b""
    deadline = time.monotonic() + DRIVER_SECONDS
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([driver.stdout], [], [], left)[0]:
            driver.terminate()
            break
        chunk = os.read(driver.stdout.fileno(), 65536)
        if not chunk:
            break
        out += chunk
        if end_after is not None and out.count(b"\n") >= end_after:
            driver.kill()
            break
    rest, err = driver.communicate()
    err = (err or b"").decode(errors="replace")
    if left <= 0:
        err += f"\n(not done within {DRIVER_SECONDS} s: ended)"
    return subprocess.CompletedProcess(command, driver.returncode, (out + rest).decode(errors="replace"), err)


def processes_in(tmpdir):
    """The processes whose environment names tmpdir as TMPDIR: a driver's and everything it started."""
    mark = f"TMPDIR={tmpdir}".encode()
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if mark in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass  # not a process, or gone
    return found


def check_gone(tmpdir, what):
    """No process of a driver's TMPDIR is left, within a while; any left is killed."""
    deadline = time.monotonic() + 20
    while processes_in(tmpdir) and time.monotonic() < deadline:
        time.sleep(0.1)
    left = processes_in(tmpdir)
    check(not left, f"{what}: the browser ends with its driver: {len(left)} processes left")
    for pid in left:
        os.kill(pid, signal.SIGKILL)


def start_waiting(command, tmpdir):
    """A driver that waits for ever in its own TMPDIR, once its browser shows the page."""
    return subprocess.Popen([*command, "eval=1", "wait=false"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=dict(os.environ, TMPDIR=tmpdir))


def check_told_to_end(driver, tmpdir):
    """Tells a driver of start_waiting to end once its page is open: it closes its browser and removes its
    profile."""
    what = "told to end"
    if not check(driver.stdout.readline().startswith('{"action": "eval=1"'), f"{what}: the driver opened the page"):
        driver.kill()
        driver.communicate()
        return
    driver.terminate()
    try:
        driver.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        driver.kill()
        driver.communicate()
    check(driver.returncode == 128 + signal.SIGTERM, f"{what}: the driver's status {driver.returncode}")
    check_gone(tmpdir, what)
    check(not os.listdir(tmpdir), f"{what}: the browser's profile removed: {os.listdir(tmpdir)}")


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("firefox", "chromium"):
        print(__doc__)
        return 2
    browser = sys.argv[1]
    python = sys.executable
    bad = subprocess.run([python, DRIVE, "--browser", browser, PAGE, "glpixel=0,0,1,1"],
                         capture_output=True, text=True, timeout=60)
    check(bad.returncode == 2 and "not an action: 'glpixel=0,0,1,1'" in bad.stderr,
          f"an unknown action: status 2 and its name, before any browser starts: {bad.returncode}, {bad.stderr!r}")
    with tempfile.TemporaryDirectory(prefix="webgl-test-") as root:
        shot = os.path.join(root, "canvas.png")
        actions = ["wait=state.webgl && (state.webgl !== 'ok' || state.frames >= 3) && state.webgl",
                   "eval=state.renderer",
                   f"glpixels=0,0,{SIZE},{SIZE}@#canvas",
                   f"shot={shot}@#canvas",
                   "key=g", "wait=state.keys === 'g'",
                   f"glpixels=0,0,{SIZE},{SIZE}",
                   "drag=20,40,36,24@#canvas", "wait=state.drag[0] === 16 && state.drag[1] === -16",
                   f"glpixels=0,0,{SIZE},{SIZE}@#canvas",
                   "console=drawing with", "errors=",
                   "key=t", "wait=state.keys.endsWith('t')", "errors="]
        run_dir, ended_dir = os.path.join(root, "run"), os.path.join(root, "ended")
        os.mkdir(run_dir)
        os.mkdir(ended_dir)
        # Chromium's run ends on a canvas that is not there, and beside it
        # a driver is told to end; Firefox's, which outlived its driver, is
        # killed once its actions are done. One browser start more in all.
        waiting = None
        if browser == "chromium":
            waiting = start_waiting([python, DRIVE, "--browser", browser, "--timeout", "600", PAGE], ended_dir)
            last, end_after = "glpixels=0,0,1,1@#nothing", None
        else:
            last, end_after = "wait=false", len(actions)
        try:
            run = run_driver([python, DRIVE, "--browser", browser, "--size", "400x300", PAGE,
                              *actions, last], run_dir, end_after)
            drawn = judge(run, actions, shot, browser)
            if drawn == 0 and waiting is not None:
                check_told_to_end(waiting, ended_dir)
            if drawn == 0 and end_after is not None:
                check(run.returncode == -signal.SIGKILL, f"killed: the driver's status {run.returncode}")
                check_gone(run_dir, "killed")
        finally:
            if waiting is not None:
                if waiting.poll() is None:
                    waiting.kill()
                waiting.communicate()
    if drawn != 0:
        return drawn
    return verdict()


def judge(run, actions, shot, browser):
    """The run's verdict: SKIP or 1 when it could not draw, else 0 with its checks made."""
    if run.returncode == SKIP:
        print(f"SKIP {run.stderr.strip()}")
        return SKIP
    values = [json.loads(line)["value"] for line in run.stdout.splitlines()]
    if not values:
        print(f"FAIL the driver gave nothing (status {run.returncode}): {run.stderr.strip()}")
        return 1
    if values[0] != "ok":
        reason = f"{browser} made no WebGL context: {values[0]}"
        if browser == "firefox" and not ctypes.util.find_library("EGL_mesa"):
            print(f"SKIP {reason} (no Mesa EGL, libegl-mesa0, through which it reaches llvmpipe)")
            return SKIP
        print(f"FAIL {reason}")
        return 1
    if not check(len(values) == len(actions), f"every action but the last done: {len(values)} values,"
                                              f" status {run.returncode}: {run.stderr.strip()}"):
        return 1
    _, renderer, first, _, _, _, green, _, _, moved, said, quiet, _, _, thrown = values
    print(f"{browser}'s WebGL: {renderer}")
    check(said == [["log", f"drawing with {renderer}"]], f"the page's console line, heard: {said}")
    check(quiet == [] and thrown == ["Error: thrown on t"],
          f"the page's uncaught error, none before t and the one thrown on t: {quiet}, {thrown}")
    if browser == "firefox":
        check("llvmpipe" in renderer, f"Firefox draws with Mesa's llvmpipe: {renderer!r}")

    check(compare(first, expected(0, 0, BLUE), "the first frame") == 2016, "the first frame: 2016 orange")
    image = np.asarray(Image.open(shot).convert("RGB"), dtype=np.int32)
    check(image.shape == (SIZE, SIZE, 3) and (image == np.asarray(first)[::-1, :, :3]).all(),
          "the screenshot of the canvas shows the frame readPixels read (rows from the top)")
    check(compare(green, expected(0, 0, GREEN), "after g") == 2016, "g: the same triangle on green")
    check(compare(moved, expected(16, 16, GREEN), "after the drag") == 1776,
          "the drag: the triangle moved right 16 and up 16, 1776 orange")

    if browser == "chromium":
        check(run.returncode == 1 and "no canvas #nothing" in run.stderr,
              f"a canvas not on the page: status 1 and its name: {run.returncode}, {run.stderr.strip()!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
