#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On a screen of 1920 x 1200 pixels at twice the scale, with a desktop panel along the bottom,
# the main window moves up just enough to lie above the panel, Enter presses "Start Game", and
# the About window opens over the main window's middle, also after the main window has moved.
# usage: placement_e2e.sh ZENDRIX_BINARY
set -euo pipefail
zendrix=$(realpath "$1")
source "$(dirname "$0")/xvfb.sh"
zendrix_start_xvfb 1920x1200x24
unset QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The area the desktop leaves to windows, as a desktop with a panel 40 pixels high publishes it.
xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WORKAREA
xprop -root -f _NET_WORKAREA 32cccc -set _NET_WORKAREA 0,0,1920,1160

QT_SCALE_FACTOR=2 "$zendrix" >"$work/zendrix.log" 2>&1 &
pid=$!
window=$(zendrix_wait_windows 1 '^Zendrix V0\.001' 60) || fail "no main window: ${window:-none}"

# geometry WINDOW: sets X, Y, WIDTH and HEIGHT, in pixels.
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }

# The client area is 558 logical pixels high (1116 here) below the menu bar, 116 (232) from
# the top at its place: it would reach down to 1348. It ends on the panel's edge instead, and
# keeps its place across, 211 (422) from the left.
placed() { geometry "$window"; [ "$X" -eq 422 ] && [ $((Y + HEIGHT)) -eq 1160 ]; }
zendrix_wait_until 30 placed ||
    fail "the window is at $X,$Y, $HEIGHT high: not 422 from the left and down to 1160"
menu=$((HEIGHT - 1116))

# "Start Game" holds the focus from the start, and Enter presses it: with no executable
# selected nothing starts, and a message box titled "Zendrix" says so; Enter dismisses it.
zendrix_press_until "$window" Return 60 zendrix_window_count_is 1 '^Zendrix$' ||
    fail "Enter at the start did not press Start Game: $(cat "$work/zendrix.log")"
told=$(zendrix_visible_windows '^Zendrix$')
zendrix_press_until "$told" Return 60 zendrix_window_count_is 0 '^Zendrix$' ||
    fail "Enter left the message box open"

# about_opens_at X Y: Ctrl+A opens the About window with its client area at X, Y; Enter closes it.
about_opens_at() {
    zendrix_press_until "$window" ctrl+a 60 zendrix_window_count_is 1 '^About Zendrix V0\.001$' ||
        fail "Ctrl+A opened no About window"
    about=$(zendrix_visible_windows '^About Zendrix V0\.001$')
    local want="$1,$2"
    zendrix_wait_until 30 eval 'geometry "$about"; [ "$X,$Y" = "$want" ]' ||
        fail "the About window opened at $X,$Y, not $want"
    zendrix_press_until "$about" Return 60 zendrix_window_count_is 0 '^About Zendrix' ||
        fail "Enter left About open"
}

# Over the main window's middle: 157 and 214 logical pixels (314, 428) from its client area.
main_y=$((1160 - HEIGHT))
about_opens_at $((422 + 314)) $((main_y + menu + 428))

xdotool windowmove --sync "$window" 100 20
zendrix_wait_until 30 eval 'geometry "$window"; [ "$X,$Y" = 100,20 ]' ||
    fail "the main window did not move to 100,20"
about_opens_at $((100 + 314)) $((20 + menu + 428))

zendrix_close_with_ctrl_x "$window" 60 || fail "the main window did not close after Ctrl+X"
zendrix_wait_exit "$pid" 30 || fail "the program did not end after Ctrl+X"
wait "$pid" || fail "the program exited with status $?"
echo "placement_e2e: main window at 422,$main_y above the panel; Enter pressed Start Game; About over its middle, also moved"
