#!/usr/bin/env bash
# scripts/web's options and its port: each mistake is told in one line, never as a shell's or a
# Python traceback's many; a port in use is told before the build.
# Usage: web_options_test.sh SCRIPTS_WEB
set -euo pipefail
web=$1
W=$(mktemp -d)
listener=
cleanup() {
  [ -z "$listener" ] || kill "$listener" 2>/dev/null || true
  rm -rf "$W"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs scripts/web; `expected` status and the one line it must say.
says() {
  local expected=$1 line=$2 status=0
  shift 2
  "$web" "$@" >"$W/out" 2>"$W/err" </dev/null || status=$?
  [ "$status" = "$expected" ] || fail "scripts/web $*: status $status, not $expected: $(cat "$W/err")"
  [ "$(cat "$W/err")" = "$line" ] || fail "scripts/web $*: said '$(cat "$W/err")', not '$line'"
  [ ! -s "$W/out" ] || fail "scripts/web $*: wrote $(cat "$W/out")"
}

says 2 "scripts/web: --port needs a port number" --port
says 2 "scripts/web: --port needs a port number" --build --port
for bad in abc 0 65536 080 -1 ''; do
  says 2 "scripts/web: --port needs a port number from 1 to 65535, not '$bad'" --port "$bad"
done
says 2 "usage: scripts/web [--build] [--port N]" --bogus

# A port that another program listens on.
coproc LISTEN {
  exec python3 -c 'import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
sys.stdin.read()'
}
listener=$LISTEN_PID
read -r port <&"${LISTEN[0]}"
says 1 "scripts/web: cannot serve on 127.0.0.1:$port: Address already in use" --port "$port"
echo "scripts/web options: all checks passed"
