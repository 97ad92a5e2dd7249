#!/usr/bin/env bash
# A layout of the largest problem costs at most the floor of the same run (writing every square
# and reading it with its two neighbours), and the floor is within 1.5 times of the same pass
# written with SSE2. Medians of interleaved repetitions; on a busy machine a failed round is
# measured again, up to three rounds, rather than given a looser limit.
set -euo pipefail
# Figures are read and written with a decimal point whatever the caller's locale.
awk() { LC_ALL=C command awk "$@"; }
bench=$1
median() {
  echo "$2" | awk -v name="$1_median" '
    $0 ~ "\"name\": \"" name "\"" { found = 1 }
    found && /"real_time"/ { gsub(/[^0-9.e+-]/, "", $2); print $2; exit }'
}
for round in 1 2 3; do
  json=$("$bench" --benchmark_filter='^(layout_largest|floor_largest|vector_floor_largest)$' \
    --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
  layout=$(median layout_largest "$json")
  floor=$(median floor_largest "$json")
  vector=$(median vector_floor_largest "$json")
  layout_ratio=$(awk -v a="$layout" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
  floor_ratio=$(awk -v a="$floor" -v b="$vector" 'BEGIN { printf "%.2f", a / b }')
  echo "round $round: layout_largest ${layout} ns, floor_largest ${floor} ns," \
    "vector_floor_largest ${vector} ns; layout/floor ${layout_ratio}, floor/vector ${floor_ratio}"
  if awk -v l="$layout_ratio" -v f="$floor_ratio" 'BEGIN { exit !(l <= 1.0 && f <= 1.5) }'; then
    exit 0
  fi
done
echo "FAIL: the layout is above the floor, or the floor above 1.5 times the SSE2 pass"
exit 1
