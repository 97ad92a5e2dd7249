#!/usr/bin/env bash
# A whole run in the real window, as a user makes it: title, help, a problem, three iterations,
# a layout printed from its screen, the optimum layout printed at the end, and the exit.
source "$(dirname "$0")/common.bash"

BRIGHT_BLUE=0000FF
BLUE=0000AA
DARK_BLUE=000055

# Backspace prints the layout shown; its one strip and one band ask for Space, the rating for Enter.
print_shown_layout() {
  type_keys '{Backspace}'
  wait_for_text $DARK_BLUE 23 25 " Press SpaceBar to Continue "
  type_keys '{Space}'
  wait_for_text $DARK_BLUE 23 25 " Press  Enter  to  Continue "
  type_keys '{Enter}'
}

start_display
start_kovir --printer "file:$WORK/printout.txt"

wait_for_text $BRIGHT_BLUE 9 22 " PLANT  LAY-OUT  GENERATING  SOFTWARE "
type_keys '{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}'
wait_for_text $BRIGHT_BLUE 22 57 "    <Esc = Quit>    "
type_keys '{Enter}500{Enter}100{Enter}200{Enter}'
wait_for_text $BLUE 23 3 "<MODIFY = BckSpc>   <Continue = Spc>"
type_keys '{Space}a{Enter}E{Enter}u{Enter}'
wait_for_text $BLUE 22 21 "< MODIFY = BckSpc >   < Continue = Spc >"
[ "$(snapshot_text $BLUE 12 38 1)" = "a" ] || fail "the chart does not show the first code"

# The first layout: every layout of this chart rates 0 or more, so layout 1 of A is shown.
type_keys '{Space}'
wait_for_text $DARK_BLUE 21 2 "<BackSpc>"
[ "$(snapshot_text $DARK_BLUE 1 1 10)" = "Layout 1 A" ] || fail "no rating line of layout 1 A"
print_shown_layout
# Back on the layout screen, cleared by the printout and without its boxes: Enter goes on.
wait_for_text_gone $DARK_BLUE 23 25 " Press  Enter  to  Continue "
type_keys '{Enter}'

# Every further shown layout goes on with Enter, until the animation asks for Space.
pass_layouts_to_optimum
[ "$(snapshot_text $DARK_BLUE 1 25 29)" = "O P T I M U M     L A Y O U T" ] || fail "no optimum screen"
type_keys '{Space}'
wait_for_text $DARK_BLUE 2 28 "CLOSENESS  RATING ="
[ "$(snapshot_text $DARK_BLUE 21 71 8)" = "<Escape>" ] || fail "no quit box"
print_shown_layout
expect_exit_0

# Two printouts, each of six rows of ten squares, their dots and their rating.
[ "$(grep -c '^TOTAL  CLOSENESS  RATING = ' "$WORK/printout.txt")" = 2 ] ||
  fail "not two printouts in: $(cat "$WORK/printout.txt")"
[ "$(grep -c '^\.\{80\}$' "$WORK/printout.txt")" = 2 ] || fail "not two lines of dots"
# A layout row is ten squares of a letter or ■, each followed by a blank; ■ is matched as its
# bytes, outside a bracket expression, so that the check means the same in every locale.
[ "$(grep -c -E '^(([A-C]|■) ){10}$' "$WORK/printout.txt")" = 12 ] || fail "not 12 layout rows"
echo "window_whole_run: ok"
