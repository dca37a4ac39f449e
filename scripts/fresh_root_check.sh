#!/usr/bin/env bash
# Proves the README's first promise on a machine that has nothing yet: makes a fresh Debian 12
# root (mmdebstrap's apt variant, about what the official container image holds), clones this
# checkout's HEAD into it and, in a chroot, runs the set-up (which installs every package), a
# release build of the game, one level headless, `cpack`, and the install test (the package
# installed and unpacked, lintian, the desktop and AppStream checks). With --suite it then runs
# `scripts/test.sh` as well, every test in the fresh root.
# Needs root and mmdebstrap on this machine; nothing of it goes into the game's set-up.
# Usage: scripts/fresh_root_check.sh [--suite] [--keep] [WORKDIR]   (JOBS=N, default 4)
set -euo pipefail
suite=0
keep=0
work=""
for a in "$@"; do
  case $a in
    --suite) suite=1 ;;
    --keep) keep=1 ;;
    -*) echo "usage: $0 [--suite] [--keep] [WORKDIR]" >&2; exit 2 ;;
    *) work=$a ;;
  esac
done
src=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh root: needs root (mmdebstrap and chroot)" >&2; exit 1; }
command -v mmdebstrap >/dev/null || { echo "fresh root: install mmdebstrap first" >&2; exit 1; }
[ -n "$work" ] || work=$(mktemp -d /var/tmp/lather-fresh.XXXXXX)
mkdir -p "$work"
root="$work/root"
[ ! -e "$root" ] || { echo "fresh root: $root already exists" >&2; exit 1; }

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  if [ "$keep" = 1 ]; then
    echo "fresh root: kept $root"
  elif grep -q " $root/" /proc/mounts; then
    # Removing the root through a mount still in place would remove this machine's /dev.
    echo "fresh root: $root still has mounts; not removed" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
# A stopped check still unmounts and removes its root.
trap 'exit 130' INT TERM HUP

start=$(date +%s)
step() { echo "fresh root: [$(($(date +%s) - start)) s] $*"; }

step "making a Debian 12 root in $root"
mmdebstrap --quiet --variant=apt bookworm "$root"

step "cloning $(git -C "$src" rev-parse --short HEAD) into it"
git clone --quiet --no-hardlinks "$src" "$root/src/lather"

cp /etc/resolv.conf "$root/etc/resolv.conf"
for m in proc sys dev dev/pts; do
  case $m in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    *) mount --bind "/$m" "$root/$m" ;;
  esac
  mounted+=("$root/$m")
done

# A clean environment: nothing of this machine's (compiler cache, display, content dir) leaks in.
in_root() {
  env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    SDL_AUDIODRIVER=dummy JOBS="${JOBS:-4}" chroot "$root" /bin/bash -euo pipefail -c "cd /src/lather && $1"
}

step "set-up, configure and build of the game (scripts/setup.sh release lather)"
in_root 'scripts/setup.sh release lather'
step "one level headless"
in_root 'build/release/app/lather --headless --autoplay 1 --data-dir /tmp/lather-data'
step "cpack"
in_root 'cd build/release && cpack && ls -l lather_*.deb'
step "the install test"
in_root 'ctest --test-dir build/release -R "^install\." --output-on-failure'
if [ "$suite" = 1 ]; then
  step "every test (scripts/test.sh)"
  in_root 'scripts/test.sh'
fi
step "passed"
