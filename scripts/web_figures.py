#!/usr/bin/python3
"""The web build's figures, measured on this machine and printed:
  - transfer size: every file the page downloads, gzip-compressed as scripts/web_serve.py sends it
    (goal: at most 8 MB);
  - navigation to the first drawn frame in headless Chromium as a phone (390x844 at scale 3),
    files served on 127.0.0.1, the median of three fresh profiles (goal: at most 3 s);
  - a washing frame's engine time (World::Step, the engine's own timer, --frame-times) in the
    browser and in the native release build, the same autoplay run (--seed 7, a 60 Hz fixed
    step, level 1, 390x844, no multisampling), and their ratio (goal: at most 2).
Usage: scripts/web_figures.py [--web DIR] [--lather PATH]   (scripts/web.sh figures builds first)"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser_test  # noqa: E402

WASH = re.compile(r"LEVEL 1 washing: (\d+) frames, engine frame ([\d.]+) ms mean")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--lather", default=os.path.join(ROOT, "build", "release", "app", "lather"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="lather-web-figures-")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web_serve.py"), "--bind", "127.0.0.1",
                               "--port", "0", "--dir", args.web], stdout=subprocess.PIPE, text=True)
    try:
        port = re.search(r"http://127\.0\.0\.1:(\d+)/", server.stdout.readline()).group(1)
        base = f"http://127.0.0.1:{port}/"
        size = browser_test.transfer_size(base)
        print(f"web figures: transfer {size / 1e6:.2f} MB gzip (goal 8 MB)", flush=True)

        firsts = []
        for i in range(3):
            session = browser_test.Session(os.path.join(work, f"first{i}"), base)
            try:
                firsts.append(session.first_frame())
            finally:
                session.close()
        first = statistics.median(firsts)
        print(f"web figures: navigation to first frame {first:.2f} s (median of "
              f"{', '.join(f'{f:.2f}' for f in firsts)}; goal 3 s)", flush=True)

        query = "?autoplay=1&seed=7&fixed-dt=0.0166667&frame-times&msaa=0&pixel-ratio=1"
        session = browser_test.Session(os.path.join(work, "wash"), base + query)
        try:
            deadline = time.time() + 600
            web = None
            while not web:
                if time.time() > deadline:
                    raise SystemExit("web figures: the browser's autoplay did not wash level 1 in 600 s")
                session.wait(1.0)
                web = next((WASH.match(line) for line in session.lines if WASH.match(line)), None)
        finally:
            session.close()
        web_ms = float(web.group(2))
        if not os.path.exists(args.lather):
            raise SystemExit(f"web figures: no native build at {args.lather} (cmake --build --preset release)")
        print(f"web figures: browser washing frame {web_ms:.2f} ms mean over {web.group(1)} frames", flush=True)

        # Drawing through llvmpipe (its rasteriser works inside the frame), and drawing nothing.
        for label, display in (("native drawing (offscreen, llvmpipe)", "--offscreen"),
                               ("native drawing nothing (headless)", "--headless")):
            native_run = subprocess.run(
                [args.lather, display, "--size", "390x844", "--autoplay", "1", "--seed", "7", "--fixed-dt",
                 "0.0166667", "--frame-times", "--msaa", "0", "--data-dir", os.path.join(work, display)],
                capture_output=True, text=True, timeout=600, env={**os.environ, "SDL_AUDIODRIVER": "dummy"})
            native = next((WASH.match(line) for line in native_run.stdout.splitlines() if WASH.match(line)), None)
            if not native:
                raise SystemExit(f"web figures: the native run printed no washing line:\n{native_run.stdout}"
                                 f"{native_run.stderr}")
            native_ms = float(native.group(2))
            print(f"web figures: {label} washing frame {native_ms:.2f} ms mean over {native.group(1)} frames; "
                  f"browser / native {web_ms / native_ms:.2f} (goal 2)", flush=True)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
