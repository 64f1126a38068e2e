#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program in a virtual X server and saves pictures of its main window and its
# About window: docs/screenshots/main-window.png and docs/screenshots/about-window.png.
# usage: scripts/screenshot.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zendrix_install_packages "${ZENDRIX_BUILD_PACKAGES[@]}" xvfb xauth xdotool

build=${1:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zendrix grab_window
zendrix=$(realpath "$build/app/zendrix")
grab=$(realpath "$build/tests/e2e/grab_window")
mkdir -p docs/screenshots
out=$(realpath docs/screenshots)

source tests/e2e/xvfb.sh
zendrix_start_xvfb
unset QT_QPA_PLATFORM

# A small ROM folder, so the lists have something to show.
demo=${TMPDIR:-/tmp}/zendrix-demo
rm -rf "$demo"
trap 'kill "$ZENDRIX_XVFB_PID" 2>/dev/null; rm -rf "$demo"' EXIT
mkdir -p "$demo/roms" "$demo/emulator"
touch "$demo"/roms/{1943,asteroid,bublbobl,dkong,galaga,game2,game10,invaders,mspacman,pacman,qbert}.zip
touch "$demo/roms/Pac Man (bootleg).zip"
cd "$demo/roms"

"$zendrix" &
pid=$!
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zendrix V0\.001' | head -n 1)
sleep 1
"$grab" "$main" "$out/main-window.png"

xdotool windowfocus --sync "$main"
xdotool key ctrl+a
about=$(timeout 20 xdotool search --sync --onlyvisible --name '^About Zendrix' | head -n 1)
sleep 0.5
"$grab" "$about" "$out/about-window.png"
kill "$pid"
echo "Saved $out/main-window.png and $out/about-window.png"
