#!/usr/bin/env bash
# The README's screenshots are golden files: made again with kovir-replay from their key scripts,
# each is the same file byte for byte as docs/ holds, and docs/ holds no picture the scripts do
# not make. Byte for byte holds because the PNG writer uses libpng's default settings and the
# build uses Debian's libpng and zlib (scripts/bootstrap), which pack the same page into the same
# bytes; a zlib of another make may pack it differently with the same pixels. Each page's 4:3
# copy, which the documents show, is the page scaled sharp as the window shows it: sharp_check
# explains every pixel of it by two page pixels and their shares, equal all over the page.
# Usage: screenshots_test.sh REPLAY SOURCE_DIR SHARP_COPY SHARP_CHECK
set -euo pipefail
replay=$1
source_dir=$2
sharp_copy=$3
sharp_check=$4
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
"$source_dir/scripts/screenshots" "$replay" "$made" "$sharp_copy" >/dev/null
status=0
for golden in "$source_dir"/docs/*.png; do
  name=$(basename "$golden")
  if [ ! -f "$made/$name" ]; then
    echo "docs/$name: scripts/screenshots does not make it"
    status=1
  elif ! cmp -s "$golden" "$made/$name"; then
    echo "docs/$name: the program now draws it differently (the new one is kept as ${TMPDIR:-/tmp}/$name.new)"
    cp "$made/$name" "${TMPDIR:-/tmp}/$name.new"
    status=1
  fi
done
for shot in "$made"/*.png; do
  [ -f "$source_dir/docs/$(basename "$shot")" ] || {
    echo "docs/$(basename "$shot") is missing"
    status=1
  }
done
for copy in "$made"/*-4x3.png; do
  "$sharp_check" "$copy" 0 0 640 480 "${copy%-4x3.png}.png" >"$made/check.log" 2>&1 || {
    echo "docs/$(basename "$copy") is not its page scaled sharp:"
    cat "$made/check.log"
    status=1
  }
done
[ $status -eq 0 ] && echo "every screenshot in docs/ is the program's page, byte for byte, and its 4:3 copy the page scaled sharp"
exit $status
