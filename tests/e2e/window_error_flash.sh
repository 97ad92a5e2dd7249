#!/usr/bin/env bash
# A printer that takes nothing (a full device): the printout tries its piece again and again,
# and at each failure "ERROR ! - TURN OFF THE PC !" flashes at row 23 and is covered by blanks.
# A second X client looks at the window's pixels as fast as the X server answers, as a user's eye
# would: each flash stands for a whole frame (1/60 s) and is then covered again, about half a
# second before the next.
source "$(dirname "$0")/common.bash"

YELLOW=FFFF55
FRAME_MS=16.67
FLASHES=4

start_display
start_at_first_layout --printer file:/dev/full
type_keys '{Backspace}'
# "ERROR" at row 23, columns 9 to 13: page pixels (64, 308) to (103, 321).
"$PROBE" flashes "$WINDOW" 64 308 103 321 $YELLOW $FLASHES 10000 >"$WORK/flashes.txt" ||
  fail "the error did not flash $FLASHES times: $(cat "$WORK/flashes.txt")"
# Each line: the time the message was seen at least and at most, in ms, and since the flash
# before it.
n=0
while read -r at_least at_most since; do
  n=$((n + 1))
  echo "flash $n: seen for $at_least to $at_most ms, $since ms after the flash before"
  awk -v t="$at_most" -v f=$FRAME_MS 'BEGIN { exit !(t >= f) }' ||
    fail "flash $n stood at most $at_most ms, less than a frame ($FRAME_MS ms)"
  awk -v t="$at_least" 'BEGIN { exit !(t < 250) }' ||
    fail "flash $n stood $at_least ms: the message is not covered at once"
done <"$WORK/flashes.txt"
grep -qxF "kovir: printer file:/dev/full: cannot write: No space left on device" "$WORK/kovir.log" ||
  fail "the printer's failure is not told: $(cat "$WORK/kovir.log")"
"$PROBE" close "$WINDOW"
expect_exit_0 "closed while the error flashes"
echo "window_error_flash: ok"
