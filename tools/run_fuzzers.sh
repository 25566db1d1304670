#!/usr/bin/env bash
# Runs every fuzz target of a KOVRANT_FUZZ build for a while and sums up.
#   tools/run_fuzzers.sh BUILD_DIR SECONDS JOBS [TARGET...]
# KOVRANT_FUZZ_ARGS adds libFuzzer options to every run (for example
# "-fork=1 -ignore_crashes=1" to go on past a known fault).
# Each target starts from its corpus in the source tree (read only) and keeps
# what it finds new in BUILD_DIR/fuzz/corpus/<name>; an input that makes it
# fail lands in BUILD_DIR/fuzz/findings/<name>/ and belongs in the corpus,
# named "fault-<what>", once the fault is mended. The log of each run is
# BUILD_DIR/fuzz/logs/<name>.log.
set -uo pipefail
# Absolute: targets that read game paths work in a scratch folder of their own.
build=$(cd "$1" && pwd) seconds=$2 jobs=$3
shift 3
list="$build/fuzz/targets.txt"
[ -f "$list" ] || { echo "no $list: configure with -DKOVRANT_FUZZ=ON" >&2; exit 2; }
mkdir -p "$build/fuzz/logs"

run_one() { # name corpus [dict]
  local name=$1 corpus=$2 dict=${3:-}
  local work="$build/fuzz/corpus/$name" findings="$build/fuzz/findings/$name"
  mkdir -p "$work" "$findings"
  local args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048
              -artifact_prefix="$findings/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  # shellcheck disable=SC2206
  args+=(${KOVRANT_FUZZ_ARGS:-})
  "$build/fuzz/fuzz_$name" "${args[@]}" "$work" "$corpus" >"$build/fuzz/logs/$name.log" 2>&1
}

running=0
while read -r name corpus dict; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  echo "fuzzing $name for ${seconds}s"
  run_one "$name" "$corpus" "$dict" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done <"$list"
wait

failed=0
printf '%-14s %12s %8s %8s\n' target executions corpus findings
while read -r name corpus dict; do
  [ -n "$name" ] || continue
  log="$build/fuzz/logs/$name.log"
  [ -f "$log" ] || continue
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  # -fork mode prints only its progress lines: "#<executions>: cov: ...".
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+: cov' "$log" | tail -1 | grep -oE '[0-9]+')
  size=$(find "$build/fuzz/corpus/$name" -type f | wc -l)
  found=$(find "$build/fuzz/findings/$name" -type f | wc -l)
  printf '%-14s %12s %8s %8s\n' "$name" "${execs:-?}" "$size" "$found"
  [ "$found" -eq 0 ] || failed=1
done <"$list"
[ "$failed" -eq 0 ] || echo "findings: see $build/fuzz/findings/ and the logs in $build/fuzz/logs/" >&2
exit "$failed"
