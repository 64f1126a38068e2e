#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program, its desktop entry, its
# icons and its AppStream metainfo land where the freedesktop conventions look for them; validates
# the entry and the metainfo where the validators are installed.
# usage: install_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/zendrix bin/zendrix-mame \
    share/applications/zendrix.desktop \
    share/icons/hicolor/32x32/apps/zendrix.png \
    share/icons/hicolor/16x16/apps/zendrix.png \
    share/metainfo/org.zendrix.Zendrix.metainfo.xml; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/zendrix" ] || fail "bin/zendrix is not executable"
[ -e "$prefix/share/man/man6/zendrix-mame.6" ] || fail "not installed: share/man/man6/zendrix-mame.6"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/zendrix.desktop" || fail "desktop entry"
else
    echo "desktop-file-validate not installed: desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/org.zendrix.Zendrix.metainfo.xml" ||
        fail "metainfo"
else
    echo "appstreamcli not installed: metainfo not validated"
fi
echo "install_test: every file installed in its place"
