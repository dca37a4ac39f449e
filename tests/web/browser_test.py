#!/usr/bin/python3
"""The web build in a real browser: serves build/web/ on 127.0.0.1 and drives Debian's headless
Chromium through the DevTools protocol as a phone (390x844 CSS pixels at scale 3, touch, a
phone's user agent):
  1. loads the page with a fresh profile and plays level 1 by touch (tap to start, hold to soap,
     drag across the object to wash, tap COLLECT), reading the level line from the console;
  2. hides the page (the app's pause) and reads the save back out of IndexedDB;
  3. starts the browser again on the same profile, with a notch's safe area: level 2 is loaded,
     the money kept and the game laid out inside the page's safe area;
and pictures each phase against references in tests/web/pictures/. Any uncaught exception or
console error fails it. Prints the figures it measured (first frame, transfer size).
Usage: tests/web/browser_test.py [--web DIR] [--out DIR] [--keep]"""
import argparse
import base64
import gzip
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import pictures  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REFERENCES = os.path.join(ROOT, "tests", "web", "pictures")
# The waits on the game are in wall time, and the software rasteriser's frame rate follows the
# machine's load: LATHER_WEB_TEST_SLOW=N gives a slow or busy machine N times as long (default 3).
SLOW = max(1.0, float(os.environ.get("LATHER_WEB_TEST_SLOW", "3")))
PHONE_UA = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/120.0.0.0 Mobile Safari/537.36")
WIDTH, HEIGHT, SCALE = 390, 844, 3
NOTCHED = {"top": 47, "bottom": 34}  # a notch and a home indicator, in CSS pixels
LEVEL_LINE = re.compile(r"^LEVEL (\d+) : (.+?)  suds (\d+)  soap [\d.]+ s  wash [\d.]+ s  "
                        r"reward \$([\d,]+)  balance \$([\d,]+)$")
READ_SAVE = """new Promise((resolve, reject) => {
  const open = indexedDB.open('/saves');
  open.onerror = () => reject(String(open.error));
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve(null); return; }
    const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/saves/lather/preferences.json');
    get.onerror = () => reject(String(get.error));
    get.onsuccess = () => {
      const v = get.result;
      db.close();
      resolve(v && v.contents ? new TextDecoder().decode(v.contents) : null);
    };
  };
})"""


class Failure(Exception):
    pass


def stored_values(preferences_text):
    """The bucketed values of a preferences file: {key: value} over every bucket."""
    document = json.loads(preferences_text)
    values = {}
    for key, entry in document["entries"].items():
        if not key.startswith("BUCKET_") and key != "Audio":
            continue
        bucket = json.loads(entry["text"])
        payload = base64.b64decode(bucket["data"])
        table = json.loads(gzip.decompress(payload) if bucket.get("compressed") else payload)
        values.update(table)
    return values


class Session:
    """One browser run on a profile, with the page's console and exceptions collected."""

    def __init__(self, profile, url, safe_area=None):
        self.browser = cdp.Browser(profile)
        self.page = self.browser.open_page()
        self.lines, self.errors = [], []
        p = self.page
        for domain in ("Runtime", "Log", "Page"):
            p.send(f"{domain}.enable")
        p.send("Emulation.setDeviceMetricsOverride",
               {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": SCALE, "mobile": True})
        p.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        p.send("Emulation.setUserAgentOverride", {"userAgent": PHONE_UA, "platform": "Linux armv8l"})
        if safe_area:  # CSS pixels: the page's env(safe-area-inset-*)
            p.send("Emulation.setSafeAreaInsetsOverride", {"insets": safe_area})
        self.started = time.time()
        p.send("Page.navigate", {"url": url})

    def close(self):
        self.browser.close()

    def collect(self):
        """Moves the events seen so far into lines and errors."""
        events, self.browser.events = self.browser.events, []
        for e in events:
            method, params = e["method"], e.get("params", {})
            if method == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                if params.get("type") == "error":
                    self.errors.append("console error: " + text)
                else:
                    self.lines.append(text)
            elif method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                exception = details.get("exception", {}).get("description") or details.get("text")
                self.errors.append(f"uncaught exception: {exception}")
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                entry = params["entry"]
                # The browser's own reports on how it handled input (interventions, violations)
                # and a missing favicon are not the game's errors.
                if entry.get("source") in ("intervention", "violation") or "favicon.ico" in entry.get("url", ""):
                    self.lines.append(f"browser {entry.get('source')}: {entry.get('text')}")
                else:
                    self.errors.append(f"browser error: {entry.get('text')} {entry.get('url', '')}")
        if self.errors:
            raise Failure("; ".join(self.errors))

    def wait(self, seconds):
        self.browser.pump(seconds)
        self.collect()

    def first_frame(self, timeout=60):
        self.page.wait_for("window.latherFirstFrameAt !== undefined", timeout)
        self.collect()
        return self.page.evaluate("window.latherFirstFrameAt") / 1000.0

    def level_line(self, level):
        for line in self.lines:
            m = LEVEL_LINE.match(line)
            if m and int(m.group(1)) == level:
                return m
        return None

    def screenshot(self, out, name, max_fraction=0.25):
        path = os.path.join(out, f"{name}.png")
        data = self.page.send("Page.captureScreenshot",
                              {"format": "png", "clip": {"x": 0, "y": 0, "width": WIDTH, "height": HEIGHT,
                                                          "scale": 1.0 / SCALE}})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        problem = pictures.check(path, os.path.join(REFERENCES, f"{name}.png"), max_fraction)
        if problem:
            raise Failure(problem)

    def seen(self, text, since):
        return any(text in line for line in self.lines[since:])

    def hold(self, x, y, until, since, timeout):
        """Keeps a finger down at (x, y) until the log shows `until`."""
        p = self.page
        p.touch("touchStart", x, y)
        deadline = time.time() + timeout
        while not self.seen(until, since):
            if time.time() > deadline:
                raise Failure(f"no '{until}' within {timeout} s of holding a finger down")
            self.wait(0.1)
            p.touch("touchMove", x, y)
        p.touch("touchEnd", x, y)

    def play_level(self, level, out, name, timeout=SLOW * 200.0):
        """Plays one level by touch as a player does; returns its console line."""
        p, cx = self.page, WIDTH / 2
        since = len(self.lines)
        self.wait(1.5)  # the start screen settles
        self.screenshot(out, f"{name}_start")
        p.touch("touchStart", cx, HEIGHT * 0.45)  # a press outside the controls starts the level
        self.wait(0.15)
        p.touch("touchEnd", cx, HEIGHT * 0.45)
        self.wait(0.5)
        self.hold(cx, HEIGHT * 0.6, "[LEVEL] soaped", since, SLOW * 60)
        self.wait(1.5)  # the hose glides in
        # Drag across the object in rows a few pixels apart, top to bottom and back, without
        # lifting the finger; the hose aims a quarter of the screen above the finger.
        deadline = time.time() + timeout
        rows = [0.54 + 0.015 * i for i in range(23)]
        rows += rows[-2:0:-1]
        row, x = 0, 0.2
        p.touch("touchStart", WIDTH * x, HEIGHT * rows[0])
        while not self.seen("[LEVEL] clean", since):
            if time.time() > deadline:
                raise Failure(f"level {level} not washed clean by touch within {timeout} s")
            y = HEIGHT * rows[row % len(rows)]
            x0, x1 = (0.2, 0.8) if row % 2 == 0 else (0.8, 0.2)
            for step in range(1, 11):
                p.touch("touchMove", WIDTH * (x0 + (x1 - x0) * step / 10), y)
                self.wait(0.04)
            row += 1
            if row == 12:
                self.screenshot(out, f"{name}_washing", 0.35)
        p.touch("touchEnd", WIDTH * x1, y)
        # The clean spin, then the level-complete screen: tap COLLECT at its bottom centre.
        deadline = time.time() + SLOW * 60
        while not self.seen("[LEVEL] complete", since):
            if time.time() > deadline:
                raise Failure(f"level {level}: no level-complete screen within 60 s of the last sud")
            self.wait(0.2)
        self.wait(1.5)
        self.screenshot(out, f"{name}_complete")
        deadline = time.time() + SLOW * 30
        while True:
            p.touch("touchStart", cx, HEIGHT - 68)
            self.wait(0.15)
            p.touch("touchEnd", cx, HEIGHT - 68)
            self.wait(1.5)
            line = self.level_line(level)
            if line:
                return line
            if time.time() > deadline:
                raise Failure(f"level {level}: tapping COLLECT gave no level line within 30 s")


def transfer_size(base):
    """Bytes the page downloads, gzip-compressed as the server sends them."""
    import urllib.request
    total = 0
    for name in ("index.html", "lather.js", "lather.wasm", "lather.data", "manifest.webmanifest", "lather-192.png"):
        request = urllib.request.Request(base + name, headers={"Accept-Encoding": "gzip"})
        with urllib.request.urlopen(request, timeout=60) as r:
            total += len(r.read())
    return total


def main():
    # A test runner's timeout still closes the browser and the server (the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--out", default=None, help="where the screenshots go (default: a temporary folder)")
    parser.add_argument("--keep", action="store_true", help="keep the profile and screenshots")
    args = parser.parse_args()
    for f in ("index.html", "lather.js", "lather.wasm", "lather.data"):
        if not os.path.isfile(os.path.join(args.web, f)):
            sys.exit(f"browser_test: {args.web}/{f} is missing (scripts/web.sh build)")
    work = tempfile.mkdtemp(prefix="lather-web-test-")
    out = args.out or os.path.join(work, "pictures")
    os.makedirs(out, exist_ok=True)
    profile = os.path.join(work, "profile")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web_serve.py"), "--bind", "127.0.0.1",
                               "--port", "0", "--dir", args.web], stdout=subprocess.PIPE, text=True)
    session = None
    try:
        banner = server.stdout.readline()
        m = re.search(r"http://127\.0\.0\.1:(\d+)/", banner)
        if not m:
            raise Failure(f"the server did not start: {banner!r}")
        base = f"http://127.0.0.1:{m.group(1)}/"
        size = transfer_size(base)
        # The phone's viewport, touch and user agent, drawn at one pixel per CSS pixel without
        # multisampling (the software rasteriser draws the full 1170x2532 at 5 frames a second),
        # a 60 Hz game clock (the hose washes per frame, the rasteriser gives about 20).
        url = base + "?level-lines&msaa=0&pixel-ratio=1&fixed-dt=0.0166667"

        # 1. A fresh profile: level 1 by touch.
        session = Session(profile, url)
        first = session.first_frame()
        line1 = session.play_level(1, out, "level1")
        reward1, balance1 = int(line1.group(4).replace(",", "")), int(line1.group(5).replace(",", ""))
        print(f"browser_test: level 1 played by touch: {line1.group(0)}")
        if int(line1.group(3)) <= 0:
            raise Failure(f"level 1 counted no suds: {line1.group(0)}")
        if balance1 != reward1 or reward1 <= 0:
            raise Failure(f"a fresh game's first balance should be its reward: {line1.group(0)}")

        # 2. The page hidden is the app's pause: the save reaches IndexedDB.
        session.page.evaluate("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
                              "Object.defineProperty(document, 'visibilityState', {configurable: true,"
                              " get: () => 'hidden'}); document.dispatchEvent(new Event('visibilitychange'))")
        session.page.wait_for("Module.latherSaves.copies > 0 && !Module.latherSaves.busy", 20)
        session.collect()
        text = session.page.evaluate(READ_SAVE, await_promise=True)
        if not text:
            raise Failure("hiding the page wrote no save to IndexedDB")
        values = stored_values(text)
        if int(values.get("simple_bank_money", -1)) != balance1 or int(values.get("progress_manager_level", -1)) != 1:
            raise Failure(f"the save in IndexedDB holds {values}, not money {balance1} at level 1 completed")
        print(f"browser_test: hidden page saved: money {values['simple_bank_money']}, "
              f"levels done {values['progress_manager_level']}")
        session.page.evaluate("Object.defineProperty(document, 'hidden', {configurable: true, get: () => false});"
                              "Object.defineProperty(document, 'visibilityState', {configurable: true,"
                              " get: () => 'visible'}); document.dispatchEvent(new Event('visibilitychange'))")
        session.wait(0.5)
        session.close()
        session = None

        # 3. The same profile again, on a phone with a notch and a home indicator: level 2 is
        # loaded with the money kept, laid out inside the page's safe area.
        session = Session(profile, url, NOTCHED)
        session.first_frame()
        loaded = re.compile(r"^\[LEVEL\] loaded (LEVEL (\d+) : .+?)  balance \$([\d,]+)$")
        deadline = time.time() + 30
        found = None
        while not found:
            if time.time() > deadline:
                raise Failure("no level was loaded within 30 s of the first frame after the restart")
            session.wait(0.2)
            found = next((loaded.match(line) for line in session.lines if loaded.match(line)), None)
        session.wait(1.5)
        session.screenshot(out, "level2_start")
        print(f"browser_test: after a restart: {found.group(0)}")
        wanted = (f"[SCREEN] the page's safe area: insets top {NOTCHED['top']}, right 0, "
                  f"bottom {NOTCHED['bottom']}, left 0 pixels")
        if wanted not in session.lines:
            raise Failure(f"the game did not take the page's safe area: no '{wanted}' in the console")
        if int(found.group(2)) != 2 or int(found.group(3).replace(",", "")) != balance1:
            raise Failure(f"after a restart the game should show level 2 with ${balance1}: {found.group(0)}")
        session.close()
        session = None
        print(f"browser_test: figures: first frame {first:.2f} s after navigation; "
              f"transfer {size / 1e6:.2f} MB gzip")
        print("browser_test: 1 passed, 0 failed")
        return 0
    except (Failure, TimeoutError, RuntimeError) as e:
        print(f"browser_test: FAILED: {e}", file=sys.stderr)
        if session:
            for line in session.lines[-20:]:
                print(f"  console: {line}", file=sys.stderr)
        print(f"browser_test: pictures in {out}", file=sys.stderr)
        args.keep = True
        return 1
    finally:
        if session:
            session.close()
        server.terminate()
        server.wait()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
