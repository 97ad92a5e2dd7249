#!/usr/bin/env bash
# Without a display that answers, kovir ends at once with status 1 and says why, instead of
# running unseen.
source "$(dirname "$0")/common.bash"

# Runs kovir with the given environment changes; prints its status and its first stderr line.
run_without_window() {
  local status=0
  env "$@" timeout 5 "$KOVIR" --printer none >"$WORK/out.txt" 2>"$WORK/err.txt" || status=$?
  [ "$status" != 124 ] || fail "kovir kept running with $*"
  echo "$status $(head -n1 "$WORK/err.txt")"
}

declare -A cases=(
  ["-u DISPLAY -u WAYLAND_DISPLAY"]="1 kovir: cannot open a window: no display is set (DISPLAY is empty)"
  ["-u WAYLAND_DISPLAY DISPLAY=:1999"]="1 kovir: cannot open a window: no display answers at DISPLAY=:1999"
)
for environment in "${!cases[@]}"; do
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  got=$(run_without_window $environment)
  ms=$((($(date +%s%N) - start) / 1000000))
  [ "$got" = "${cases[$environment]}" ] || fail "with $environment: '$got'"
  [ "$ms" -lt 1000 ] || fail "with $environment it took $ms ms to end"
  echo "env $environment: $got ($ms ms)"
done
# A driver that shows nothing is taken when it is asked for by name, even with no display: the
# program then runs (and waits at its title) instead of ending.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen timeout 2 "$KOVIR" --printer none \
  >"$WORK/offscreen.out" 2>&1 || status=$?
[ "$status" = 124 ] || fail "with SDL_VIDEODRIVER=offscreen it ended with $status: $(cat "$WORK/offscreen.out")"
! grep -q 'cannot open a window' "$WORK/offscreen.out" || fail "offscreen was refused"
start_display
SDL_VIDEODRIVER=offscreen "$KOVIR" --bogus 2>/dev/null && fail "a wrong option is accepted"
echo "window_fails_fast: ok"
