#!/usr/bin/env python3
"""Start-up time and peak memory of the game beside an empty Godot 3 project, measured in one run.

Usage: scripts/startup_memory.py [--lather PATH] [--runs N] [--peer godot3-server|none]

Runs `lather --headless --frames 1` and the peer (the headless Godot 3 runtime on an empty
project: one scene with one node, `--quit` after the first frame) one after the other, N times
each, alternating which goes first, and prints the medians of wall and CPU time and the ratio.
The start-up runs share one data directory whose caches a first run made (a player's next
start); the first run's time is printed too. Then runs `lather --headless --autoplay 3` a few
times, each in a fresh data directory holding those caches, and prints its peak RSS (the
child's getrusage) beside the goal, and once with no caches.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

START_GOAL = 0.6  # at most this times the peer's start-up
MEMORY_GOAL_MIB = 25.0


def run(cmd, env, cwd=None):
    """Wall seconds, CPU seconds and peak RSS (KiB) of one run of `cmd`; exits on failure."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # wait4 reports this child's own rusage, not that of every child so far.
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"startup_memory: {' '.join(cmd)} exited with {proc.returncode}:\n{err}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def empty_godot_project(root):
    with open(os.path.join(root, "project.godot"), "w") as f:
        f.write('config_version=4\n\n[application]\nconfig/name="Empty"\nrun/main_scene="res://main.tscn"\n')
    with open(os.path.join(root, "main.tscn"), "w") as f:
        f.write('[gd_scene format=2]\n\n[node name="Main" type="Node"]\n')


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--lather", default=os.path.join(repo, "build", "release", "app", "lather"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--memory-runs", type=int, default=3)
    parser.add_argument("--peer", default="godot3-server", help="the peer's executable, or 'none'")
    args = parser.parse_args()
    if args.runs < 1 or args.memory_runs < 1:
        sys.exit("startup_memory: --runs and --memory-runs must be at least 1")
    if not os.access(args.lather, os.X_OK):
        sys.exit(f"startup_memory: {args.lather}: not an executable (build the release preset)")
    peer = None if args.peer == "none" else shutil.which(args.peer)
    if args.peer != "none" and not peer:
        sys.exit(f"startup_memory: {args.peer} not found (apt-get install godot3-server: the peer is needed only here), or pass --peer none")

    with tempfile.TemporaryDirectory(prefix="lather-startup-") as tmp:
        project = os.path.join(tmp, "empty")
        home = os.path.join(tmp, "home")
        os.makedirs(project)
        os.makedirs(home)
        empty_godot_project(project)
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", LANG="C.UTF-8")
        peer_env = dict(env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                        XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"))
        counter = [0]

        def lather(*extra, data=None):
            if data is None:
                counter[0] += 1
                data = os.path.join(tmp, f"data{counter[0]}")
            return [args.lather, "--headless", "--data-dir", data, *extra]

        # Start-up is a player's next start: one data directory, its caches made by a first run.
        warm = os.path.join(tmp, "warm")
        first = run(lather("--frames", "1", data=warm), env)

        ours = {"wall": [], "cpu": [], "rss": []}
        theirs = {"wall": [], "cpu": [], "rss": []}
        for i in range(args.runs):
            for who in ("ours", "peer") if i % 2 == 0 else ("peer", "ours"):
                if who == "ours":
                    w, c, r = run(lather("--frames", "1", data=warm), env)
                    target = ours
                elif peer:
                    w, c, r = run([peer, "--path", project, "--quit"], peer_env)
                    target = theirs
                else:
                    continue
                target["wall"].append(w)
                target["cpu"].append(c)
                target["rss"].append(r)

        med = statistics.median
        print(f"first start (fresh data directory): {first[0] * 1000:.1f} ms wall / {first[1] * 1000:.1f} ms CPU")
        print(f"start-up, median of {args.runs} interleaved runs (wall / CPU / peak RSS):")
        print(f"  lather --headless --frames 1: {med(ours['wall']) * 1000:7.1f} ms / "
              f"{med(ours['cpu']) * 1000:6.1f} ms / {med(ours['rss']) / 1024:5.1f} MiB")
        if peer:
            print(f"  {os.path.basename(peer)} (empty project, --quit): {med(theirs['wall']) * 1000:7.1f} ms / "
                  f"{med(theirs['cpu']) * 1000:6.1f} ms / {med(theirs['rss']) / 1024:5.1f} MiB")
            wall_ratio = med(ours["wall"]) / med(theirs["wall"])
            cpu_ratio = med(ours["cpu"]) / med(theirs["cpu"])
            print(f"  ratio (ours / peer): wall {wall_ratio:.2f}x, CPU {cpu_ratio:.2f}x "
                  f"(goal: at most {START_GOAL}x) -> {'met' if wall_ratio <= START_GOAL else 'missed'}")

        # Each autoplay starts at level 1 with the caches of an earlier start (a player's next
        # run); the first run of all, with no caches, is printed beside it.
        rss = []
        for _ in range(args.memory_runs):
            counter[0] += 1
            data = os.path.join(tmp, f"data{counter[0]}")
            if os.path.isdir(os.path.join(warm, "cache")):
                shutil.copytree(os.path.join(warm, "cache"), os.path.join(data, "cache"))
            rss.append(run(lather("--autoplay", "3", data=data), env)[2] / 1024)
        cold = run(lather("--autoplay", "3"), env)[2] / 1024
        peak = max(rss)
        print(f"peak RSS of lather --headless --autoplay 3 ({args.memory_runs} runs): "
              f"median {med(rss):.1f} MiB, max {peak:.1f} MiB (goal: at most {MEMORY_GOAL_MIB:.0f} MiB) -> "
              f"{'met' if peak <= MEMORY_GOAL_MIB else 'missed'}; with no caches yet: {cold:.1f} MiB")


if __name__ == "__main__":
    main()
