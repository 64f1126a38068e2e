#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program in a virtual X server, finds its window, checks its size and closes it
# with Ctrl+X. Two copies run side by side; arguments change nothing.
# usage: window_e2e.sh ZENDRIX_BINARY
set -euo pipefail
zendrix=$(realpath "$1")
source "$(dirname "$0")/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
touch pacman.zip galaga.zip

fail() { echo "FAIL: $*" >&2; exit 1; }

# Arguments that Qt itself would act on, and some of our own: all ignored.
"$zendrix" -platform offscreen -reverse --help anything >"$work/first.log" 2>&1 &
first=$!
"$zendrix" >"$work/second.log" 2>&1 &
second=$!

windows=$(zendrix_wait_windows 2 '^Zendrix V0\.001' 60) ||
    fail "expected two windows within 60 s, found: ${windows:-none}"

for window in $windows; do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The client area is 8610 x 8370 twips, 574 x 558 pixels, with the menu bar above it.
    [ "$WIDTH" -eq 574 ] || fail "window $window is $WIDTH pixels wide, not 574"
    [ "$HEIGHT" -gt 558 ] && [ "$HEIGHT" -lt 600 ] || fail "window $window is $HEIGHT pixels high"
done
grep -qi 'usage\|unknown option' "$work/first.log" && fail "arguments were parsed: $(cat "$work/first.log")"

for window in $windows; do
    zendrix_close_with_ctrl_x "$window" 60 || fail "window $window did not close after Ctrl+X"
done

zendrix_wait_exit "$first" 30 || fail "the first copy did not end after Ctrl+X"
zendrix_wait_exit "$second" 30 || fail "the second copy did not end after Ctrl+X"
wait "$first" || fail "the first copy exited with status $?"
wait "$second" || fail "the second copy exited with status $?"
echo "window_e2e: 2 windows of 574 x $HEIGHT found and closed with Ctrl+X"
