#!/usr/bin/env bash
# The page's four figures (and its size and start) in headless chromium on this machine:
# builds the page and the native benchmark (in the default tree, or the tree given) and runs
# tests/web/measure.mjs. Takes about two minutes: the processor figures are measured over 20
# seconds each, chromium's side by side.
# Usage: tests/web/measure.sh [NATIVE_BUILD_DIR]   (default build/, configured as the default preset)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
"$root/scripts/web" --build >/dev/null
if [ $# -gt 0 ]; then
  native=$(realpath "$1")
  cmake --build "$native" --target kovir-bench -j"${KOVIR_JOBS:-$(nproc)}" >/dev/null
else
  native=$root/build
  cmake --preset default >/dev/null
  cmake --build --preset default --target kovir-bench -j"${KOVIR_JOBS:-$(nproc)}" >/dev/null
fi
cd tests/web
[ -d node_modules ] || npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
exec node measure.mjs "$native/bench/kovir-bench"
