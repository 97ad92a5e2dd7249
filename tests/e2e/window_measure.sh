#!/usr/bin/env bash
# The program's cost as a user meets it, in the real window under Xvfb: the time from start-up to
# the first page shown, the time from a key press to the page that answers it, the CPU used
# over ten seconds of waiting for a key, and the peak memory. Fails when start-up takes 200 ms
# or more, or waiting uses 1 % of a core or more.
source "$(dirname "$0")/common.bash"

start_display
cd "$WORK"
# The title's light cyan beside the letters, at page pixel (20, 20). The best of three starts,
# so that one slow start on a busy machine is not taken for the program's own time.
startup_ms=
for attempt in 1 2 3; do
  read -r ms KOVIR_PID WINDOW < <("$PROBE" start-time 20 20 55FFFF -- "$KOVIR" --printer none)
  [ -n "$ms" ] || fail "no page came"
  startup_ms=$(awk -v a="${startup_ms:-$ms}" -v b="$ms" 'BEGIN { print (b < a ? b : a) }')
  if [ "$attempt" != 3 ]; then
    "$PROBE" close "$WINDOW"
    for _ in $(seq 100); do
      kill -0 "$KOVIR_PID" 2>/dev/null || break
      sleep 0.05
    done
  fi
done
sleep 1
# A key turns the help page; the rim of page 2's first white value box, (55, 258), answers it.
latency_ms=$("$PROBE" key-latency "$WINDOW" space 55 258 FFFFFF)

ticks() { awk '{ print $14 + $15 }' "/proc/$KOVIR_PID/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
idle_percent=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / 10 }')
peak_kib=$(awk '/VmHWM/ { print $2 }' "/proc/$KOVIR_PID/status")

echo "start-up to the first page: ${startup_ms} ms (the best of three)"
echo "key press to the page that answers it: ${latency_ms} ms"
echo "CPU while waiting for a key for 10 s: ${idle_percent} % of a core"
echo "peak memory (VmHWM): ${peak_kib} KiB"
"$PROBE" close "$WINDOW"
# The program was started by the probe, so this shell cannot wait for it: it must be gone.
for _ in $(seq 100); do
  kill -0 "$KOVIR_PID" 2>/dev/null || break
  sleep 0.05
done
! kill -0 "$KOVIR_PID" 2>/dev/null || fail "kovir did not end when its window was closed"
KOVIR_PID=
awk -v v="$idle_percent" 'BEGIN { exit !(v < 1.0) }' || fail "waiting uses ${idle_percent} % of a core"
awk -v v="$startup_ms" 'BEGIN { exit !(v < 200) }' || fail "start-up takes ${startup_ms} ms"
echo "window_measure: ok"
