#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The first game, played as a user plays it: in the real window under a virtual X server, the
# built zendrix-mame is picked in the emulator browser (in a folder that is neither the current
# folder nor on PATH) and pong.zip in the ROM list, "Start Game" is pressed, and Debian's emulator
# runs pong (no video, no sound, two emulated seconds) from the ROM folder picked, and ends with
# status 0; zendrix-mame then ends by itself, with no window of its own waiting. Exits 77
# (skipped) without /usr/games/mame.
# usage: first_game_e2e.sh ZENDRIX_BINARY ZENDRIX_MAME_BINARY
set -euo pipefail
real_mame=/usr/games/mame
if [ ! -x "$real_mame" ]; then
    echo "SKIP: the emulator is not installed at $real_mame (Debian package mame)"
    exit 77
fi
zendrix=$(realpath "$1")
adapter=$(realpath "$2")
source "$(dirname "$0")/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM

work=$(mktemp -d)
frontend=
trap 'kill $frontend "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The emulator's settings in a home of its own: no video, no sound, and an end after two
# emulated seconds.
mkdir -p "$work/home/.mame" "$work/bin" "$work/records" "$work/play/emulator"
printf 'video none\nsound none\nseconds_to_run 2\n' >"$work/home/.mame/mame.ini"

# Debian's emulator, as the first "mame" on PATH, with a record of each run: its arguments, its
# session (the process that Zendrix started leads it) and its exit status.
cat >"$work/bin/mame" <<EOF
#!/bin/sh
session=\$(sed 's/.*) //' /proc/\$\$/stat | cut -d' ' -f4)
"$real_mame" "\$@"
status=\$?
record="$work/records/\$\$"
printf 'arguments= %s \nsession=%s\nstatus=%s\n' "\$*" "\$session" "\$status" >"\$record.part"
mv "\$record.part" "\$record.run"
exit \$status
EOF
chmod +x "$work/bin/mame"

# Zendrix starts in the ROM folder, which holds pong.zip (pong needs no ROM files) and the
# folder of the emulator; zendrix-mame is neither in the current folder nor on PATH.
: >"$work/play/pong.zip"
ln -s "$adapter" "$work/play/emulator/zendrix-mame"
(cd "$work/play" && exec env -u ZENDRIX_MAME -u XDG_CACHE_HOME HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" \
    "$zendrix" >"$work/zendrix.log" 2>&1) &
frontend=$!

window=$(zendrix_wait_windows 1 '^Zendrix V0\.001' 60) ||
    fail "expected the window within 60 s, found: ${window:-none}"
zendrix_start_first_game "$window"

# pong_record: prints the record of the run on pong, not one that asks for the option list.
pong_record() {
    local run
    for run in "$work"/records/*.run; do
        # The emulator's runs for the settings, the titles and the audit of the ROM folder are
        # not the game's.
        grep -q '^arguments=.* pong ' "$run" 2>/dev/null &&
            ! grep -qE -- ' -(show|verifyroms|listfull)' "$run" &&
            { echo "$run"; return 0; }
    done
    return 1
}
pong_ran() { pong_record >/dev/null; }
zendrix_wait_while_running "$frontend" 120 pong_ran ||
    fail "the emulator did not run pong within 120 s, or Zendrix ended; zendrix said: $(cat "$work/zendrix.log");" \
        "the emulator's runs: $(cat "$work"/records/*.run 2>/dev/null)"
record=$(pong_record)
grep -qx 'status=0' "$record" || fail "the emulator failed on pong: $(cat "$record")"
# The ROM folder of the window reached zendrix-mame, which searches it first.
grep -q -- " -rompath $work/play;" "$record" ||
    fail "the ROM folder does not lead the emulator's ROM path: $(cat "$record")"

# zendrix-mame leads the session that Zendrix started; it ends by itself, since nothing failed.
session=$(sed -n 's/^session=//p' "$record")
session_ended() { [ ! -e "/proc/$session" ] || grep -q ') Z' "/proc/$session/stat"; }
zendrix_wait_until 60 session_ended ||
    fail "zendrix-mame did not end after pong; visible windows:" \
        "$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null)"

kill -0 "$frontend" 2>/dev/null || fail "Zendrix ended: $(cat "$work/zendrix.log")"
zendrix_close_with_ctrl_x "$window" 60 || fail "the window did not close after Ctrl+X"
zendrix_wait_exit "$frontend" 30 || fail "Zendrix did not end after Ctrl+X"
wait "$frontend" || fail "Zendrix exited with status $?"
echo "first_game_e2e: zendrix-mame picked in the window ran pong; the emulator exited with 0"
