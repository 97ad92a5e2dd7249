#!/usr/bin/env bash
# The tones of a run, recorded by SDL's disk audio driver and found at their frequencies:
# 1000 Hz after the parameters, 512 Hz after the areas, 300 Hz at the chart's prompt, and
# 800 Hz after each of the three iterations.
source "$(dirname "$0")/common.bash"

start_display
# The program opens the audio device while tones play and closes it between them; each opening
# of the disk driver starts its file again, so the samples go through a pipe that stays open.
mkfifo "$WORK/audio.fifo"
cat "$WORK/audio.fifo" >"$WORK/audio.raw" &
CAT_PID=$!
exec 7<>"$WORK/audio.fifo"
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$WORK/audio.fifo"
start_kovir --printer none
type_keys '{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}'
type_keys '500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}'
pass_layouts_to_optimum
"$PROBE" close "$WINDOW"
expect_exit_0
exec 7>&-
wait "$CAT_PID"

"$TONE_SCAN" "$WORK/audio.raw" 44100 >"$WORK/tones.txt"
cat "$WORK/tones.txt"
# Each expected tone, by its frequency (within 3 %) and length (0.1, 0.2 or 0.5 clock ticks).
found() {
  awk -v f="$1" -v ms="$2" '
    { if ($1 > f * 0.97 && $1 < f * 1.03 && $2 > ms * 0.5 && $2 < ms * 1.6 + 3) n++ }
    END { print n + 0 }' "$WORK/tones.txt"
}
[ "$(found 1000 5.5)" = 1 ] || fail "no 1000 Hz tone"
[ "$(found 512 11)" = 1 ] || fail "no 512 Hz tone"
[ "$(found 300 11)" = 1 ] || fail "no 300 Hz tone"
[ "$(found 800 27.5)" = 3 ] || fail "not three 800 Hz tones"
echo "window_sound: ok"
