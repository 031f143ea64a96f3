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

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# One fuzzing run: name, binary, run time, then the corpus directories (the first is written to).
fuzz() {
  local name="$1" binary="$2" time="$3"
  shift 3
  mkdir -p "$work/$name/artifacts"
  echo "== fuzzing $name for ${time}s"
  "$binary" "$@" \
    -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 \
    >"$work/$name/log" 2>&1
}

# The record fuzzer on its own for the whole time; beside it the CSV reader: the fast target
# (tokenizer and reader, thousands of inputs a second) for three quarters of the time, then the slow
# equivalence target (whole, in pieces, on threads, gzipped) for the rest, on the seeds and then on
# as many of the inputs the fast one found as its share of the time reaches. New inputs go into the
# work corpus, never into the checked-in seeds.
names=()
pids=()
if [ -x build/fuzz/fuzz/record_fuzzer ]; then
  mkdir -p "$work/record/corpus"
  fuzz record build/fuzz/fuzz/record_fuzzer "$seconds" "$work/record/corpus" fuzz/corpus/record &
  names+=(record)
  pids+=($!)
fi
if [ -x build/fuzz/fuzz/csv_fast_fuzzer ] && [ -x build/fuzz/fuzz/csv_fuzzer ]; then
  fast=$(( seconds * 3 / 4 ))
  mkdir -p "$work/csv-fast/corpus" "$work/csv/corpus"
  ( fuzz csv-fast build/fuzz/fuzz/csv_fast_fuzzer "$fast" "$work/csv-fast/corpus" fuzz/corpus/csv &&
    fuzz csv build/fuzz/fuzz/csv_fuzzer "$(( seconds - fast ))" "$work/csv/corpus" fuzz/corpus/csv \
      "$work/csv-fast/corpus" ) &
  names+=(csv)
  pids+=($!)
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no fuzzer was built" >&2
  exit 1
fi

status=0
for i in "${!names[@]}"; do
  name="${names[$i]}"
  logs=("$work/$name/log")
  [ "$name" = csv ] && logs=("$work/csv-fast/log" "$work/csv/log")
  if wait "${pids[$i]}"; then
    echo "fuzz $name: no finding"
  else
    status=1
    echo "fuzz $name: FINDING (log below; inputs in $work/*/artifacts)" >&2
    for log in "${logs[@]}"; do
      [ -f "$log" ] && tail -n 60 "$log" >&2
    done
  fi
  for log in "${logs[@]}"; do
    [ -f "$log" ] || continue
    echo "-- $(basename "$(dirname "$log")")"
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)|^#[0-9]+ +DONE' "$log" || true
  done
done
exit $status
