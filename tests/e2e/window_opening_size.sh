#!/usr/bin/env bash
# The window's size at its opening on laptop and desktop screens: the largest 4:3 size within
# 90 % of the screen, or 2 x 640 x 480 where that is within 5 % of it.
source "$(dirname "$0")/common.bash"
for case in "1366x768 920x690" "1280x1024 1152x864" "1920x1080 1280x960" "2560x1440 1728x1296"; do
  read -r screen expected <<<"$case"
  exec 9>"$WORK/display"
  Xvfb -displayfd 9 -screen 0 "${screen}x24" -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n1 "$WORK/display")"
  start_kovir --printer none
  wait_for_geometry "$expected"
  echo "a $screen screen: the window opens at $expected"
  "$PROBE" close "$WINDOW"
  expect_exit_0 "$screen"
  kill "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
  : >"$WORK/display"
done
echo "window_opening_size: ok"
