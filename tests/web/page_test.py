#!/usr/bin/python3
"""The demo's page in a real browser, driven as a visitor would drive it.

demo: build-web's engine.html opened from disk in headless Chromium (WebGL
on SwiftShader) or headless Firefox ESR (WebGL on Mesa's llvmpipe through
EGL), with no X server. It draws the model (pixels of the canvas other
than the clear colour where the engine is); the information line reads as the
README's engines and modes; a, e, m, d and b change the frame as on a
desktop; the right button's menu has the README's entries and its
"Rendering Style" draws what m draws; a left drag turns the model and a
middle drag down moves it away (the same by one finger and by two, and a
finger held still opens the menu); the canvas follows the
page's size; a
tab hidden behind another draws nothing and draws again once shown; the console line
arrives in the page's panel; Esc ends the demo, the page says so, and no
frame follows.
failures: the same page with its reflection image taken away, then
spoilt: the demo's own message in the page's status and console, exit
status 1, and nothing drawn; then the page's WebGL context lost while it
draws: the page says so, status 1, no frame after it.

Usage: page_test.py PAGE chromium|firefox demo|failures
Exit 0 when every check holds, 1 with each failure named, 77 when there
is no page or no browser to open it in.
"""
import os
import re
import signal
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import devtools  # noqa: E402  (the browsers' clients, in web/)
from checks import check, fail, verdict  # noqa: E402  (beside this file)
from drive import BROWSERS  # noqa: E402

SKIP = 77
# Less than the test's TIMEOUT (tests/web/web.cmake): a test that hangs
# ends itself, closing its browser and removing the browser's profile,
# where CTest's kill would leave the profile behind.
TEST_SECONDS = 240
# The demo's clear colour 0.3 at 8 bits a channel: 76.5, either level next to it.
CLEAR_LEVELS = (76, 77)
ENGINES = ("V-6", "Inline-4", "Boxer-6")
MODES = ("Immediate mode", "Display Lists")
INFO_LINE = re.compile(r"^(V-6|Inline-4|Boxer-6)  (\d+) FPS  (Immediate mode|Display Lists)$")
CONSOLE_LINE = re.compile(r"^\d+ frames in +\d+\.\d{3} seconds = +\d+\.\d{3} FPS$")
MENU_ENTRIES = ["Animation", "Change Engine", "Rendering Style", "Display Lists", "Show Block", "Show Info",
                "Show Box", "Exit"]
IMAGE_MESSAGE = "Error: couldn't load texture image file /usr/local/share/tavolin/reflect.rgb"

def canvas_box(page):
    return page.evaluate("(() => { const r = Module.canvas.getBoundingClientRect();"
                         " return [r.left, r.top, r.width, r.height]; })()")


def frame(page):
    """The canvas as shown, as an array, after the frame drawn last has reached the screen."""
    page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))", wait=True)
    return np.asarray(page.screenshot(clip=canvas_box(page)), dtype=np.int16)


def covered(picture):
    """How many pixels are not the clear colour, the information line's rows left out."""
    body = picture[:-30]
    clear = np.isin(body, CLEAR_LEVELS).all(axis=2)
    return int((~clear).sum())


def placement(picture):
    """Where the model is, as fractions of the canvas: its bounding box's
    centre across and down, its height, and its width over its height."""
    rows, columns = np.nonzero(~np.isin(picture, CLEAR_LEVELS).all(axis=2))
    keep = rows < picture.shape[0] - 30  # the information line's rows left out
    rows, columns = rows[keep], columns[keep]
    height, width = rows.max() - rows.min() + 1, columns.max() - columns.min() + 1
    return ((columns.min() + columns.max()) / 2 / picture.shape[1], (rows.min() + rows.max()) / 2 / picture.shape[0],
            height / picture.shape[0], width / height)


def differ(a, b):
    """How many pixels differ, the information line's rows (its rate moves on) left out."""
    a, b = a[:-30], b[:-30]
    return a.shape != b.shape or int((np.abs(a - b).max(axis=2) > 0).sum())


def frames(page):
    return page.evaluate("Module.glutFrames || 0")


def next_frame(page, after, what):
    page.wait_for(f"(Module.glutFrames || 0) > {after}", timeout=20, what=what)


def status(page):
    return page.evaluate("document.getElementById('status').textContent")


def info(page):
    return page.evaluate("Module.glutText || ''")


def press(page, key):
    """One key, and the frame it leads to."""
    before = frames(page)
    page.key(key)
    next_frame(page, before, f"a frame after the key {key!r}")
    return frame(page)


def rests(page, seconds=0.6):
    """Whether no frame is drawn for a while (the only way to see that none comes)."""
    before = frames(page)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if frames(page) != before:
            return False
        time.sleep(0.05)
    return True


Browser = None


def demo(url):
    page = Browser(width=1100, height=700)
    try:
        page.open(url)
        page.wait_for("window.Module && (Module.glutFrames >= 3 || Module.ended)", timeout=60,
                      what="three frames drawn")
        if not check(not page.evaluate("Module.ended || null"), f"the demo ended at its start: {status(page)!r}"):
            return
        started = time.monotonic()
        first = frame(page)
        check(covered(first) > 2000, f"the model is drawn: {covered(first)} pixels not the clear colour")
        corner = first[2:6, 2:6].reshape(-1, 3)
        check(np.isin(corner, CLEAR_LEVELS).all(), f"the clear colour behind the model: {corner[0].tolist()}")
        line = INFO_LINE.match(info(page))
        check(line and line.group(1) == ENGINES[0] and line.group(3) == MODES[0],
              f"the information line of the first frame: {info(page)!r}")

        # Still from here on: each frame is drawn by the command before it.
        press(page, "a")
        check(rests(page), "a stops the animation: no frame without an event")
        check(page.evaluate("Module.glutIdle") is False, "a: the demo rests without an idle callback")
        still = press(page, "r")
        check(differ(first, still), "r turns the crank of the stopped engine")

        after_e = press(page, "e")
        line = INFO_LINE.match(info(page))
        check(line and line.group(1) == ENGINES[1], f"e: the next engine, {ENGINES[1]}: {info(page)!r}")
        check(differ(still, after_e), "e changes the frame")

        after_m = press(page, "m")
        check(differ(after_e, after_m), "m: the wireframe style changes the frame")
        wire_cover = covered(after_m)
        check(wire_cover < covered(after_e), f"m: wireframe covers less than shaded ({wire_cover} pixels)")
        after_mm = press(page, "m")
        check(differ(after_m, after_mm), "m again: the reflection-mapped style changes the frame")
        back = press(page, "m")
        check(not differ(back, after_e), "m a third time: back to the shaded frame")

        after_d = press(page, "d")
        line = INFO_LINE.match(info(page))
        check(line and line.group(3) == MODES[1], f"d: display lists named in the information line: {info(page)!r}")
        check(not differ(after_d, back), "d: display lists draw the immediate mode's picture")
        after_b = press(page, "b")
        check(differ(after_d, after_b), "b: the block changes the frame")
        after_b2 = press(page, "b")
        check(not differ(after_b2, after_d), "b again: the block goes")

        # The right button's menu, the README's entries; its style entry does what m does.
        x, y, width, height = canvas_box(page)
        centre = (x + width / 2, y + height / 2)

        def open_menu():
            page.mouse("mouseMoved", *centre)
            page.mouse("mousePressed", *centre, button="right", buttons=2)
            page.mouse("mouseReleased", *centre, button="right", buttons=0)

        # Esc with the menu open closes the menu and leaves the demo running.
        open_menu()
        page.wait_for("document.querySelector('.glut-menu') !== null", timeout=10, what="the menu on the right button")
        page.key("Escape")
        page.wait_for("document.querySelector('.glut-menu') === null", timeout=10, what="Esc closing the menu")
        check(not page.evaluate("Module.ended || null"), "Esc in the menu does not end the demo")
        open_menu()
        entries = page.wait_for("Array.from(document.querySelectorAll('.glut-menu-entry')).map(e => e.textContent)",
                                timeout=10, what="the menu on the right button")
        check(entries == MENU_ENTRIES, f"the menu's entries: {entries}")
        box = page.evaluate("(() => { const e = Array.from(document.querySelectorAll('.glut-menu-entry'))"
                            ".find(e => e.textContent === 'Rendering Style').getBoundingClientRect();"
                            " return [e.left + e.width / 2, e.top + e.height / 2]; })()")
        before = frames(page)
        page.mouse("mouseMoved", *box)
        page.mouse("mousePressed", *box, button="left", buttons=1)
        page.mouse("mouseReleased", *box, button="left", buttons=0)
        next_frame(page, before, "a frame after the menu's choice")
        by_menu = frame(page)
        check(not page.evaluate("document.querySelector('.glut-menu') !== null"), "the menu closes on a choice")
        check(not differ(by_menu, after_m), "the menu's Rendering Style draws what m drew")
        # Pressed, dragged to an entry and let go there, as on a desktop.
        before = frames(page)
        page.mouse("mouseMoved", *centre)
        page.mouse("mousePressed", *centre, button="right", buttons=2)
        box = page.wait_for("(() => { const e = Array.from(document.querySelectorAll('.glut-menu-entry'))"
                            ".find(e => e.textContent === 'Rendering Style'); if (!e) return null;"
                            " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()",
                            timeout=10, what="the menu under a held right button")
        page.mouse("mouseMoved", *box, button="right", buttons=2)
        page.mouse("mouseReleased", *box, button="right", buttons=0)
        next_frame(page, before, "a frame after the menu's choice by a drag")
        by_drag = frame(page)
        check(not differ(by_drag, after_mm), "the menu's Rendering Style chosen by a drag draws what m m drew")
        press(page, "m")

        # Drags: the left turns the model, the middle moves the viewer away.
        before_drag = frame(page)
        count = frames(page)
        page.drag((centre[0] - 100, centre[1]), (centre[0] + 60, centre[1] - 40), button="left")
        next_frame(page, count, "a frame after a left drag")
        turned = frame(page)
        check(differ(before_drag, turned), "a left drag turns the model")
        count = frames(page)
        page.drag(centre, (centre[0], centre[1] + 200), button="middle")
        next_frame(page, count, "a frame after a middle drag")
        farther = frame(page)
        check(covered(farther) < covered(turned) * 0.8,
              f"a middle drag down moves the viewer away: {covered(turned)} to {covered(farther)} pixels")

        # Touch: one finger turns, two move the viewer, one held still opens
        # the menu, a touch elsewhere closes it.
        count = frames(page)
        start, end = (centre[0] - 80, centre[1]), (centre[0] + 80, centre[1] - 30)
        page.touch("touchStart", [start])
        for i in range(1, 7):
            page.touch("touchMove", [(start[0] + (end[0] - start[0]) * i / 6, start[1] + (end[1] - start[1]) * i / 6)])
        page.touch("touchEnd", [])
        next_frame(page, count, "a frame after a one-finger drag")
        swiped = frame(page)
        check(differ(farther, swiped), "a one-finger drag turns the model")
        count = frames(page)
        pair = [(centre[0] - 40, centre[1] - 100), (centre[0] + 40, centre[1] - 100)]
        page.touch("touchStart", pair)
        for i in range(1, 7):
            page.touch("touchMove", [(x, y + 25 * i) for x, y in pair])
        page.touch("touchEnd", [])
        next_frame(page, count, "a frame after a two-finger drag")
        pinched = frame(page)
        check(covered(pinched) < covered(swiped) * 0.9,
              f"a two-finger drag down moves the viewer away: {covered(swiped)} to {covered(pinched)} pixels")
        page.touch("touchStart", [centre])
        held = page.wait_for("Array.from(document.querySelectorAll('.glut-menu-entry')).map(e => e.textContent)",
                             timeout=10, what="the menu on a finger held still")
        page.touch("touchEnd", [])
        check(held == MENU_ENTRIES, f"the touch menu's entries: {held}")
        page.touch("touchStart", [(x + 10, y + 10)])
        page.touch("touchEnd", [])
        page.wait_for("document.querySelector('.glut-menu') === null", timeout=10, what="a touch closing the menu")
        check(not page.evaluate("Module.ended || null"), "the touch menu closed, the demo runs on")

        # The canvas follows the page; the demo hears of the new size, and
        # its projection follows: the model keeps its shape.
        before_resize = frame(page)
        count = frames(page)
        page.resize(800, 600)
        next_frame(page, count, "a frame at the page's new size")
        size = page.evaluate("[Module.canvas.width, Module.canvas.height, Module.canvas.clientWidth,"
                             " Module.canvas.clientHeight]")
        check(size[0] == size[2] and size[1] == size[3] and size[0] < 800,
              f"the canvas takes the page's new size: {size}")
        resized = frame(page)
        check(resized.shape[1] == size[0] and covered(resized) > 1000, "the demo draws at the new size")
        # The same centre, the same share of the canvas's height, the same shape.
        was, now = placement(before_resize), placement(resized)
        check(all(abs(a - b) < 0.04 * max(1.0, abs(a)) for a, b in zip(was, now)),
              "the model where it was in the canvas, as large and of the same shape (centre across, down, height,"
              f" width over height): {[round(v, 3) for v in was]} then {[round(v, 3) for v in now]}")

        # The console line, every five seconds from the first frame, with
        # the animation on again (and before the tab is hidden, which opens
        # the rate windows afresh).
        page.key("a")
        next_frame(page, frames(page), "the animation again")
        left = max(1.0, 12.0 - (time.monotonic() - started))
        lines = page.wait_for("Array.from(document.querySelectorAll('#console div')).map(e => e.textContent)"
                              ".filter(t => t.includes('frames in'))", timeout=left, what="the console line")
        check(all(CONSOLE_LINE.match(t) for t in lines), f"the console line's form: {lines}")
        check(lines[0] in [text for _, text in page.console], "the console line goes to the browser's console too")

        # A hidden tab rests; shown again, it draws again.
        page.hide()
        page.wait_for("document.visibilityState === 'hidden'", timeout=10, what="the page hidden behind another tab")
        check(rests(page), "a hidden tab draws no frames")
        check(page.evaluate("Module.glutIdle") is False, "hidden, the demo takes its idle callback away")
        count = frames(page)
        page.show()
        next_frame(page, count + 3, "frames again once the tab is shown")
        check(page.evaluate("Module.glutIdle") is True, "shown again, the demo has its idle callback back")

        # Esc ends it as on a desktop.
        page.key("Escape")
        ended = page.wait_for("Module.ended", timeout=10, what="the end after Esc")
        check(ended.get("status") == 0, f"Esc: exit status 0: {ended}")
        said = status(page)
        check("has ended" in said, f"the page says the demo has ended: {said!r}")
        check(rests(page), "no frame after Esc")
        page.key("e")
        check(rests(page, 0.3), "keys draw nothing after Esc")
        check(not page.exceptions, f"no uncaught exception: {page.exceptions[:1]}")
    finally:
        page.close()


def failing(url):
    page = Browser(width=900, height=600)
    try:
        for flag, reason in (("missing", "No such file or directory"),
                             ("broken", "found, but not a reflection image that can be used")):
            page.open(f"{url}?image={flag}")
            ended = page.wait_for(f"window.Module && location.search === '?image={flag}' && Module.ended",
                                  timeout=60, what=f"the end with the image {flag}")
            check(ended.get("status") == 1, f"image {flag}: exit status 1: {ended}")
            said = status(page)
            check(IMAGE_MESSAGE in said, f"image {flag}: the demo's message in the page's status: {said!r}")
            shown = page.evaluate("document.getElementById('console').textContent")
            check(IMAGE_MESSAGE in shown and reason in shown, f"image {flag}: the messages in the console panel: {shown!r}")
            check(frames(page) == 0, f"image {flag}: no frame drawn")
            check(rests(page, 0.3), f"image {flag}: the page stops")
        # The WebGL context taken away while the demo draws.
        page.open(f"{url}?lost")
        page.wait_for("window.Module && location.search === '?lost' && Module.glutFrames >= 2", timeout=60,
                      what="frames before the context is lost")
        page.evaluate("Module.canvas.getContext('webgl').getExtension('WEBGL_lose_context').loseContext(); true")
        ended = page.wait_for("Module.ended", timeout=10, what="the end once the context is lost")
        check(ended.get("status") == 1, f"context lost: exit status 1: {ended}")
        said = status(page)
        check("took the page's WebGL context away" in said, f"context lost: said in the page's status: {said!r}")
        check(rests(page, 0.3), "context lost: no frame after it")
        check(not page.exceptions, f"no uncaught exception: {page.exceptions[:1]}")
    finally:
        page.close()


def main():
    global Browser
    if len(sys.argv) != 4 or sys.argv[2] not in BROWSERS or sys.argv[3] not in ("demo", "failures"):
        print(__doc__)
        return 2
    page = os.path.abspath(sys.argv[1])
    if not os.path.exists(page):
        print(f"SKIP no page at {page} (scripts/web.sh makes it; Emscripten missing?)")
        return SKIP
    find, Browser = BROWSERS[sys.argv[2]]
    if not find():
        print(f"SKIP no {sys.argv[2]} to open the page in")
        return SKIP
    url = "file://" + page

    def too_long(signum, frame):
        raise devtools.BrowserError(f"the test was not done within {TEST_SECONDS} s")

    signal.signal(signal.SIGALRM, too_long)
    signal.alarm(TEST_SECONDS)
    try:
        (demo if sys.argv[3] == "demo" else failing)(url)
    except devtools.BrowserError as error:
        fail(str(error))
    finally:
        signal.alarm(0)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
