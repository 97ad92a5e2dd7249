#!/usr/bin/env bash
# How far the inputs of a kovir-fuzz corpus go: runs each once with KOVIR_FUZZ_TRACE=1, four at a
# time and without the leak check (which runs an input a second time), and sums up their keys,
# the waits checked in generation and the printouts checked whole.
# Usage: fuzz/corpus_figures.sh build-fuzz/fuzz/kovir-fuzz CORPUS_DIR...
set -euo pipefail
target=$1
shift
traces=$(mktemp)
trap 'rm -f "$traces"' EXIT
# Each input's line is picked out by a process of its own, so that four runs do not mix lines.
find "$@" -type f -print0 |
  xargs -0 -P4 -n1 sh -c 'KOVIR_FUZZ_TRACE=1 "$0" -runs=1 -detect_leaks=0 "$1" 2>&1 |
    grep -E "^[0-9]+ keys;"' "$target" >"$traces" || true
sort -n "$traces" | awk '
  { keys[NR] = $1; waits += $6; if ($6 > 0) generation++; printouts += $9;
    if ($9 > 0) printing++; if ($0 ~ /end of the program/) ended++ }
  END {
    printf "inputs %d; keys: median %d, largest %d\n", NR, keys[int((NR + 1) / 2)], keys[NR]
    printf "inputs that reach generation %d, that print a whole printout %d, that end the program %d\n",
           generation, printing, ended
    printf "waits checked in generation %d; printouts checked whole %d\n", waits, printouts
  }'
