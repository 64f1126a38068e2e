#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole source tree afresh with CMake's default generator, Unix Makefiles, many jobs at
# once, as a person building by hand does. A Makefiles build knows how a generated file is made
# only in the folder that makes it, so a target elsewhere that uses the file builds only when it
# waits for the target that makes it; Ninja sees every file at once and never shows a missing wait.
# usage: makefiles_build.sh SOURCE_FOLDER
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# More jobs than cores leave the order of the targets as loose as make allows; two for each core,
# no fewer than four and no more than sixteen, which bounds the memory a small machine needs.
cores=$(nproc)
jobs=$((cores * 2))
[ "$jobs" -ge 4 ] || jobs=4
[ "$jobs" -le 16 ] || jobs=16
# Debug, the quickest to compile: every build type has the same targets, waiting for the same.
cmake -S "$source" -B "$work/build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug \
    -DZENDRIX_WERROR=ON >"$work/configure.log" 2>&1 ||
    fail "configuring: $(tail -n 20 "$work/configure.log")"
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
    fail "building with $jobs jobs: $(grep -E 'rror|No rule' "$work/build.log" | head -n 20)"
[ -x "$work/build/app/zendrix" ] && [ -x "$work/build/adapter/zendrix-mame" ] ||
    fail "the build made no programs"
echo "makefiles_build: the whole tree built afresh with Unix Makefiles and $jobs jobs"
