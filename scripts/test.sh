#!/usr/bin/env bash
# Builds the project and runs every test. Usage: scripts/test.sh [debug|release|asan|clang|clang-asan]
# (clang and clang-asan build with clang++; the asan presets add AddressSanitizer and UBSan).
set -euo pipefail
preset=${1:-debug}
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$preset"
cd "$root"
export SDL_AUDIODRIVER=dummy
ctest --preset "$preset" -j "$(nproc)"
