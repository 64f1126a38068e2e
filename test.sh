#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Zendrix with warnings as errors, checks the formatting and runs
# every test twice: once in a normal build and once with address and undefined-behaviour
# sanitizers; between the two, clang-tidy and clazy look at the program's sources.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

zendrix_install_packages "${ZENDRIX_BUILD_PACKAGES[@]}" "${ZENDRIX_EMULATOR_PACKAGES[@]}" \
    "${ZENDRIX_TEST_PACKAGES[@]}"

echo "== Formatting"
scripts/check-format.sh

jobs=$(nproc)

echo "== Build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENDRIX_WERROR=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Static analysis"
scripts/static-analysis.sh build

echo "== Build and test with sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENDRIX_WERROR=ON \
    -DZENDRIX_SANITIZE=ON -DZENDRIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
