#!/usr/bin/env bash
# F12 tells its outcome in the window title for a few seconds and on stderr, and leaves a whole
# file or none: in a folder that is gone, and with files limited to a few kilobytes (as on a
# full disk).
source "$(dirname "$0")/common.bash"

start_display
# The folder is removed under the running program.
mkdir "$WORK/gone"
(cd "$WORK/gone" && exec "$KOVIR" --printer none) >"$WORK/kovir.log" 2>&1 &
KOVIR_PID=$!
await_kovir_window
rmdir "$WORK/gone"
xdotool key F12
wait_for_title "KOVIR - screenshot not saved: No such file or directory"
grep -qx "KOVIR - screenshot not saved: No such file or directory" "$WORK/kovir.log" ||
  fail "stderr does not tell: $(cat "$WORK/kovir.log")"
wait_for_title "KOVIR"
"$PROBE" close "$WINDOW"
expect_exit_0 "the gone folder"
echo "folder gone: told, title back"

# Files of at most 8 KiB: the page PNG fits, its 4:3 copy does not. Neither may stay.
mkdir "$WORK/small"
(cd "$WORK/small" && trap '' XFSZ && ulimit -f 8 && exec "$KOVIR" --printer none) >"$WORK/kovir.log" 2>&1 &
KOVIR_PID=$!
await_kovir_window
xdotool key F12
wait_for_title "KOVIR - screenshot not saved: File too large"
[ -z "$(ls -A "$WORK/small")" ] || fail "a cut-short file stayed: $(ls -l "$WORK/small")"
"$PROBE" close "$WINDOW"
expect_exit_0 "the small files"
echo "file too large: told, nothing left"

# And where it can be saved, the title says which file.
start_kovir --printer none
xdotool key F12
wait_for_title "KOVIR - saved kovir-1.png"
grep -qx "KOVIR - saved kovir-1.png" "$WORK/kovir.log" || fail "stderr does not tell the file"
"$PNG_TEXT" "$WORK/kovir-1.png" 0000FF 9 22 38 | grep -qx " PLANT  LAY-OUT  GENERATING  SOFTWARE " ||
  fail "kovir-1.png does not show the title page"
"$PROBE" close "$WINDOW"
expect_exit_0 "a saved snapshot"
echo "window_snapshot_outcome: ok"
