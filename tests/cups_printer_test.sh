#!/usr/bin/env bash
# Printing through the system's print service: a private cupsd with a queue whose backend copies
# each job to a file. A layout printed with --printer cups:QUEUE arrives whole; a stopped queue,
# an unknown one and a missing default destination are "not ready".
set -euo pipefail
replay=$1
png_text=$2
if [ "$(id -u)" != 0 ] || ! command -v cupsd >/dev/null; then
  echo "skipped: a private cupsd needs root and the cups package"
  exit 77
fi
W=$(mktemp -d)
cleanup() {
  local status=$?
  if [ -f "$W/cupsd.pid" ]; then
    local pid
    pid=$(cat "$W/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do  # cupsd writes its state as it stops
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  fi
  if [ -n "${KOVIR_CUPS_KEEP:-}" ]; then
    echo "kept $W" >&2
  else
    rm -rf "$W" 2>/dev/null || { sleep 0.5; rm -rf "$W" || true; }
  fi
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$W"/{spool,cache,state,log,run,serverbin/backend}
for d in filter cgi-bin daemon notifier monitor command driver; do
  ln -s "/usr/lib/cups/$d" "$W/serverbin/$d"
done
cat >"$W/serverbin/backend/copy" <<'BACKEND'
#!/bin/sh
# Copies each job to the file named by its device URI (copy:PATH).
if [ $# -eq 0 ]; then echo 'direct copy "Unknown" "Copy to a file"'; exit 0; fi
out=${DEVICE_URI#copy:}
if [ $# -ge 6 ]; then cat "$6" >>"$out"; else cat >>"$out"; fi
BACKEND
chmod 700 "$W/serverbin/backend/copy"  # run as root, so it may write where it is told
cat >"$W/cupsd.conf" <<CONF
Listen $W/run/cups.sock
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$W/cups-files.conf" <<CONF
ServerBin $W/serverbin
ServerRoot $W
RequestRoot $W/spool
CacheDir $W/cache
StateDir $W/state
TempDir $W/spool
ErrorLog $W/log/error_log
AccessLog $W/log/access_log
PageLog $W/log/page_log
User lp
Group lp
FileDevice Yes
CONF
cupsd -f -c "$W/cupsd.conf" -s "$W/cups-files.conf" >"$W/cupsd.out" 2>&1 &
echo $! >"$W/cupsd.pid"
export CUPS_SERVER="$W/run/cups.sock"
for _ in $(seq 100); do
  lpstat -r >/dev/null 2>&1 && break
  sleep 0.05
done
lpstat -r >/dev/null 2>&1 || fail "the private cupsd did not start: $(cat "$W/cupsd.out")"
lpadmin -p kovir-test -v "copy:$W/printed.txt" -E

# A small problem to its first layout, which Backspace prints; Space and Enter page through it.
keys='{Space}{Space}{Space}{Space}100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}'
keys+='500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}{wait 5}{Backspace}'
"$replay" --printer cups:kovir-test --keys "$keys{Space}{Enter}" --screenshot "$W/printed.png"
for _ in $(seq 100); do
  grep -q 'TOTAL  CLOSENESS  RATING =' "$W/printed.txt" 2>/dev/null && break
  sleep 0.05
done
grep -q '^TOTAL  CLOSENESS  RATING = ' "$W/printed.txt" || fail "the job did not arrive"
# ■ is one character only in a UTF-8 locale, so the count sets one whatever the caller's.
[ "$(LC_ALL=C.UTF-8 grep -c -E '^([A-C■] ){10}$' "$W/printed.txt")" = 6 ] || fail "not six layout rows"
grep -q '^\.\{80\}$' "$W/printed.txt" || fail "no line of dots"

not_ready() {
  "$replay" --printer "$1" --keys "$keys" --screenshot "$W/not-ready.png"
  [ "$("$png_text" "$W/not-ready.png" 000055 20 23 32)" = "║  The Printer is Not Ready !  ║" ] ||
    fail "$2 is not reported as not ready"
}
cupsdisable kovir-test
not_ready cups:kovir-test "a stopped queue"
cupsenable kovir-test
cupsreject kovir-test
not_ready cups:kovir-test "a queue that rejects jobs"
not_ready cups:no-such-queue "an unknown queue"
not_ready cups "no default destination"
echo "cups printer: ok"
