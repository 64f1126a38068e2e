#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Today's emulator picked itself, as a new user picks it: in the real window under a virtual X
# server, Debian's mame is picked in its own folder (/usr/games, reached through a link) and
# pong.zip in the ROM list, "Start Game" is pressed, and Zendrix starts it through the
# zendrix-mame beside it: the emulator runs pong (no video, no sound, two emulated seconds) with
# the picked ROM folder first on its rompath, and zendrix-mame ends by itself, with no window of
# its own waiting. The emulator writes down the settings it ran with. Exits 77 (skipped) without
# /usr/games/mame.
# usage: picked_mame_e2e.sh ZENDRIX_BINARY
set -euo pipefail
real_mame=/usr/games/mame
if [ ! -x "$real_mame" ]; then
    echo "SKIP: the emulator is not installed at $real_mame (Debian package mame)"
    exit 77
fi
zendrix=$(realpath "$1")
[ -x "$(dirname "$zendrix")/zendrix-mame" ] || {
    echo "FAIL: no zendrix-mame beside $zendrix" >&2
    exit 1
}
source "$(dirname "$0")/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM

work=$(mktemp -d)
frontend=
trap 'kill $frontend "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The emulator's settings in a home of its own: no video, no sound, an end after two emulated
# seconds, and the settings it ran with written to ~/.mame/pong.ini as it ends. Given the
# classic switches itself, it refuses them and writes nothing.
mkdir -p "$work/home/.mame" "$work/play"
printf 'video none\nsound none\nseconds_to_run 2\nwriteconfig 1\n' >"$work/home/.mame/mame.ini"
written="$work/home/.mame/pong.ini"

# Zendrix starts in the ROM folder, which holds pong.zip (pong needs no ROM files) and a link to
# the emulator's folder; PATH does not lead to the emulator.
: >"$work/play/pong.zip"
ln -s "$(dirname "$real_mame")" "$work/play/emulator"
(cd "$work/play" && exec env -u ZENDRIX_MAME -u XDG_CACHE_HOME HOME="$work/home" PATH="/usr/bin:/bin" \
    "$zendrix" >"$work/zendrix.log" 2>&1) &
frontend=$!

window=$(zendrix_wait_windows 1 '^Zendrix V0\.001' 60) ||
    fail "expected the window within 60 s, found: ${window:-none}"
zendrix_start_first_game "$window"

zendrix_wait_while_running "$frontend" 120 test -s "$written" ||
    fail "the emulator did not run pong within 120 s, or Zendrix ended; zendrix said: $(cat "$work/zendrix.log")"

# zendrix-mame, started by Zendrix, ends by itself once the game has ended, since nothing
# failed: Zendrix then has no child left.
adapter_ended() { ! grep -qs "^PPid:[[:space:]]*$frontend\$" /proc/[0-9]*/status; }
zendrix_wait_until 60 adapter_ended ||
    fail "zendrix-mame did not end after pong; it said: $(cat "$work/zendrix.log"); visible" \
        "windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null)"
! grep -q '^zendrix-mame: ' "$work/zendrix.log" || fail "zendrix-mame reported: $(cat "$work/zendrix.log")"
# Only zendrix-mame puts the picked ROM folder on the rompath.
grep -Eq "^rompath +\"?$work/play;" "$written" ||
    fail "the ROM folder does not lead the emulator's rompath: $(grep '^rompath' "$written")"

kill -0 "$frontend" 2>/dev/null || fail "Zendrix ended: $(cat "$work/zendrix.log")"
zendrix_close_with_ctrl_x "$window" 60 || fail "the window did not close after Ctrl+X"
zendrix_wait_exit "$frontend" 30 || fail "Zendrix did not end after Ctrl+X"
wait "$frontend" || fail "Zendrix exited with status $?"
echo "picked_mame_e2e: mame picked in /usr/games ran pong through zendrix-mame and ended"
