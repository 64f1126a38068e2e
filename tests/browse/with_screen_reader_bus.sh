#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program as a screen reader would have the desktop: in a private X server and
# session bus (run under dbus-run-session), with the accessibility bus up and Qt's bridge to it
# told to be on, so that QAccessible is active and the program's widgets tell what they do.
# Skips (77) where Xvfb or the accessibility bus is not installed.
set -euo pipefail
launcher=/usr/libexec/at-spi-bus-launcher
command -v Xvfb >/dev/null && command -v dbus-send >/dev/null && [ -x "$launcher" ] || exit 77
source "$(dirname "$0")/../e2e/xvfb.sh"
zendrix_start_xvfb
"$launcher" --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!
trap 'kill "$launcher_pid" "$ZENDRIX_XVFB_PID" 2>/dev/null || true' EXIT
zendrix_wait_until 60 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null 2>&1 || { echo "no accessibility bus" >&2; exit 1; }
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
