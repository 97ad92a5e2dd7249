#!/usr/bin/env bash
# The window at 960 x 720 and at 800 x 600, read back from the X screen: every page column and
# every page row takes the same share of the screen within 10 %, and a colour outside the
# palette is only a mix of two neighbouring page pixels on the edge between them. The same with
# either renderer, forced by the option and by the environment.
source "$(dirname "$0")/common.bash"

start_display
for renderer in software accelerated; do
if [ $renderer = software ]; then
  start_kovir --printer none --renderer software
else
  KOVIR_RENDERER=accelerated start_kovir --printer none
fi
gl=$(grep -c -E 'libGLX|libEGL|libGL\.' "/proc/$KOVIR_PID/maps" || true)
if [ $renderer = software ]; then
  [ "$gl" = 0 ] || fail "OpenGL is loaded for the software renderer"
else
  [ "$gl" != 0 ] || fail "no OpenGL is loaded for the accelerated renderer"
fi
snapshot  # the page itself
if [ $renderer = software ]; then
  echo "the F12 copy at 1280 x 960:"
  "$SHARP_CHECK" "$WORK/kovir-$SNAPSHOT-4x3.png" 0 0 1280 960 "$LAST_SNAPSHOT" ||
    fail "the F12 4:3 copy is not sharp"
fi
for size in "960 720" "800 600" "1280 960"; do
  read -r width height <<<"$size"
  # At the screen's corner, so that the largest size stays on the 1280 x 1024 screen.
  xdotool windowmove "$WINDOW" 0 0
  xdotool windowsize --sync "$WINDOW" "$width" "$height" 2>/dev/null || xdotool windowsize "$WINDOW" "$width" "$height"
  wait_for_geometry "${width}x${height}"
  stable_screen "$WORK/screen.png"
  echo "$renderer renderer at $size:"
  "$SHARP_CHECK" "$WORK/screen.png" "$LEFT" "$TOP" "$width" "$height" "$LAST_SNAPSHOT" ||
    fail "the page at $size is not sharp"
done
"$PROBE" close "$WINDOW"
expect_exit_0
done
echo "window_sharp_pixels: ok"
