#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's emulator reads the controller defaults zendrix-mame writes for a pad: run through the
# adapter in a virtual X server, with a pad as SDL would report it (the test build's
# ZENDRIX_MAME_TEST_PADS), a wrapper adds a key combination beside the pad's Back and Start to
# the file's cancel, as no virtual server can press a pad's buttons; held, that combination ends
# pong as Esc does, its settings written, and the file's folder is gone with the game. Esc alone
# still ends it. Skipped without /usr/games/mame.
# usage: pad_e2e.sh ZENDRIX_MAME_TEST_VARIANT
set -euo pipefail
adapter=$(realpath "$1")
if [ ! -x /usr/games/mame ]; then
    echo "pad_e2e: /usr/games/mame missing, not run"
    exit 0
fi
source "$(dirname "$0")/../e2e/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM WAYLAND_DISPLAY ZENDRIX_ROM_FOLDER ZENDRIX_ROM_FILE

work=$(mktemp -d)
trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null; [ -z "${adapter_pid:-}" ] || kill -9 "$adapter_pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The wrapper writes the folder it was given to given.txt and the file as it read it to
# given.cfg.
cat >wrapper <<'SCRIPT'
#!/bin/sh
[ "$1" = -showconfig ] && exec /usr/games/mame "$@"
folder= name=
previous=
for argument in "$@"; do
    [ "$previous" = -ctrlrpath ] && folder=$argument
    [ "$previous" = -ctrlr ] && name=$argument
    previous=$argument
done
[ -n "$folder" ] && [ -f "$folder/$name.cfg" ] || exit 99
sed -i 's|KEYCODE_ESC OR |KEYCODE_ESC OR KEYCODE_LSHIFT KEYCODE_Q OR |' "$folder/$name.cfg"
cp "$folder/$name.cfg" given.cfg
printf '%s\n' "$folder" >given.txt
exec /usr/games/mame "$@"
SCRIPT
chmod +x wrapper
mkdir -p home/.mame runtime
printf 'sound none\nskip_gameinfo 1\n' >home/.mame/mame.ini

pad='0 030000005e0400008e02000047010000,Atari Xbox 360 Game Controller,a:b0,b:b1,back:b6,leftx:a0,lefty:a1,start:b7,x:b2,y:b3,'

emulator_window() {
    xdotool search --onlyvisible --name '\[pong\]' 2>/dev/null | head -1
}
emulator_window_shown() { [ -n "$(emulator_window)" ]; }

# play KEY...: starts pong through the adapter, holds KEYS down in its window until the adapter
# has ended, and checks that it ended well with the settings written.
play() {
    rm -rf home/.mame/cfg given.cfg given.txt
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" ZENDRIX_MAME="$work/wrapper" \
        ZENDRIX_MAME_TEST_PADS="$pad" PATH="/usr/bin:/bin:/usr/games" \
        "$adapter" pong >play.log 2>&1 &
    adapter_pid=$!
    zendrix_wait_until 120 emulator_window_shown || fail "pong's window did not open: $(cat play.log)"
    local window deadline=$((SECONDS + 60))
    window=$(emulator_window)
    # Held until the game has gone: pressed too briefly, a key may fall between two of the
    # emulator's readings of the keyboard.
    until ! kill -0 "$adapter_pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "pong did not end on $*"
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        for key in "$@"; do xdotool keydown "$key"; done
        zendrix_wait_until 5 eval "! kill -0 $adapter_pid 2>/dev/null" || true
        for key in "$@"; do xdotool keyup "$key"; done
    done
    local status=0
    wait "$adapter_pid" || status=$?
    adapter_pid=
    [ "$status" -eq 0 ] || fail "zendrix-mame pong ended with status $status on $*: $(cat play.log)"
    [ -s home/.mame/cfg/pong.cfg ] || fail "pong's settings were not written on $*"
    grep -q 'KEYCODE_LSHIFT KEYCODE_Q OR JOYCODE_1_BUTTON7 JOYCODE_1_BUTTON8</newseq>' given.cfg ||
        fail "the file given was not the pad's: $(cat given.cfg)"
    [ ! -e "$(cat given.txt)" ] || fail "the file's folder outlived the game"
}

play Shift_L q
play Escape
echo "pad_e2e: the cancel of the controller defaults and Esc each ended pong, settings written"
