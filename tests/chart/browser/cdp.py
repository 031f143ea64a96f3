"""A headless Chromium driven through its DevTools protocol over --remote-debugging-pipe.

Standard library only: the browser reads commands from its fd 3 and writes replies and events to its
fd 4, each a JSON message ended by a NUL byte.
"""
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class ProtocolError(RuntimeError):
    pass


class Browser:
    """One browser with one page of width x height CSS pixels, light or dark; launcher goes before the
    browser's command (such as taskset -c 9)."""

    def __init__(self, chromium, width=1280, height=800, dark=False, launcher=()):
        self.profile = tempfile.mkdtemp(prefix="barhost-chromium-")
        to_browser_read, self._write = os.pipe()
        self._read, from_browser_write = os.pipe()
        # Out of the way of 3 and 4, which the child is given.
        keep = [fcntl_dup(fd) for fd in (to_browser_read, from_browser_write)]
        for fd in (to_browser_read, from_browser_write):
            os.close(fd)

        def arrange():
            os.dup2(keep[0], 3)
            os.dup2(keep[1], 4)

        args = list(launcher) + [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
                "--hide-scrollbars", "--mute-audio", "about:blank"]
        if os.geteuid() == 0:
            args.insert(len(launcher) + 1, "--no-sandbox")  # the sandbox refuses to run as root
        # Its own messages go to a file, shown if it goes away.
        self._log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(args, preexec_fn=arrange, pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=self._log)
        for fd in keep:
            os.close(fd)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None
        try:
            self._open_page(width, height, dark)
        except BaseException:
            self.close()
            raise

    def _open_page(self, width, height, dark):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.call("Emulation.setEmulatedMedia",
                  {"features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})

    def close(self):
        if self.process.poll() is None:
            try:
                self.call("Browser.close", session=False, timeout=10)
            except Exception:
                pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._read)
        os.close(self._write)
        self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _message(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._read], [], [], left)[0]:
                raise TimeoutError("no answer from the browser")
            chunk = os.read(self._read, 1 << 20)
            if not chunk:
                self._log.seek(0)
                raise ProtocolError("the browser went away: " + self._log.read()[-2000:].decode(errors="replace"))
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=60):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._write, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._message(timeout)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise ProtocolError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def wait_event(self, method, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event["method"] == method:
                    return self.events.pop(i)
            message = self._message(deadline - time.monotonic())
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise ProtocolError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def load(self, path, timeout=120, fragment=""):
        if fragment:  # a new fragment alone would not load the page again
            self.call("Page.navigate", {"url": "about:blank"})
            self.wait_event("Page.loadEventFired", timeout)
        self.events = [e for e in self.events if e["method"] != "Page.loadEventFired"]
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(path) + fragment})
        self.wait_event("Page.loadEventFired", timeout)
        self.frames()

    def frames(self, count=2):
        """Waits until the page has drawn count more frames."""
        self.evaluate("new Promise(done => { let left = %d; const next = () => --left ? "
                      "requestAnimationFrame(next) : done(); requestAnimationFrame(next); })" % count)

    def errors(self):
        """The console errors and uncaught exceptions so far."""
        found = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("exception", {}).get("description")
                             or params["exceptionDetails"].get("text"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append(" ".join(str(a.get("value", a.get("description"))) for a in params.get("args", [])))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append(params["entry"].get("text"))
        return found

    def mouse(self, kind, x, y, **extra):
        self.call("Input.dispatchMouseEvent", dict({"type": kind, "x": x, "y": y}, **extra))

    def wheel(self, x, y, delta_y, delta_x=0):
        self.mouse("mouseWheel", x, y, deltaX=delta_x, deltaY=delta_y)
        self.frames()

    def drag(self, x0, y0, x1, y1, steps=8, modifiers=0):
        self.mouse("mouseMoved", x0, y0, modifiers=modifiers)
        self.mouse("mousePressed", x0, y0, button="left", buttons=1, clickCount=1, modifiers=modifiers)
        for k in range(1, steps + 1):
            self.mouse("mouseMoved", x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps, button="left",
                       buttons=1, modifiers=modifiers)
        self.mouse("mouseReleased", x1, y1, button="left", buttons=0, clickCount=1, modifiers=modifiers)
        self.frames()

    def double_click(self, x, y):
        for clicks in (1, 2):
            self.mouse("mousePressed", x, y, button="left", buttons=1, clickCount=clicks)
            self.mouse("mouseReleased", x, y, button="left", buttons=0, clickCount=clicks)
        self.frames()

    def screenshot(self, path):
        import base64
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))


def fcntl_dup(fd):
    import fcntl
    return fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
