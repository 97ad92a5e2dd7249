#!/usr/bin/env bash
# Failures the window tells, with their reason: a printout that cannot print (the screen shows
# "The Printer is Not Ready !"; the title and stderr say why), a PDF printer whose folder does not
# exist (refused at the start, status 2), and a file-size limit, which only makes a snapshot fail
# (it used to end the program with SIGXFSZ).
source "$(dirname "$0")/common.bash"
DARK_BLUE=000055
NOT_READY="║  The Printer is Not Ready !  ║"

start_display

# 1. The file printer's folder removed after the start: not ready, and why.
mkdir "$WORK/gone"
start_at_first_layout --printer "file:$WORK/gone/printout.txt"
rmdir "$WORK/gone"
type_keys '{Backspace}'
reason="printer file:$WORK/gone/printout.txt: cannot open $WORK/gone/printout.txt: No such file or directory"
wait_for_title "KOVIR - $reason"
grep -qxF "kovir: $reason" "$WORK/kovir.log" || fail "stderr: $(cat "$WORK/kovir.log")"
wait_for_text $DARK_BLUE 20 26 "The Printer is Not Ready !"
[ "$(snapshot_text $DARK_BLUE 20 23 32)" = "$NOT_READY" ] || fail "no not-ready box"
"$PROBE" close "$WINDOW"
expect_exit_0 "not ready"

# 2. A PDF printer whose folder does not exist is refused at the start.
status=0
"$KOVIR" --printer pdf:/no/such/folder/x.pdf 2>"$WORK/err" || status=$?
[ "$status" = 2 ] || fail "pdf:/no/such/folder/x.pdf: status $status"
grep -qxF "kovir: printer pdf:/no/such/folder/x.pdf: the folder /no/such/folder does not exist" \
  "$WORK/err" || fail "pdf:/no/such/folder/x.pdf: $(cat "$WORK/err")"

# 3. A file-size limit: the snapshot fails with its reason and the window lives on.
real_kovir=$KOVIR
KOVIR=prlimit
start_kovir --fsize=1000 "$real_kovir" --printer none
KOVIR=$real_kovir
xdotool key F12
wait_for_title "KOVIR - screenshot not saved: File too large"
kill -0 "$KOVIR_PID" || fail "the window ended"
"$PROBE" close "$WINDOW"
expect_exit_0 "a file-size limit"
echo "window_failures_told: ok"
