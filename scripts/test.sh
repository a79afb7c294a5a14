#!/usr/bin/env bash
# Builds the project and runs every test: scripts/test.sh [BUILD_DIR] [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
"$root/scripts/build.sh" "$@"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
