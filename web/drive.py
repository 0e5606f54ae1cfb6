#!/usr/bin/python3
"""One page in a headless browser, driven through a list of actions: for tests, and by hand.

Usage: drive.py [--browser firefox|chromium] [--size WIDTHxHEIGHT] [--timeout SECONDS] PAGE ACTION...

PAGE is a file, opened from file:// as a visitor opens build-web/engine.html
with a double click, or a URL. The browser is headless Firefox ESR (the
default, web/marionette.py) or Chromium (web/devtools.py), with WebGL on
the CPU in each and no display needed; --size is its window's (1000x700).
Each ACTION is NAME=ARGUMENTS; they are done in order, and each prints a
line of JSON on stdout, {"action": ACTION, "value": VALUE}:

  wait=EXPR    polls the JavaScript expression EXPR until it is truthy;
               its value. Until then it may throw (the page loading
               still); fails after --timeout seconds (30).
  eval=EXPR    EXPR's value, or the value of the promise it gives.
  key=KEY      presses and lets go of a key: a character, Escape or Enter.
  click=X,Y[,BUTTON][@SELECTOR]
               presses and lets go of a mouse button (left, middle, right;
               left when not named) at X,Y.
  drag=X0,Y0,X1,Y1[,BUTTON][@SELECTOR]
               moves the mouse from X0,Y0 to X1,Y1 with BUTTON held.
  glpixels=X,Y,WIDTH,HEIGHT[@SELECTOR]
               gl.readPixels of the canvas's WebGL context: rows from the
               bottom, as GL counts them, of [r, g, b, a] pixels. Read in
               an animation frame after the page's own callbacks for it, so
               a page that draws each frame into a buffer it does not keep
               (as Emscripten's do) gives the frame it has just drawn; a
               page that draws no more gives zeros unless it keeps it.
  shot=FILE[@SELECTOR]
               the page as shown, or the element's box of it, as a PNG.
  resize=WIDTH,HEIGHT
               the window's new size.
  console=TEXT the page's console lines that hold TEXT, [level, text]
               each, once there is one (polled as wait is); every line so
               far when TEXT is empty.
  errors=      the page's uncaught errors so far (none: []).

SELECTOR is a CSS selector: the first canvas when none is named for
glpixels. Coordinates are CSS pixels from the top left corner of the
viewport, or of the element when one is named.

Exit status: 0 when every action is done; 1 when one fails (its error on
stderr, and none after it is done); 2 for bad usage; 77 when the browser
is not installed.

As a module: run(browser, page, actions, width, height, timeout) does
the same and gives the list of values, raising devtools.BrowserError.
"""
import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import marionette  # noqa: E402

BROWSERS = {"firefox": (marionette.find_firefox, marionette.Firefox),
            "chromium": (devtools.find_chromium, devtools.Browser)}
BUTTONS = ("left", "middle", "right")

BOX = ("(() => {{ const e = document.querySelector({0});"
       " if (!e) return null; const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }})()")
# The page's own callbacks for the next frame were asked for before this
# one, so they run first; readPixels then sees what they drew before the
# browser presents (and, unless the page keeps it, clears) the buffer.
READ = ("new Promise(done => requestAnimationFrame(() => {{"
        " const canvas = document.querySelector({0});"
        " if (!(canvas instanceof HTMLCanvasElement)) return done({{error: 'no canvas ' + {0}}});"
        " const gl = canvas.getContext('webgl') || canvas.getContext('webgl2');"
        " if (!gl) return done({{error: 'the canvas ' + {0} + ' has no WebGL context'}});"
        " const [x, y, w, h] = [{1}, {2}, {3}, {4}]; const data = new Uint8Array(w * h * 4);"
        " gl.readPixels(x, y, w, h, gl.RGBA, gl.UNSIGNED_BYTE, data);"
        " const error = gl.getError(); if (error) return done({{error: 'readPixels: GL error ' + error}});"
        " const rows = [];"
        " for (let j = 0; j < h; j++) {{ const row = [];"
        "   for (let i = 0; i < w; i++) row.push(Array.from(data.subarray((j * w + i) * 4, (j * w + i) * 4 + 4)));"
        "   rows.push(row); }}"
        " done(rows); }}))")


class UsageError(Exception):
    pass


def split_selector(argument, default=None):
    """'1,2@#canvas' -> ('1,2', '#canvas')."""
    if "@" in argument:
        argument, selector = argument.split("@", 1)
        return argument, selector
    return argument, default


def numbers(text, count, what):
    parts = text.split(",")
    try:
        values = [float(p) for p in parts[:count]]
    except ValueError:
        raise UsageError(f"{what}: {count} numbers wanted, not {text!r}") from None
    if len(values) != count:
        raise UsageError(f"{what}: {count} numbers wanted, not {text!r}")
    return values, parts[count:]


def button_of(rest, what):
    if not rest:
        return "left"
    if len(rest) != 1 or rest[0] not in BUTTONS:
        raise UsageError(f"{what}: the button is one of {', '.join(BUTTONS)}, not {','.join(rest)!r}")
    return rest[0]


def origin(page, selector, what):
    if selector is None:
        return 0.0, 0.0, None
    box = page.evaluate(BOX.format(json.dumps(selector)))
    if box is None:
        raise devtools.BrowserError(f"{what}: no element {selector!r} on the page")
    return box[0], box[1], box


def parse(action):
    """(name, argument) of one action, or UsageError."""
    name, sep, argument = action.partition("=")
    if not sep or name not in ACTIONS:
        raise UsageError(f"not an action: {action!r} (one of {', '.join(ACTIONS)}, NAME=ARGUMENTS)")
    return name, argument


def do_wait(page, argument, timeout):
    # An expression that throws is not true yet: the page may still be
    # loading (Chromium's navigation gives way before it has run a line).
    deadline = time.monotonic() + timeout
    while True:
        try:
            value, error = page.evaluate(argument), None
        except devtools.BrowserError as raised:
            value, error = None, raised
        if value:
            return value
        if time.monotonic() >= deadline:
            raise devtools.BrowserError(f"wait={argument}: not true within {timeout:g} s"
                                        + (f" (it threw: {error})" if error else f" (it gave {value!r})"))
        time.sleep(0.05)


def do_eval(page, argument, timeout):
    return page.evaluate(argument, wait=True, timeout=timeout)


def do_key(page, argument, timeout):
    if len(argument) != 1 and argument not in ("Escape", "Enter"):
        raise UsageError(f"key: one character, Escape or Enter, not {argument!r}")
    page.key(argument)
    return argument


def do_click(page, argument, timeout):
    text, selector = split_selector(argument)
    (x, y), rest = numbers(text, 2, "click")
    button = button_of(rest, "click")
    left, top, _ = origin(page, selector, "click")
    bits = {"left": 1, "right": 2, "middle": 4}[button]
    page.mouse("mouseMoved", left + x, top + y)
    page.mouse("mousePressed", left + x, top + y, button=button, buttons=bits)
    page.mouse("mouseReleased", left + x, top + y, button=button, buttons=0)
    return [left + x, top + y, button]


def do_drag(page, argument, timeout):
    text, selector = split_selector(argument)
    (x0, y0, x1, y1), rest = numbers(text, 4, "drag")
    button = button_of(rest, "drag")
    left, top, _ = origin(page, selector, "drag")
    page.drag((left + x0, top + y0), (left + x1, top + y1), button=button)
    return [left + x0, top + y0, left + x1, top + y1, button]


def do_glpixels(page, argument, timeout):
    text, selector = split_selector(argument, "canvas")
    (x, y, width, height), rest = numbers(text, 4, "glpixels")
    if rest or width < 1 or height < 1 or any(v != int(v) for v in (x, y, width, height)):
        raise UsageError(f"glpixels: X,Y,WIDTH,HEIGHT in whole pixels, not {text!r}")
    value = page.evaluate(READ.format(json.dumps(selector), int(x), int(y), int(width), int(height)),
                          wait=True, timeout=timeout)
    if isinstance(value, dict):
        raise devtools.BrowserError(f"glpixels: {value.get('error')}")
    return value


def do_shot(page, argument, timeout):
    path, selector = split_selector(argument)
    if not path:
        raise UsageError("shot: the PNG file to write")
    box = origin(page, selector, "shot")[2]
    if box is not None and (box[2] < 1 or box[3] < 1):
        raise devtools.BrowserError(f"shot: {selector!r} has no area on the page")
    # Two frames: the one drawn last has reached the screen.
    page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))", wait=True)
    image = page.screenshot(clip=box)
    try:
        image.save(path, "PNG")
    except OSError as error:
        raise devtools.BrowserError(f"shot: cannot write {path}: {error.strerror or error}") from None
    return [path, image.width, image.height]


def do_resize(page, argument, timeout):
    (width, height), rest = numbers(argument, 2, "resize")
    if rest or width < 1 or height < 1:
        raise UsageError(f"resize: WIDTH,HEIGHT, not {argument!r}")
    page.resize(int(width), int(height))
    return [int(width), int(height)]


def do_console(page, argument, timeout):
    deadline = time.monotonic() + timeout
    while True:
        lines = [[level, text] for level, text in page.console if argument in text]
        if lines or not argument:
            return lines
        if time.monotonic() >= deadline:
            raise devtools.BrowserError(f"console={argument}: no such line within {timeout:g} s")
        time.sleep(0.05)


def do_errors(page, argument, timeout):
    if argument:
        raise UsageError(f"errors: takes nothing, not {argument!r}")
    # Chromium's text is "Uncaught" and its description the error with its stack; Firefox's text is the error.
    return [(error.get("exception", {}).get("description") or error.get("text", "")).split("\n")[0]
            for error in page.exceptions]


ACTIONS = {"wait": do_wait, "eval": do_eval, "key": do_key, "click": do_click, "drag": do_drag,
           "glpixels": do_glpixels, "shot": do_shot, "resize": do_resize, "console": do_console,
           "errors": do_errors}


def url_of(page):
    if "://" in page:
        return page
    return "file://" + os.path.abspath(page)


def run(browser, page, actions, width=1000, height=700, timeout=30, report=None):
    """The values of the actions done on the page, in order; report(action, value) hears each as it is done."""
    steps = [parse(action) for action in actions]
    values = []
    client = BROWSERS[browser][1](width=width, height=height)
    try:
        client.open(url_of(page))
        for action, (name, argument) in zip(actions, steps):
            value = ACTIONS[name](client, argument, timeout)
            values.append(value)
            if report:
                report(action, value)
    finally:
        client.close()
    return values


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1].replace("Usage: ", ""))
    parser.add_argument("--browser", choices=sorted(BROWSERS), default="firefox")
    parser.add_argument("--size", default="1000x700")
    parser.add_argument("--timeout", type=float, default=30)
    parser.add_argument("page")
    parser.add_argument("actions", nargs="*")
    args = parser.parse_args()
    try:
        width, height = (int(v) for v in args.size.split("x"))
        if width < 1 or height < 1:
            raise ValueError
        for action in args.actions:
            parse(action)
    except ValueError:
        print(f"drive.py: --size is WIDTHxHEIGHT, not {args.size!r}", file=sys.stderr)
        return 2
    except UsageError as error:
        print(f"drive.py: {error}", file=sys.stderr)
        return 2
    if "://" not in args.page and not os.path.isfile(args.page):
        print(f"drive.py: no page {args.page}", file=sys.stderr)
        return 2
    if not BROWSERS[args.browser][0]():
        print(f"drive.py: no {args.browser} installed", file=sys.stderr)
        return 77

    def report(action, value):
        print(json.dumps({"action": action, "value": value}), flush=True)

    try:
        run(args.browser, args.page, args.actions, width, height, args.timeout, report)
    except UsageError as error:
        print(f"drive.py: {error}", file=sys.stderr)
        return 2
    except devtools.BrowserError as error:
        print(f"drive.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
