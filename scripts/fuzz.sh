#!/usr/bin/env bash
# Runs the fuzz targets of the parsers of outside bytes (tests/fuzz/*_fuzz.cpp,
# built with the fuzz preset: clang's libFuzzer with ASan and UBSan) for a
# total of SECONDS (default 600), split evenly over the targets named (default
# all), and prints per target the executions and the findings. Each target
# starts from its committed seeds in tests/fuzz/corpus/<name>/ and keeps what
# it learns in build/fuzz/corpus/<name>/; a crash, leak or hang is kept in
# build/fuzz/findings/<name>/ and fails the run. Add a finding to the seeds
# (with its fix) so that every later run replays it.
#
#   scripts/fuzz.sh [SECONDS] [NAME...]     e.g. scripts/fuzz.sh 60 jpeg_eighth
set -euo pipefail
cd "$(dirname "$0")/.."

total=${1:-600}
shift || true
if ! [[ "$total" =~ ^[0-9]+$ ]] || [ "$total" -lt 1 ]; then
    echo "usage: scripts/fuzz.sh [SECONDS] [NAME...]" >&2
    exit 2
fi
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for source in tests/fuzz/*_fuzz.cpp; do
        name=$(basename "$source" _fuzz.cpp)
        names+=("$name")
    done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

per=$(( total / ${#names[@]} ))
[ "$per" -ge 1 ] || per=1
failed=0
for name in "${names[@]}"; do
    program=build/fuzz/tests/fuzz/${name}_fuzz
    seeds=tests/fuzz/corpus/$name
    if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
        echo "fuzz.sh: no target or no seeds for '$name'" >&2
        exit 2
    fi
    work=build/fuzz/corpus/$name
    findings=build/fuzz/findings/$name
    log=build/fuzz/logs/$name.log
    # Findings of an earlier run are that run's; this one starts without.
    rm -rf "$findings"
    mkdir -p "$work" "$findings" "$(dirname "$log")"
    status=0
    # The first folder takes what the run learns; the seeds are only read.
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "$program" "$work" "$seeds" \
        -max_total_time="$per" -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(find "$findings" -type f | wc -l)
    if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then
        found=1  # ended without leaving an input: the log says why
    fi
    printf '%-20s %4s s  executions %10s  findings %s\n' "$name" "$per" "${runs:-?}" "$found"
    if [ "$found" -ne 0 ]; then
        failed=1
        echo "fuzz.sh: $name found something; see $log and $findings/" >&2
        grep -E "ERROR|fuzz check failed|SUMMARY" "$log" | head -5 >&2 || true
    fi
done
echo "fuzz: ${#names[@]} targets, ${total} s in all"
exit $failed
