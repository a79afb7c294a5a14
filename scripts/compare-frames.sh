#!/bin/bash
# The adventure map's frame of another build against this one, side by side:
# both builds' bench_frames run alternately, round after round, at 2
# rasteriser threads on this build's demo data, so that the machine's load
# falls on both alike. Prints each round, the medians, and how many times
# faster this build's frame is than the other's (target 1.5).
#
#   scripts/compare-frames.sh OTHER_BENCH_FRAMES [ROUNDS]
#
# OTHER_BENCH_FRAMES is the other build's build/bin/bench_frames; ROUNDS
# defaults to 6. This build's is build/bin/bench_frames (scripts/build.sh).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
	echo "usage: $0 OTHER_BENCH_FRAMES [ROUNDS]" >&2
	exit 2
fi
other=$1
rounds=${2:-6}
root=$(cd "$(dirname "$0")/.." && pwd)
ours=$root/build/bin/bench_frames
data=$root/build/data
for binary in "$other" "$ours"; do
	if [ ! -x "$binary" ]; then
		echo "$0: no bench_frames at $binary" >&2
		exit 1
	fi
done
case $rounds in
'' | *[!0-9]* | 0)
	echo "$0: ROUNDS must be a whole number above 0" >&2
	exit 2
	;;
esac

# Wall and processor milliseconds of one frame, from the benchmark's row.
frame() {
	BENCH_FRAMES_THREADS=2 "$1" --data "$data" --benchmark_filter=AdventureFrame 2>&1 |
		sed 's/\x1b\[[0-9;]*m//g' | awk '$1 ~ /^BM_AdventureFrame/ { print $2, $4; found = 1 } END { exit !found }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

otherWall=() otherCpu=() oursWall=() oursCpu=()
for ((round = 1; round <= rounds; ++round)); do
	read -r ow oc < <(frame "$other") || { echo "$0: $other gave no frame" >&2; exit 1; }
	read -r tw tc < <(frame "$ours") || { echo "$0: $ours gave no frame" >&2; exit 1; }
	otherWall+=("$ow") otherCpu+=("$oc") oursWall+=("$tw") oursCpu+=("$tc")
	echo "round $round: other $ow ms (processor $oc ms), this build $tw ms (processor $tc ms)"
done

ow=$(printf '%s\n' "${otherWall[@]}" | median)
oc=$(printf '%s\n' "${otherCpu[@]}" | median)
tw=$(printf '%s\n' "${oursWall[@]}" | median)
tc=$(printf '%s\n' "${oursCpu[@]}" | median)
awk -v ow="$ow" -v oc="$oc" -v tw="$tw" -v tc="$tc" 'BEGIN {
	wall = ow / tw
	printf "medians: other %.1f ms (processor %.1f ms), this build %.1f ms (processor %.1f ms)\n", ow, oc, tw, tc
	printf "this build is %.2fx faster by wall, %.2fx by processor (target 1.5 by wall: %s)\n", wall, oc / tc, (wall >= 1.5 ? "met" : "not met")
}'
