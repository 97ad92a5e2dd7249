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
# The animation: each iteration shows at most its one layout; extra Enters go to the animation.
screens[animation]="${screens[generation]}"
for screen in help line-input parameters-prompt areas chart generation animation; do
  start_kovir --printer none
  type_keys "${screens[$screen]}"
  if [ "$screen" = animation ]; then
    for _ in 1 2 3; do
      sleep 2.6
      type_keys '{Enter}'
    done
    sleep 1.5
  fi
  sleep 0.5
  kill -0 "$KOVIR_PID" 2>/dev/null || fail "kovir ended before the close at $screen"
  "$PROBE" close "$WINDOW"
  expect_exit_0 "$screen"
  echo "closed at $screen: status 0"
done
echo "window_close: ok"
