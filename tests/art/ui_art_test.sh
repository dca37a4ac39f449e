#!/usr/bin/env bash
# Draws the UI art afresh and compares it, file by file, with content/Resources/UI.
# Usage: ui_art_test.sh PYTHON3 SOURCE_DIR SCRATCH_DIR
set -euo pipefail
python=$1 src=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
"$python" "$src/scripts/gen_ui_art.py" "$out"
if ! diff -r "$out" "$src/content/Resources/UI" >/dev/null; then
  diff -rq "$out" "$src/content/Resources/UI" || true
  echo "content/Resources/UI differs from what scripts/gen_ui_art.py draws: run it and commit the result" >&2
  exit 1
fi
echo "content/Resources/UI is what scripts/gen_ui_art.py draws"
