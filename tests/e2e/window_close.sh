#!/usr/bin/env bash
# Closing the window ends the program at once with status 0, at whatever screen it stands.
source "$(dirname "$0")/common.bash"

start_display
help='{Space}{Space}{Space}{Space}'
params='100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}'
declare -A screens=(
  [help]=''
  [line-input]="${help}10"
  [parameters-prompt]="${help}${params}"
  [areas]="${help}${params}{Enter}500{Enter}"
  [chart]="${help}${params}{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}"
  [generation]="${help}${params}{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}"
)
screens[animation]="${screens[generation]}"
# What each screen shows once it stands there: background, row, column, text.
declare -A shows=(
  [help]="0000FF 9 23 PLANT  LAY-OUT"
  [line-input]="0000FF 13 7  Plant  Ground"
  [parameters-prompt]="0000FF 22 57     <Esc = Quit>    "
  [areas]="0000AA 7 3 AREA OF DEPARTMENT 2 :"
  [chart]="0000AA 12 38 a"
  [generation]="000055 21 2 <BackSpc>"
)
for screen in help line-input parameters-prompt areas chart generation animation; do
  start_kovir --printer none
  type_keys "${screens[$screen]}"
  if [ "$screen" = animation ]; then
    # The layouts are passed on until the optimum screen's rings are drawn.
    pass_layouts_to_optimum
  else
    read -r background row column _ <<<"${shows[$screen]}"
    text=${shows[$screen]#* * * }
    wait_for_text "$background" "$row" "$column" "$text"
  fi
  kill -0 "$KOVIR_PID" 2>/dev/null || fail "kovir ended before the close at $screen"
  "$PROBE" close "$WINDOW"
  expect_exit_0 "$screen"
  echo "closed at $screen: status 0"
done
echo "window_close: ok"
