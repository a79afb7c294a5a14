#!/usr/bin/env bash
# Builds the project and runs every test: scripts/test.sh [BUILD_DIR] [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/huge_pages.sh"
dir=${1:-$root/build}
# Each step prints its wall and processor time.
TIMEFORMAT="%R s wall, %U s user + %S s sys"
echo "== build"
time "$root/scripts/build.sh" "$@"
# A test program that fails is run once more: the runs of the real program
# under a virtual display now and then lose their window's start on a loaded
# machine. A failure that repeats still fails.
echo "== tests"
time ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --repeat until-pass:2
