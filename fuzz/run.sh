#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, address and undefined-behaviour
# sanitizers) and runs them.
#   fuzz/run.sh                 bounded run for CI: a few seconds per target, a fixed seed
#   fuzz/run.sh --long [SECS]   each target for SECS seconds (default 600), one after another
#   fuzz/run.sh --jobs N ...    run N targets at once (default 1)
#   fuzz/run.sh --only NAME     only that target (repeatable)
#   fuzz/run.sh --regress       only replay the saved corpora and findings, no fuzzing
# The working corpus of each target is build/fuzz/corpus/<name> (seeded from fuzz/corpus/<name>
# and the test fixtures); an input that crashes is written to build/fuzz/findings/<name>/ and
# makes the script fail. Exits 0 when every target ran to its time without a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=5
seed=1
jobs=1
regress=0
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds=600; seed=0; if [[ "${2:-}" =~ ^[0-9]+$ ]]; then seconds=$2; shift; fi ;;
    --jobs) jobs=$2; shift ;;
    --only) only+=("$2"); shift ;;
    --regress) regress=1 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

echo "== fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

build=build/fuzz
list="$build/fuzz/targets.txt"
mkdir -p "$build/corpus" "$build/findings" "$build/logs"

run_one() {
  local name=$1 seeds=$2
  local corpus="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings"
  local dirs=()
  IFS=':' read -r -a seed_dirs <<<"$seeds"
  for d in "${seed_dirs[@]}"; do [ -d "$d" ] && dirs+=("$d"); done
  # The bounded run uses a fixed seed, so that CI repeats the same inputs; a long run a new one.
  local args=(-artifact_prefix="$findings/" -print_final_stats=1 -timeout=60 -rss_limit_mb=4096
              -detect_leaks=1 -seed="$seed")
  if [ "$regress" = 1 ]; then
    # Replays every saved input (no mutation): the corpora and the earlier findings' fixes.
    local files=()
    for d in "$corpus" "${dirs[@]}"; do
      while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$d" -maxdepth 1 -type f -print0)
    done
    [ ${#files[@]} -eq 0 ] && { echo "$name: nothing to replay"; return 0; }
    "$build/bin/${name}_fuzz" "${args[@]}" "${files[@]}" >"$log" 2>&1 || {
      echo "$name: FAILED (see $log)"; tail -n 30 "$log"; return 1; }
    echo "$name: replayed ${#files[@]} inputs"
    return 0
  fi
  if "$build/bin/${name}_fuzz" "${args[@]}" -max_total_time="$seconds" "$corpus" "${dirs[@]}" \
      >"$log" 2>&1; then
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "$name: ${seconds}s, $runs runs, no finding"
  else
    echo "$name: FINDING (inputs in $findings, log $log)"
    grep -m 5 -E 'ERROR|check failed|runtime error' "$log" || true
    return 1
  fi
}

names=()
pids=()
while read -r name seeds; do
  [ -z "$name" ] && continue
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " =~ " $name " ]]; then continue; fi
  rm -f "$build/logs/$name.status"
  ( run_one "$name" "$seeds"; echo $? >"$build/logs/$name.status" ) &
  names+=("$name")
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done <"$list"
for pid in "${pids[@]}"; do wait "$pid"; done

passed=0
failed=0
for name in "${names[@]}"; do
  if [ "$(cat "$build/logs/$name.status" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
