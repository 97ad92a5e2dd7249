#!/usr/bin/env bash
# An X request on a window that no longer exists (as one of SDL's can cross the window's end)
# never ends the program: the window's handler tells it once on stderr and goes on.
source "$(dirname "$0")/common.bash"
X_ERROR_CHECK="$(dirname "$PROBE")/x_error_check"
start_display
"$X_ERROR_CHECK" >"$WORK/out" 2>"$WORK/err" || fail "ended with status $?: $(cat "$WORK/err")"
[ "$(cat "$WORK/out")" = alive ] || fail "did not go on: $(cat "$WORK/out")"
[ "$(grep -c 'X error BadWindow' "$WORK/err")" = 1 ] || fail "not told once: $(cat "$WORK/err")"
grep -q 'the window is gone; the program goes on' "$WORK/err" || fail "$(cat "$WORK/err")"
echo "window_x_errors: ok"
