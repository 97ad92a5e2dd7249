#!/usr/bin/env bash
# The whole runs of the largest problem (bench/largest_problem_keys.sh: the run that shows no
# layout and the run that shows all 3000) leave the same page and write the same run report and
# run book as the program did before its report and book were written from the run's own data
# and its text drawn a run of cells at a time. What the files held then is kept here as their
# SHA-256, made with the program of commit c9f2142 (the report and the page are the same as
# those of 48040f8, before the book's page was laid out for handing in):
#   bash bench/largest_problem_keys.sh engine > engine.keys   (and drawing > drawing.keys)
#   kovir-replay --keys-file engine.keys --report r.jsonl --book b.html --screenshot end.png
#   tail -n +2 r.jsonl | sha256sum              (the report without its run line: date, options)
#   sed -E 's#<header>.*</header>##' b.html | sha256sum   (the book without its header: date,
#                                                          version, command)
#   sha256sum end.png
# A change that is meant to change what a report or a book says (a new field, the book's page
# laid out anew) records its figures here again, from the program just before it.
# Usage: run_files_test.sh KOVIR_REPLAY SOURCE_DIR
set -euo pipefail
replay=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A expected=(
  [engine report]=b8975693b7fda3a1bb1404dc404a6013c5c985ca51aedcbb182125f5f0e83bac
  [engine book]=840d4c279bbfe1cd573c0368bbce5dcb6e28f9f70b82fe24ea31bdf9201894d6
  [engine page]=e5bb286e7b2f59f4ee7ba42661a8dc47259f890d7da415e1bc2c0213610c95d7
  [drawing report]=d1d49f50d61d6814bf407ac9dad0e8d3a50542b74354651e2070afba8631278e
  [drawing book]=635d1205db821fc1c35deae8014aa7c12c568961ba1f334378f71921bfefd016
  [drawing page]=7f00e236ee6c199f7c65c7cfcef2b2c6aea242e38612a4de28166c8979cc1b23
)
failed=0
check() {
  local what=$1 got=$2
  if [[ $got != "${expected[$what]}" ]]; then
    echo "FAIL: the $what of the largest run differs: sha256 $got, not ${expected[$what]}"
    failed=1
  else
    echo "the $what of the largest run is as before"
  fi
}
for run in engine drawing; do
  bash "$source_dir/bench/largest_problem_keys.sh" "$run" > "$work/$run.keys"
  "$replay" --keys-file "$work/$run.keys" --report "$work/$run.jsonl" --book "$work/$run.html" \
    --screenshot "$work/$run.png"
  check "$run report" "$(tail -n +2 "$work/$run.jsonl" | sha256sum | cut -d' ' -f1)"
  check "$run book" "$(sed -E 's#<header>.*</header>##' "$work/$run.html" | sha256sum | cut -d' ' -f1)"
  check "$run page" "$(sha256sum < "$work/$run.png" | cut -d' ' -f1)"
done
exit $failed
