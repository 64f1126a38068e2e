#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Today's emulator picked itself, as a new user picks it: in the real window under a virtual X
# server, Debian's mame is picked in its own folder (/usr/games, reached through a link) and
# pong.zip in the ROM list, "Start Game" is pressed, and Zendrix starts it through the
# zendrix-mame beside it: the emulator runs pong (no video, no sound, two emulated seconds) with
# the picked ROM folder first on its rompath, and zendrix-mame ends by itself, with no window of
# its own waiting. A script of the emulator's own, which its settings start with the game,
# writes down what it was given. Exits 77 (skipped) without /usr/games/mame.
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
# seconds, and a script at the start that records the rompath, the machine and who started it.
mkdir -p "$work/home/.mame" "$work/play"
cat >"$work/record.lua" <<EOF_LUA
local stat = io.open("/proc/self/stat"):read("*l")
local parent = stat:match("^.*%) %S+ (%d+)")
local record = io.open("$work/record.part", "w")
record:write("rompath=" .. manager.options.entries["rompath"]:value() .. "\n")
record:write("machine=" .. emu.romname() .. "\n")
record:write("parent=" .. parent .. "\n")
record:write("parent_name=" .. io.open("/proc/" .. parent .. "/comm"):read("*l") .. "\n")
record:close()
os.rename("$work/record.part", "$work/record.txt")
EOF_LUA
printf 'video none\nsound none\nseconds_to_run 2\nautoboot_script %s\n' "$work/record.lua" \
    >"$work/home/.mame/mame.ini"

# Zendrix starts in the ROM folder, which holds pong.zip (pong needs no ROM files) and a link to
# the emulator's folder; PATH does not lead to the emulator.
: >"$work/play/pong.zip"
ln -s "$(dirname "$real_mame")" "$work/play/emulator"
(cd "$work/play" && exec env -u ZENDRIX_MAME HOME="$work/home" PATH="/usr/bin:/bin" \
    "$zendrix" >"$work/zendrix.log" 2>&1) &
frontend=$!

window=$(zendrix_wait_windows 1 '^Zendrix V0\.001' 60) ||
    fail "expected the window within 60 s, found: ${window:-none}"
zendrix_start_first_game "$window"

zendrix_wait_until 120 test -e "$work/record.txt" ||
    fail "the emulator did not run within 120 s; zendrix said: $(cat "$work/zendrix.log")"
record=$(cat "$work/record.txt")
grep -qx 'machine=pong' <<<"$record" || fail "the emulator ran another machine: $record"
grep -q "^rompath=$work/play;" <<<"$record" ||
    fail "the ROM folder does not lead the emulator's rompath: $record"
grep -qx 'parent_name=zendrix-mame' <<<"$record" ||
    fail "the emulator was not started by zendrix-mame: $record; $(cat "$work/zendrix.log")"

# zendrix-mame ends by itself once the game has ended, since nothing failed.
adapter=$(sed -n 's/^parent=//p' <<<"$record")
adapter_ended() { [ ! -e "/proc/$adapter" ] || grep -q ') Z' "/proc/$adapter/stat"; }
zendrix_wait_until 60 adapter_ended ||
    fail "zendrix-mame did not end after pong; visible windows:" \
        "$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null)"
! grep -q '^zendrix-mame: ' "$work/zendrix.log" || fail "zendrix-mame reported: $(cat "$work/zendrix.log")"

kill -0 "$frontend" 2>/dev/null || fail "Zendrix ended: $(cat "$work/zendrix.log")"
zendrix_close_with_ctrl_x "$window" 60 || fail "the window did not close after Ctrl+X"
zendrix_wait_exit "$frontend" 30 || fail "Zendrix did not end after Ctrl+X"
wait "$frontend" || fail "Zendrix exited with status $?"
echo "picked_mame_e2e: mame picked in /usr/games ran pong through zendrix-mame and ended"
