#!/usr/bin/env bash
# The window started and closed again and again on a loaded machine, with an F12 snapshot and a
# resize on the way, with either renderer: it always ends with status 0. (Requests of SDL's that
# crossed the window's end once made Xlib end the program with status 1.) SIGTERM ends it with
# status 143.
source "$(dirname "$0")/common.bash"

rounds=${KOVIR_LOOP_ROUNDS:-25}
start_display
# Load beside the window: more than half the cores busy. What the machine is doing already (the
# last minute's load average, as when the suite builds beside its tests) counts; busy loops make
# up the rest.
wanted=$(( $(nproc) / 2 + 1 ))
already=$(cut -d. -f1 /proc/loadavg)
load=()
for _ in $(seq $(( wanted > already ? wanted - already : 0 ))); do
  (while :; do :; done) &
  load+=($!)
done
stop_load() { kill "${load[@]}" 2>/dev/null || true; }
trap 'stop_load; cleanup' EXIT
for renderer in software accelerated; do
  for round in $(seq "$rounds"); do
    start_kovir --printer none --renderer "$renderer"
    snapshot
    xdotool windowsize "$WINDOW" $((700 + round * 8)) $((520 + round * 6)) 2>/dev/null || true
    if [ $((round % 3)) = 0 ]; then
      kill -TERM "$KOVIR_PID"
      expect_exit 143 "$renderer round $round (SIGTERM)"
    else
      "$PROBE" close "$WINDOW"
      expect_exit_0 "$renderer round $round"
    fi
  done
  echo "$renderer: $rounds starts and ends with status 0"
done
echo "window_start_close_loop: ok"
