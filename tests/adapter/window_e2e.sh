#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs zendrix-mame in a virtual X server: when the emulator fails, its window opens and closes
# with Enter, and the adapter ends with the emulator's status; when the game ends well, no window
# opens and the adapter ends by itself. A stand-in emulator fails; Debian's, where installed,
# runs pong.
# usage: window_e2e.sh ZENDRIX_MAME_BINARY FIXTURES_FOLDER
set -euo pipefail
adapter=$(realpath "$1")
fixtures=$(realpath "$2")
source "$(dirname "$0")/../e2e/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM WAYLAND_DISPLAY ZENDRIX_MAME ZENDRIX_ROM_FOLDER ZENDRIX_ROM_FILE

work=$(mktemp -d)
trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir games
cat >games/mame <<SCRIPT
#!/bin/sh
[ "\$1" = -showconfig ] && exec /bin/cat '$fixtures/showconfig-0.251-sdl.txt'
[ "\$1" = pong ] && exit 0
/bin/cat '$fixtures/stderr-unknown-system.txt' >&2
exit 5
SCRIPT
chmod +x games/mame

PATH="$work/games:/usr/bin:/bin" "$adapter" galagx -notweak >failed.log 2>&1 &
adapter_pid=$!
window=$(zendrix_wait_windows 1 '^galagx did not start$' 60) ||
    fail "expected the adapter's window within 60 s, found: ${window:-none}"
kill -0 "$adapter_pid" 2>/dev/null || fail "the adapter ended while its window was open"
zendrix_press_until "$window" Return 60 zendrix_window_count_is 0 '^galagx did not start$' ||
    fail "the window did not close with Enter"
zendrix_wait_exit "$adapter_pid" 30 || fail "the adapter did not end once its window closed"
status=0
wait "$adapter_pid" || status=$?
[ "$status" -eq 5 ] || fail "the adapter ended with status $status, not the emulator's 5"
grep -q 'The emulator knows no game called galagx' failed.log || fail "no report: $(cat failed.log)"

# A compositor that is gone, its socket with it, leaves the window to the X server that answers.
WAYLAND_DISPLAY="$work/wayland-gone" PATH="$work/games:/usr/bin:/bin" "$adapter" galagx -notweak \
    >failed-wayland.log 2>&1 &
adapter_pid=$!
window=$(zendrix_wait_windows 1 '^galagx did not start$' 60) ||
    fail "expected the adapter's window on X beside a gone compositor, found: ${window:-none}"
zendrix_press_until "$window" Return 60 zendrix_window_count_is 0 '^galagx did not start$' ||
    fail "the window beside a gone compositor did not close with Enter"
zendrix_wait_exit "$adapter_pid" 30 || fail "the adapter did not end once its window closed"
status=0
wait "$adapter_pid" || status=$?
[ "$status" -eq 5 ] || fail "beside a gone compositor the adapter ended with status $status: $(cat failed-wayland.log)"

# A window would hold the adapter until someone closed it: ending by itself shows there was none.
PATH="$work/games:/usr/bin:/bin" "$adapter" pong -notweak >ended.log 2>&1 &
adapter_pid=$!
zendrix_wait_exit "$adapter_pid" 60 || fail "the adapter did not end by itself after the game"
wait "$adapter_pid" || fail "the adapter ended with status $? after the game ended well"

if [ -x /usr/games/mame ]; then
    mkdir -p home/.mame
    printf 'video none\nsound none\nseconds_to_run 2\n' >home/.mame/mame.ini
    HOME="$work/home" PATH="/usr/bin:/bin:/usr/games" "$adapter" pong -notweak -novsync \
        >real.log 2>&1 &
    adapter_pid=$!
    zendrix_wait_exit "$adapter_pid" 120 || fail "zendrix-mame pong did not end by itself"
    wait "$adapter_pid" || fail "zendrix-mame pong ended with status $?: $(cat real.log)"
    echo "window_e2e: the window opened and closed with Enter; pong ran and ended, no window"
else
    echo "window_e2e: the window opened and closed with Enter; /usr/games/mame missing, pong not run"
fi
