#!/usr/bin/env bash
# Runs every fuzz target of a build made with -DENGINE_FUZZ=ON and prints, per
# target, executions, coverage and findings. Exits 1 when any target found a
# crash, hang, leak, out-of-memory or sanitizer report.
#
#   scripts/fuzz.sh BUILD_DIR --seconds S [--jobs J] [--only NAME]
#   scripts/fuzz.sh BUILD_DIR --runs N [--jobs J] [--only NAME]
#
# Each target starts from its kept inputs (fuzz/seeds/NAME, fuzz/regressions/NAME)
# and the corpus it grew in earlier runs of the same build (BUILD_DIR/fuzz/corpus/NAME).
# Findings land in BUILD_DIR/fuzz/findings/NAME; logs in BUILD_DIR/fuzz/logs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build dir}" && pwd)
shift
limit=() jobs=$(nproc) only=""
while [ $# -gt 0 ]; do
	case "$1" in
		--seconds) limit=(-max_total_time="$2"); shift 2 ;;
		--runs) limit=(-runs="$2"); shift 2 ;;
		--jobs) jobs=$2; shift 2 ;;
		--only) only=$2; shift 2 ;;
		*) echo "unknown option $1" >&2; exit 2 ;;
	esac
done
[ ${#limit[@]} -gt 0 ] || { echo "give --seconds S or --runs N" >&2; exit 2; }

work=$build/fuzz
mkdir -p "$work/logs"
targets=()
for bin in "$build"/bin/fuzz_*; do
	[ -x "$bin" ] || continue
	name=${bin##*/fuzz_}
	[ -z "$only" ] || [ "$only" = "$name" ] || continue
	targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/bin (configure with -DENGINE_FUZZ=ON)" >&2; exit 2; }

run_one() {
	local name=$1
	local corpus=$work/corpus/$name findings=$work/findings/$name
	mkdir -p "$corpus" "$findings"
	# Seed files kept elsewhere in the project (listed by the build).
	local listed=$build/fuzz/seed_files/$name.txt
	if [ -s "$listed" ]; then
		while read -r file; do
			[ -f "$file" ] && cp -n "$file" "$corpus/"
		done <"$listed"
	fi
	local seeds=()
	for dir in "$root/fuzz/seeds/$name" "$root/fuzz/regressions/$name"; do
		[ -d "$dir" ] && seeds+=("$dir")
	done
	# The longest input the target reads (its MAX_LEN in fuzz/targets.cmake).
	local maxlen=65536
	[ -s "$build/fuzz/max_len/$name.txt" ] && maxlen=$(cat "$build/fuzz/max_len/$name.txt")
	# -timeout: an input taking longer is a hang; -rss_limit_mb also bounds single allocations.
	"$build/bin/fuzz_$name" "$corpus" "${seeds[@]}" "${limit[@]}" \
		-timeout=10 -rss_limit_mb=2048 -max_len="$maxlen" -print_final_stats=1 \
		-artifact_prefix="$findings/" >"$work/logs/$name.log" 2>&1 || true
}

pids=()
for name in "${targets[@]}"; do
	while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
	run_one "$name" &
done
wait

status=0
printf '%-24s %14s %8s %8s %8s %s\n' target executions cov features corpus findings
for name in "${targets[@]}"; do
	log=$work/logs/$name.log
	execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
	last=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' | tail -1)
	cov=$(echo "$last" | awk '{print $2}') ft=$(echo "$last" | awk '{print $4}') corp=$(echo "$last" | awk '{print $6}')
	found=$(find "$work/findings/$name" -type f | wc -l)
	# A sanitizer report or libFuzzer death without an artifact still counts.
	if grep -qE '^==[0-9]+==ERROR|runtime error:|ERROR: libFuzzer|SUMMARY: ' "$log" && [ "$found" -eq 0 ]; then
		found=1
	fi
	[ -n "$execs" ] || found=$((found > 0 ? found : 1))
	printf '%-24s %14s %8s %8s %8s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
	if [ "$found" -ne 0 ]; then
		status=1
		echo "  see $log and $work/findings/$name" >&2
	fi
done
exit $status
