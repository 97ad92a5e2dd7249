#!/usr/bin/env bash
# On an X server that shares no memory with its clients (no MIT-SHM, as over a network), the
# software renderer shows the page through SDL's window surface: the page comes, is sharp at
# another size, and the rings are drawn.
source "$(dirname "$0")/common.bash"

XVFB_OPTIONS="-extension MIT-SHM" start_display
start_kovir --printer none --renderer software
snapshot  # the page itself
xdotool windowmove "$WINDOW" 0 0
xdotool windowsize --sync "$WINDOW" 960 720 2>/dev/null || xdotool windowsize "$WINDOW" 960 720
wait_for_geometry "960x720"
stable_screen "$WORK/screen.png"
"$SHARP_CHECK" "$WORK/screen.png" "$LEFT" "$TOP" 960 720 "$LAST_SNAPSHOT" ||
  fail "the page at 960 x 720 is not sharp"
"$PROBE" close "$WINDOW"
expect_exit_0
echo "window_without_shared_memory: ok"
