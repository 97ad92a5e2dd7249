#!/usr/bin/env bash
# The parameters screen in the real window: typed keys, the page the window shows, F12, Esc.
source "$(dirname "$0")/common.bash"

start_display
start_kovir --printer none
keys='{Space}{Space}{Space}{Space}100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}'
type_keys "$keys"
sleep 0.5
# Alt+Enter switches full screen and back; it never reaches the closing prompt as an Enter
# (which would go on to the areas screen and change the page checked below).
xdotool key alt+Return
sleep 0.5
xdotool key alt+Return
sleep 0.5
# F12 never overwrites a file: with a kovir-1.png already there, the page goes to kovir-2.png.
echo "a user's file" >"$WORK/kovir-1.png"
type_keys '{F12}'
wait_for_file "$WORK/kovir-2.png"
wait_for_file "$WORK/kovir-2-4x3.png"
sleep 0.2
[ "$(cat "$WORK/kovir-1.png")" = "a user's file" ] || fail "F12 overwrote a file"
replay_png "$keys" "$WORK/replay.png"
cmp -s "$WORK/kovir-2.png" "$WORK/replay.png" || fail "the window's page differs from the replay's"
[ "$(identify -format %wx%h "$WORK/kovir-2-4x3.png")" = 1280x960 ] || fail "the 4:3 copy is not 1280x960"

# The window shows the page at 4:3: light cyan beside the title, yellow in the panel.
[ "$(page_pixel_on_screen 20 20)" = "55FFFF" ] || fail "no light cyan page"
[ "$(page_pixel_on_screen 20 200)" = "FFFF55" ] || fail "no yellow panel"
[ "$(page_pixel_on_screen 443 300)" = "FF5555" ] || fail "no red message box"

type_keys '{Esc}'
expect_exit_0
echo "window_parameters: ok"
