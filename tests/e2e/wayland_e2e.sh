#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program as a native Wayland client under Weston's headless backend: its window
# opens, its menu bar and client area look exactly as under a virtual X server (but for the
# focused button, whose focus depends on the compositor), so their size is the same, and the
# program ends at once on SIGTERM. Its window and zendrix-mame's failure window name the desktop
# entry they belong to. Skipped (77) without weston or Qt's Wayland platform.
# usage: wayland_e2e.sh ZENDRIX_BINARY GRAB_WINDOW_BINARY MATCH_PICTURE_BINARY ZENDRIX_MAME_BINARY
set -euo pipefail
zendrix=$(realpath "$1")
grab=$(realpath "$2")
match=$(realpath "$3")
adapter=$(realpath "$4")
source "$(dirname "$0")/xvfb.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in weston weston-screenshooter; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$qt_plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }

work=$(mktemp -d)
# Weston and its clients keep their sockets here; it must belong to us alone.
runtime=$(mktemp -d)
chmod 0700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
weston_pid=
cleanup() {
    kill $weston_pid ${ZENDRIX_XVFB_PID:-} ${zendrix_pid:-} 2>/dev/null || true
    rm -rf "$work" "$runtime"
}
trap cleanup EXIT
mkdir "$work/roms"
touch "$work/roms/pacman.zip" "$work/roms/galaga.zip"
cd "$work/roms"

# The window under X: the menu bar and the client area, 574 pixels wide.
zendrix_start_xvfb 1280x1024x24
trap cleanup EXIT # zendrix_start_xvfb set its own
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$zendrix" >"$work/x11.log" 2>&1 &
zendrix_pid=$!
window=$(zendrix_wait_windows 1 '^Zendrix V0\.001' 60) || fail "no window under X: ${window:-none}"
# A window that is mapped may not have painted yet: grab until two grabs agree.
grabbed() {
    "$grab" "$window" "$work/x11-next.png" || return 1
    if [ -f "$work/x11.png" ] && cmp -s "$work/x11.png" "$work/x11-next.png"; then
        return 0
    fi
    mv "$work/x11-next.png" "$work/x11.png"
    return 1
}
zendrix_wait_until 60 grabbed || fail "the X window could not be grabbed"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 574 ] || fail "the X window is $WIDTH pixels wide"
kill "$zendrix_pid"
zendrix_wait_exit "$zendrix_pid" 30 || fail "Zendrix did not end under X"
kill "$ZENDRIX_XVFB_PID"
unset DISPLAY
# The client area is 558 pixels high, under the menu bar; "Start Game" holds the focus, at
# 264,432 in the client area, 97 x 25 pixels.
menu=$((HEIGHT - 558))
skip=(264 $((menu + 432)) 97 25)

weston --backend=headless-backend.so --use-pixman --debug --width=1280 --height=1024 \
    --socket=zendrix-test --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
zendrix_wait_until 60 test -S "$runtime/zendrix-test" ||
    fail "weston did not start: $(cat "$work/weston.log")"
export WAYLAND_DISPLAY=zendrix-test
QT_QPA_PLATFORM=wayland "$zendrix" >"$work/wayland.log" 2>&1 &
zendrix_pid=$!

# The screenshooter writes one picture of the whole output into the current folder.
shown_on_wayland() {
    kill -0 "$zendrix_pid" 2>/dev/null || fail "Zendrix ended: $(cat "$work/wayland.log")"
    rm -rf "$work/shot" && mkdir "$work/shot"
    (cd "$work/shot" && weston-screenshooter >/dev/null 2>&1) || return 1
    local shot
    shot=$(find "$work/shot" -name '*.png' | head -n 1)
    [ -n "$shot" ] && "$match" "$shot" "$work/x11.png" "$menu" "${skip[@]}" >"$work/match.log"
}
zendrix_wait_until 60 shown_on_wayland ||
    fail "the Wayland window does not look as under X: $(cat "$work/match.log" 2>/dev/null)"

kill -TERM "$zendrix_pid"
zendrix_wait_exit "$zendrix_pid" 30 || fail "Zendrix did not end on SIGTERM"
status=0
wait "$zendrix_pid" || status=$?
[ "$status" -eq 143 ] || fail "Zendrix ended with status $status on SIGTERM, not by the signal"
[ ! -s "$work/wayland.log" ] || fail "Zendrix wrote on Wayland: $(cat "$work/wayland.log")"
kill -0 "$weston_pid" 2>/dev/null || fail "weston ended with Zendrix: $(cat "$work/weston.log")"

# Each window tells the compositor the name of its desktop entry, the installed
# org.zendrix.zendrix.desktop, whose name and icon the desktop shows for it: Zendrix's, and the
# window of zendrix-mame when a stand-in emulator fails.
mkdir "$work/emulator"
printf '#!/bin/sh\necho "Fatal error: no game here" >&2\nexit 3\n' >"$work/emulator/mame"
chmod +x "$work/emulator/mame"
app_id_sent() { grep -q 'set_app_id(' "$1"; }
# check_app_id NAME COMMAND...: runs COMMAND, logging the requests its windows make, until one
# gives its app id, which must be org.zendrix.zendrix; then ends it.
check_app_id() {
    local name=$1 log="$work/$1-requests.log" app_id
    shift
    WAYLAND_DEBUG=client "$@" >"$log" 2>&1 &
    zendrix_pid=$! # ended by cleanup too
    zendrix_wait_until 60 app_id_sent "$log" || fail "$name named no desktop entry: $(tail -n 5 "$log")"
    app_id=$(grep -o 'set_app_id("[^"]*")' "$log")
    [ "$app_id" = 'set_app_id("org.zendrix.zendrix")' ] || fail "$name's window: $app_id"
    kill "$zendrix_pid"
    zendrix_wait_exit "$zendrix_pid" 30 || fail "$name did not end"
}
check_app_id zendrix env QT_QPA_PLATFORM=wayland "$zendrix"
check_app_id zendrix-mame env PATH="$work/emulator:/usr/bin:/bin" "$adapter" galaga -notweak

kill "$weston_pid"
zendrix_wait_exit "$weston_pid" 30 || fail "weston did not end"
weston_pid=
echo "wayland_e2e: the window $(cat "$work/match.log"), 574 x $HEIGHT as under X; ended on SIGTERM;" \
    "both programs' windows name org.zendrix.zendrix"
