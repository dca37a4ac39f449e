#!/usr/bin/env bash
# Builds and runs the game: a window where there is a display, the headless autoplay otherwise.
# Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" release
bin="$root/build/release/app/lather"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
else
  echo "play: no display found; running the headless autoplay" >&2
  exec "$bin" --headless --autoplay 3 "$@"
fi
