#!/usr/bin/env bash
# The WebAssembly build: Debian's emscripten, with SDL2, Bullet and zlib built for it from their
# Debian source packages into a cache outside the repository ($LATHER_WEB_CACHE, default
# ~/.cache/lather-web), reused by every later build.
#
# Usage: scripts/web.sh build                 build into build/web/ (index.html, lather.js,
#                                             lather.wasm, lather.data, manifest, icons)
#        scripts/web.sh [serve] [--all] [--port N]
#                                             build if needed, then serve build/web/ on
#                                             127.0.0.1 (--all: every interface) and print the URL
#        scripts/web.sh test                  build, then play it by touch in headless Chromium
#                                             (tests/web/browser_test.py; ctest -L web runs this)
#        scripts/web.sh figures               build, then print the size and speed figures
#        scripts/web.sh env                   print the environment the build uses (for sourcing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${LATHER_WEB_CACHE:-$HOME/.cache/lather-web}
out=$root/build/web
tree=$root/build/web-tree
jobs=${JOBS:-4}

packages=(emscripten node-acorn libfast-float-dev libfmt-dev libcli11-dev libglm-dev nlohmann-json3-dev
  libstb-dev libtinyobjloader-dev dpkg-dev cmake ninja-build python3 fonts-dejavu-core)

sudo_cmd() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
  local missing=() p
  for p in "${packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "web: installing ${missing[*]}"
    sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Source packages need deb-src lines; they mirror the machine's own deb lines.
enable_sources() {
  local list=/etc/apt/sources.list.d/debian.sources src=/etc/apt/sources.list.d/lather-deb-src.sources
  if apt-get indextargets 2>/dev/null | grep -q 'MetaKey: main/source/Sources'; then return; fi
  if [ -f "$list" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$list" | sudo_cmd tee "$src" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | sudo_cmd tee /etc/apt/sources.list.d/lather-deb-src.list >/dev/null
  fi
  sudo_cmd apt-get update -qq
}

# emscripten's own configuration freezes its cache; ours points at a writable copy whose files
# are links into the package's prebuilt one.
setup_emscripten() {
  export NODE_PATH=/usr/share/nodejs
  export EM_CONFIG=$cache/emscripten.cfg
  if [ ! -f "$EM_CONFIG" ] || [ ! -d "$cache/emcache" ]; then
    mkdir -p "$cache"
    rm -rf "$cache/emcache"
    cp -rs /usr/share/emscripten/cache "$cache/emcache"
    rm -f "$cache/emcache/cache.lock"
    sed -e '/^FROZEN_CACHE/d' /usr/share/emscripten/.emscripten >"$EM_CONFIG"
    printf "\nFROZEN_CACHE = False\nCACHE = '%s'\n" "$cache/emcache" >>"$EM_CONFIG"
  fi
  prefix=$cache/prefix
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
}

# SDL2, Bullet and zlib from their Debian sources, each built once (a stamp names the version).
build_deps() {
  mkdir -p "$cache/src" "$prefix"
  local need=0
  for lib in libsdl2 bullet zlib; do [ -f "$cache/$lib.stamp" ] || need=1; done
  [ $need -eq 1 ] || return 0
  enable_sources
  (cd "$cache/src" && for lib in libsdl2 bullet zlib; do
    ls -d "$lib"-*/ >/dev/null 2>&1 || apt-get source -qq "$lib" >/dev/null
  done)
  local flags="-O2"
  if [ ! -f "$cache/zlib.stamp" ]; then
    local dir
    dir=$(ls -d "$cache"/src/zlib-*/ | head -1)
    # Its CMake file wants the Windows resources that the Debian source leaves out; the library
    # is a handful of C files.
    mkdir -p "$cache/build/zlib" "$prefix/lib" "$prefix/include"
    cp "$dir/zconf.h.in" "$prefix/include/zconf.h"
    local f objs=()
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite inflate infback inftrees \
      inffast trees uncompr zutil; do
      emcc $flags -DHAVE_UNISTD_H -I"$prefix/include" -c "$dir/$f.c" -o "$cache/build/zlib/$f.o"
      objs+=("$cache/build/zlib/$f.o")
    done
    rm -f "$prefix/lib/libz.a"
    emar rcs "$prefix/lib/libz.a" "${objs[@]}"
    cp "$dir/zlib.h" "$prefix/include/"
    basename "$dir" >"$cache/zlib.stamp"
  fi
  if [ ! -f "$cache/libsdl2.stamp" ]; then
    local dir
    dir=$(ls -d "$cache"/src/libsdl2-*/ | head -1)
    emcmake cmake -S "$dir" -B "$cache/build/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF >/dev/null
    cmake --build "$cache/build/sdl2" -j "$jobs" >/dev/null
    cmake --install "$cache/build/sdl2" >/dev/null
    basename "$dir" >"$cache/libsdl2.stamp"
  fi
  if [ ! -f "$cache/bullet.stamp" ]; then
    local dir
    dir=$(ls -d "$cache"/src/bullet-*/ | head -1)
    emcmake cmake -S "$dir" -B "$cache/build/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_SHARED_LIBS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
      -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
      -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON \
      -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_DOUBLE_PRECISION=OFF >/dev/null
    cmake --build "$cache/build/bullet" -j "$jobs" >/dev/null
    cmake --install "$cache/build/bullet" >/dev/null
    basename "$dir" >"$cache/bullet.stamp"
  fi
}

# The game compiled by em++ and the page around it, into build/web/.
build_web() {
  export CCACHE_DISABLE=${CCACHE_DISABLE:-}
  emcmake cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLATHER_WEB_PREFIX="$prefix" -DLATHER_BUILD_TESTS=OFF -DLATHER_BUILD_BENCH=OFF >/dev/null
  cmake --build "$tree" -j "$jobs" --target lather
  mkdir -p "$out"
  cp "$tree/app/lather.js" "$tree/app/lather.wasm" "$tree/app/lather.data" "$out/"
  cp "$root"/packaging/web/index.html "$root"/packaging/web/manifest.webmanifest "$out/"
  # The home-screen icons a manifest wants, drawn once into the cache.
  [ -f "$cache/icons/lather-512.png" ] || python3 "$root/scripts/gen_icons.py" "$cache/icons" 192 512
  cp "$cache/icons/lather-192.png" "$cache/icons/lather-512.png" "$out/"
  echo "web: built $out"
}

built() {
  local f
  for f in index.html lather.js lather.wasm lather.data; do [ -f "$out/$f" ] || return 1; done
}

serve() {
  local host=127.0.0.1 port=8080
  while [ $# -gt 0 ]; do
    case "$1" in
      --all) host=0.0.0.0 ;;
      --port) port=$2; shift ;;
      *) echo "web: unknown option $1" >&2; exit 2 ;;
    esac
    shift
  done
  local shown=$host
  [ "$host" = 0.0.0.0 ] && shown=$(hostname -I 2>/dev/null | awk '{print $1}')
  echo "web: open http://${shown:-127.0.0.1}:$port/  (Ctrl+C stops)"
  exec python3 "$root/scripts/web_serve.py" --bind "$host" --port "$port" --dir "$out"
}

cmd=${1:-serve}
[ $# -gt 0 ] && shift
case "$cmd" in
  env)
    setup_emscripten
    echo "export NODE_PATH=$NODE_PATH EM_CONFIG=$EM_CONFIG PKG_CONFIG_LIBDIR=$PKG_CONFIG_LIBDIR"
    ;;
  deps)
    install_packages
    setup_emscripten
    build_deps
    ;;
  build)
    install_packages
    setup_emscripten
    build_deps
    build_web
    ;;
  test)
    install_packages chromium python3-websocket
    setup_emscripten
    build_deps
    build_web
    # Debian's interpreter: python3-websocket is installed for it.
    exec /usr/bin/python3 "$root/tests/web/browser_test.py" --web "$out" "$@"
    ;;
  figures)
    install_packages chromium python3-websocket
    setup_emscripten
    build_deps
    build_web
    exec /usr/bin/python3 "$root/scripts/web_figures.py" --web "$out" "$@"
    ;;
  serve | --all | --port)
    [ "$cmd" = serve ] || set -- "$cmd" "$@"
    if ! built; then
      install_packages
      setup_emscripten
      build_deps
      build_web
    fi
    serve "$@"
    ;;
  *)
    echo "usage: scripts/web.sh [build|serve|deps|env] [--all] [--port N]" >&2
    exit 2
    ;;
esac
