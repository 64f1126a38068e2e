# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a private virtual X server for the end-to-end checks, and waits for what the checks look
# for; sourced. Every wait polls its condition until a deadline: a busy machine only makes it
# take longer, never fail.

# zendrix_start_xvfb [SCREEN]: sets DISPLAY and stops the server when the calling script exits.
# SCREEN is WIDTHxHEIGHTxDEPTH, 1280x1024x24 unless given. The server keeps what a check sets on
# its root window (-noreset) when the check's own clients disconnect.
zendrix_start_xvfb() {
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp -noreset 3>"$fd_file" \
        >/dev/null 2>&1 &
    ZENDRIX_XVFB_PID=$!
    trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null' EXIT
    # -displayfd writes the display number once the server accepts connections.
    zendrix_wait_until 60 test -s "$fd_file" || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(cat "$fd_file")"
    rm -f "$fd_file"
}

# zendrix_wait_until SECONDS COMMAND...: runs COMMAND until it succeeds; fails after SECONDS.
zendrix_wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# zendrix_wait_while_running PID SECONDS COMMAND...: runs COMMAND until it succeeds; fails after
# SECONDS, or at once when process PID has ended short of it (COMMAND is tried once more then).
zendrix_wait_while_running() {
    local id=$1 deadline=$((SECONDS + $2))
    shift 2
    until "$@"; do
        if ! kill -0 "$id" 2>/dev/null; then
            "$@"
            return
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# zendrix_wait_exit PID SECONDS: waits for PID to end; fails when it is still running.
zendrix_wait_exit() {
    zendrix_wait_until "$2" eval "! kill -0 $1 2>/dev/null"
}

# zendrix_visible_windows PATTERN: the ids of the visible windows whose name matches PATTERN.
zendrix_visible_windows() {
    xdotool search --all --onlyvisible --name "$1" 2>/dev/null || true
}

# zendrix_window_count_is COUNT PATTERN: whether exactly COUNT visible windows match PATTERN.
zendrix_window_count_is() {
    [ "$(zendrix_visible_windows "$2" | grep -c .)" -eq "$1" ]
}

# zendrix_wait_windows COUNT PATTERN SECONDS: waits until exactly COUNT visible windows match
# PATTERN and prints their ids, one a line; fails, printing what it found, after SECONDS.
zendrix_wait_windows() {
    local status=0
    zendrix_wait_until "$3" zendrix_window_count_is "$1" "$2" || status=1
    zendrix_visible_windows "$2"
    return $status
}

# zendrix_window_shown WINDOW: whether the window with id WINDOW exists and is mapped.
zendrix_window_shown() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# zendrix_press_until WINDOW KEY SECONDS COMMAND...: focuses WINDOW and presses KEY until COMMAND
# succeeds; fails after SECONDS. A program that has just been mapped may still take the focus for
# itself (or for another of its windows) after ours was given, and a key sent then is lost or
# reaches another window; so the key is pressed again while its effect has not shown. Use it only
# for keys that may be pressed twice.
zendrix_press_until() {
    local window=$1 key=$2 deadline=$((SECONDS + $3))
    shift 3
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key --clearmodifiers "$key"
        zendrix_wait_until 5 "$@" && return 0
    done
}

# zendrix_window_gone WINDOW: whether the window with id WINDOW is no longer shown.
zendrix_window_gone() {
    ! zendrix_window_shown "$1"
}

# zendrix_close_with_ctrl_x WINDOW SECONDS: presses Ctrl+X in WINDOW until it is gone; Ctrl+X
# closes only the window that gets it.
zendrix_close_with_ctrl_x() {
    zendrix_press_until "$1" ctrl+x "$2" zendrix_window_gone "$1"
}

# zendrix_start_first_game WINDOW: in Zendrix's window WINDOW, opens the last folder of the
# emulator's folder list (the one folder inside the current folder), picks the first file of
# the emulator's file list and of the ROM list, and presses "Start Game".
zendrix_start_first_game() {
    local window=$1 WINDOW WIDTH HEIGHT X Y SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local menu_height=$((HEIGHT - 558)) # the client area is 558 pixels high, the menu bar above
    # click_at LEFT TOP: clicks the point of the client area given in twips (15 to a pixel).
    click_at() {
        xdotool mousemove --window "$window" --sync $(($1 / 15)) $((menu_height + $2 / 15)) \
            click 1
    }
    xdotool windowfocus --sync "$window"
    click_at 1267 2850 # the emulator's folder list
    xdotool key --clearmodifiers End Return
    click_at 3067 2730 # the emulator's file list
    xdotool key --clearmodifiers Home
    click_at 5167 4095 # the ROM list
    xdotool key --clearmodifiers Home
    click_at 4687 6667 # Start Game
}
