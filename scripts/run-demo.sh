#!/usr/bin/env bash
# Builds the game, its tools and the demo data set in build/data (not the
# tests and benchmarks: scripts/test.sh builds those) and runs the game.
# The game runs in build/run/bin with "data" (a link to build/data) and
# "Profiles" beside it. Without a display it runs under a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/huge_pages.sh"
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target game_and_data
run=$build/run
mkdir -p "$run/bin" "$run/Profiles"
ln -sfn ../data "$run/data"
# The demo's profile files (the start-up file that opens the main menu, the
# default profile's key bindings) are copied where the player has none yet,
# so a player's own files are kept.
(cd "$root/data/profiles" && find . -type f) | while read -r file; do
	if [ ! -f "$run/Profiles/$file" ]; then
		mkdir -p "$(dirname "$run/Profiles/$file")"
		cp "$root/data/profiles/$file" "$run/Profiles/$file"
	fi
done
cd "$run/bin"
if [ -z "${DISPLAY:-}" ]; then
	exec xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/r7" "$@"
fi
exec "$build/bin/r7" "$@"
