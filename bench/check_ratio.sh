#!/usr/bin/env bash
# Holds a benchmark against its yardstick in the same run. Medians of interleaved repetitions; on
# a busy machine a failed round is measured again, up to three rounds, rather than given a looser
# limit.
#   engine (the default): a layout of the largest problem costs at most the floor of the same run
#     (writing every square and reading it with its two neighbours), and the floor is within 1.5
#     times of the same pass written with SSE2.
#   drawing: a shown layout of the largest problem costs at most 5 times writing the pixels of its
#     layout area once with memset.
# Usage: check_ratio.sh BENCH [engine|drawing]
set -euo pipefail
# Figures are read and written with a decimal point whatever the caller's locale.
awk() { LC_ALL=C command awk "$@"; }
bench=$1
check=${2:-engine}
median() {
  echo "$2" | awk -v name="$1_median" '
    $0 ~ "\"name\": \"" name "\"" { found = 1 }
    found && /"real_time"/ { gsub(/[^0-9.e+-]/, "", $2); print $2; exit }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
run() {
  "$bench" --benchmark_filter="^($1)\$" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json 2>/dev/null
}
for round in 1 2 3; do
  case $check in
    engine)
      json=$(run 'layout_largest|floor_largest|vector_floor_largest')
      layout=$(median layout_largest "$json")
      floor=$(median floor_largest "$json")
      vector=$(median vector_floor_largest "$json")
      layout_ratio=$(ratio "$layout" "$floor")
      floor_ratio=$(ratio "$floor" "$vector")
      echo "round $round: layout_largest ${layout} ns, floor_largest ${floor} ns," \
        "vector_floor_largest ${vector} ns; layout/floor ${layout_ratio}, floor/vector ${floor_ratio}"
      if awk -v l="$layout_ratio" -v f="$floor_ratio" 'BEGIN { exit !(l <= 1.0 && f <= 1.5) }'; then
        exit 0
      fi
      ;;
    drawing)
      json=$(run 'draw_largest|area_memset_largest')
      drawn=$(median draw_largest "$json")
      area=$(median area_memset_largest "$json")
      drawn_ratio=$(ratio "$drawn" "$area")
      echo "round $round: draw_largest ${drawn} ns, area_memset_largest ${area} ns;" \
        "drawing/memset ${drawn_ratio}"
      if awk -v d="$drawn_ratio" 'BEGIN { exit !(d <= 5.0) }'; then exit 0; fi
      ;;
    *)
      echo "usage: $0 BENCH [engine|drawing]" >&2
      exit 2
      ;;
  esac
done
case $check in
  engine) echo "FAIL: the layout is above the floor, or the floor above 1.5 times the SSE2 pass" ;;
  drawing) echo "FAIL: the shown layout costs more than 5 times a memset of its area" ;;
esac
exit 1
