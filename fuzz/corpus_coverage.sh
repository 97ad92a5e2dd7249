#!/usr/bin/env bash
# The source lines of src/ that a kovir-fuzz corpus runs: builds the fuzz target with clang's
# source coverage into build-fuzz-coverage/, runs every input of the corpus once (four processes)
# and reports each file and each folder.
# Usage: fuzz/corpus_coverage.sh CORPUS_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-fuzz-coverage
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DKOVIR_FUZZ=ON -DKOVIR_TESTS=OFF \
  -DKOVIR_BENCH=OFF "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
cmake --build "$dir" -j"$(nproc)" --target kovir-fuzz >/dev/null
profiles=$dir/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
find "$@" -type f -print0 |
  LLVM_PROFILE_FILE="$PWD/$profiles/%p.profraw" \
    xargs -0 -P4 -n100 "$dir/fuzz/kovir-fuzz" -runs=1 -detect_leaks=0 >/dev/null 2>&1
llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
report=$(llvm-cov-14 report "$dir/fuzz/kovir-fuzz" -instr-profile="$profiles/merged.profdata" \
  "$PWD/src")
echo "$report"
echo "$report" | awk '$1 ~ /\// {
    split($1, p, "/"); lines[p[1]] += $8; missed[p[1]] += $9 }
  END { for (f in lines) printf "%s/ %d of %d lines, %.1f %%\n", f, lines[f] - missed[f],
        lines[f], 100 * (lines[f] - missed[f]) / lines[f] }' | sort
