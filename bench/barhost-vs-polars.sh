#!/usr/bin/env bash
# barhost on a large CSV file against the multi-threaded CSV reader of nodejs-polars, in one run.
#
#   bench/barhost-vs-polars.sh [-n ROUNDS] [--one-core] [--reader ASI_READ_STAGE] CSV BARHOST [BARHOST...]
#
# Each round runs every barhost given (--timings, -o to a temporary file), then barhost's reader alone
# (asi_read_stage of the bench preset: the file read as a batch run reads it, on every core, with
# nothing computed or written) and polars's readCSV on the same file, one after the other, so all
# share the machine's state alike. Prints every run, then the medians: each stage that barhost times,
# its whole run (wall time) over its compute stage, and the reader alone over polars's read
# (barhost's own read stage overlaps its computing and writing on a large file, so it is no
# reader's figure). With --one-core every barhost runs on core 0 alone (taskset) and the readers are
# left out: that compares barhost builds with each other.
#
# nodejs-polars (npm) is installed on first use into $ASI_BENCH_CACHE (default ~/.cache/asi-bench),
# never into the repository. Make a large file with barhost/tools/synthetic-bars.py 10000000.
set -euo pipefail

rounds=5
one_core=0
reader=$(dirname "$0")/../build/bench/bench/asi_read_stage
while [ $# -gt 0 ]; do
  case $1 in
    -n) rounds=$2; shift 2 ;;
    --one-core) one_core=1; shift ;;
    --reader) reader=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 2 ]; then
  sed -n '3,5p' "$0" >&2
  exit 2
fi
if [ $one_core -eq 0 ] && [ ! -x "$reader" ]; then
  echo "barhost-vs-polars.sh: $reader not found: build the bench preset (target asi_read_stage) or give --reader" >&2
  exit 2
fi
csv=$1
shift
hosts=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

polars_dir=${ASI_BENCH_CACHE:-$HOME/.cache/asi-bench}/polars
if [ $one_core -eq 0 ]; then
  if [ ! -d "$polars_dir/node_modules/nodejs-polars" ]; then
    echo "installing nodejs-polars into $polars_dir" >&2
    mkdir -p "$polars_dir"
    (cd "$polars_dir" && npm init -y >/dev/null && npm install --no-audit --no-fund nodejs-polars >&2)
  fi
  # npm skips the native part when it asks for a newer Node than the machine's (Debian 12 has Node
  # 20; the part asks for 22 and runs on 20): then it is installed by name, in the same version.
  if ! (cd "$polars_dir" && node -e 'require("nodejs-polars")' 2>/dev/null); then
    version=$(cd "$polars_dir" && node -p 'require("nodejs-polars/package.json").version')
    (cd "$polars_dir" && npm install --no-audit --no-fund "nodejs-polars-linux-x64-gnu@$version" >&2)
  fi
  cat >"$polars_dir/read.js" <<'JS'
const pl = require("nodejs-polars");
const start = process.hrtime.bigint();
const frame = pl.readCSV(process.argv[2], { hasHeader: true });
const ms = Number(process.hrtime.bigint() - start) / 1e6;
if (frame.height < 1) throw new Error("no rows read");
console.log(`read ${ms.toFixed(3)} ms`);
JS
fi

now_ms() { date +%s%N | awk '{ printf "%.3f", $1 / 1e6 }'; }

# One barhost run: appends "label stage ms" lines for each timed stage and the whole run.
run_barhost() {
  local label=$1 host=$2 start end
  local prefix=()
  [ $one_core -eq 1 ] && prefix=(taskset -c 0)
  start=$(now_ms)
  "${prefix[@]}" "$host" --timings "$csv" -o "$work/values.csv" 2>"$work/stderr" >/dev/null || {
    cat "$work/stderr" >&2
    exit 1
  }
  end=$(now_ms)
  awk -v l="$label" '$2 ~ /^[0-9.]+$/ && $3 == "ms" { print l, $1, $2 }' "$work/stderr" >>"$work/runs"
  awk -v l="$label" -v s="$start" -v e="$end" 'BEGIN { printf "%s whole %.3f\n", l, e - s }' >>"$work/runs"
}

for round in $(seq "$rounds"); do
  for i in "${!hosts[@]}"; do
    run_barhost "barhost$((i + 1))" "${hosts[$i]}"
  done
  if [ $one_core -eq 0 ]; then
    "$reader" "$csv" | awk '{ print "reader", $1, $2 }' >>"$work/runs"
    node "$polars_dir/read.js" "$csv" 2>/dev/null | awk '{ print "polars", $1, $2 }' >>"$work/runs"
  fi
  echo "round $round done" >&2
done

for i in "${!hosts[@]}"; do
  echo "barhost$((i + 1)): ${hosts[$i]}"
done
[ $one_core -eq 0 ] && echo "reader: $reader (barhost's reader alone)"
echo "file: $csv ($(wc -l <"$csv") lines), $rounds rounds$([ $one_core -eq 1 ] && echo ', barhost on one core')"
echo
echo "| program | stage | ms, median | ms, each round |"
echo "|---|---|---:|---|"
awk '
  { key = $1 " | " $2; values[key] = values[key] " " $3; if (!(key in order)) order[key] = ++n; keys[n] = key }
  END {
    for (k = 1; k <= n; k++) {
      key = keys[k]; m = split(substr(values[key], 2), v, " ")
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
      median = m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
      printf "| %s | %.1f |%s |\n", key, median, values[key]
      med[key] = median
    }
    print ""
    for (k = 1; k <= n; k++) {
      split(keys[k], part, " \\| ")
      if (part[2] == "whole" && (part[1] " | compute") in med)
        printf "%s: whole run / compute stage = %.2f (medians)\n", part[1], med[keys[k]] / med[part[1] " | compute"]
      if (part[1] == "reader" && ("polars | read") in med)
        printf "barhost reader alone / polars read = %.2f (medians)\n", med[keys[k]] / med["polars | read"]
    }
  }' "$work/runs"
