#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program in a virtual X server in a folder whose read the FUSE file system of the
# tests holds (tests/support/held_fs.cpp), as a share that stops answering would: the window is
# shown while the read is held, and Ctrl+X ends the program while it still is. Skipped (77)
# where there is no /dev/fuse or no held_fs.
# usage: held_disk_e2e.sh ZENDRIX_BINARY HELD_FS
set -euo pipefail
zendrix=$(realpath "$1")
held_fs=${2:-}
[ -e /dev/fuse ] || { echo "SKIP: there is no /dev/fuse here"; exit 77; }
[ -n "$held_fs" ] && [ -x "$held_fs" ] || { echo "SKIP: the tests were built without libfuse3"; exit 77; }
source "$(dirname "$0")/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM

work=$(mktemp -d)
mkdir -p "$work/share/held" "$work/mount"
touch "$work/share/held/galaga.zip"

fail() { echo "FAIL: $*" >&2; exit 1; }

coproc helper { exec "$held_fs" "$work/share" "$work/mount"; }
helper_in=${helper[1]}
helper_out=${helper[0]}
helper_pid=$helper_PID
finish() {
    # Letting the helper's input end lets every held call go and unmounts.
    exec {helper_in}>&- 2>/dev/null || true
    wait "$helper_pid" 2>/dev/null || true
    kill "$ZENDRIX_XVFB_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# heard LINE: reads what the helper says until LINE, for at most 60 seconds.
heard() {
    local line deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        IFS= read -r -t 1 -u "$helper_out" line || continue
        [ "$line" = "$1" ] && return 0
    done
    return 1
}

heard mounted || fail "held_fs did not mount $work/mount"
echo "hold readdir /held" >&"$helper_in"
heard "holding readdir /held" || fail "held_fs did not hold the folder's read"

(cd "$work/mount/held" && exec "$zendrix") >"$work/zendrix.log" 2>&1 &
program=$!
heard "held readdir /held" || fail "the program never read its folder"
window=$(zendrix_wait_windows 1 '^Zendrix V0\.001' 60) ||
    fail "no window while its folder was being read, found: ${window:-none}"
zendrix_close_with_ctrl_x "$window" 60 || fail "the window did not close after Ctrl+X"
zendrix_wait_exit "$program" 30 || fail "the program did not end while its folder was read"
wait "$program" || fail "the program exited with status $?: $(cat "$work/zendrix.log")"
echo "held_disk_e2e: the window was shown and closed, and the program ended, while its folder's read was held"
