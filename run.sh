#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing (the emulator included), builds everything that `cmake --install build`
# installs (Zendrix, zendrix-mame, the icons and the man pages), and starts Zendrix in the folder
# of the built zendrix-mame, so that the emulator browser shows it at once.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

zendrix_install_packages "${ZENDRIX_BUILD_PACKAGES[@]}" "${ZENDRIX_EMULATOR_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target installable
cd build/adapter
exec ../app/zendrix
