#!/usr/bin/env bash
# kovir-replay stopped by SIGTERM, SIGINT or SIGHUP while it writes a file. strace sends the signal when
# the file's bytes are in and its fsync is called, before it has its name: the replay ends with
# 128 + the signal once the file is whole and named, and leaves no temporary file beside it. So
# for the saved problem, the run book, the screenshot, the tones and a PDF printout. A SIGHUP
# the replay was started with ignored (nohup) stays ignored: the run goes on to its end.
# Usage: stop_mid_write_test.sh KOVIR_REPLAY PROBLEM_FILE
set -euo pipefail
replay=$1
problem=$2
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
if ! command -v strace >/dev/null; then
  echo "no strace (Debian package strace): the signals mid-write are not checked"
  exit 77
fi
if ! strace -f -qq -o /dev/null true 2>/dev/null; then
  echo "strace cannot trace here: the signals mid-write are not checked"
  exit 77
fi

past_help='{Space}{Space}{Space}{Space}'
# 100 x 60 in squares of 10, three departments: two layouts printed.
printing="${past_help}100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}{wait 5}{Backspace}{Space}{Enter}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 2}{Space}{Backspace}{Space}{Enter}"
# 7 at the side prompt is improper and sounds a tone.
tones="${past_help}100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}7{Enter}7{Enter}"

# The replay's options for a case, the file it writes first named first.
options_of() {
  case $1 in
    problem) args=(--problem "$problem" --keys '{Space}' --save-problem p.kovir.toml) ;;
    book) args=(--problem "$problem" --keys '{Space}' --book run.html) ;;
    screenshot) args=(--problem "$problem" --keys '{Space}' --screenshot page.png) ;;
    tones) args=(--keys "$tones" --tones tones.txt) ;;
    printout) args=(--keys "$printing" --printer pdf:layout.pdf) ;;
  esac
}
written_first() {
  case $1 in
    problem) echo p.kovir.toml ;;
    book) echo run.html ;;
    screenshot) echo page.png ;;
    tones) echo tones.txt ;;
    printout) echo layout.pdf ;;
  esac
}
# A PDF carries the time it was made: its text is compared.
same_file() {
  case $1 in
    *.pdf) cmp -s <(pdftotext -fixed 6 "$1" -) <(pdftotext -fixed 6 "$2" -) ;;
    *) cmp -s "$1" "$2" ;;
  esac
}

for output in problem book screenshot tones printout; do
  options_of "$output"
  file=$(written_first "$output")
  mkdir "$W/$output"
  (cd "$W/$output" && "$replay" "${args[@]}") || fail "$output: the replay without a signal failed"
  [ -s "$W/$output/$file" ] || fail "$output: no $file without a signal"
  for signal in TERM INT HUP; do
    folder=$W/$output-$signal
    mkdir "$folder"
    status=0
    (cd "$folder" && strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=$signal:when=1 \
      "$replay" "${args[@]}") || status=$?
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" = "$expected" ] || fail "$output, SIG$signal mid-write: status $status, not $expected"
    left=$(ls -A "$folder")
    [ "$left" = "$file" ] || fail "$output, SIG$signal mid-write: the folder holds '$left', not $file"
    same_file "$folder/$file" "$W/$output/$file" ||
      fail "$output, SIG$signal mid-write: $file is not the whole file"
  done
  folder=$W/$output-nohup
  mkdir "$folder"
  status=0
  # This run ends normally under strace, where LeakSanitizer cannot look (ptrace): its leaks
  # are looked for in the run without a signal above.
  (cd "$folder" && trap '' HUP && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    exec strace -f -qq -o /dev/null -e trace=fsync \
    -e inject=fsync:signal=HUP:when=1 "$replay" "${args[@]}") || status=$?
  [ "$status" = 0 ] || fail "$output, SIGHUP ignored from the start: status $status, not 0"
  same_file "$folder/$file" "$W/$output/$file" ||
    fail "$output, SIGHUP ignored from the start: $file is not the whole file"
done
echo "stop mid-write: all checks passed"
