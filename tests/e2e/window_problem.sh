#!/usr/bin/env bash
# A problem file in the real window: typed in at typing speed (the areas screen can be watched
# filling), stopping at the chart's closing prompt with the replay's page; the problem saved once
# the chart is confirmed, and the run book written when the window is closed on a layout.
source "$(dirname "$0")/common.bash"

problem=$(cd "$(dirname "$0")/../../examples" && pwd)/press-shop.kovir.toml
start_display
started=$(date +%s.%N)
start_kovir --printer none --problem "$problem" --save-problem "$WORK/saved.kovir.toml" \
  --book "$WORK/book.html"
# The areas screen while the areas are being typed, then the chart's prompt.
wait_for_text 0000AA 8 3 "AREA OF DEPARTMENT 3 :"
wait_for_text 0000AA 22 18 " ║ < MODIFY = BckSpc >   < Continue = Spc > ║ "
typed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
# 80 keys, 30 ms before each.
awk -v t="$typed" 'BEGIN { exit !(t >= 2.3) }' || fail "the problem was typed in $typed s, not at typing speed"
"$KOVIR_REPLAY" --problem "$problem" --screenshot "$WORK/replay.png"
cmp -s "$LAST_SNAPSHOT" "$WORK/replay.png" || fail "the window's chart differs from the replay's"
[ ! -e "$WORK/saved.kovir.toml" ] || fail "the problem was saved before the chart was confirmed"

type_keys '{Space}'
wait_for_text 000055 21 71 "<Enter>"
"$PROBE" close "$WINDOW"
expect_exit_0 "a layout"
"$KOVIR_REPLAY" --problem "$WORK/saved.kovir.toml" --screenshot "$WORK/saved.png" ||
  fail "the saved problem does not open"
cmp -s "$WORK/saved.png" "$WORK/replay.png" || fail "the saved problem opens to another chart"
grep -q 'ended before generation was over' "$WORK/book.html" || fail "no run book of the run so far"
grep -q "<figure class=\"card\"" "$WORK/book.html" || fail "the book lacks the layout shown"
# SIGTERM while the run book is written after Esc (strace delivers it as the book's file is
# synced): the book is written whole, and the program ends with SIGTERM's status.
if strace -f -qq -o /dev/null true 2>/dev/null; then
  printf '{Space}{Space}{Space}{Esc}' >"$WORK/esc.keys"
  status=0
  (cd "$WORK" && exec strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=SIGTERM \
    "$KOVIR" --printer none --keys-file esc.keys --book signalled.html) >"$WORK/signalled.log" 2>&1 ||
    status=$?
  [ "$status" = 143 ] || fail "SIGTERM while the book was written: status $status $(cat "$WORK/signalled.log")"
  grep -q '</html>' "$WORK/signalled.html" || fail "the book written as SIGTERM came is not whole"
else
  echo "window_problem: SIGTERM while the book is written not tried: strace cannot trace here" >&2
fi
echo "window_problem: ok"
