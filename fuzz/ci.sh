#!/usr/bin/env bash
# Bounded fuzzing for CI: builds the fuzz preset and runs every fuzzer for FUZZ_SECONDS (120 by
# default) from its checked-in seeds. The fuzzers run side by side; any crash, sanitizer report,
# broken invariant, time-out or memory blow-up fails the run, and the input that caused it is kept
# under the work directory (printed at the end) for a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-120}"
work="${FUZZ_WORK_DIR:-$(mktemp -d /tmp/asi-fuzz.XXXXXX)}"

cmake --preset fuzz
cmake --build --preset fuzz

# name:binary:seed directory, for every fuzzer the build made.
fuzzers=()
[ -x build/fuzz/fuzz/record_fuzzer ] && fuzzers+=("record:build/fuzz/fuzz/record_fuzzer:fuzz/corpus/record")
[ -x build/fuzz/fuzz/csv_fuzzer ] && fuzzers+=("csv:build/fuzz/fuzz/csv_fuzzer:fuzz/corpus/csv")
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz: no fuzzer was built" >&2
  exit 1
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

pids=()
for entry in "${fuzzers[@]}"; do
  IFS=: read -r name binary seeds <<<"$entry"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  echo "== fuzzing $name for ${seconds}s"
  # New inputs go into the work corpus, never into the checked-in seeds.
  "$binary" "$work/$name/corpus" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 \
    >"$work/$name/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!fuzzers[@]}"; do
  IFS=: read -r name _ _ <<<"${fuzzers[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $name: no finding"
  else
    status=1
    echo "fuzz $name: FINDING (log below; inputs in $work/$name/artifacts)" >&2
    tail -n 60 "$work/$name/log" >&2
  fi
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)|^#[0-9]+ +DONE' \
    "$work/$name/log" || true
done
exit $status
