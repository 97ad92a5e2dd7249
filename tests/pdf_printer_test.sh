#!/usr/bin/env bash
# The PDF printer through kovir-replay: the text of each PDF, taken out again at the printer's
# own pitch, is the text printout of the same run; the documents pass a PDF check; sheets are
# A4 (or Letter when asked) and full sheets break; a name in use is never overwritten; a
# printout cut short leaves no file.
set -euo pipefail
replay=$1
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The text of PDFs as the file printer writes it: 12 characters an inch (6 points) puts every
# character in its column; the half-inch margin is 6 columns; blanks at line ends and page
# breaks do not show on paper.
pdf_text() {
  for pdf in "$@"; do pdftotext -fixed 6 "$pdf" -; done | tr -d '\f' | sed 's/^      //; s/ *$//'
}
printout_text() {
  sed 's/ *$//' "$1"
}
check_pdf() {
  qpdf --check "$1" >"$W/qpdf.log" 2>&1 || fail "qpdf --check $1: $(cat "$W/qpdf.log")"
  pdfinfo "$1" >/dev/null 2>&1 || fail "pdfinfo $1"
}
pages() {
  pdfinfo "$1" | sed -n 's/^Pages: *//p'
}
paper() {
  pdfinfo "$1" | sed -n 's/^Page size: *//p'
}

past_help='{Space}{Space}{Space}{Space}'
# 100 x 60 in squares of 10, three departments: the first shown layout is printed, then the
# optimum (which ends the program).
small="${past_help}100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}"
small_run="$small{wait 5}{Backspace}{Space}{Enter}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 2}{Space}{Backspace}{Space}{Enter}"

# 1. Two printouts: two documents whose text is the file printout's.
mkdir "$W/one"
"$replay" --keys "$small_run" --printer "file:$W/one/printout.txt"
(cd "$W/one" && "$replay" --keys "$small_run" --printer pdf:layout.pdf)
[ -f "$W/one/layout.pdf" ] && [ -f "$W/one/layout-2.pdf" ] || fail "two printouts give $(ls "$W/one")"
[ "$(ls -A "$W/one" | wc -l)" = 3 ] || fail "files left beside the documents: $(ls -A "$W/one")"
for pdf in "$W/one/layout.pdf" "$W/one/layout-2.pdf"; do
  check_pdf "$pdf"
  [ "$(pages "$pdf")" = 1 ] || fail "$pdf has $(pages "$pdf") pages"
  case "$(paper "$pdf")" in *"(A4)"*) ;; *) fail "$pdf is $(paper "$pdf"), not A4" ;; esac
done
diff <(pdf_text "$W/one/layout.pdf" "$W/one/layout-2.pdf") <(printout_text "$W/one/printout.txt") ||
  fail "the PDFs' text is not the text printout"
grep -q '■' "$W/one/printout.txt" || fail "no unused squares in the printout"

# 2. Names in use stay as they are; a name without an extension is numbered at its end.
mkdir "$W/taken"
echo "an older document" >"$W/taken/layout.pdf"
"$replay" --keys "$small_run" --printer "pdf:$W/taken/layout.pdf"
[ "$(cat "$W/taken/layout.pdf")" = "an older document" ] || fail "layout.pdf was overwritten"
[ -f "$W/taken/layout-2.pdf" ] && [ -f "$W/taken/layout-3.pdf" ] || fail "taken: $(ls "$W/taken")"
"$replay" --keys "$small_run" --printer "pdf:$W/taken/plain"
[ -f "$W/taken/plain" ] && [ -f "$W/taken/plain-2" ] || fail "no extension: $(ls "$W/taken")"
check_pdf "$W/taken/plain-2"

# 3. A layout of 100 x 62 squares prints three strips of 62 lines and their dots: 190 lines,
# three A4 sheets of 64 lines or four Letter sheets of 60.
big="${past_help}1000{Enter}620{Enter}3{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}100000{Enter}100000{Enter}100000{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}"
spaces=$(printf '{Space}%.0s' $(seq 14))
big_run="$big{wait 5}{Backspace}$spaces{Enter}"
mkdir "$W/big"
"$replay" --keys "$big_run" --printer "file:$W/big/printout.txt"
"$replay" --keys "$big_run" --printer "pdf:$W/big/a4.pdf"
"$replay" --keys "$big_run" --printer "pdf:$W/big/letter.pdf" --paper letter
[ "$(wc -l <"$W/big/printout.txt")" = 190 ] || fail "the big printout has $(wc -l <"$W/big/printout.txt") lines"
check_pdf "$W/big/a4.pdf"
check_pdf "$W/big/letter.pdf"
[ "$(pages "$W/big/a4.pdf")" = 3 ] || fail "A4: $(pages "$W/big/a4.pdf") sheets"
[ "$(pages "$W/big/letter.pdf")" = 4 ] || fail "Letter: $(pages "$W/big/letter.pdf") sheets"
case "$(paper "$W/big/letter.pdf")" in *"(letter)"*) ;; *) fail "letter.pdf is $(paper "$W/big/letter.pdf")" ;; esac
for pdf in a4 letter; do
  diff <(pdf_text "$W/big/$pdf.pdf") <(printout_text "$W/big/printout.txt") ||
    fail "the $pdf PDF's text is not the text printout"
done

# 4. A printout cut short (the replay ends at its second Space prompt) leaves nothing.
mkdir "$W/cut"
"$replay" --keys "$big{wait 5}{Backspace}{Space}" --printer "pdf:$W/cut/cut.pdf"
[ -z "$(ls -A "$W/cut")" ] || fail "a printout cut short left $(ls -A "$W/cut")"

# 5. A folder that is not there is refused at the start (status 2, with the reason), and nothing
# is made.
status=0
"$replay" --keys "$small_run" --printer "pdf:$W/missing/layout.pdf" 2>"$W/err" || status=$?
[ "$status" = 2 ] || fail "a missing folder gives status $status"
grep -q "printer pdf:$W/missing/layout.pdf: the folder $W/missing does not exist" "$W/err" ||
  fail "a missing folder: $(cat "$W/err")"
[ ! -e "$W/missing" ] || fail "a folder was made for the printout"

# 5a. Links that lead nowhere take their names: the documents get the next free ones, the links
# stay, and no temporary file is left (a name was once tried for ever, at full speed).
mkdir "$W/links"
ln -s nowhere "$W/links/layout.pdf"
ln -s nowhere-either "$W/links/layout-2.pdf"
timeout 30 "$replay" --keys "$small_run" --printer "pdf:$W/links/layout.pdf" ||
  fail "dangling links at the names: the replay did not end"
[ -f "$W/links/layout-3.pdf" ] && [ -f "$W/links/layout-4.pdf" ] || fail "links: $(ls -A "$W/links")"
[ "$(readlink "$W/links/layout.pdf")" = nowhere ] || fail "a link was replaced"
[ "$(ls -A "$W/links" | wc -l)" = 4 ] || fail "files left beside the documents: $(ls -A "$W/links")"
check_pdf "$W/links/layout-3.pdf"

# 5b. A disk that fills (a file-size limit): no document is kept cut short, no temporary file is
# left, and the reason is told; the printout is tried again until the replay ends.
mkdir "$W/full"
status=0
prlimit --fsize=2000 "$replay" --keys "$small_run" --printer "pdf:$W/full/layout.pdf" \
  2>"$W/err" || status=$?
[ "$status" = 0 ] || fail "a full disk: status $status: $(cat "$W/err")"
[ -z "$(ls -A "$W/full")" ] || fail "a full disk left $(ls -A "$W/full")"
grep -q "printer pdf:$W/full/layout.pdf: the document cannot be written: File too large" "$W/err" ||
  fail "a full disk: $(cat "$W/err")"

# 6. The paper of the locale's LC_PAPER where none is asked for: a private en_US locale (Letter).
# (LC_ALL, if the caller set it, would stand above LC_PAPER.)
if command -v localedef >/dev/null && [ -f /usr/share/i18n/locales/en_US ]; then
  mkdir "$W/locale" "$W/paper"
  localedef -i en_US -f UTF-8 "$W/locale/en_US.UTF-8" >/dev/null 2>&1 || true
  env -u LC_ALL LOCPATH="$W/locale" LC_PAPER=en_US.UTF-8 "$replay" --keys "$small_run" --printer "pdf:$W/paper/us.pdf"
  case "$(paper "$W/paper/us.pdf")" in *"(letter)"*) ;; *) fail "en_US gives $(paper "$W/paper/us.pdf")" ;; esac
  env -u LC_ALL LOCPATH="$W/locale" LC_PAPER=en_US.UTF-8 "$replay" --keys "$small_run" --printer "pdf:$W/paper/asked.pdf" --paper a4
  case "$(paper "$W/paper/asked.pdf")" in *"(A4)"*) ;; *) fail "--paper a4 gives $(paper "$W/paper/asked.pdf")" ;; esac
else
  echo "no en_US locale source (package locales): the locale's paper is not checked"
fi

# 7. Bad choices are refused at the start, with the reason.
if "$replay" --keys "" --printer pdf:x.pdf --paper legal 2>"$W/err"; then fail "--paper legal taken"; fi
grep -q "a4 or letter" "$W/err" || fail "--paper legal: $(cat "$W/err")"
if "$replay" --keys "" --printer "pdf:$W" 2>"$W/err"; then fail "a folder taken as a PDF's name"; fi
grep -q "names a folder" "$W/err" || fail "pdf:FOLDER: $(cat "$W/err")"
too_long=$W/$(printf 'a%.0s' $(seq 256)).pdf
status=0
"$replay" --keys "" --printer "pdf:$too_long" 2>"$W/err" || status=$?
[ "$status" = 2 ] || fail "a name too long for its folder gives status $status"
grep -q "printer pdf:$too_long: File name too long" "$W/err" || fail "a name too long: $(cat "$W/err")"
echo "pdf printer: all checks passed"
