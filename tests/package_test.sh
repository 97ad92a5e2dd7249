#!/usr/bin/env bash
# The Debian package that `cpack -G DEB` makes of a build: it holds what `cmake --install` puts in
# place and nothing else, and it depends on every package of the build's run-time needs (what
# the programs open by name or read at run time, which no search of their linked libraries sees)
# as well as on the libraries they link. Those needs are the libraries the sources open by name,
# and docs/installing.md lists each as the build does. (lintian's checks, and the package installed in a
# fresh Debian root, are scripts/package's.)
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/kovir_*_amd64.deb)

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$work/files"
cat >"$work/expected" <<'FILES'
usr/bin/kovir
usr/bin/kovir-replay
usr/share/applications/kovir.desktop
usr/share/doc/kovir/LICENSE
usr/share/doc/kovir/changelog.gz
usr/share/doc/kovir/copyright
usr/share/doc/kovir/examples/clinic.kovir.toml
usr/share/doc/kovir/examples/nug12.kovir.toml
usr/share/doc/kovir/examples/nug15.kovir.toml
usr/share/doc/kovir/examples/press-shop.kovir.toml
usr/share/doc/kovir/problem-file.md
usr/share/doc/kovir/run-book/press-shop.html
usr/share/doc/kovir/run-book/press-shop.keys
usr/share/doc/kovir/run-book/press-shop.png
usr/share/doc/kovir/study.md
usr/share/icons/hicolor/128x128/apps/kovir.png
usr/share/icons/hicolor/16x16/apps/kovir.png
usr/share/icons/hicolor/256x256/apps/kovir.png
usr/share/icons/hicolor/32x32/apps/kovir.png
usr/share/icons/hicolor/48x48/apps/kovir.png
usr/share/icons/hicolor/64x64/apps/kovir.png
usr/share/icons/hicolor/scalable/apps/kovir.svg
usr/share/man/man1/kovir-replay.1.gz
usr/share/man/man1/kovir.1.gz
usr/share/metainfo/io.github.kovir.Kovir.metainfo.xml
FILES
diff -u "$work/expected" "$work/files" || fail "the package's files are not the ones above"

# No made-up home page: the package names none until the project has one.
[ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "the package names a home page: $(dpkg-deb -f "$deb" Homepage)"

depends=$(dpkg-deb -f "$deb" Depends)
needs="$build/run-time-needs.txt"
[ -s "$needs" ] || fail "the build lists no run-time needs"
while IFS='|' read -r what package why; do
  grep -qE "(^|, )$package(,| |$)" <<<"$depends" || fail "the package does not depend on $package ($what)"
  shown=$what
  [[ $what == lib*.so.* ]] && shown="\`$what\`"  # a soname is written as code
  row="| $shown | \`$package\` | $why |"
  grep -qxF "$row" "$source_dir/docs/installing.md" || fail "docs/installing.md does not list $row"
done <"$needs"
# What the programs link comes from the search of their libraries.
for linked in libsdl2-2.0-0 libpng16-16 libc6; do
  grep -q "$linked" <<<"$depends" || fail "the package does not depend on $linked, which kovir links"
done

# Every library that the sources open by name is a run-time need, and every need named by a
# soname is opened.
grep -rhoE '"lib[A-Za-z0-9_+-]+\.so\.[0-9]+"' "$source_dir/src" | tr -d '"' | sort -u >"$work/opened"
cut -d'|' -f1 "$needs" | grep -E '^lib.*\.so\.[0-9]+$' | sort -u >"$work/listed"
diff -u "$work/listed" "$work/opened" ||
  fail "the libraries opened by name (+) are not the build's run-time needs (-)"
echo "package: ok ($(basename "$deb"), depends on: $depends)"
