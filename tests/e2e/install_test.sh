#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks that the programs, the man page, the
# desktop entry, the icons, the AppStream metainfo and the documentation land where the
# freedesktop and Debian conventions look for them; checks the man page, the entry and the
# metainfo where their tools are installed.
# usage: install_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Every install() of the project is in the one default component; naming it makes the install
# write install_manifest_Unspecified.txt and leave install_manifest.txt, the list of a real
# install, alone.
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null

for file in bin/zendrix bin/zendrix-mame \
    share/applications/org.zendrix.zendrix.desktop \
    share/icons/hicolor/16x16/apps/org.zendrix.zendrix.png \
    share/icons/hicolor/32x32/apps/org.zendrix.zendrix.png \
    share/icons/hicolor/48x48/apps/org.zendrix.zendrix.png \
    share/icons/hicolor/64x64/apps/org.zendrix.zendrix.png \
    share/icons/hicolor/128x128/apps/org.zendrix.zendrix.png \
    share/icons/hicolor/256x256/apps/org.zendrix.zendrix.png \
    share/icons/hicolor/scalable/apps/org.zendrix.zendrix.svg \
    share/metainfo/org.zendrix.zendrix.metainfo.xml \
    share/man/man6/zendrix.6.gz \
    share/man/man6/zendrix-mame.6.gz \
    share/doc/zendrix/copyright \
    share/doc/zendrix/first-game.txt \
    share/doc/zendrix/changelog.gz; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
# The menu entry starts the installed program by its path, the prefix given to the install.
entry="$prefix/share/applications/org.zendrix.zendrix.desktop"
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=$prefix/bin/zendrix" ] || fail "desktop entry: $exec_line"
# One name throughout: the entry's file, its icon, the AppStream component and what it launches.
metainfo="$prefix/share/metainfo/org.zendrix.zendrix.metainfo.xml"
[ "$(grep '^Icon=' "$entry")" = Icon=org.zendrix.zendrix ] || fail "desktop entry: $(grep '^Icon' "$entry")"
grep -q '^StartupWMClass=Zendrix$' "$entry" || fail "desktop entry: no StartupWMClass=Zendrix"
grep -q '<id>org.zendrix.zendrix</id>' "$metainfo" || fail "metainfo: $(grep '<id>' "$metainfo")"
grep -q '<launchable type="desktop-id">org.zendrix.zendrix.desktop</launchable>' "$metainfo" ||
    fail "metainfo: $(grep '<launchable' "$metainfo")"
grep -q '^License: GPL-3+$' "$prefix/share/doc/zendrix/copyright" || fail "copyright: no GPL-3+"
grep -q '/usr/share/common-licenses/GPL-3' "$prefix/share/doc/zendrix/copyright" ||
    fail "copyright: no pointer to the common licences"
[ -x "$prefix/bin/zendrix" ] || fail "bin/zendrix is not executable"
for program in zendrix zendrix-mame; do
    if readelf -d "$prefix/bin/$program" | grep -E 'RUNPATH|RPATH'; then
        fail "bin/$program has a run path"
    fi
done

grep -q '<release version="0.001" date="2026-12-20">' "$metainfo" || fail "metainfo: no release 0.001"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "metainfo: licence"
# The screenshot's size is the picture's: a PNG's width and height are the big-endian 4-byte
# numbers at byte 16.
screenshot="$(dirname "$0")/../../docs/screenshots/main-window.png"
read -r width height < <(od -An -tu1 -j16 -N8 "$screenshot" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
grep -q "<image type=\"source\" width=\"$width\" height=\"$height\">" "$metainfo" ||
    fail "metainfo: the screenshot is ${width}x$height: $(grep '<image' "$metainfo")"
gzip -dc "$prefix/share/doc/zendrix/changelog.gz" | head -n 1 |
    grep -qx 'zendrix (0.001) unstable; urgency=medium' || fail "changelog: not version 0.001"

for name in zendrix zendrix-mame; do
    page=$(gzip -dc "$prefix/share/man/man6/$name.6.gz")
    ! grep -qE '@[A-Z_]+@' <<<"$page" || fail "man page $name(6): a placeholder is not filled in"
    if command -v groff >/dev/null; then
        warnings=$(groff -man -ww -z <<<"$page" 2>&1)
        [ -z "$warnings" ] || fail "man page $name(6): $warnings"
    else
        echo "groff not installed: man page $name(6) not checked"
    fi
done
if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop entry: $report"
    [ -z "$report" ] || fail "desktop entry: $report"
else
    echo "desktop-file-validate not installed: desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
    # Pedantic, with no issue at all.
    report=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo") ||
        fail "metainfo: $report"
    issues=$(grep -E '^[EWIP]: ' <<<"$report" || true)
    [ -z "$issues" ] || fail "metainfo: $issues"
else
    echo "appstreamcli not installed: metainfo not validated"
fi
echo "install_test: every file installed in its place"
