#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build folder, checks its control fields, runs lintian on it,
# unpacks it into a temporary root and checks its files against the install layout, then runs
# the unpacked zendrix-mame. A hardened build's package must be hardened as Debian's packages
# are; an unhardened build (Debug) skips those checks. Exits 77 (skipped) where the Debian tools
# are missing.
# usage: package_test.sh BUILD_FOLDER SHOWCONFIG_FIXTURE hardened|unhardened
set -euo pipefail
build=$1
config_fixture=$2
hardened=$([ "$3" = hardened ] && echo yes || echo no)
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in dpkg-deb dpkg-shlibdeps readelf; do
    command -v "$tool" >/dev/null || { echo "$tool not installed: the package is not checked"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
package="$work/out/zendrix_0.001_$(dpkg --print-architecture).deb"
[ -f "$package" ] || fail "no package $package: $(ls "$work/out")"

field() { dpkg-deb --field "$package" "$1"; }
[ "$(field Package)" = zendrix ] || fail "Package: $(field Package)"
[ "$(field Version)" = 0.001 ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "The Zendrix developers <bugs@zendrix.invalid>" ] ||
    fail "Maintainer: $(field Maintainer)"
[ "$(field Recommends)" = "mame, qt6-wayland" ] || fail "Recommends: $(field Recommends)"
# The libraries' packages come from dpkg-shlibdeps, with the versions it found.
depends=$(field Depends)
# SDL, loaded at run time, is named by hand.
for needed in fonts-comic-neue fonts-liberation2 fonts-freefont-ttf libsdl2-2.0-0 'libc6 (>= ' \
    'libqt6core6 (>= ' 'libqt6gui6 (>= ' 'libqt6widgets6 (>= ' 'libstdc++6 (>= '; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
description=$(field Description)
[ "$(head -n 1 <<<"$description")" = "front-end for an arcade emulator" ] ||
    fail "Description: $description"
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "no long description: $description"

if command -v lintian >/dev/null; then
    # No error, no warning, no word of the programs' read as a misspelling (their messages are
    # worded so that no piece the compiler copies them in reads as one) and, from a hardened
    # build, no hardening tag even among the informational ones and no override that has outlived
    # what it was written for.
    lintian --display-info "$package" >"$work/lintian.txt" 2>/dev/null || true
    unwanted='^[EW]: |^I: [^ ]+ spelling-error-in-binary'
    [ "$hardened" = no ] || unwanted+='|^I: [^ ]+ (hardening-|unused-override)'
    issues=$(grep -E "$unwanted" "$work/lintian.txt" || true)
    [ -z "$issues" ] || fail "lintian: $issues"
else
    echo "lintian not installed: the package is not linted"
fi

# The package holds exactly what cmake --install installs, with the programs in usr/games, and
# its lintian overrides.
root="$work/root"
dpkg-deb -x "$package" "$root"
cmake --install "$build" --prefix "$work/layout/usr" --component Unspecified >/dev/null
list() { (cd "$1" && find . -not -type d | sort); }
{
    list "$work/layout" | sed 's|^\./usr/bin/|./usr/games/|'
    echo ./usr/share/lintian/overrides/zendrix
} | sort >"$work/layout.txt"
list "$root" >"$work/package.txt"
diff "$work/layout.txt" "$work/package.txt" >&2 || fail "the package differs from the install layout"
for file in usr/games/zendrix usr/games/zendrix-mame \
    usr/share/applications/org.zendrix.zendrix.desktop \
    usr/share/icons/hicolor/16x16/apps/org.zendrix.zendrix.png \
    usr/share/icons/hicolor/32x32/apps/org.zendrix.zendrix.png \
    usr/share/icons/hicolor/48x48/apps/org.zendrix.zendrix.png \
    usr/share/icons/hicolor/64x64/apps/org.zendrix.zendrix.png \
    usr/share/icons/hicolor/128x128/apps/org.zendrix.zendrix.png \
    usr/share/icons/hicolor/256x256/apps/org.zendrix.zendrix.png \
    usr/share/icons/hicolor/scalable/apps/org.zendrix.zendrix.svg \
    usr/share/metainfo/org.zendrix.zendrix.metainfo.xml \
    usr/share/doc/zendrix/copyright \
    usr/share/doc/zendrix/first-game.txt \
    usr/share/doc/zendrix/changelog.gz; do
    [ -f "$root/$file" ] || fail "not in the package: $file"
done
exec_line=$(grep '^Exec=' "$root/usr/share/applications/org.zendrix.zendrix.desktop")
[ "$exec_line" = "Exec=/usr/games/zendrix" ] || fail "desktop entry: $exec_line"

# The programs: stripped, no run path, every library found on the system; hardened as Debian's
# packages are, where lintian does not look: a stack protector.
for program in zendrix zendrix-mame; do
    binary="$root/usr/games/$program"
    [ -x "$binary" ] || fail "$program is not executable"
    if [ "$hardened" = yes ]; then
        readelf --dyn-syms -W "$binary" | grep -w '__stack_chk_fail' >/dev/null ||
            fail "$program has no stack protector"
    fi
    ! readelf -d "$binary" | grep -E 'RUNPATH|RPATH' || fail "$program has a run path"
    ! readelf -S "$binary" | grep -E '\.debug_|\.symtab' || fail "$program is not stripped"
    ! ldd "$binary" | grep 'not found' || fail "$program lacks a library"
done

# Man pages: compressed, and naming the release.
while IFS= read -r page; do
    [[ "$page" == *.gz ]] || fail "man page not compressed: $page"
    gzip -t "$page" || fail "man page not gzip: $page"
    gzip -dc "$page" | grep -q '0\.001' || fail "man page does not name version 0.001: $page"
done < <(find "$root/usr/share/man" -type f 2>/dev/null)

# The unpacked adapter translates a legacy command line for a stand-in emulator.
mkdir "$work/emulator"
emulator="$work/emulator/mame"
printf '#!/bin/sh\n[ "$1" = -showconfig ] && exec cat "%s"\nexit 7\n' "$config_fixture" >"$emulator"
chmod +x "$emulator"
output=$(env -u ZENDRIX_MAME PATH="$work/emulator:/usr/bin:/bin" \
    "$root/usr/games/zendrix-mame" --print pacman -noscanlines -nostretch -novsync -ror -sr 22050) ||
    fail "zendrix-mame --print failed"
expected="$emulator
pacman
-effect
none
-keepaspect
-nowaitvsync
-ror
-samplerate
22050
-console"
[ "$output" = "$expected" ] || fail "zendrix-mame --print printed: $output"
echo "package_test: $(basename "$package") holds the install layout and passes lintian" \
    "(hardened: $hardened)"
