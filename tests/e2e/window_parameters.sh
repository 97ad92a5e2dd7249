#!/usr/bin/env bash
# The parameters screen in the real window: typed keys, the page the window shows, F12, Esc.
source "$(dirname "$0")/common.bash"

start_display
start_kovir --printer none
keys='{Space}{Space}{Space}{Space}100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}'
type_keys "$keys"
wait_for_text 0000FF 22 57 "    <Esc = Quit>    "
replay_png "$keys" "$WORK/replay.png"
# Alt+Enter switches full screen and back; it never reaches the closing prompt as an Enter
# (which would go on to the areas screen and change the page checked below). With no window
# manager here, full screen covers the whole X screen and shows the whole page, letterboxed:
# 1280 x 960 between black bars of 32 rows.
xdotool key alt+Return
wait_for_geometry 1280x1024
stable_screen "$WORK/full.png"
"$SHARP_CHECK" "$WORK/full.png" 0 32 1280 960 "$WORK/replay.png" >/dev/null ||
  fail "full screen does not show the whole page"
for at in 640,10 640,1013; do
  [ "$(/usr/bin/convert "$WORK/full.png" -format "%[hex:p{$at}]" info: | cut -c1-6)" = 000000 ] ||
    fail "no black bar at $at in full screen"
done
xdotool key alt+Return
wait_for_geometry 1152x864  # its opening size on this 1280 x 1024 screen
# F12 never overwrites a file: with a kovir-1.png already there, the page goes to kovir-2.png.
echo "a user's file" >"$WORK/kovir-1.png"
type_keys '{F12}'
wait_for_title "KOVIR - saved kovir-2.png"
[ "$(cat "$WORK/kovir-1.png")" = "a user's file" ] || fail "F12 overwrote a file"
cmp -s "$WORK/kovir-2.png" "$WORK/replay.png" || fail "the window's page differs from the replay's"
[ "$(identify -format %wx%h "$WORK/kovir-2-4x3.png")" = 1280x960 ] || fail "the 4:3 copy is not 1280x960"

# The window shows the page at 4:3: light cyan beside the title, yellow in the panel.
[ "$(page_pixel_on_screen 20 20)" = "55FFFF" ] || fail "no light cyan page"
[ "$(page_pixel_on_screen 20 200)" = "FFFF55" ] || fail "no yellow panel"
[ "$(page_pixel_on_screen 443 300)" = "FF5555" ] || fail "no red message box"

type_keys '{Esc}'
expect_exit_0
echo "window_parameters: ok"
