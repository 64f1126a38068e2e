#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the programs, the man page, the
# desktop entry, the icons and the AppStream metainfo land where the freedesktop conventions look
# for them; checks the man page, the entry and the metainfo where their tools are installed.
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
    share/metainfo/org.zendrix.Zendrix.metainfo.xml \
    share/man/man6/zendrix.6; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/zendrix" ] || fail "bin/zendrix is not executable"

if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$prefix/share/man/man6/zendrix.6" 2>&1)
    [ -z "$warnings" ] || fail "man page zendrix(6): $warnings"
    ! grep -q '@PROJECT_VERSION@' "$prefix/share/man/man6/zendrix.6" ||
        fail "man page zendrix(6): the version is not filled in"
else
    echo "groff not installed: man page not checked"
fi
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
