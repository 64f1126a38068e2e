#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A window never activated shows its tooltips on hover: the real program in a virtual X server
# with no window manager, nothing clicked or focused; the mouse rests on a ROM file whose name
# is cut, and a window of the program's, the tooltip, opens beside the main one.
# usage: tooltip_e2e.sh ZENDRIX_BINARY
set -euo pipefail
zendrix=$(realpath "$1")
source "$(dirname "$0")/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
# Both wider than the ROM list; the first comes first in natural order.
touch "a_very_long_rom_file_name_of_e$(printf '\xcc\x81')le$(printf '\xcc\x81')gant_games.zip" \
    "$(printf '\xd9\x84\xd8\xb9\xd8\xa8\xd8\xa9')_very_long_arabic_named_rom_file_of_many_games.zip"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$zendrix" >"$work/zendrix.log" 2>&1 &
pid=$!
window=$(zendrix_wait_windows 1 '^Zendrix V' 60) || fail "no window within 60 s: ${window:-none}"

# How many windows of the program are shown: the main one, then the tooltip too.
program_windows() {
    xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | grep -c . || true
}
more_windows_than() {
    [ "$(program_windows)" -gt "$1" ]
}
before=$(program_windows)
[ "$before" -ge 1 ] || fail "the main window is not among the program's windows"

eval "$(xdotool getwindowgeometry --shell "$window")"
menu_height=$((HEIGHT - 558)) # the client area is 558 pixels high, the menu bar above
# The ROM list's first row: the list's place in the client area in twips (15 to a pixel), then
# half a row down and a little in.
xdotool mousemove --window "$window" --sync $((4080 / 15 + 20)) $((menu_height + 1920 / 15 + 8))
zendrix_wait_until 60 more_windows_than "$before" ||
    fail "no tooltip within 60 s of the hover; the program shows $(program_windows) window(s)"

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "tooltip_e2e: the hover over a cut name opened a tooltip in a window never activated"
