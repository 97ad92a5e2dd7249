#!/usr/bin/env bash
# The parameters screen in the real window: typed keys, the page the window shows, F12, Esc.
source "$(dirname "$0")/common.bash"

start_display
start_kovir --printer none
keys='100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}'
type_keys "$keys"
sleep 0.5
type_keys '{F12}'
wait_for_file "$WORK/kovir-1.png"
wait_for_file "$WORK/kovir-1-4x3.png"
replay_png "$keys" "$WORK/replay.png"
cmp -s "$WORK/kovir-1.png" "$WORK/replay.png" || fail "the window's page differs from the replay's"

# The window shows the page at 4:3: light cyan above the panel, yellow in it.
geometry=$(xdotool getwindowgeometry "$WINDOW")
size=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
read -r width height <<<"$size"
position=$(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
read -r left top <<<"$position"
[ "$(screen_pixel $((left + width / 2)) $((top + height / 10)))" = "55FFFF" ] || fail "no light cyan page"
[ "$(screen_pixel $((left + width / 40)) $((top + height * 200 / 350)))" = "FFFF55" ] || fail "no yellow panel"

type_keys '{Esc}'
expect_exit_0
echo "window_parameters: ok"
