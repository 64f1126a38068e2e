#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy and clazy over the program's own sources (not the tests' or the benchmarks'),
# on the compile commands of a build folder (default: build), and fails on any warning. The
# chosen checks and why are in docs/building.md.
# usage: scripts/static-analysis.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || {
    echo "No $build/compile_commands.json: configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 1
}

product='(app|browse|launch|names|pad|process|adapter|handoff)/'
mapfile -t sources < <(git ls-files -- '*.cpp' | grep -E "^$product")
jobs=$(nproc)

tidy_checks='-*,bugprone-*,performance-*,clang-analyzer-*'
# Two functions taking two strings in a row are the rule here, not a slip.
tidy_checks+=',-bugprone-easily-swappable-parameters'
# Constant sizes such as 64 * 1024 are what it flags here, and they cannot overflow.
tidy_checks+=',-bugprone-implicit-widening-of-multiplication-result'
# A widget handed to its parent is freed by it, which the analyzer does not see.
tidy_checks+=',-clang-analyzer-cplusplus.NewDeleteLeaks'
# The rows of a table are laid out for reading, and there are a few dozen of them.
tidy_checks+=',-clang-analyzer-optin.performance.Padding'
# UniformListView, which replaces QListView's layout, calls QAbstractItemView's own on purpose.
tidy_checks+=',-bugprone-parent-virtual-call'

echo "clang-tidy: ${#sources[@]} sources"
status=0
run-clang-tidy -p "$build" -j "$jobs" -quiet -checks="$tidy_checks" \
    -header-filter="/$product[^/]*\\.h\$" -extra-arg=-Wno-unknown-warning-option \
    "${sources[@]/#/$PWD/}" >"$build/clang-tidy.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -E 'warning:|error:' "$build/clang-tidy.log" >/dev/null; then
    grep -E 'warning:|error:' -A3 "$build/clang-tidy.log" >&2 || cat "$build/clang-tidy.log" >&2
    echo "clang-tidy found the above" >&2
    exit 1
fi

# level0 and level1: the checks that clazy's authors hold to have next to no false positives;
# skipped-base-method is the same one as bugprone-parent-virtual-call above.
echo "clazy: ${#sources[@]} sources"
printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -I{} clazy-standalone -p "$build" -checks=level0,level1,no-skipped-base-method \
        -header-filter="/$product" -extra-arg=-Wno-unknown-warning-option {} \
        >"$build/clazy.log" 2>&1 || true
if grep -E 'warning:|error:' "$build/clazy.log" >/dev/null; then
    grep -E 'warning:|error:' -A3 "$build/clazy.log" >&2
    echo "clazy found the above" >&2
    exit 1
fi
echo "clang-tidy and clazy: no warning"
