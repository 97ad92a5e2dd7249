#!/usr/bin/env bash
# Holds a benchmark against its yardstick in the same run. Medians of interleaved repetitions; on
# a busy machine a failed round is measured again, up to three rounds, rather than given a looser
# limit.
#   engine (the default): a layout of the largest problem costs at most the floor of the same run
#     (writing every square and reading it with its two neighbours), and the floor is within 1.5
#     times of the same pass written with SSE2.
#   drawing: a shown layout of the largest problem costs at most 5 times writing the pixels of its
#     layout area once with memset.
#   screen: a shown layout screen of the largest problem (header, layout, legend, rating, key boxes
#     drawn and erased) costs at most 4 times writing the bytes it changes once with memset.
#   numbers: number_text costs at most 1.2 times std::to_chars writing the same values.
#   files: the whole run that shows every layout costs at most 2.5 times as much with the run
#     report (every layout's grid, touching pairs and selection steps, and the study of the
#     problem) as without, and the run that shows none at most 4 times (about 2 times where the
#     report has cores to spare, 3 on two cores); the shown run with the run book is told beside
#     them.
#   book: the whole run that shows every layout costs at most 2 times as much with the run book
#     (every shown layout's picture, and the study of the problem) as without.
# Usage: check_ratio.sh BENCH [engine|drawing|screen|numbers|files|book]
set -euo pipefail
# Figures are read and written with a decimal point whatever the caller's locale.
awk() { LC_ALL=C command awk "$@"; }
bench=$1
check=${2:-engine}
# The median of benchmark $1 (its name may go on with /min_time:... and the like) in the JSON $2.
median() {
  echo "$2" | awk -v name="$1" '
    $0 ~ "\"name\": \"" name "(/[^\"]*)?_median\"" { found = 1 }
    found && /"real_time"/ { gsub(/[^0-9.e+-]/, "", $2); print $2; exit }'
}
# a / b, or "none" when either is missing.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b + 0 <= 0) print "none"; else printf "%.2f", a / b }'; }
repetitions=9
# Each repetition runs for at least 0.2 s: the medians are those of the library's 0.5 s (measured
# side by side, docs/testing.md) in less than half the time.
run() {
  "$bench" --benchmark_filter="^($1)(/.*)?\$" --benchmark_repetitions=$repetitions \
    --benchmark_min_time=0.2 \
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
      if awk -v d="$drawn_ratio" 'BEGIN { exit !(d != "none" && d <= 5.0) }'; then exit 0; fi
      ;;
    screen)
      json=$(run 'shown_layout_screen_largest|shown_layout_memset_largest')
      screen=$(median shown_layout_screen_largest "$json")
      changed=$(median shown_layout_memset_largest "$json")
      screen_ratio=$(ratio "$screen" "$changed")
      echo "round $round: shown_layout_screen_largest ${screen} ns," \
        "shown_layout_memset_largest ${changed} ns; screen/memset ${screen_ratio}"
      if awk -v d="$screen_ratio" 'BEGIN { exit !(d != "none" && d <= 4.0) }'; then exit 0; fi
      ;;
    numbers)
      json=$(run 'number_text_shown|to_chars_shown')
      text=$(median number_text_shown "$json")
      chars=$(median to_chars_shown "$json")
      text_ratio=$(ratio "$text" "$chars")
      echo "round $round: number_text_shown ${text} ns, to_chars_shown ${chars} ns;" \
        "number_text/to_chars ${text_ratio}"
      if awk -v d="$text_ratio" 'BEGIN { exit !(d != "none" && d <= 1.2) }'; then exit 0; fi
      ;;
    files)
      repetitions=5
      json=$(run 'whole_run_largest|whole_run_largest_report|whole_run_largest_drawn|whole_run_largest_drawn_report|whole_run_largest_drawn_book')
      engine=$(median whole_run_largest "$json")
      engine_report=$(median whole_run_largest_report "$json")
      drawn=$(median whole_run_largest_drawn "$json")
      drawn_report=$(median whole_run_largest_drawn_report "$json")
      drawn_book=$(median whole_run_largest_drawn_book "$json")
      report_ratio=$(ratio "$drawn_report" "$drawn")
      echo "round $round: whole_run_largest_drawn ${drawn} ms, with the report ${drawn_report} ms" \
        "(${report_ratio}), with the book ${drawn_book} ms ($(ratio "$drawn_book" "$drawn"));" \
        "whole_run_largest ${engine} ms, with the report ${engine_report} ms" \
        "($(ratio "$engine_report" "$engine"))"
      engine_ratio=$(ratio "$engine_report" "$engine")
      if awk -v d="$report_ratio" -v e="$engine_ratio" \
        'BEGIN { exit !(d != "none" && d <= 2.5 && e != "none" && e <= 4.0) }'; then
        exit 0
      fi
      ;;
    book)
      repetitions=5
      json=$(run 'whole_run_largest_drawn|whole_run_largest_drawn_book')
      drawn=$(median whole_run_largest_drawn "$json")
      drawn_book=$(median whole_run_largest_drawn_book "$json")
      book_ratio=$(ratio "$drawn_book" "$drawn")
      echo "round $round: whole_run_largest_drawn ${drawn} ms, with the book ${drawn_book} ms" \
        "(${book_ratio})"
      if awk -v d="$book_ratio" 'BEGIN { exit !(d != "none" && d <= 2.0) }'; then exit 0; fi
      ;;
    *)
      echo "usage: $0 BENCH [engine|drawing|screen|numbers|files|book]" >&2
      exit 2
      ;;
  esac
done
case $check in
  engine) echo "FAIL: the layout is above the floor, or the floor above 1.5 times the SSE2 pass" ;;
  drawing) echo "FAIL: the shown layout costs more than 5 times a memset of its area" ;;
  screen) echo "FAIL: the shown layout screen costs more than 4 times a memset of what it changes" ;;
  numbers) echo "FAIL: number_text costs more than 1.2 times std::to_chars" ;;
  files)
    echo "FAIL: the shown run with the run report costs more than 2.5 times the run, or the run" \
      "that shows none more than 4 times"
    ;;
  book) echo "FAIL: the shown run with the run book costs more than 2 times the run" ;;
esac
exit 1
