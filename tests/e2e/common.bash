# Shared by the end-to-end tests: a private X display, the program in it, keys typed with
# xdotool the way a user types them.
set -euo pipefail
# Figures are read and written with a decimal point whatever the caller's locale.
awk() { LC_ALL=C command awk "$@"; }
# A text's length in characters, which in the POSIX locale ${#text} would count in bytes.
chars_of() { printf '%s' "$1" | LC_ALL=C.UTF-8 wc -m; }

KOVIR=$1
KOVIR_REPLAY=$2
PROBE=$3
PNG_TEXT=$4
TONE_SCAN=$5
SHARP_CHECK=$6
SNAPSHOT=0
WORK=$(mktemp -d)
XVFB_PID=
KOVIR_PID=
cleanup() {
  [ -n "$KOVIR_PID" ] && kill "$KOVIR_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "${KOVIR_E2E_KEEP:-}" ] && echo "kept $WORK" >&2 || rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../parts.bash"

# -noreset: by default the server resets when its last client leaves, and drops a client that
# connects during that reset, so a kovir started just after another one ended could find no
# display (3 connections in 300 under load).
start_display() {
  exec 9>"$WORK/display"
  # XVFB_OPTIONS: more of the server's options, as "-extension MIT-SHM" to leave one out.
  # shellcheck disable=SC2086
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset ${XVFB_OPTIONS:-} >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.05
  done
  [ -s "$WORK/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$WORK/display")"
}

# Starts kovir in $WORK with the given options; waits for its window to show the title page.
# SDL may create the window again when it sets up its renderer, so a window found early can be
# gone a moment later: only one that shows the page (light cyan at page pixel (20, 20)) counts.
start_kovir() {
  (cd "$WORK" && exec "$KOVIR" "$@") >"$WORK/kovir.log" 2>&1 &
  KOVIR_PID=$!
  await_kovir_window
}

# Waits for the window of the kovir started as $KOVIR_PID to show its first page, into $WINDOW,
# and gives it the focus. A key file types a run past the title before the window shows anything:
# FIRST_PAGE ("X Y RRGGBB") then names a pixel of the page that it shows first.
await_kovir_window() {
  local first_page
  read -r -a first_page <<<"${FIRST_PAGE:-20 20 55FFFF}"
  WINDOW=
  for _ in $(seq 200); do
    kill -0 "$KOVIR_PID" 2>/dev/null || fail "kovir ended before its window opened: $(cat "$WORK/kovir.log")"
    local found
    for found in $(xdotool search --all --pid "$KOVIR_PID" --name '^KOVIR$' 2>/dev/null || true); do
      if "$PROBE" wait-page "$found" "${first_page[@]}" 300 2>/dev/null; then
        WINDOW=$found
        break
      fi
    done
    [ -n "$WINDOW" ] && break
    sleep 0.05
  done
  [ -n "$WINDOW" ] || fail "no KOVIR window showing its page"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW"
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WINDOW" ] && break
    sleep 0.02
  done
}

# Types a key script in the replay's notation, text and {Name} keys, in one go: 20 ms from key
# to key, a fast typist's pace. The program takes keys typed ahead in order, as they come.
type_keys() {
  local script=$1 name char keys=()
  while [ -n "$script" ]; do
    if [ "${script:0:1}" = "{" ]; then
      name=${script%%\}*}
      name=${name#\{}
      script=${script#*\}}
      case "$name" in
        Enter) keys+=(Return) ;;
        Esc) keys+=(Escape) ;;
        Backspace) keys+=(BackSpace) ;;
        Space) keys+=(space) ;;
        *) keys+=("$name") ;;
      esac
    else
      char=${script:0:1}
      script=${script:1}
      case "$char" in
        [A-Za-z0-9]) keys+=("$char") ;;
        ' ') keys+=(space) ;;
        .) keys+=(period) ;;
        ,) keys+=(comma) ;;
        -) keys+=(minus) ;;
        *) fail "type_keys: no key for '$char'" ;;
      esac
    fi
  done
  [ ${#keys[@]} = 0 ] || xdotool key --delay 20 "${keys[@]}"
}

# The page as kovir-replay draws it for the same keys.
replay_png() {
  "$KOVIR_REPLAY" --keys "$1" --screenshot "$2"
}

wait_for_file() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "no $1"
}

# Waits for kovir to end (10 seconds at most); fails unless it ended with status $1.
expect_exit() {
  local want=$1 where=${2:-} status=0 watchdog
  # The watchdog keeps no output of the test's open, so that nothing waits for its sleep.
  (sleep 10 && kill -9 "$KOVIR_PID") >/dev/null 2>&1 &
  watchdog=$!
  wait "$KOVIR_PID" || status=$?
  pkill -P "$watchdog" sleep 2>/dev/null || true
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
  KOVIR_PID=
  [ "$status" = 137 ] && fail "kovir did not end${where:+ at $where}"
  [ "$status" = "$want" ] ||
    fail "kovir ended with status $status, not $want${where:+ at $where}: $(cat "$WORK/kovir.log")"
  return 0
}
expect_exit_0() { expect_exit 0 "$@"; }

# An X screenshot of the whole screen into $1, taken once the screen stands still.
stable_screen() {
  import -window root "$1"
  for _ in $(seq 50); do
    sleep 0.1
    import -window root "$WORK/again.png"
    [ "$(compare -metric AE "$1" "$WORK/again.png" null: 2>&1 || true)" = 0 ] && return 0
    mv "$WORK/again.png" "$1"
  done
  fail "the screen never stood still"
}

# Waits until the window's geometry reads WIDTHxHEIGHT; its position is then in $LEFT, $TOP.
wait_for_geometry() {
  local geometry=
  for _ in $(seq 100); do
    geometry=$(xdotool getwindowgeometry "$WINDOW")
    if echo "$geometry" | grep -q "Geometry: $1\$"; then
      read -r LEFT TOP <<<"$(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
      return 0
    fi
    sleep 0.02
  done
  fail "the window is not $1: $geometry"
}

# The colour of a pixel of the whole X screen, as #RRGGBB.
screen_pixel() {
  import -window root "$WORK/screen.png"
  /usr/bin/convert "$WORK/screen.png" -format "%[hex:p{$1,$2}]" info: | cut -c1-6
}

# The colour on the X screen of page pixel (x, y), with the page at 4:3 in the middle of the
# window.
page_pixel_on_screen() {
  local geometry size position width height left top
  geometry=$(xdotool getwindowgeometry "$WINDOW")
  size=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  position=$(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
  read -r width height <<<"$size"
  read -r left top <<<"$position"
  local dest_w=$((width < height * 4 / 3 ? width : height * 4 / 3))
  local dest_h=$((dest_w * 3 / 4))
  local sx=$((left + (width - dest_w) / 2 + (2 * $1 + 1) * dest_w / 1280))
  local sy=$((top + (height - dest_h) / 2 + (2 * $2 + 1) * dest_h / 700))
  screen_pixel "$sx" "$sy"
}

# Presses F12 and waits for the program's page snapshot; its path is in $LAST_SNAPSHOT.
snapshot() {
  SNAPSHOT=$((SNAPSHOT + 1))
  LAST_SNAPSHOT="$WORK/kovir-$SNAPSHOT.png"
  xdotool key F12
  # The title tells once both files are written whole, and so does a line on stderr, which stays
  # when something else the program tells takes the title over at once.
  local told="KOVIR - saved kovir-$SNAPSHOT.png" title=
  for _ in $(seq 250); do
    title=$(xdotool getwindowname "$WINDOW" 2>/dev/null || true)
    [ "$title" = "$told" ] && return 0
    grep -qxF "$told" "$WORK/kovir.log" 2>/dev/null && return 0
    sleep 0.02
  done
  fail "the title reads '$title', not '$told'"
}

# Waits up to 10 seconds for kovir's stderr to hold the line $1.
wait_for_log_line() {
  for _ in $(seq 500); do
    grep -qxF "$1" "$WORK/kovir.log" && return 0
    sleep 0.02
  done
  fail "kovir never said '$1': $(cat "$WORK/kovir.log")"
}

# Waits up to 5 seconds for the window's title to read $1.
wait_for_title() {
  local title=
  for _ in $(seq 250); do
    title=$(xdotool getwindowname "$WINDOW" 2>/dev/null || true)
    [ "$title" = "$1" ] && return 0
    sleep 0.02
  done
  fail "the title reads '$title', not '$1'"
}

# The text of the last snapshot at (row, column), `length` cells, on the given background.
snapshot_text() {
  "$PNG_TEXT" "$LAST_SNAPSHOT" "$1" "$2" "$3" "$4"
}

# Passes each shown layout on with Enter until the optimum screen asks for Space to view it.
pass_layouts_to_optimum() {
  local until=$((SECONDS + 30))
  while [ $SECONDS -le $until ]; do
    snapshot
    [ "$(snapshot_text 000055 14 29 22)" = "Press SpaceBar to View" ] && return 0
    if [ "$(snapshot_text 000055 21 71 7)" = "<Enter>" ]; then type_keys '{Enter}'; fi
    sleep 0.05
  done
  fail "the optimum screen never came (last: $LAST_SNAPSHOT)"
}

# Takes snapshots until the text at (row, column) reads as expected (wait_for_text) or no longer
# reads as given (wait_for_text_gone), for up to 15 seconds.
await_text() {
  local until=$1 background=$2 row=$3 column=$4 text=$5 read deadline=$((SECONDS + 15))
  while [ $SECONDS -le $deadline ]; do
    snapshot
    read=$(snapshot_text "$background" "$row" "$column" "$(chars_of "$text")")
    if [ "$until" = reads ]; then [ "$read" = "$text" ] && return 0; fi
    if [ "$until" = gone ]; then [ "$read" != "$text" ] && return 0; fi
    sleep 0.05
  done
  if [ "$until" = reads ]; then
    fail "row $row, column $column never read '$text' (last: $LAST_SNAPSHOT)"
  fi
  fail "row $row, column $column still reads '$text' (last: $LAST_SNAPSHOT)"
}
wait_for_text() { await_text reads "$@"; }
wait_for_text_gone() { await_text gone "$@"; }

# The keys from the title page to the first shown layout of a plant of 25 by 25 unit squares with
# three departments (its printout is one strip of two row bands), and the wait after them.
FIRST_LAYOUT_KEYS='{Space}{Space}{Space}{Space}250{Enter}250{Enter}3{Enter}{Enter}{Enter}{Enter}'
FIRST_LAYOUT_KEYS+='{Enter}{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}'
FIRST_LAYOUT_KEYS+='{Space}{wait 5}'
# Starts kovir with the given options at that first layout, typed by a key file: the keys and the
# program's pauses on the way pass at once (the entry screens typed by hand are other tests').
start_at_first_layout() {
  printf '%s\n' "$FIRST_LAYOUT_KEYS" >"$WORK/first-layout.keys"
  FIRST_PAGE="20 20 000055" start_kovir --keys-file "$WORK/first-layout.keys" "$@"
  wait_for_text 000055 21 2 "<BackSpc>"
}
