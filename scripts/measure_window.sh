#!/usr/bin/env bash
# Measures the game's window on a virtual X server (Xvfb, with openbox as the window manager so
# that minimising works as on a desktop): the frame rate of the idle start screen (default pacing
# and --fps 30), and the CPU the whole process (the GL driver's threads included) uses while its
# window is hidden and while it is minimised. Fails when the window draws over 60 frames a second
# or the hidden or minimised game uses over 2 % of a core.
# Usage: scripts/measure_window.sh [BINARY [GAME OPTION...]]   (default build/release/app/lather;
# options such as --size 270x480 --msaa 0 go to every run, for a machine too busy to draw 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/release/app/lather}
shift || true
extra=("$@")
[ -x "$bin" ] || { echo "measure: no game binary at $bin (scripts/setup.sh release)" >&2; exit 1; }
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "measure: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
tmp=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "measure: Xvfb did not start: $(cat "$tmp/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(cat "$tmp/display")" SDL_AUDIODRIVER=dummy
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
sleep 1

fail=0
game() { "$bin" --data-dir "$tmp/data" "${extra[@]}" "$@"; }

# Frames a second, as the game counts them at quit (drawn frames over the time between them,
# start-up left out).
fps_of() {
  local out
  out=$(game --frames 600 "$@" 2>&1) || { echo "measure: the game failed: $out" >&2; exit 1; }
  echo "$out" | sed -n 's/^window: .* (\([0-9.]*\) frames a second.*/\1/p' | tail -n 1
}
fps=$(fps_of)
fps30=$(fps_of --fps 30)
# What the same window draws unpaced (a fixed frame time is never paced): the machine's ceiling.
unpaced=$(fps_of --fixed-dt 0.016667)
[ -n "$fps" ] && [ -n "$fps30" ] && [ -n "$unpaced" ] || { echo "measure: the game printed no frame rate" >&2; exit 1; }
echo "idle start screen in a window: $fps frames a second (goal: at most 60); with --fps 30: $fps30; unpaced: $unpaced"
python3 -c "import sys; sys.exit(0 if $fps <= 60.5 and $fps30 <= 30.5 else 1)" || { echo "measure: too many frames" >&2; fail=1; }

# CPU of the process over a span, in % of one core (user and system time of every thread).
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_over() {
  local pid=$1 span=$2 a b
  a=$(ticks "$pid"); sleep "$span"; b=$(ticks "$pid")
  python3 -c "print(f'{($b - $a) * 100 / $(getconf CLK_TCK) / $span:.2f}')"
}

# exec: the background job's process is the game itself, so $! is the game's pid.
(exec "$bin" --data-dir "$tmp/data" "${extra[@]}") >"$tmp/game.log" 2>&1 &
pid=$!
pids+=("$pid")
wid=""
for _ in $(seq 300); do
  wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) || true
  [ -n "$wid" ] && break
  sleep 0.2
done
[ -n "$wid" ] || { echo "measure: the game's window did not appear: $(cat "$tmp/game.log")" >&2; exit 1; }
sleep 2
visible=$(cpu_over "$pid" 5)
xdotool windowunmap "$wid"
sleep 1
hidden=$(cpu_over "$pid" 10)
xdotool windowmap "$wid"
sleep 2
shown=$(cpu_over "$pid" 5)
xdotool windowminimize "$wid"
sleep 1
minimised=$(cpu_over "$pid" 10)
xdotool windowmap "$wid"
xdotool windowactivate "$wid" 2>/dev/null || true
sleep 2
restored=$(cpu_over "$pid" 5)
kill -0 "$pid" 2>/dev/null || { echo "measure: the game ended early: $(cat "$tmp/game.log")" >&2; exit 1; }
echo "CPU, % of one core: visible $visible, hidden $hidden, shown again $shown, minimised $minimised, restored $restored (goal: at most 2 hidden or minimised)"
python3 -c "import sys; sys.exit(0 if $hidden <= 2 and $minimised <= 2 else 1)" || { echo "measure: too much CPU in the background" >&2; fail=1; }
# Drawing again once shown: a window that stayed paused would use next to nothing here too.
python3 -c "import sys; sys.exit(0 if $shown > 5 * max($hidden, 0.2) and $restored > 5 * max($minimised, 0.2) else 1)" ||
  { echo "measure: the window did not draw again once shown" >&2; fail=1; }
exit $fail
