#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Exit in mid-audit, timed: Zendrix in a virtual X server, started in a folder of COUNT archives
# named after the machines of Debian's emulator (and, past them, names of no machine), the
# emulator picked so that its audit runs; after SETTLE seconds (the first screen's verdicts in),
# Ctrl+X, and the time until the process has ended. Prints one line a run and exits 0.
# usage: bench/exit_timing.sh ZENDRIX COUNT [RUNS] [SETTLE]
set -euo pipefail
zendrix=$(realpath "$1")
count=$2
runs=${3:-3}
settle=${4:-10}
source "$(dirname "$0")/../tests/e2e/xvfb.sh"
zendrix_start_xvfb
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/play/emulator"
ln -s /usr/games/mame "$work/play/emulator/mame"
/usr/games/mame -listfull >"$work/machines"
(
    cd "$work/play"
    awk -v n="$count" 'NR > 1 && NR <= n + 1 { print $1 ".zip" }' "$work/machines" | xargs touch
    for ((index = $(ls | wc -l) - 1; index < count; index++)); do : >"none$index.zip"; done
)
verifying() { grep -qas -- '-verifyroms' /proc/[0-9]*/cmdline; }
for run in $(seq "$runs"); do
    rm -rf "$work/cache"
    (cd "$work/play" && exec env -u ZENDRIX_MAME HOME="$work" XDG_CACHE_HOME="$work/cache" \
        "$zendrix" >"$work/zendrix.log" 2>&1) &
    frontend=$!
    window=$(zendrix_wait_windows 1 '^Zendrix V0\.001' 60)
    zendrix_start_first_game "$window"
    zendrix_wait_until 60 verifying
    sleep "$settle"
    xdotool windowfocus --sync "$window"
    start=$(date +%s.%N)
    xdotool key ctrl+x
    # Ended: gone, or a zombie that its parent, this shell, has yet to collect.
    while kill -0 "$frontend" 2>/dev/null && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$frontend/stat"; do
        sleep 0.002
    done
    end=$(date +%s.%N)
    wait "$frontend" || true
    kept=$(ls "$work/cache/zendrix" 2>/dev/null | grep -c '^verdicts-' || true)
    echo "exit with $count rows, run $run: $(echo "$end - $start" | bc) s; verdicts files kept: $kept"
done
