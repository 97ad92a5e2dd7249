#!/usr/bin/env bash
# The whole runs of the largest problem (bench/largest_problem_keys.sh: the run that shows no
# layout and the run that shows all 3000) leave the same page and write the same run report and
# run book as the program did before its report and book were written from the run's own data
# and its text drawn a run of cells at a time. What the files held then is kept here as their
# SHA-256, made with the program of commit 5215512 (its report and book tell the study of the
# problem too; the pages are those of 48040f8, and so were the report and the book then):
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
  [engine report]=28065a53843e219bcf9ba37710f8943279c8b9ce71315e579405aebd71f056d1
  [engine book]=4809d1562805b48953cd88c359835f3caa30ecfbc2a6d1d0220ab1caa7d9c4ad
  [engine page]=e5bb286e7b2f59f4ee7ba42661a8dc47259f890d7da415e1bc2c0213610c95d7
  [drawing report]=0d27983a5a0b4fec801ca094f553343d2050d1359b0425d5fb54f28f2cf1c482
  [drawing book]=4929c546f1988e35f2f1c5b26736ace5e2d9739d86066ea00460472ddf2c146d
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
