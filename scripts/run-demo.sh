#!/usr/bin/env bash
# Builds the project and runs it on the demo data set in build/data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/pakls" "$root/build/data"
