#!/usr/bin/env python3
"""CPU time per level of one long autoplay run, read from /proc as each level's line appears.

Usage: scripts/cpu_per_level.py [--lather PATH] [--levels N] [--window W]
Prints the CPU seconds of every level and compares the mean of the first W levels after the
warm-up with the mean of the last W (a long game must not get slower as it goes).
"""
import argparse
import os
import subprocess
import sys
import tempfile


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line (11 and 12 after the name).
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--lather", default=os.path.join(root, "build", "release", "app", "lather"))
    parser.add_argument("--levels", type=int, default=200)
    parser.add_argument("--window", type=int, default=10)
    parser.add_argument("--content-dir", help="play this content instead of the build's")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        proc = subprocess.Popen([args.lather, "--headless", "--fixed-dt", "0.0333333", "--autoplay",
                                 str(args.levels), "--data-dir", data]
                                + (["--content-dir", args.content_dir] if args.content_dir else []),
                                stdout=subprocess.PIPE, text=True, env=env)
        last = cpu_seconds(proc.pid)
        per_level = []
        for line in proc.stdout:
            now = cpu_seconds(proc.pid)
            per_level.append((now - last, line.strip()))
            last = now
            print(f"{len(per_level):4d}  {per_level[-1][0]:6.2f} s  {line.strip()}", flush=True)
        rc = proc.wait()
    if rc != 0 or len(per_level) < 2 * args.window + 1:
        print(f"the run ended with status {rc} after {len(per_level)} levels", file=sys.stderr)
        return 1
    early = per_level[args.window:2 * args.window]
    late = per_level[-args.window:]
    mean = lambda xs: sum(x for x, _ in xs) / len(xs)
    print(f"levels {args.window + 1}-{2 * args.window}: {mean(early):.3f} s a level; "
          f"levels {len(per_level) - args.window + 1}-{len(per_level)}: {mean(late):.3f} s a level; "
          f"ratio {mean(late) / mean(early):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
