#!/usr/bin/env bash
# The page's four figures (and its size and start) in headless chromium on this machine:
# builds the page, the native benchmark (the release preset) and runs tests/web/measure.mjs.
# Takes about two minutes: the processor figures are measured over 20 seconds each, chromium's
# side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
"$root/scripts/web" --build >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j"${KOVIR_JOBS:-$(nproc)}" >/dev/null
cd tests/web
[ -d node_modules ] || npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
exec node measure.mjs "$root/build-release/bench/kovir-bench"
