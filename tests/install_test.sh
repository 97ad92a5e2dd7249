#!/usr/bin/env bash
# cmake --install puts the programs, their manual pages, the licence, the desktop entry, the icon
# at every size and the AppStream metainfo in place; the desktop files pass their validators;
# the manual pages read without a warning from groff in a UTF-8 locale and without one, and
# each names every option of its program's --help; the installed programs answer --help and
# --version in the usual way.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
cmake --install "$build" --prefix "$prefix" >/dev/null
man1=share/man/man1
icons=share/icons/hicolor
for f in bin/kovir bin/kovir-replay $man1/kovir.1.gz $man1/kovir-replay.1.gz \
         share/doc/kovir/LICENSE share/applications/kovir.desktop \
         share/metainfo/io.github.kovir.Kovir.metainfo.xml $icons/scalable/apps/kovir.svg; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
cmp -s "$source_dir/LICENSE" "$prefix/share/doc/kovir/LICENSE" || fail "the LICENSE installed is not the project's"

# The problem file's format and the example problems beside the program, where the manual page
# sends the reader; each example runs from there to the end of a whole run.
for page in problem-file.md study.md; do
  cmp -s "$source_dir/docs/$page" "$prefix/share/doc/kovir/$page" ||
    fail "docs/$page is not in share/doc/kovir"
done
for example in "$source_dir"/examples/*.kovir.toml; do
  installed=$prefix/share/doc/kovir/examples/$(basename "$example")
  cmp -s "$example" "$installed" || fail "$(basename "$example") is not in share/doc/kovir/examples"
  "$prefix/bin/kovir-replay" --problem "$installed" --through --report "$prefix/run.jsonl" ||
    fail "the installed $(basename "$example") does not run"
  grep -q '"type":"end"' "$prefix/run.jsonl" || fail "the installed $(basename "$example") ran no whole run"
  rm "$prefix/run.jsonl"
done
for page in kovir kovir-replay; do
  zcat "$prefix/share/man/man1/$page.1.gz" | grep -qF '/usr/share/doc/kovir/problem\-file.md' ||
    fail "the $page manual page does not point to share/doc/kovir/problem-file.md"
done

# The icon at each size that desktops look for, as big as its folder says.
for size in 16 32 48 64 128 256; do
  icon=$prefix/$icons/${size}x$size/apps/kovir.png
  [ -e "$icon" ] || fail "no $size x $size icon"
  [ "$(identify -format %wx%h "$icon")" = "${size}x$size" ] || fail "the ${size}x$size icon is $(identify -format %wx%h "$icon")"
done

# The desktop entry and the metainfo as the desktops' own validators read them: not even a hint.
hints=$(desktop-file-validate "$prefix/share/applications/kovir.desktop" 2>&1) ||
  fail "desktop-file-validate: $hints"
[ -z "$hints" ] || fail "desktop-file-validate: $hints"
grep -q '^Exec=kovir$' "$prefix/share/applications/kovir.desktop" || fail "desktop entry"
grep -q '^Icon=kovir$' "$prefix/share/applications/kovir.desktop" || fail "desktop entry's icon"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.kovir.Kovir.metainfo.xml" >"$prefix/appstream.log" 2>&1 ||
  { cat "$prefix/appstream.log"; fail "appstreamcli validate"; }
grep -q "<release version=\"$("$prefix/bin/kovir" --version | awk '{print $2}')\"" \
  "$prefix/share/metainfo/io.github.kovir.Kovir.metainfo.xml" || fail "the metainfo's release is not the program's version"

"$prefix/bin/kovir" --version | grep -q '^kovir [0-9]' || fail "kovir --version"
"$prefix/bin/kovir" --help | grep -q -- '--printer' || fail "kovir --help"
"$prefix/bin/kovir-replay" --version | grep -q '^kovir-replay [0-9]' || fail "replay --version"
if "$prefix/bin/kovir" --bogus 2>/dev/null; then fail "a wrong option is accepted"; fi
# A renderer that does not exist is an option error.
status=0
"$prefix/bin/kovir" --renderer bogus 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "--renderer bogus ends with $status, not 2"

# Each manual page as man shows it, in a locale without UTF-8 and in one with it: no warning
# from groff, the black square of an unused unit square as ■ or groff's own square, the other
# program's page under SEE ALSO, and every option of the program's --help.
export MANWIDTH=80
for program in kovir kovir-replay; do
  page=$prefix/$man1/$program.1.gz
  for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $program under LC_ALL=$locale: $warnings"
  done
  LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null >"$prefix/$program.txt"
  grep -q '^SEE ALSO' "$prefix/$program.txt" || fail "man $program has no SEE ALSO"
  other=kovir-replay
  [ "$program" = kovir ] || other=kovir
  grep -A3 '^SEE ALSO' "$prefix/$program.txt" | grep -q "$other(1)" || fail "man $program does not name $other(1)"
  for option in $("$prefix/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qE -- "(^ *|, )$option\\b" "$prefix/$program.txt" || fail "man $program does not describe $option"
    grep -q -- "$option" "$source_dir/README.md" || fail "the README lacks $program $option"
  done
done
LC_ALL=C.UTF-8 man -l "$prefix/$man1/kovir.1.gz" 2>/dev/null | grep -q '■' || fail "man kovir shows no ■ under UTF-8"
LC_ALL=C man -l "$prefix/$man1/kovir.1.gz" 2>/dev/null | grep -q 'one letter or \[\]' ||
  fail "man kovir shows no square for ■ without UTF-8"
for status in 0 1 2 130 143; do
  awk '/^EXIT STATUS/,/^SEE ALSO/' "$prefix/kovir.txt" | grep -qE "^ +$status( |$)" ||
    fail "man kovir's EXIT STATUS does not give $status"
done
echo "install: ok"
