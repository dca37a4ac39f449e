#!/usr/bin/env bash
# Installs the built game into a temporary prefix and from its Debian package into a temporary
# root, validates the desktop entry (naming the installed binary), the AppStream data and the
# manual page, plays one level headless from each installed copy, proving that it reads the
# installed content and saves under $XDG_DATA_HOME, and requires lintian to find no error and no
# warning in the package.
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
    local root_prefix=$3
    for f in games/lather share/lather/content/ProjectSettings.json share/lather/content/Scenes/Game.json \
             share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
             share/icons/hicolor/48x48/apps/$app_id.png share/icons/hicolor/128x128/apps/$app_id.png \
             share/icons/hicolor/256x256/apps/$app_id.png share/man/man6/lather.6.gz \
             share/doc/lather/copyright share/doc/lather/changelog.gz; do
        [ -e "$prefix/$f" ] || fail "$name: $f is not installed"
    done
    desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "$name: desktop entry invalid"
    # The entry starts the binary where it is installed (the package's root stands for /).
    local exec
    exec=$(sed -n 's/^Exec=//p' "$prefix/share/applications/$app_id.desktop")
    [ "$exec" = "$root_prefix/games/lather" ] || fail "$name: the desktop entry runs '$exec', not $root_prefix/games/lather"
    appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
        fail "$name: AppStream data invalid"
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man6/lather.6.gz" 2>&1 >/dev/null) ||
        fail "$name: man cannot show lather(6)"
    [ -z "$warnings" ] || fail "$name: lather(6) renders with warnings: $warnings"
    zcat "$prefix/share/man/man6/lather.6.gz" | grep -q "lather $version" || fail "$name: lather(6) does not name version $version"
    # The page names everything the help does: every flag, the environment and the exit statuses.
    local page flag
    page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$prefix/share/man/man6/lather.6.gz" 2>/dev/null)
    for flag in $("$prefix/games/lather" --help | grep -o -- '--[a-z][a-z-]*' | sort -u) LATHER_CONTENT_DIR XDG_DATA_HOME \
        "EXIT STATUS"; do
        grep -qF -- "$flag" <<<"$page" || fail "$name: lather(6) does not mention $flag, which --help names"
    done
    [ "$("$prefix/games/lather" --version)" = "lather $version" ] || fail "$name: --version does not say $version"

    # Mark the installed copy's first level so the output shows which content was read.
    sed -i 's/"Rubber duck"/"Installed duck"/' "$prefix/share/lather/content/Resources/Levels/Level01.json"
    grep -q '"Installed duck"' "$prefix/share/lather/content/Resources/Levels/Level01.json" ||
        fail "$name: level 1 is no longer named 'Rubber duck'; update this test"
    local xdg="$tmp/xdg-$name" out
    out=$(cd / && env -u LATHER_CONTENT_DIR XDG_DATA_HOME="$xdg" "$prefix/games/lather" --headless --autoplay 1 2>&1) ||
        fail "$name: the installed game failed: $out"
    echo "$out" | grep -qi "Installed duck" || fail "$name: the installed game did not read its installed content: $out"
    [ -s "$xdg/lather/preferences.json" ] || fail "$name: no save under \$XDG_DATA_HOME/lather"
    echo "$name: $out"
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check_tree "$tmp/prefix" prefix "$tmp/prefix"

(cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null) || fail "cpack failed"
deb="$tmp/pkg/lather_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") (found: $(ls "$tmp/pkg"))"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libsdl2-2.0-0' || fail "the package does not depend on SDL2's runtime library"
if echo "$depends" | grep -q -- '-dev'; then fail "the package depends on a -dev package"; fi
changelog_version=$(zcat "$build/packaging/changelog.gz" | sed -n '1s/^lather (\(.*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's last entry is $changelog_version, the package $version"
dpkg-deb -x "$deb" "$tmp/root"
check_tree "$tmp/root/usr" deb /usr
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "the package has no extended description"

# Debian's own checks: no error, no warning (information tags are allowed).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
tags=$(lintian --no-cfg --fail-on none "$deb" 2>&1 | grep -E '^[EW]: ' || true)
[ -z "$tags" ] || fail "lintian reports:
$tags"
echo "lintian: no errors or warnings"
