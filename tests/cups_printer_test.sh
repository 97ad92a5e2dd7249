#!/usr/bin/env bash
# Printing through the system's print service: a private cupsd with a queue whose backend copies
# each job to a file. A layout printed with --printer cups:QUEUE arrives whole and once; a stopped
# queue, an unknown one, a missing default destination, a print server that never answers and
# one that is not running are "not ready", each with its reason; a job whose answer is lost is
# never printed twice, even by a server that forgot it. (Faults in the middle of a printout, which
# need real time at its prompts, are tried in the window: tests/e2e/window_printing.sh.)
set -euo pipefail
replay=$1
png_text=$2
if [ "$(id -u)" != 0 ] || ! command -v cupsd >/dev/null; then
  echo "skipped: a private cupsd needs root and the cups package"
  exit 77
fi
W=$(mktemp -d)
CUPS_DIR=$W
source "$(dirname "$0")/cups_server.bash"
cleanup() {
  local status=$?
  [ -n "${SILENT_PID:-}" ] && kill "$SILENT_PID" 2>/dev/null
  [ -n "${LOSSY_PID:-}" ] && kill "$LOSSY_PID" 2>/dev/null
  cups_stop
  if [ -n "${KOVIR_CUPS_KEEP:-}" ]; then
    echo "kept $W" >&2
  else
    rm -rf "$W" 2>/dev/null || { sleep 0.5; rm -rf "$W" || true; }
  fi
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "$0")/parts.bash"

cups_configure
cups_start
cups_add_queue kovir-test "$W/printed.txt"

# A small problem to its first layout, which Backspace prints; Space and Enter page through it.
keys='{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}'
keys+='500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}{wait 5}{Backspace}'
# What the printer must get: the same replay (same clock, same layout) printed to a file.
"$replay" --printer "file:$W/expected.txt" --keys "$keys{Space}{Enter}"
grep -q '^TOTAL  CLOSENESS  RATING = ' "$W/expected.txt" || fail "no expected printout"
[ "$(grep -c -E '^(([A-C]|■) ){10}$' "$W/expected.txt")" = 6 ] || fail "not six layout rows"
grep -q '^\.\{80\}$' "$W/expected.txt" || fail "no line of dots"

if part whole_and_once; then
  : >"$W/printed.txt"
  "$replay" --printer cups:kovir-test --keys "$keys{Space}{Enter}" --screenshot "$W/printed.png"
  cups_wait_idle
  cmp "$W/expected.txt" "$W/printed.txt" || fail "the printout did not arrive whole and once"
  # A printout that stops at a prompt (the replay ends there) sends nothing.
  "$replay" --printer cups:kovir-test --keys "$keys"
  cups_wait_idle
  cmp "$W/expected.txt" "$W/printed.txt" || fail "an unfinished printout was printed"
fi

# The answer to the job is lost on its way back: the job is sent again only if it did not arrive,
# so it prints once.
if part answer_lost; then
  : >"$W/printed.txt"
  lossy_server_start "$W/lossy.sock" "$W/answer-dropped" drop
  CUPS_SERVER="$W/lossy.sock" "$replay" --printer cups:kovir-test --keys "$keys{Space}{Enter}"
  kill "$LOSSY_PID"
  LOSSY_PID=
  [ -e "$W/answer-dropped" ] || fail "the answer to the job was not dropped"
  cups_wait_idle
  cmp "$W/expected.txt" "$W/printed.txt" || fail "a job whose answer was lost did not print once"
fi
# Never printed twice: a lost answer from a server that keeps no record of finished jobs, and
# from one killed (-9) right after it took the job and started again, which has forgotten it.
# The program cannot tell whether the job printed: it does not send it again but ends the
# printout as "not ready", naming the job.
printed_once_and_told() {
  cmp "$W/expected.txt" "$W/printed.txt" || fail "$1: not printed exactly once"
  grep -q "it is not sent again" "$W/err" || fail "$1: the user was not told: $(cat "$W/err")"
  grep -q 'printer cups:kovir-test: the print server took job "KOVIR layout ' "$W/err" ||
    fail "$1: the job is not named: $(cat "$W/err")"
  echo "$1: printed once, and the user was told that it is not sent again"
}
if part no_job_history; then
  : >"$W/printed.txt"
  cups_stop
  cups_configure "PreserveJobHistory No"
  cups_start
  lossy_server_start "$W/lossy.sock" "$W/answer-dropped" drophold
  CUPS_SERVER="$W/lossy.sock" "$replay" --printer cups:kovir-test --keys "$keys{Space}{Enter}" \
    2>"$W/err"
  kill "$LOSSY_PID"
  LOSSY_PID=
  cups_wait_idle
  printed_once_and_told "no job history"
  cups_stop
  cups_configure
  cups_start
fi
if part cupsd_killed_after_the_job; then
  : >"$W/printed.txt"
  lossy_server_start "$W/lossy.sock" "$W/answer-dropped" drophold
  CUPS_SERVER="$W/lossy.sock" "$replay" --printer cups:kovir-test --keys "$keys{Space}{Enter}" \
    2>"$W/err" &
  replay_pid=$!
  for _ in $(seq 200); do
    [ -e "$W/answer-dropped" ] && break
    sleep 0.01
  done
  [ -e "$W/answer-dropped" ] || fail "the answer to the job was not dropped"
  cups_stop KILL
  rm -f "$W"/spool/c* "$W"/cache/job.cache  # the restarted server has lost the job's record
  cups_start
  wait "$replay_pid" || fail "the replay ended with status $?"
  kill "$LOSSY_PID"
  LOSSY_PID=
  cups_wait_idle
  printed_once_and_told "cupsd killed after it took the job"
fi
# A server that stops answering in the middle of a printout: the end of the printout is tried
# again and again (the error flashes), and the replay still ends, without printing.
if part server_hangs; then
  : >"$W/printed.txt"
  lossy_server_start "$W/lossy.sock" "$W/server-hangs" hold
  started=$(date +%s)
  CUPS_SERVER="$W/lossy.sock" timeout 60 "$replay" --printer cups:kovir-test \
    --keys "$keys{Space}{Enter}" || fail "the replay did not end on a server that hangs"
  took_s=$(($(date +%s) - started))
  kill "$LOSSY_PID"
  LOSSY_PID=
  [ -e "$W/server-hangs" ] || fail "the server did not hang"
  [ "$took_s" -le 30 ] || fail "the replay took $took_s s on a server that hangs"
  [ ! -s "$W/printed.txt" ] || fail "printed through a server that hangs"
  echo "a server that hangs in the middle of a printout: the replay ended after $took_s s"
fi

not_ready() {
  "$replay" --printer "$1" --keys "$keys" --screenshot "$W/not-ready.png" 2>"$W/err"
  [ "$("$png_text" "$W/not-ready.png" 000055 20 23 32)" = "║  The Printer is Not Ready !  ║" ] ||
    fail "$2 is not reported as not ready"
  grep -qF "kovir-replay: $3" "$W/err" || fail "$2: the reason is not told: $(cat "$W/err")"
}
if part queues_not_ready; then
  cupsdisable kovir-test
  not_ready cups:kovir-test "a stopped queue" "printer cups:kovir-test: the queue kovir-test is stopped"
  cupsenable kovir-test
  cupsreject kovir-test
  not_ready cups:kovir-test "a queue that rejects jobs" \
    "printer cups:kovir-test: the queue kovir-test refuses jobs"
  not_ready cups:no-such-queue "an unknown queue" \
    "printer cups:no-such-queue: the print server has no queue no-such-queue"
  not_ready cups "no default destination" \
    "printer cups (default): the print server has no default printer"
fi

# The window's default printer, auto: with no default destination a printout becomes a PDF file
# in the current folder, told once; with one, it goes there and no file is made; a default that
# is stopped is not ready, and no file is made either.
if part default_printer_auto; then
  cupsaccept kovir-test
  (cd "$W" && "$replay" --printer auto --keys "$keys{Space}{Enter}" 2>"$W/err")
  [ -s "$W/kovir-printout-1.pdf" ] || fail "auto with no default destination made no PDF file"
  [ "$(grep -c "printouts go to PDF files kovir-printout-N.pdf in the current folder" "$W/err")" = 1 ] ||
    fail "auto with no default destination did not tell it once: $(cat "$W/err")"
  rm "$W/kovir-printout-1.pdf"
  lpadmin -d kovir-test
  : >"$W/printed.txt"
  (cd "$W" && "$replay" --printer auto --keys "$keys{Space}{Enter}")
  cups_wait_idle
  cmp "$W/expected.txt" "$W/printed.txt" || fail "auto did not print to the default destination"
  [ ! -e "$W/kovir-printout-1.pdf" ] || fail "auto with a default destination made a PDF file"
  cupsdisable kovir-test
  (cd "$W" && "$replay" --printer auto --keys "$keys" --screenshot "$W/not-ready.png" 2>"$W/err")
  [ "$("$png_text" "$W/not-ready.png" 000055 20 23 32)" = "║  The Printer is Not Ready !  ║" ] ||
    fail "auto with a stopped default printer is not reported as not ready"
  grep -qF "printer cups (default): the queue kovir-test is stopped" "$W/err" ||
    fail "auto with a stopped default printer: $(cat "$W/err")"
  [ ! -e "$W/kovir-printout-1.pdf" ] || fail "auto with a stopped default printer made a PDF file"
  cupsenable kovir-test
  echo "auto: a PDF file with no default destination, the default destination where there is one"
fi

# A print server that never answers is not ready within a few seconds, and prints nothing.
if part silent_server; then
  silent_server_start "$W/silent.sock"
  for destination in cups:kovir-test cups; do
    started=$(date +%s%N)
    name="printer $destination"
    [ "$destination" = cups ] && name="printer cups (default)"
    CUPS_SERVER="$W/silent.sock" not_ready "$destination" "$destination on a silent server" \
      "$name: no print server answers at $W/silent.sock"
    took_ms=$((($(date +%s%N) - started) / 1000000))
    [ "$took_ms" -lt 8000 ] || fail "$destination on a silent server took $took_ms ms"
    echo "$destination on a silent server: not ready after $took_ms ms"
  done
  kill "$SILENT_PID"
  SILENT_PID=
fi
# No print server at all.
if part no_print_server; then
  cups_stop
  not_ready cups:kovir-test "a print server that is not running" \
    "printer cups:kovir-test: no print server answers at $CUPS_SERVER"
fi
parts_done
echo "cups printer: ok"
