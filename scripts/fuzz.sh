#!/usr/bin/env bash
# Runs a campaign of both font fuzzers side by side for SECONDS (default
# 600), from their seeds and what earlier campaigns kept in
# build/fuzz-campaign, and prints its figures: inputs run, inputs a second,
# coverage, and each input this campaign found failing, with its kind and
# how far into the campaign it was found. Findings stay in
# build/fuzz-campaign/TARGET/findings, earlier campaigns' with them.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
if [[ ! $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

scripts/build-fuzzer.sh
dictionary=$PWD/tests/fuzz/font.dict
fuzz=$PWD/build/fuzz/tests/fuzz
campaign=$PWD/build/fuzz-campaign
targets=(handheld desktop)
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan-suppressions.txt
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/fuzz/ubsan-suppressions.txt
mkdir -p "$campaign"
started=$campaign/.started
touch "$started"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$campaign/$target/data" "$campaign/$target/corpus" "$campaign/$target/findings"
  echo "==> fuzzing with the $target's texts for $seconds s (log: $campaign/$target.log)"
  (cd "$campaign/$target" && exec "$fuzz/font_fuzzer_$target" -timeout=10 -rss_limit_mb=4096 \
    -max_total_time="$seconds" -print_final_stats=1 -dict="$dictionary" \
    -artifact_prefix="$campaign/$target/findings/" corpus "$fuzz/seeds") >"$campaign/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed=1
done

# stat NAME: libFuzzer's closing figure NAME in $log.
stat() { sed -n "s/^stat::$1: *//p" "$log"; }
# kind FILE: what failed: the fuzzer's own oracle, which it names before it
# aborts, or what libFuzzer names its findings by.
kind() {
  local oracle
  oracle=$(sed -n 's/^firsttest oracle: //p' "$log" | tail -n 1)
  case $(basename "$1") in
  crash-*) echo "${oracle:-a crash or memory fault}" ;;
  timeout-*) echo "a hang (over 10 s an input)" ;;
  oom-*) echo "out of memory (over 4096 MB)" ;;
  leak-*) echo "a leak" ;;
  slow-unit-*) echo "a slow input" ;;
  *) echo "a failure" ;;
  esac
}
for target in "${targets[@]}"; do
  log=$campaign/$target.log findings=$campaign/$target/findings
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -n 1) || true
  coverage=${coverage:-no coverage figure yet} # a failure among the seeds comes before one
  found=()
  while IFS= read -r file; do
    found+=("$file")
  done < <(find "$findings" -type f -newer "$started" | sort)
  earlier=$(($(find "$findings" -type f | wc -l) - ${#found[@]}))
  echo "$target: $(stat number_of_executed_units) inputs, $(stat average_exec_per_sec) a second," \
    "$coverage; found ${#found[@]} failing"
  for file in "${found[@]}"; do
    echo "  after $(($(date -r "$file" +%s) - $(date -r "$started" +%s))) s, $(kind "$file"): $file"
  done
  if ((earlier > 0)); then
    echo "  ($earlier found by earlier campaigns are in $findings too)"
  fi
done
exit "$failed"
