#!/usr/bin/env bash
# Keys typed far faster than the program reads them (a pasted script of 2,000 keys, arriving
# while the help page's box grows) all arrive, in order: the page ends as kovir-replay's does for
# the same script.
source "$(dirname "$0")/common.bash"

start_display
# The program in a session of its own: while it is held stopped below, a process of the test's
# group that ends may leave the group orphaned, and the kernel hangs up (SIGHUP) on a stopped
# member of an orphaned group.
(cd "$WORK" && exec setsid "$KOVIR" --printer none) >"$WORK/kovir.log" 2>&1 &
KOVIR_PID=$!
await_kovir_window
# Into the plant's length, 1000 times a digit and its erasure, then the problem.
script='{Space}{Space}{Space}{Space}'
keys=(space space space space)
for _ in $(seq 1000); do
  script+='7{Backspace}'
  keys+=(7 BackSpace)
done
script+='100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}'
keys+=(1 0 0 Return 6 0 Return 3 Return Return Return Return Return)
[ "${#keys[@]}" -ge 2000 ] || fail "only ${#keys[@]} keys"
# A paste arrives all at once: the program is held while the keys are sent, so that they all
# stand in its queue when it goes on.
kill -STOP "$KOVIR_PID"
xdotool key --delay 0 "${keys[@]}"
kill -CONT "$KOVIR_PID"
wait_for_text 0000FF 22 57 "    <Esc = Quit>    "
replay_png "$script" "$WORK/replay.png"
differ=$(compare -metric AE "$LAST_SNAPSHOT" "$WORK/replay.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "the window's page differs from the replay's in $differ pixels ($LAST_SNAPSHOT)"
"$PROBE" close "$WINDOW"
expect_exit_0
echo "window_paste: ${#keys[@]} keys, the same page as the replay's"
