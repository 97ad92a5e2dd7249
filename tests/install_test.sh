#!/usr/bin/env bash
# cmake --install puts both programs, the man page, the desktop entry and its icon in place, and the
# installed programs answer --help and --version in the usual way.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kovir bin/kovir-replay share/man/man1/kovir.1 share/man/man1/kovir-replay.1 \
         share/applications/kovir.desktop share/icons/hicolor/64x64/apps/kovir.png; do
  [ -e "$prefix/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
"$prefix/bin/kovir" --version | grep -q '^kovir [0-9]' || { echo "FAIL: kovir --version"; exit 1; }
"$prefix/bin/kovir" --help | grep -q -- '--printer' || { echo "FAIL: kovir --help"; exit 1; }
"$prefix/bin/kovir-replay" --version | grep -q '^kovir-replay [0-9]' || { echo "FAIL: replay --version"; exit 1; }
if "$prefix/bin/kovir" --bogus 2>/dev/null; then echo "FAIL: a wrong option is accepted"; exit 1; fi
grep -q '^Exec=kovir$' "$prefix/share/applications/kovir.desktop" || { echo "FAIL: desktop entry"; exit 1; }
grep -q '^Icon=kovir$' "$prefix/share/applications/kovir.desktop" || { echo "FAIL: desktop entry's icon"; exit 1; }
[ "$(identify -format %wx%h "$prefix/share/icons/hicolor/64x64/apps/kovir.png")" = 64x64 ] ||
  { echo "FAIL: the icon is not 64x64"; exit 1; }
# A renderer that does not exist is an option error.
status=0
"$prefix/bin/kovir" --renderer bogus 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "FAIL: --renderer bogus ends with $status, not 2"; exit 1; }
# Every option of both programs' --help is in the man page and in the README.
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for program in kovir kovir-replay; do
  for option in $("$prefix/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$(echo "$option" | sed 's/-/\\\\-/g')" "$source_dir/docs/kovir.1" ||
      { echo "FAIL: the man page lacks $program $option"; exit 1; }
    grep -q -- "$option" "$source_dir/README.md" || { echo "FAIL: the README lacks $program $option"; exit 1; }
  done
done
echo "install: ok"
