#!/usr/bin/env bash
# Printing to the system's printer from the window while the print system fails in the middle of
# a printout, the way a user meets it: the printout stands at a "Press SpaceBar" prompt while
# the queue is deleted, cupsd is killed or restarted, or cupsd drops idle connections. Each
# printout reaches the queue whole and once, or "The Printer is Not Ready !" is shown and nothing
# of it prints. A print server that never answers does not hold the window: it closes at once.
source "$(dirname "$0")/common.bash"
if [ "$(id -u)" != 0 ] || ! command -v cupsd >/dev/null; then
  echo "skipped: a private cupsd needs root and the cups package"
  exit 77
fi
CUPS_DIR="$WORK/cups"
source "$(dirname "$0")/../cups_server.bash"
SILENT_PID=
trap '[ -n "$SILENT_PID" ] && kill "$SILENT_PID"; cups_stop; cleanup' EXIT

DARK_BLUE=000055
PRINTED="$WORK/printed.txt"
SPACE_PROMPT=" Press SpaceBar to Continue "
ENTER_PROMPT=" Press  Enter  to  Continue "
NOT_READY="║  The Printer is Not Ready !  ║"

# A plant of 25 by 25 unit squares: its printout is one strip of two row bands, so it stops at
# a band prompt after row 20, at the strip's prompt after the dots, and at the rating's prompt.
to_first_layout() {
  start_at_first_layout --printer cups:kovir-test
}

# Backspace prints the layout; returns at its band prompt.
print_to_band_prompt() {
  type_keys '{Backspace}'
  wait_for_text $DARK_BLUE 23 25 "$SPACE_PROMPT"
  [ "$(snapshot_text $DARK_BLUE 20 1 2)" != "  " ] || fail "no 20 rows before the band prompt"
}

# Goes on to the rating's prompt and ends the printout.
finish_printout() {
  type_keys '{Space}'
  wait_for_text $DARK_BLUE 23 25 "$SPACE_PROMPT"
  type_keys '{Space}'
  wait_for_text $DARK_BLUE 23 25 "$ENTER_PROMPT"
}

# The printouts in the queue's output: COUNT whole ones, each of 25 rows of 25 squares with
# five A, one B and two C squares in all, its dots and its rating, and nothing else.
expect_printed() {
  local count=$1 what=$2
  cups_wait_idle
  local lines rows
  lines=$(wc -l <"$PRINTED" 2>/dev/null || echo 0)
  rows=$(grep -E '^(([A-C]|■) ){25}$' "$PRINTED" 2>/dev/null || true)
  [ "$lines" = $((27 * count)) ] && [ "$(echo -n "$rows" | grep -c '^')" = $((25 * count)) ] &&
    [ "$(grep -c '^\.\{80\}$' "$PRINTED" 2>/dev/null || true)" = "$count" ] &&
    [ "$(grep -c '^TOTAL  CLOSENESS  RATING = ' "$PRINTED" 2>/dev/null || true)" = "$count" ] &&
    [ "$(echo "$rows" | grep -o A | wc -l)" = $((5 * count)) ] &&
    [ "$(echo "$rows" | grep -o B | wc -l)" = $((1 * count)) ] &&
    [ "$(echo "$rows" | grep -o C | wc -l)" = $((2 * count)) ] ||
    fail "$what: not $count whole printout(s) in: $(cat "$PRINTED" 2>/dev/null)"
  echo "$what: $count whole printout(s)"
}

end_kovir() {
  type_keys '{Enter}'
  wait_for_text_gone $DARK_BLUE 23 25 "$ENTER_PROMPT"
  "$PROBE" close "$WINDOW"
  expect_exit_0 "$1"
  rm -f "$PRINTED"
}

# cupsd stopped with SIGNAL at the band prompt: the end of the printout flashes the error and
# tries again until cupsd is back, then the printout prints once.
print_while_cupsd_stops() {
  local signal=$1
  to_first_layout
  print_to_band_prompt
  cups_stop "$signal"
  type_keys '{Space}'
  wait_for_text $DARK_BLUE 23 25 "$SPACE_PROMPT"
  type_keys '{Space}'
  # The job is tried and tried again; the error flashes, and the reason is told once.
  wait_for_log_line "kovir: printer cups:kovir-test: no print server answers at $CUPS_SERVER"
  [ ! -s "$PRINTED" ] || fail "printed while cupsd was down"
  cups_start
  wait_for_text $DARK_BLUE 23 25 "$ENTER_PROMPT"
  expect_printed 1 "cupsd stopped with SIG$signal and started again"
  end_kovir "cupsd $signal"
}

start_display
cups_configure
cups_start
cups_add_queue kovir-test "$PRINTED"

# cupsd drops a connection that says nothing for two seconds; the printout waits at its prompt
# until cupsd has dropped one made as it stopped there (perl-base is part of every Debian system).
if part idle_timeout; then
  cups_stop
  cups_configure "Timeout 2"
  cups_start
  to_first_layout
  print_to_band_prompt
  timeout 10 perl -MIO::Socket::UNIX -e '
    my $idle = IO::Socket::UNIX->new(Peer => $ARGV[0]) or die "connect: $!";
    sysread($idle, my $nothing, 1);' "$CUPS_SERVER" ||
    fail "cupsd did not drop an idle connection within 10 s"
  finish_printout
  expect_printed 1 "a wait longer than the server's Timeout"
  end_kovir timeout
fi

# The queue deleted at the band prompt and added again before the printout ends.
if part queue_added_again; then
  to_first_layout
  print_to_band_prompt
  lpadmin -x kovir-test
  cups_add_queue kovir-test "$PRINTED"
  finish_printout
  expect_printed 1 "the queue deleted and added again"
  end_kovir "queue added again"
fi

# The queue deleted for good: not ready at the end, nothing printed; the next printout, once the
# queue is back, prints whole.
if part queue_deleted; then
  to_first_layout
  print_to_band_prompt
  lpadmin -x kovir-test
  finish_printout
  [ "$(snapshot_text $DARK_BLUE 20 23 32)" = "$NOT_READY" ] || fail "a deleted queue is not reported"
  [ ! -s "$PRINTED" ] || fail "a printout to a deleted queue printed: $(cat "$PRINTED")"
  echo "the queue deleted: not ready, nothing printed"
  cups_add_queue kovir-test "$PRINTED"
  type_keys '{Enter}'  # back on the layout screen, where Backspace prints again
  wait_for_text_gone $DARK_BLUE 23 25 "$ENTER_PROMPT"
  print_to_band_prompt
  finish_printout
  expect_printed 1 "the next printout"
  end_kovir "queue deleted"
fi

if part cupsd_killed; then print_while_cupsd_stops KILL; fi
if part cupsd_terminated; then print_while_cupsd_stops TERM; fi

# A print server that never answers: the window answers its close button, SIGTERM and SIGINT
# while the printout waits on it (a signal ends it with status 128 + the signal).
if part silent_server_ends; then
  silent_server_start "$WORK/silent.sock"
  export CUPS_SERVER="$WORK/silent.sock"
  for ending in close TERM INT; do
    to_first_layout
    type_keys '{Backspace}'
    wait_for_text_gone $DARK_BLUE 21 2 "<BackSpc>"  # the printout has begun
    started=$(date +%s%N)
    if [ $ending = close ]; then "$PROBE" close "$WINDOW"; else kill -$ending "$KOVIR_PID"; fi
    case $ending in close) status=0 ;; TERM) status=143 ;; INT) status=130 ;; esac
    expect_exit $status "$ending while the print server is silent"
    took_ms=$((($(date +%s%N) - started) / 1000000))
    [ "$took_ms" -lt 1000 ] || fail "$ending took $took_ms ms while the print server is silent"
    echo "$ending while the print server is silent: ended after $took_ms ms"
  done
fi
# Left alone, the printout finds the silent server not ready within a few seconds.
if part silent_server_not_ready; then
  silent_server_start "$WORK/silent.sock"
  export CUPS_SERVER="$WORK/silent.sock"
  to_first_layout
  type_keys '{Backspace}'
  wait_for_text $DARK_BLUE 20 26 "The Printer is Not Ready !"  # ASCII: its length is its width
  [ "$(snapshot_text $DARK_BLUE 20 23 32)" = "$NOT_READY" ] || fail "no not-ready box"
  "$PROBE" close "$WINDOW"
  expect_exit_0 "not ready on a silent server"
fi
parts_done
echo "window_printing: ok"
