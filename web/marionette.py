"""A small Marionette client: Firefox ESR driven as devtools.Browser drives Chromium.

Headless, with no X server, Firefox gives a page WebGL on Mesa's llvmpipe
through EGL's surfaceless platform, once told to: MOZ_WEBGL_FORCE_EGL=1
(else it asks GLX, which needs a display: "tryNativeGL ()") and the pref
webgl.force-enabled (its probe of the GPU, glxtest, needs a display too,
and with none WebGL is blocked: "WebglAllowWindowsNativeGl:false restricts
context creation", FEATURE_FAILURE_WEBGL_EXHAUSTED_DRIVERS). Marionette, the
protocol Firefox speaks with --marionette, is length-prefixed JSON on a
loopback port that Firefox picks and writes into its profile. It has no
console: with devtools.console.stdout.content, Firefox writes the page's
console calls to its standard output, a line each (`console.log: "text"`,
each argument as JSON), with its uncaught errors (`JavaScript error: URL,
line N: message`); console and exceptions are read from there.
"""
import base64
import io
import json
import os
import re
import shutil
import socket
import tempfile
import time

from PIL import Image

from devtools import BrowserError, launch, poll, wait_end


def find_firefox():
    return shutil.which("firefox-esr") or shutil.which("firefox")


# The page's lines of Firefox's output; the browser's own (its chrome's
# scripts) name no page, or give their arguments as other than JSON.
CONSOLE_LINE = re.compile(r"^console\.(log|info|warn|error|debug|trace): (.*)$")
ERROR_LINE = re.compile(r"^JavaScript error: ((?:file|https?)://[^,]*), line (\d+): (.*)$")
LEVELS = {"warn": "warning"}  # as the DevTools protocol names them


def console_arguments(text):
    """The arguments of a console line, JSON values one space apart, as text; None when they are not."""
    decoder = json.JSONDecoder()
    parts, at = [], 0
    while at < len(text):
        try:
            value, at = decoder.raw_decode(text, at)
        except ValueError:
            return None
        parts.append(value if isinstance(value, str) else json.dumps(value))
        if at < len(text):
            if text[at] != " ":
                return None
            at += 1
    return " ".join(parts) if parts else None


class Firefox:
    """One headless Firefox showing one page; close() ends it."""

    def __init__(self, width=1000, height=700):
        self.root = tempfile.mkdtemp(prefix="web-test-firefox-")
        self._console = []
        self._exceptions = []
        self._log_read = 0
        self._log_rest = b""
        self.log = None
        self.process = None
        self.sock = None
        self._id = 0
        try:
            profile = os.path.join(self.root, "profile")
            os.mkdir(profile)
            with open(os.path.join(profile, "user.js"), "w") as prefs:
                for name, value in (("marionette.port", 0), ("webgl.force-enabled", True),
                                    ("webgl.sanitize-unmasked-renderer", False), ("devtools.console.stdout.content", True),
                                    ("browser.shell.checkDefaultBrowser", False),
                                    ("datareporting.policy.dataSubmissionEnabled", False),
                                    ("toolkit.telemetry.reportingpolicy.firstRun", False),
                                    ("browser.startup.homepage_override.mstone", "ignore"),
                                    ("app.update.disabledForTesting", True),
                                    ("network.connectivity-service.enabled", False),
                                    ("extensions.update.enabled", False)):
                    prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
            env = dict(os.environ, MOZ_WEBGL_FORCE_EGL="1", MOZ_CRASHREPORTER_DISABLE="1")
            for name in ("DISPLAY", "WAYLAND_DISPLAY"):
                env.pop(name, None)  # the same GL whether the caller has a display or not
            self.log = open(os.path.join(self.root, "firefox.log"), "wb")
            self.process = launch([find_firefox(), "--headless", "--marionette", "--no-remote",
                                   "--profile", profile, f"--width={width}", f"--height={height}", "about:blank"],
                                  self.log, env=env)
            self._connect(profile)
            self.send("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
            self.send("WebDriver:SetWindowRect", {"width": width, "height": height})
        except BaseException:
            self.close()
            raise

    def _read_log(self):
        if self.log is None:
            return
        try:
            with open(self.log.name, "rb") as f:
                f.seek(self._log_read)
                data = f.read()
        except OSError:
            return  # gone with the browser's directory, after close()
        self._log_read += len(data)
        lines = (self._log_rest + data).split(b"\n")
        self._log_rest = lines.pop()  # a line not ended yet
        for line in lines:
            text = line.decode("utf-8", "replace")
            match = CONSOLE_LINE.match(text)
            if match:
                arguments = console_arguments(match.group(2))
                if arguments is not None:
                    self._console.append((LEVELS.get(match.group(1), match.group(1)), arguments))
                continue
            match = ERROR_LINE.match(text)
            if match:
                self._exceptions.append({"url": match.group(1), "lineNumber": int(match.group(2)),
                                         "text": match.group(3)})

    @property
    def console(self):
        """(level, text) of the page's console calls so far."""
        self._read_log()
        return self._console

    @property
    def exceptions(self):
        """The page's uncaught errors so far: url, lineNumber, text."""
        self._read_log()
        return self._exceptions

    def _connect(self, profile, timeout=60):
        deadline = time.monotonic() + timeout
        port_file = os.path.join(profile, "MarionetteActivePort")
        while True:
            if self.process.poll() is not None:
                raise BrowserError(f"firefox ended with status {self.process.returncode}")
            if os.path.exists(port_file):
                with open(port_file) as f:
                    text = f.read().strip()
                if text.isdigit():
                    try:
                        self.sock = socket.create_connection(("127.0.0.1", int(text)), timeout=60)
                        break
                    except OSError:
                        pass
            if time.monotonic() >= deadline:
                raise BrowserError(f"firefox opened no Marionette port within {timeout} s")
            time.sleep(0.1)
        self._buffer = b""
        self._receive()  # the server's greeting

    def _receive(self):
        while b":" not in self._buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise BrowserError("firefox closed the Marionette connection")
            self._buffer += chunk
        length, rest = self._buffer.split(b":", 1)
        length = int(length)
        while len(rest) < length:
            chunk = self.sock.recv(max(65536, length - len(rest)))
            if not chunk:
                raise BrowserError("firefox closed the Marionette connection")
            rest += chunk
        self._buffer = rest[length:]
        return json.loads(rest[:length])

    def send(self, command, params=None):
        self._id += 1
        data = json.dumps([0, self._id, command, params or {}]).encode()
        self.sock.sendall(str(len(data)).encode() + b":" + data)
        while True:
            message = self._receive()
            if message[0] == 1 and message[1] == self._id:
                break
        if message[2]:
            raise BrowserError(f"{command}: {message[2].get('message', message[2])}")
        result = message[3]
        return result.get("value", result) if isinstance(result, dict) else result

    def open(self, url):
        self.send("WebDriver:Navigate", {"url": url})

    def evaluate(self, expression, wait=False, timeout=60):
        # eval gives the value of the last statement, as the DevTools protocol's evaluate does.
        if wait:
            script = "const done = arguments[arguments.length - 1]; Promise.resolve(eval(arguments[0])).then(done);"
            return self.send("WebDriver:ExecuteAsyncScript", {"script": script, "args": [expression]})
        return self.send("WebDriver:ExecuteScript", {"script": "return eval(arguments[0]);", "args": [expression]})

    def wait_for(self, expression, timeout=30, what=None):
        return poll(self.evaluate, expression, timeout, what)

    def screenshot(self, clip=None):
        data = self.send("WebDriver:TakeScreenshot", {"full": False, "hash": False})
        image = Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")
        if clip is not None:
            x, y, width, height = (round(v) for v in clip)
            image = image.crop((x, y, x + width, y + height))
        return image

    def _actions(self, actions):
        self.send("WebDriver:PerformActions", {"actions": actions})
        self.send("WebDriver:ReleaseActions")

    def key(self, key):
        value = {"Escape": "\ue00c", "Enter": "\ue007"}.get(key, key)
        self._actions([{"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": value},
                                                                     {"type": "keyUp", "value": value}]}])

    _held = 0

    def mouse(self, kind, x, y, button="none", buttons=0):
        number = {"left": 0, "middle": 1, "right": 2}.get(button, 0)
        steps = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport", "duration": 0}]
        if kind == "mousePressed":
            steps.append({"type": "pointerDown", "button": number})
        elif kind == "mouseReleased":
            steps.append({"type": "pointerUp", "button": number})
        self.send("WebDriver:PerformActions",
                  {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                "actions": steps}]})
        if kind == "mouseReleased":
            self.send("WebDriver:ReleaseActions")

    _fingers = 0

    def touch(self, kind, points):
        """One touch event, as devtools.Browser.touch: each finger a touch pointer of its own."""
        if kind == "touchEnd":
            fingers = [[{"type": "pointerUp", "button": 0}] for _ in range(self._fingers)]
            self._fingers = 0
        else:
            step = "pointerDown" if kind == "touchStart" else None
            fingers = []
            for x, y in points:
                moves = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport", "duration": 0}]
                if step:
                    moves.append({"type": step, "button": 0})
                fingers.append(moves)
            self._fingers = max(self._fingers, len(points))
        self.send("WebDriver:PerformActions",
                  {"actions": [{"type": "pointer", "id": f"finger{i}", "parameters": {"pointerType": "touch"},
                                "actions": moves} for i, moves in enumerate(fingers)]})
        if kind == "touchEnd":
            self.send("WebDriver:ReleaseActions")

    def drag(self, start, end, button="left", steps=8):
        number = {"left": 0, "middle": 1, "right": 2}[button]
        moves = [{"type": "pointerMove", "x": round(start[0]), "y": round(start[1]), "origin": "viewport"},
                 {"type": "pointerDown", "button": number}]
        for i in range(1, steps + 1):
            moves.append({"type": "pointerMove", "x": round(start[0] + (end[0] - start[0]) * i / steps),
                          "y": round(start[1] + (end[1] - start[1]) * i / steps), "origin": "viewport",
                          "duration": 10})
        moves.append({"type": "pointerUp", "button": number})
        self._actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                        "actions": moves}])

    def hide(self):
        """Another tab in front, as a visitor switching tabs: the page is hidden."""
        self._page = self.send("WebDriver:GetWindowHandle")
        cover = self.send("WebDriver:NewWindow", {"type": "tab", "focus": True})
        self._cover = cover["handle"] if isinstance(cover, dict) else cover
        self.send("WebDriver:SwitchToWindow", {"handle": self._cover, "focus": True})
        # Scripts run in the page again, which stays behind the other tab.
        self.send("WebDriver:SwitchToWindow", {"handle": self._page, "focus": False})

    def show(self):
        """The tab hide() opened closed again: the page is shown."""
        self.send("WebDriver:SwitchToWindow", {"handle": self._cover, "focus": True})
        self.send("WebDriver:CloseWindow")
        self.send("WebDriver:SwitchToWindow", {"handle": self._page, "focus": True})

    def resize(self, width, height):
        self.send("WebDriver:SetWindowRect", {"width": width, "height": height})

    def close(self):
        if self.sock is not None:
            try:
                self.send("Marionette:Quit", {"flags": ["eForceQuit"]})
            except (BrowserError, OSError):
                pass
            self.sock.close()
        if self.process is not None:
            wait_end(self.process, 20)
            self.log.close()
        if os.environ.get("WEB_TEST_KEEP"):
            print(f"kept {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)
