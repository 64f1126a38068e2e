#!/usr/bin/env bash
# Installs what is missing, builds Zendrix and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

zendrix_install_packages "${ZENDRIX_BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zendrix
exec build/app/zendrix
