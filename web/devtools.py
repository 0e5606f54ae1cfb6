"""A small client of Chromium's DevTools protocol, for the page's tests and the frame grabber's driver.

Debian's chromium, headless, with WebGL on SwiftShader (no GPU, no X), is
driven over --remote-debugging-pipe: messages of JSON, each ended by a NUL,
on the browser's descriptors 3 (ours to it) and 4 (its to us). Nothing to
install, no port opened. Each browser has a profile of its own in a
temporary directory that goes with it.
"""
import base64
import ctypes
import fcntl
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image


class BrowserError(Exception):
    """The browser did not do what was asked in time, or ended."""


def find_chromium():
    """Debian's chromium, or None."""
    return shutil.which("chromium")


_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # In the child before the browser runs: the kernel kills it when its
    # driver ends, however the driver ends (a test's timeout kills it
    # outright). Firefox would otherwise run on for good.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def _exit_on_terminate(signum, frame):
    sys.exit(128 + signum)


def launch(command, log, **options):
    """The browser's process: one that dies with this one, its output to log.

    A driver told to end (SIGTERM) leaves through its finally blocks, so
    each browser is closed and its profile removed, as when it ends
    itself; Python's own default would end it on the spot."""
    if (threading.current_thread() is threading.main_thread()
            and signal.getsignal(signal.SIGTERM) is signal.SIG_DFL):
        signal.signal(signal.SIGTERM, _exit_on_terminate)
    return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            preexec_fn=_die_with_parent, **options)


def wait_end(process, seconds):
    """Waits for a browser told to quit, and kills it when it has not within seconds."""
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def poll(evaluate, expression, timeout, what):
    """Polls a JavaScript expression until it is truthy; its value."""
    deadline = time.monotonic() + timeout
    while True:
        value = evaluate(expression)
        if value:
            return value
        if time.monotonic() >= deadline:
            raise BrowserError(f"{what or expression}: not within {timeout} s")
        time.sleep(0.05)


class Browser:
    """One headless chromium showing one page; close() ends it."""

    def __init__(self, width=1000, height=700, extra_args=(), launcher=()):
        """launcher: a command the browser runs under (taskset ...)."""
        self.width, self.height = width, height
        self.console = []  # (level, text) of the page's console calls
        self.exceptions = []
        self._replies = {}
        self._next_id = 0
        self._lock = threading.Condition()
        self.root = self.log = self.process = self._out = self._in = None
        self.session = None
        try:
            self._start(width, height, extra_args, launcher)
            self._target = self._page_target()
            attached = self.send("Target.attachToTarget", {"targetId": self._target, "flatten": True},
                                 session=False)
            self.session = attached["sessionId"]
            self.send("Page.enable")
            self.send("Runtime.enable")
            self.send("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        except BaseException:
            self.close()
            raise

    def _start(self, width, height, extra_args, launcher):
        self.root = tempfile.mkdtemp(prefix="web-test-")
        # The child's ends above 9, so that none is 3 or 4 already.
        ends = []
        try:
            pipe_r, to_browser_w = os.pipe()
            ends += [pipe_r, to_browser_w]
            from_browser_r, pipe_w = os.pipe()
            ends += [from_browser_r, pipe_w]
            child_r = fcntl.fcntl(pipe_r, fcntl.F_DUPFD, 10)
            ends.append(child_r)
            child_w = fcntl.fcntl(pipe_w, fcntl.F_DUPFD, 10)
            ends.append(child_w)
            command = [*launcher, find_chromium(), "--headless=new", "--use-angle=swiftshader",
                       "--enable-unsafe-swiftshader",
                       "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       "--disable-extensions", "--disable-default-apps", "--mute-audio",
                       "--force-device-scale-factor=1", "--force-color-profile=srgb", "--hide-scrollbars",
                       f"--user-data-dir={os.path.join(self.root, 'profile')}",
                       f"--window-size={width},{height}", *extra_args, "about:blank"]
            if os.geteuid() == 0:
                command.insert(len(launcher) + 2, "--no-sandbox")  # chromium refuses to run as root in its sandbox
            # bash (dash takes no descriptor above 9) puts the pipes' ends at 3 and 4, whatever numbers they have
            # here.
            redirect = f'exec "$0" "$@" 3<&{child_r} 4>&{child_w} {child_r}<&- {child_w}>&-'
            self.log = open(os.path.join(self.root, "chromium.log"), "wb")
            self.process = launch(["/bin/bash", "-c", redirect, *command], self.log, pass_fds=(child_r, child_w))
            self._out = os.fdopen(to_browser_w, "wb", buffering=0)
            ends.remove(to_browser_w)
            self._in = os.fdopen(from_browser_r, "rb", buffering=0)
            ends.remove(from_browser_r)
        finally:
            for end in ends:
                os.close(end)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _page_target(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            targets = self.send("Target.getTargets", session=False)["targetInfos"]
            pages = [t["targetId"] for t in targets if t["type"] == "page"]
            if pages:
                return pages[0]
            time.sleep(0.05)
        raise BrowserError("chromium opened no page")

    def _read(self):
        buffer = b""
        while True:
            chunk = self._in.read(65536)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                self._take(json.loads(message))
        with self._lock:
            self._closed = True
            self._lock.notify_all()

    _closed = False

    def _take(self, message):
        with self._lock:
            if "id" in message:
                self._replies[message["id"]] = message
            else:
                method = message.get("method")
                params = message.get("params", {})
                if method == "Runtime.consoleAPICalled":
                    text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                    self.console.append((params.get("type"), text))
                elif method == "Runtime.exceptionThrown":
                    self.exceptions.append(params.get("exceptionDetails", {}))
            self._lock.notify_all()

    def send(self, method, params=None, session=True, timeout=60):
        """The result of one command, or BrowserError with the browser's error."""
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        try:
            self._out.write(json.dumps(message).encode() + b"\0")
        except OSError as error:
            raise BrowserError(f"chromium is gone ({error})") from error
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise BrowserError(f"no answer to {method} within {timeout} s" if left <= 0
                                       else f"chromium ended before answering {method}")
                self._lock.wait(left)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise BrowserError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def open(self, url):
        self.send("Page.navigate", {"url": url})

    def evaluate(self, expression, wait=False, timeout=60):
        """The value of a JavaScript expression on the page (JSON values); wait: of the promise it gives."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": wait}, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            # "Uncaught" alone is the text; the error itself is the exception's description.
            what = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError(f"{expression}: {what.splitlines()[0] if what else 'an exception'}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, what=None):
        """Polls a JavaScript expression until it is truthy; its value."""
        return poll(self.evaluate, expression, timeout, what)

    def screenshot(self, clip=None):
        """The page as the browser shows it, as a PIL image (RGB)."""
        params = {"format": "png"}
        if clip is not None:
            x, y, width, height = clip
            params["clip"] = {"x": x, "y": y, "width": width, "height": height, "scale": 1}
        data = self.send("Page.captureScreenshot", params)["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def key(self, key):
        """Presses and lets go of one key, as a keyboard would: 'e', 'Escape'."""
        codes = {"Escape": 27, "Enter": 13}
        code = codes.get(key, ord(key.upper()) if len(key) == 1 else 0)
        down = {"type": "keyDown", "key": key, "windowsVirtualKeyCode": code}
        if len(key) == 1:
            down["text"] = key
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "windowsVirtualKeyCode": code})

    def mouse(self, kind, x, y, button="none", buttons=0):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "buttons": buttons, "clickCount": 1 if kind != "mouseMoved" else 0})

    def drag(self, start, end, button="left", steps=8):
        bits = {"left": 1, "right": 2, "middle": 4}[button]
        self.mouse("mouseMoved", *start)
        self.mouse("mousePressed", *start, button=button, buttons=bits)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i / steps
            y = start[1] + (end[1] - start[1]) * i / steps
            self.mouse("mouseMoved", x, y, button=button, buttons=bits)
        self.mouse("mouseReleased", *end, button=button, buttons=0)

    def touch(self, kind, points):
        """One touch event: kind touchStart, touchMove or touchEnd, points [(x, y), ...] still down."""
        if not getattr(self, "_touching", False):
            self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 2})
            self._touching = True
        self.send("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def hide(self):
        """Another tab in front, as a visitor switching tabs: the page is hidden."""
        self._cover = self.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.send("Target.activateTarget", {"targetId": self._cover}, session=False)

    def show(self):
        """The tab hide() opened closed again: the page is shown."""
        self.send("Target.closeTarget", {"targetId": self._cover}, session=False)
        self.send("Target.activateTarget", {"targetId": self._target}, session=False)

    def resize(self, width, height):
        self.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height, "deviceScaleFactor": 1,
                                                         "mobile": False})

    def close(self):
        try:
            if self.session:
                self.send("Browser.close", session=False, timeout=5)
        except BrowserError:
            pass
        if self.process is not None:
            wait_end(self.process, 10)
        for stream in (self._out, self._in, self.log):
            try:
                if stream is not None:
                    stream.close()
            except OSError:
                pass
        if self.root is None:
            return
        if os.environ.get("WEB_TEST_KEEP"):
            print(f"kept {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)
