"""Opens one page in headless Chromium and reports what a visitor would get, as JSON.

Usage: browser_check.py CHROMIUM PAGE SCREENSHOT [--width W --height H] [--wait-ms MS]
                        [--mobile] [--no-script] [--watch-refresh SECONDS]

PAGE is a file, or an http:// or https:// address.

Chromium is driven through its DevTools protocol over a pipe (--remote-debugging-pipe: JSON
messages ended by a zero byte on descriptors 3 and 4), so no network port and no library beyond
Python's own is needed. The report holds:
  errors       console errors, uncaught exceptions and failed loads the page caused
  picture      the element with id "webcam": its natural and shown size, whether it loaded
  scrollWidth  the page's width, to see whether it fits the viewport
  title        the page's title as the browser reads it
  background   the page's background picture (the body's computed background-image)
  refreshed    with --watch-refresh: whether the picture was loaded again without the page
               being reloaded
and the screenshot is written as PNG.
"""
import argparse
import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time


def _high(fd):
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved


class Browser:
    def __init__(self, chromium, width, height, mobile):
        self.profile = tempfile.mkdtemp(prefix="stillwave-chromium-")
        # The browser reads commands on descriptor 3 and writes replies on 4. Our own ends are
        # moved high first, so that placing the child's ends cannot overwrite them.
        to_browser_r, self.to_browser = map(_high, os.pipe())
        self.from_browser, from_browser_w = map(_high, os.pipe())
        os.dup2(to_browser_r, 3)
        os.dup2(from_browser_w, 4)
        args = [chromium, "--headless=new", "--remote-debugging-pipe", "--disable-gpu",
                "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-background-networking", "--disable-sync", "--mute-audio",
                "--hide-scrollbars", "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (width, height)]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to run its sandbox as root
        self.process = subprocess.Popen(args, pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(3)
        os.close(4)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.pending = b""
        self.next_id = 0
        self.events = []
        self.session = None
        self.width, self.height, self.mobile = width, height, mobile

    def send(self, method, params=None, session=True, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            reply = self.read(deadline)
            if reply is None:
                raise RuntimeError("no reply to " + method)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def read(self, deadline):
        while b"\0" not in self.pending:
            left = deadline - time.time()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                return None
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def pump(self, seconds):
        deadline = time.time() + seconds
        while True:
            message = self.read(deadline)
            if message is None:
                return
            self.events.append(message)

    def wait_event(self, method, timeout):
        deadline = time.time() + timeout
        while True:
            for event in self.events:
                if event.get("method") == method:
                    self.events.remove(event)
                    return True
            message = self.read(deadline)
            if message is None:
                return False
            self.events.append(message)

    def open_tab(self, no_script):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.send("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.send(domain + ".enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": self.width, "height": self.height, "deviceScaleFactor": 1,
                   "mobile": self.mobile})
        if no_script:
            self.send("Emulation.setScriptExecutionDisabled", {"value": True})

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def errors(self):
        found = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append("console: " + " ".join(str(a.get("value", a.get("description", "")))
                                                     for a in params.get("args", [])))
            elif method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                found.append("exception: " + details.get("exception", {}).get(
                    "description", details.get("text", "")))
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                entry = params["entry"]
                found.append("log: %s %s" % (entry.get("text", ""), entry.get("url", "")))
            elif method == "Network.loadingFailed" and not params.get("canceled"):
                found.append("load failed: " + params.get("errorText", ""))
        return found

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


PICTURE = """(() => {
  const p = document.getElementById('webcam');
  if (!p) return null;
  const r = p.getBoundingClientRect();
  return {naturalWidth: p.naturalWidth, naturalHeight: p.naturalHeight,
          shownWidth: Math.round(r.width), shownHeight: Math.round(r.height),
          complete: p.complete, src: p.getAttribute('src')};
})()"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("chromium")
    parser.add_argument("page")
    parser.add_argument("screenshot")
    parser.add_argument("--width", type=int, default=1024)
    parser.add_argument("--height", type=int, default=768)
    parser.add_argument("--wait-ms", type=int, default=700)
    parser.add_argument("--mobile", action="store_true")
    parser.add_argument("--no-script", action="store_true")
    parser.add_argument("--watch-refresh", type=float, default=0)
    options = parser.parse_args()

    browser = Browser(options.chromium, options.width, options.height, options.mobile)
    report = {}
    try:
        browser.open_tab(options.no_script)
        url = options.page if options.page.startswith(("http://", "https://")) else \
            "file://" + os.path.abspath(options.page)
        browser.send("Page.navigate", {"url": url})
        report["loaded"] = browser.wait_event("Page.loadEventFired", 30)
        browser.pump(options.wait_ms / 1000.0)
        report["picture"] = browser.evaluate(PICTURE)
        report["scrollWidth"] = browser.evaluate("document.documentElement.scrollWidth")
        report["title"] = browser.evaluate("document.title")
        report["background"] = browser.evaluate(
            "getComputedStyle(document.body).backgroundImage")
        if options.watch_refresh > 0:
            browser.evaluate("window.__stillwaveMark = 1")
            first = report["picture"]["src"] if report["picture"] else None
            browser.pump(options.watch_refresh)
            after = browser.evaluate(PICTURE)
            report["refreshed"] = bool(after and after["src"] != first and after["complete"] and
                                       browser.evaluate("window.__stillwaveMark === 1"))
        shot = browser.send("Page.captureScreenshot", {"format": "png"})
        with open(options.screenshot, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
        report["errors"] = browser.errors()
    except Exception as error:  # reported, so the test can say what went wrong
        report["failure"] = str(error)
    finally:
        browser.close()
    print(json.dumps(report))


if __name__ == "__main__":
    main()
