#!/usr/bin/env bash
# Instructions per bar of the plug-in, counted by callgrind: repeatable where timings are not.
#
#   bench/callgrind.sh [build-dir]
#
# Without a build directory it configures and builds the "bench" preset (Release) first. Counts only
# what runs inside the plug-in's Execute calls of each case (the driver prepares records outside the
# counted region): a full recompute of 1e5 bars on a filled and on a fresh record, a last-bar update
# on a filled record of 1e5 bars, and appending one bar and computing it.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v valgrind >/dev/null; then
  echo "callgrind.sh: valgrind is not installed (Debian: apt-get install valgrind)" >&2
  exit 1
fi

if [ $# -ge 1 ]; then
  build_dir=$1
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target asi_instructions ASI >/dev/null
  build_dir=build/bench
fi
driver=$build_dir/bench/asi_instructions
if [ ! -x "$driver" ]; then
  echo "callgrind.sh: $driver not found; build the bench preset first" >&2
  exit 1
fi

bars=100000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Heap allocations recorded in a callgrind output file: calls of operator new, and calls of malloc,
# calloc or realloc made by anything but operator new itself.
allocations() {
  awk '
    /^c?fn=\(/ {
      s = $0; sub(/^c?fn=\(/, "", s); id = s; sub(/\).*/, "", id)
      rest = s; sub(/^[0-9]+\) ?/, "", rest)
      if (rest != "") name[id] = rest
      if ($0 ~ /^cfn=/) callee = name[id]; else caller = name[id]
      next
    }
    /^calls=/ {
      n = $0; sub(/^calls=/, "", n); sub(/ .*/, "", n)
      if (callee ~ /^operator new/) total += n
      else if (callee ~ /^(malloc|calloc|realloc)$/ && caller !~ /^operator new/) total += n
    }
    END { print total + 0 }' "$1"
}

# Runs one case; prints its instructions per bar, those of them in the C++ runtime's dynamic_cast,
# and the heap allocations of the whole counted region, as table cells.
count() {
  local scenario=$1
  local out=$work/$scenario.out
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect=MeasuredExecute "$driver" "$scenario" "$bars" >"$work/$scenario.log" 2>&1 || {
    echo "callgrind.sh: $scenario failed:" >&2
    cat "$work/$scenario.log" >&2
    exit 1
  }
  local computed instructions
  computed=$(sed -n 's/^bars computed: //p' "$work/$scenario.log")
  instructions=$(sed -n 's/^summary: //p' "$out")
  if [ -z "$computed" ] || [ -z "$instructions" ]; then
    echo "callgrind.sh: $scenario: no count in the output" >&2
    exit 1
  fi
  local cast
  cast=$(callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
    sed -n 's/^ *\([0-9,]*\) .*:__dynamic_cast .*/\1/p' | head -1 | tr -d ,)
  awk -v i="$instructions" -v c="${cast:-0}" -v n="$computed" -v a="$(allocations "$out")" \
    'BEGIN { printf "%.0f | %.0f | %d", i / n, c / n, a }'
}

echo "| case | bars | instructions per bar | of them in dynamic_cast | heap allocations |"
echo "|---|---:|---:|---:|---:|"
echo "| full recompute, filled record | $bars | $(count full-filled) |"
echo "| full recompute, fresh record | $bars | $(count full-fresh) |"
echo "| last bar, filled record (1000 updates) | $bars | $(count last-bar) |"
echo "| append one bar and compute it (1000 bars) | $bars | $(count append) |"
