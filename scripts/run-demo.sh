#!/usr/bin/env bash
# Builds the project and runs the game on the demo data set in build/data.
# The game runs in build/run/bin with "data" (a link to build/data) and
# "Profiles" beside it. Without a display it runs under a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh" "$build"
run=$build/run
mkdir -p "$run/bin" "$run/Profiles"
ln -sfn ../data "$run/data"
# The start-up file opens the first screen; a player's own file is kept.
if [ ! -f "$run/Profiles/autoexec.cfg" ]; then
	printf 'mainmenu\r\n' > "$run/Profiles/autoexec.cfg"
fi
cd "$run/bin"
if [ -z "${DISPLAY:-}" ]; then
	exec xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/r7" "$@"
fi
exec "$build/bin/r7" "$@"
