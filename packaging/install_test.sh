#!/usr/bin/env bash
# Installs the built game into a temporary prefix and from its Debian package into a temporary
# root, validates the desktop entry and AppStream data, and plays one level headless from each
# installed copy, proving that it reads the installed content and saves under $XDG_DATA_HOME.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

app_id=net.lathergame.lather
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"

# check_tree PREFIX: the installed files are there and valid, and the game plays from them.
check_tree() {
    local prefix=$1 name=$2
    for f in bin/lather share/lather/content/ProjectSettings.json share/lather/content/Scenes/Game.json \
             share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
             share/icons/hicolor/48x48/apps/$app_id.png share/icons/hicolor/128x128/apps/$app_id.png \
             share/icons/hicolor/256x256/apps/$app_id.png; do
        [ -e "$prefix/$f" ] || fail "$name: $f is not installed"
    done
    desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "$name: desktop entry invalid"
    appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
        fail "$name: AppStream data invalid"
    [ "$("$prefix/bin/lather" --version)" = "lather $version" ] || fail "$name: --version does not say $version"

    # Mark the installed copy's first level so the output shows which content was read.
    sed -i 's/"Rubber duck"/"Installed duck"/' "$prefix/share/lather/content/Resources/Levels/Level01.json"
    grep -q '"Installed duck"' "$prefix/share/lather/content/Resources/Levels/Level01.json" ||
        fail "$name: level 1 is no longer named 'Rubber duck'; update this test"
    local xdg="$tmp/xdg-$name" out
    out=$(cd / && env -u LATHER_CONTENT_DIR XDG_DATA_HOME="$xdg" "$prefix/bin/lather" --headless --autoplay 1 2>&1) ||
        fail "$name: the installed game failed: $out"
    echo "$out" | grep -qi "Installed duck" || fail "$name: the installed game did not read its installed content: $out"
    [ -s "$xdg/lather/preferences.json" ] || fail "$name: no save under \$XDG_DATA_HOME/lather"
    echo "$name: $out"
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check_tree "$tmp/prefix" prefix

(cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null) || fail "cpack failed"
deb="$tmp/pkg/lather_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") (found: $(ls "$tmp/pkg"))"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libsdl2-2.0-0' || fail "the package does not depend on SDL2's runtime library"
if echo "$depends" | grep -q -- '-dev'; then fail "the package depends on a -dev package"; fi
dpkg-deb -x "$deb" "$tmp/root"
check_tree "$tmp/root/usr" deb
