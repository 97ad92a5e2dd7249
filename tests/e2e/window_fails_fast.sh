#!/usr/bin/env bash
# Without a display that answers, kovir ends at once with status 1 and says why, instead of
# running unseen.
source "$(dirname "$0")/common.bash"

# Runs kovir with the given environment changes; prints its status and its first stderr line.
run_without_window() {
  local status=0
  env "$@" timeout "${LIMIT_S:-5}" "$KOVIR" --printer none >"$WORK/out.txt" 2>"$WORK/err.txt" || status=$?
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
# A display that takes the connection and never answers is given up after 5 seconds, and SIGTERM
# ends kovir at once while it waits for the display (both used to hang it for good).
perl -MIO::Socket::INET -e '
  my $server = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 8)
    or die "listen: $!";
  open(my $port, ">", $ARGV[0]); print $port $server->sockport; close $port;
  my @held; while (my $client = $server->accept) { push @held, $client; }' "$WORK/port" &
silent=$!
trap 'kill "$silent" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
display=$(( $(cat "$WORK/port") - 6000 ))
if [ "$display" -ge 0 ]; then
  start=$(date +%s%N)
  got=$(LIMIT_S=10 run_without_window -u WAYLAND_DISPLAY DISPLAY=127.0.0.1:$display)
  ms=$((($(date +%s%N) - start) / 1000000))
  [ "$got" = "1 kovir: cannot open a window: no answer from DISPLAY=127.0.0.1:$display" ] ||
    fail "a silent display: '$got'"
  [ "$ms" -ge 4500 ] && [ "$ms" -lt 7000 ] || fail "a silent display was given up after $ms ms"
  echo "a silent display: $got ($ms ms)"
  env -u WAYLAND_DISPLAY DISPLAY=127.0.0.1:$display "$KOVIR" --printer none 2>/dev/null &
  waiting=$!
  sleep 1
  kill -TERM "$waiting"
  status=0
  wait "$waiting" || status=$?
  [ "$status" = 143 ] || fail "SIGTERM while waiting for the display: status $status"
else
  echo "the silent display's port is below 6000: not tried"
fi
kill "$silent"
start_display
SDL_VIDEODRIVER=offscreen "$KOVIR" --bogus 2>/dev/null && fail "a wrong option is accepted"
echo "window_fails_fast: ok"
