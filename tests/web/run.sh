#!/usr/bin/env bash
# The page's tests in headless chromium and firefox and in WebKit under Xvfb: builds the page (scripts/web --build), installs
# puppeteer-core from the lockfile (it drives the system's browsers and downloads none) and
# runs every tests/web/*.test.mjs. kovir-replay and sharp_check come from the native build.
# Usage: tests/web/run.sh [NATIVE_BUILD_DIR]   (default build/, made by scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(realpath "${1:-$root/build}")
for program in "$native/kovir-replay" "$native/tests/sharp_check"; do
  [ -x "$program" ] || { echo "tests/web: $program is missing: build the program first" >&2; exit 1; }
done
command -v chromium >/dev/null || { echo "tests/web: chromium is missing" >&2; exit 1; }
for browser in firefox-esr WebKitWebDriver xvfb-run; do
  command -v "$browser" >/dev/null ||
    { echo "tests/web: $browser is missing (scripts/bootstrap test installs it)" >&2; exit 1; }
done
"$root/scripts/web" --build >/dev/null
cd "$root/tests/web"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
fi
export KOVIR_BUILD=$native KOVIR_SITE=$root/build-web/site
# The files run a few at a time, each driving browsers of its own (Debian 12's node 18 has no
# --test-concurrency): they wait on pages far more than they compute. Each file's report is
# shown whole when it ends. A file that has not ended in five minutes hangs (a browser that does
# not close): it fails, and the others still run.
jobs=${KOVIR_WEB_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 2 ] || jobs=2
[ "$jobs" -le 4 ] || jobs=4
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
one_file() {
  local file=$1 rc=0
  timeout --kill-after=10 300 node --test --test-reporter=spec "$file" >"$reports/$file.txt" 2>&1 ||
    rc=$?
  if [ "$rc" -ge 124 ]; then
    echo "tests/web: $file had not ended after 300 s: stopped" >>"$reports/$file.txt"
  fi
  flock "$reports" cat "$reports/$file.txt"
  return "$rc"
}
status=0
running=0
for file in *.test.mjs; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  one_file "$file" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
