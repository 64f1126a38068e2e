#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing (the emulator included), builds everything that `cmake --install build`
# installs (Zendrix, zendrix-mame, the icons and the man pages), and starts Zendrix in
# build/emulators, a folder that holds only links to the programs to pick in "Locate Your Mame
# Folder": the built zendrix-mame and the emulator, so that the emulator browser shows them at
# once and nothing else.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

zendrix_install_packages "${ZENDRIX_BUILD_PACKAGES[@]}" "${ZENDRIX_EMULATOR_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target installable
picks=build/emulators
mkdir -p "$picks"
ln -sfn ../adapter/zendrix-mame "$picks/zendrix-mame"
# Debian puts the emulator in /usr/games, which a login shell's PATH may lack.
if emulator=$(PATH="$PATH:/usr/games" command -v mame); then
    ln -sfn "$emulator" "$picks/mame"
fi
cd "$picks"
exec ../app/zendrix
