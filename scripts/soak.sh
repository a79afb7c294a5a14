#!/usr/bin/env bash
# The soak run: the computer plays every side of demo map 149 for a number of
# game weeks (10 by default), and r7 plays that game through the real
# adventure screen under a virtual X display, while this script watches the
# process's memory.
#
#     scripts/soak.sh [--weeks N] [--build DIR] [--keep]
#
# 1. r7_headless plays the game, the computer on every side, frame by frame
#    as the adventure screen drives it, and writes its replay; it is also
#    asked for the segment at which each game week ends.
# 2. r7 replays it ("replay soak.replay" from the start-up file) on the
#    adventure screen, at the game's own pace, drawing its frames through
#    the OpenGL device on llvmpipe (LP_NUM_THREADS=2) under Xvfb, presents
#    paced to the display's 10 refreshes a second.
# 3. The resident set of r7 is read from /proc at the end of every game week;
#    the run fails when it grows after the first week by more than the
#    allowance (SOAK_GROWTH_MB, 48 MB by default), when the console shows an
#    error line (red lines, "ERROR", divergence, damage), or when the replay
#    does not finish.
# Prints one line per week and a verdict; exits 0 when the run passed, 77
# when Xvfb or xrandr is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
weeks=10
keep=0
while [ $# -gt 0 ]; do
	case $1 in
	--weeks) weeks=$2; shift 2 ;;
	--build) build=$2; shift 2 ;;
	--keep) keep=1; shift ;;
	*) echo "usage: scripts/soak.sh [--weeks N] [--build DIR] [--keep]" >&2; exit 2 ;;
	esac
done
growth_mb=${SOAK_GROWTH_MB:-48}
map=149
command -v Xvfb >/dev/null && command -v xrandr >/dev/null || { echo "soak: Xvfb or xrandr is not installed: skipped" >&2; exit 77; }

work=$(mktemp -d /tmp/r7_soak_XXXXXX)
xvfb_pid=""
game_pid=""
cleanup() {
	[ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null || true
	[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
	[ "$keep" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin" "$work/Profiles/default"
ln -s "$build/data" "$work/data"

# The segments after which each week is over: the game is the same whatever
# the day it is played to, so the headless game to the first day of week k+1
# ends where week k does.
declare -a week_end
for ((week = 1; week <= weeks; ++week)); do
	out=$(cd "$work/bin" && "$build/bin/r7_headless" play $map $((7 * week + 1)))
	week_end[$week]=$(printf '%s\n' "$out" | sed -n 's/.*segments[: ]*\([0-9][0-9]*\).*/\1/p' | head -n 1)
	[ -n "${week_end[$week]}" ] || { echo "soak: r7_headless printed no segment count: $out" >&2; exit 1; }
done
mv "$work/Profiles/current.replay" "$work/Profiles/soak.replay"
echo "soak: $weeks weeks of map $map are ${week_end[$weeks]} segments ($(( week_end[$weeks] / 5 )) s of game time)"

printf 'game_writelog 1\r\n' > "$work/Profiles/global.cfg"
printf 'replay soak.replay\r\n' > "$work/Profiles/autoexec.cfg"
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
read -r display <&3
export DISPLAY=:$display XDG_RUNTIME_DIR=$work LP_NUM_THREADS=2
# Presents paced to the display's refresh, set here to 10 a second: Xvfb reports no
# rate, and unpaced the game drew as many frames as llvmpipe could, most of
# the run's processor time, for a run that watches memory, not pictures.
# The mode has no blanking, so its pixel clock alone gives the rate; -noreset
# keeps it when xrandr, the server's last client, leaves.
refresh=10
mode=1024x768_$refresh
clock=$(awk -v hz=$refresh 'BEGIN { printf "%.5f", 1024 * 768 * hz / 1e6 }')
xrandr --newmode $mode "$clock" 1024 1024 1024 1024 768 768 768 768 &&
	xrandr --addmode screen $mode && xrandr --output screen --mode $mode ||
	{ echo "soak: xrandr could not set the display's refresh" >&2; exit 1; }
printf 'setvar gfx_vsync = 1\r\n' > "$work/Profiles/default/user.cfg"
unset SDL_VIDEODRIVER
(cd "$work/bin" && exec "$build/bin/r7" 2>stderr.txt) &
game_pid=$!
start=$(date +%s)

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null || echo 0; }
# How far r7 has read the replay: the replay keeps the file open and reads
# one record a segment, so the position of its descriptor tells the segment.
# The file's records are its game id, its start parameters, then one a
# segment; the byte offset after the record of each week's last segment:
week_offsets=$(python3 - "$work/Profiles/soak.replay" "${week_end[@]}" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], 'rb').read()
ends, at = [], 0
while at + 4 <= len(data):
    at += 4 + struct.unpack_from('<i', data, at)[0]
    ends.append(at)
print(' '.join(str(ends[min(len(ends), int(segment) + 2) - 1]) for segment in sys.argv[2:]))
PYTHON
)
read -r -a offset <<< "$week_offsets"
# Asked every second: the shell's own tests and reads, no program started
# for each of r7's descriptors.
replay_position() {
	local fd key value
	for fd in /proc/$game_pid/fd/*; do
		if [ "$fd" -ef "$work/Profiles/soak.replay" ]; then
			while read -r key value; do
				[ "$key" = pos: ] && { echo "$value"; return; }
			done 2>/dev/null < "/proc/$game_pid/fdinfo/${fd##*/}"
			break
		fi
	done
	echo 0
}
declare -a rss
failed=0
for ((week = 1; week <= weeks; ++week)); do
	while [ "$(replay_position)" -lt "${offset[$((week - 1))]}" ]; do
		kill -0 $game_pid 2>/dev/null || { echo "soak: r7 ended in week $week" >&2; exit 1; }
		sleep 1
	done
	rss[$week]=$(rss_kb)
	echo "soak: week $week (segment ${week_end[$week]}) at $(( $(date +%s) - start )) s: resident $(( rss[$week] / 1024 )) MB"
done
# The replay says when it is over.
for ((i = 0; i < 600; ++i)); do
	grep -q "replay is finished" "$work/bin/console.txt" 2>/dev/null && break
	sleep 1
done
kill -TERM $game_pid
wait $game_pid || true
game_pid=""

if ! grep -q "replay is finished" "$work/bin/console.txt"; then
	echo "soak: the replay did not finish" >&2
	failed=1
fi
# The sound library's complaints about a machine without an audio device
# are not the game's.
errors=$( (grep -a -i -E "ERROR|diverg|damaged|failed|can't|missing" "$work/bin/console.txt" "$work/bin/stderr.txt" || true) |
	grep -v -E "stderr.txt:ALSA lib " || true)
if [ -n "$errors" ]; then
	echo "soak: console error lines:" >&2
	printf '%s\n' "$errors" | sort | uniq -c | sort -rn | head -n 20 >&2
	failed=1
fi
if [ "$weeks" -ge 2 ]; then
	grown=$(( (rss[$weeks] - rss[1]) / 1024 ))
	echo "soak: resident memory after week 1: $(( rss[1] / 1024 )) MB, after week $weeks: $(( rss[$weeks] / 1024 )) MB ($grown MB more)"
	if [ "$grown" -gt "$growth_mb" ]; then
		echo "soak: memory grew by more than $growth_mb MB after the first week" >&2
		failed=1
	fi
fi
[ "$failed" = 0 ] && echo "soak: passed" || echo "soak: FAILED"
exit $failed
