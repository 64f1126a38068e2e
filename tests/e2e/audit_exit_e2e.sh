#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Exit while an audit's emulator call runs: in the real window under a virtual X server, a
# stand-in emulator that never answers -verifyroms is picked, so that the ROM folder's audit
# waits on it; Ctrl+X then ends Zendrix at once, and the call, with what it started, ends after
# it, though nothing of Zendrix is left to wait for it.
# usage: audit_exit_e2e.sh ZENDRIX_BINARY SHOWCONFIG_FIXTURE
set -euo pipefail
zendrix=$(realpath "$1")
showconfig=$(realpath "$2")
source "$(dirname "$0")/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM

work=$(mktemp -d)
frontend=
trap 'kill $frontend "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Zendrix starts in the ROM folder, which holds galaga.zip and the stand-in's folder. The
# stand-in shows real settings and no machines, runs a game at once, and waits in `nap`, a
# process that its path names, when asked to check sets.
mkdir -p "$work/play/emulator"
: >"$work/play/galaga.zip"
ln -s /bin/sleep "$work/play/emulator/nap"
cat >"$work/play/emulator/mame" <<SCRIPT
#!/bin/sh
case "\$*" in
-showconfig) cat '$showconfig' ;;
*-verifyroms*) "\${0%/*}/nap" 600 ;;
esac
exit 0
SCRIPT
chmod +x "$work/play/emulator/mame"
# The processes, not ended, whose command line names the stand-in's folder (the bracket keeps
# grep's own out).
named="$work/play/emulato[r]/"
stand_ins() { grep -lasE "$named" /proc/[0-9]*/cmdline || true; }
stand_in_waits() { grep -qasE "${named}nap" /proc/[0-9]*/cmdline; }
no_stand_in() { [ -z "$(stand_ins)" ]; }

(cd "$work/play" && exec env -u ZENDRIX_MAME HOME="$work" XDG_CACHE_HOME="$work/cache" \
    "$zendrix" >"$work/zendrix.log" 2>&1) &
frontend=$!

window=$(zendrix_wait_windows 1 '^Zendrix V0\.001' 60) ||
    fail "expected the window within 60 s, found: ${window:-none}"
zendrix_start_first_game "$window"
zendrix_wait_while_running "$frontend" 60 stand_in_waits ||
    fail "the audit did not call the stand-in within 60 s, or Zendrix ended; zendrix said: $(cat "$work/zendrix.log")"

zendrix_close_with_ctrl_x "$window" 60 || fail "the window did not close after Ctrl+X"
zendrix_wait_exit "$frontend" 30 || fail "Zendrix did not end after Ctrl+X"
wait "$frontend" || fail "Zendrix exited with status $?"
zendrix_wait_until 60 no_stand_in || {
    left=$(for file in $(stand_ins); do tr '\0' ' ' <"$file"; echo; done)
    for file in $(stand_ins); do id=${file#/proc/}; kill -9 "${id%/cmdline}" 2>/dev/null; done
    fail "still running 60 s after Zendrix ended: $left"
}
echo "audit_exit_e2e: the audit's emulator call ended after Zendrix"
