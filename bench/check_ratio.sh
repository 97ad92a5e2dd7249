#!/usr/bin/env bash
# One whole layout on the largest problem takes at most 3 times the floor of the same run.
set -euo pipefail
bench=$1
json=$("$bench" --benchmark_filter='layout_largest|floor_largest' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
median() {
  echo "$json" | awk -v name="$1_median" '
    $0 ~ "\"name\": \"" name "\"" { found = 1 }
    found && /"real_time"/ { gsub(/[^0-9.e+-]/, "", $2); print $2; exit }'
}
layout=$(median layout_largest)
floor=$(median floor_largest)
ratio=$(awk -v a="$layout" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
echo "layout_largest ${layout} ns, floor_largest ${floor} ns, ratio ${ratio}"
awk -v r="$ratio" 'BEGIN { exit !(r <= 3.0) }' || { echo "FAIL: ratio above 3"; exit 1; }
