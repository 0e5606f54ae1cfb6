#!/usr/bin/python3
"""The frame grabber in a browser, for ./validate --renderer web.

Opens build-web's validateframes.html (the validation's own frame grabber,
compiled for the page) in headless Chromium with WebGL on SwiftShader, at
one device pixel to a CSS pixel. The program draws every case at once,
reading each frame with glReadPixels at its swap, and leaves its files in
the page's memory (/frames); its standard output and error come through
the page. Once it has ended, each file is taken out of the
page and written into OUTDIR: the same files, named the same, as the
desktop's grabber writes, for the same comparer.

Usage: webframes.py [--browser chromium|firefox] PAGE OUTDIR
(firefox: headless Firefox ESR, WebGL on llvmpipe through EGL, driven
through Marionette.)
Prints the program's output on standard output, its errors on standard
error, and exits with its status; 77 with no such browser.
"""
import base64
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402  (beside this file)
from drive import BROWSERS  # noqa: E402

SKIP = 77
# Every case in both modes, at a few seconds each on a slow machine; and
# less than web.validate's TIMEOUT (tests/web/web.cmake), so that a page
# that never ends is ended here, with its browser closed and its profile
# removed, before CTest kills the test.
SECONDS = 540
FRAMES = "/frames"

# A file of the page's memory as base64, in pieces that String.fromCharCode
# takes. Its path goes in as JSON, which is a JavaScript string literal.
READ_FILE = """(path => {
  const bytes = Module.FS.readFile(path);
  let text = '';
  for (let i = 0; i < bytes.length; i += 32768)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  Module.FS.unlink(path);
  return btoa(text);
})(%s)"""


def main():
    args = sys.argv[1:]
    name = "chromium"
    if len(args) == 4 and args[0] == "--browser" and args[1] in ("chromium", "firefox"):
        name, args = args[1], args[2:]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    page, out = os.path.abspath(args[0]), args[1]
    if not os.path.exists(page):
        print(f"webframes: no page {page}", file=sys.stderr)
        return 1
    find, Browser = BROWSERS[name]
    if not find():
        print(f"webframes: no {name} to draw the frames in", file=sys.stderr)
        return SKIP
    os.makedirs(out, exist_ok=True)
    try:
        browser = Browser(width=800, height=500)
    except devtools.BrowserError as error:
        print(f"webframes: {error}", file=sys.stderr)
        return 1
    try:
        browser.open("file://" + page)
        deadline = time.monotonic() + SECONDS
        # The program runs in one go: the page answers once it has ended.
        while True:
            ended = browser.evaluate("window.Module && Module.ended || null",
                                     timeout=max(1.0, deadline - time.monotonic()))
            if ended:
                break
            if time.monotonic() >= deadline:
                print(f"webframes: the frames were not drawn within {SECONDS} s", file=sys.stderr)
                return 1
            time.sleep(0.1)
        # The program's lines, as the page kept them.
        for line in browser.evaluate("Module.out"):
            print(line, flush=True)
        for line in browser.evaluate("Module.err"):
            print(line, file=sys.stderr, flush=True)
        if ended.get("why"):
            print(f"webframes: {ended['why']}", file=sys.stderr)
        folder = json.dumps(FRAMES)
        names = browser.evaluate(f"Module.FS.analyzePath({folder}).exists ? Module.FS.readdir({folder}) : []")
        for file_name in names:
            if file_name in (".", ".."):
                continue
            path = f"{FRAMES}/{file_name}"
            data = browser.evaluate(READ_FILE % json.dumps(path), timeout=120)
            with open(os.path.join(out, file_name), "wb") as f:
                f.write(base64.b64decode(data))
        return int(ended.get("status", 1))
    except devtools.BrowserError as error:
        print(f"webframes: {error}", file=sys.stderr)
        return 1
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
