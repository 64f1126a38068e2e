# Starts a private virtual X server for the end-to-end checks; sourced.
# Sets DISPLAY and stops the server when the calling script exits.

zendrix_start_xvfb() {
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    ZENDRIX_XVFB_PID=$!
    trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null' EXIT
    local i
    for i in $(seq 100); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    [ -s "$fd_file" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(cat "$fd_file")"
    rm -f "$fd_file"
}

# zendrix_wait_exit PID SECONDS: waits for PID to end; fails when it is still running.
zendrix_wait_exit() {
    local pid=$1 i
    for i in $(seq $(($2 * 10))); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}
