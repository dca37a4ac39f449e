#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds
# the given preset (its default targets, or the ones named). JOBS=N limits the parallel jobs.
# Usage: scripts/setup.sh [debug|release|asan|clang|clang-asan|fuzz] [target...]
set -euo pipefail
preset=${1:-release}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(build-essential clang libclang-rt-14-dev clang-format cmake ninja-build pkg-config
  libsdl2-dev libbullet-dev libegl-dev libgles-dev libopengl-dev libgl1-mesa-dri libegl-mesa0 libglm-dev
  zlib1g-dev nlohmann-json3-dev libstb-dev libtinyobjloader-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb xauth
  desktop-file-utils appstream dpkg-dev libcli11-dev file lintian xdotool openbox
  libfmt-dev libfast-float-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cd "$root"
cmake --preset "$preset" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}" "${targets[@]}"
