#!/usr/bin/env bash
# --follow catching up on a long history through a pipe into -o FILE, against a batch run of the same
# file, alternating, best of ROUNDS each. Pin it yourself (taskset -c ...) and state the load.
#   follow-catch-up-bench.sh BARHOST INPUT.csv [ROUNDS]
set -euo pipefail
barhost=$1 input=$2 rounds=${3:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
now() { date +%s.%N; }
best_batch=999999 best_follow=999999
for round in $(seq "$rounds"); do
  start=$(now); "$barhost" -q "$input" -o "$out/batch.csv"; batch=$(echo "$(now) - $start" | bc)
  start=$(now); cat "$input" | "$barhost" -q --follow - -o "$out/follow.csv"; follow=$(echo "$(now) - $start" | bc)
  cmp -s "$out/batch.csv" "$out/follow.csv" || { echo "the follow's file differs from the batch's" >&2; exit 1; }
  echo "round $round: batch $batch s, follow $follow s"
  best_batch=$(echo "if ($batch < $best_batch) $batch else $best_batch" | bc)
  best_follow=$(echo "if ($follow < $best_follow) $follow else $best_follow" | bc)
done
echo "best: batch $best_batch s, follow $best_follow s, follow / batch $(echo "scale=3; $best_follow / $best_batch" | bc)x"
