#!/usr/bin/env bash
# The program's cost as a user meets it, in the real window under Xvfb, with the renderer that
# kovir chooses there: the time from start-up to the first page the X server shows (the best of
# seven starts, so that one slow start on a busy machine is not taken for the program's own), the
# time from a key press to the page that answers it, the CPU used while a page waits for a key,
# while a reply prompt blinks and while the optimum screen's rings are drawn, and the peak memory.
# Under Xvfb the only OpenGL is a software rasteriser, so no OpenGL library may be loaded; and
# the print system's and the PDF printer's libraries wait for the first printout.
source "$(dirname "$0")/common.bash"

start_display
cd "$WORK"
# Whether the kovir started by the probe still runs. The probe has ended, so whatever adopted
# kovir reaps it, perhaps not at once: a process that has ended but is not yet reaped has ended.
kovir_runs() {
  local state
  state=$(sed 's/^.*) \(.\).*/\1/' "/proc/$KOVIR_PID/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
# The title's light cyan beside the letters, at page pixel (20, 20). The best of seven starts of
# kovir as a user starts it (no options: the system's printer) in the given locale (empty: none),
# through the given command (as another user) if any, into BEST_MS; with KEEP_LAST set, the last
# start is left running.
best_startup_ms() {
  local locale=$1 best= ms
  shift
  for attempt in 1 2 3 4 5 6 7; do
    read -r ms KOVIR_PID WINDOW < <(env LANG= LC_CTYPE= LC_ALL="$locale" \
      "$PROBE" start-time 20 20 55FFFF -- "$@" "$KOVIR")
    [ -n "$ms" ] || fail "no page came"
    best=$(awk -v a="${best:-$ms}" -v b="$ms" 'BEGIN { print (b < a ? b : a) }')
    if [ "$attempt" != 7 ] || [ -z "${KEEP_LAST:-}" ]; then
      "$PROBE" close "$WINDOW"
      for _ in $(seq 100); do
        kovir_runs || break
        sleep 0.05
      done
    fi
  done
  BEST_MS=$best
}
# Under a UTF-8 locale the X input method first reads that locale's whole compose table (it is
# what lets dead keys and Compose type an accented letter), so start-up is measured both ways,
# whatever the caller's locale. For a user who is not root, Xlib keeps a compiled copy of the
# table in kovir's cache folder from the first start on: measured as such a user where the test
# runs as root. The run that is measured further is the one with no locale.
best_startup_ms C.UTF-8
utf8_startup_ms=$BEST_MS
user_startup_ms=
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
  setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$KOVIR"; then
  chmod 711 "$WORK"
  mkdir "$WORK/user"
  chown 65534:65534 "$WORK/user"
  best_startup_ms C.UTF-8 setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -u XCOMPOSECACHE -u XDG_CACHE_HOME HOME="$WORK/user"
  user_startup_ms=$BEST_MS
  compose_cache=$(find "$WORK/user/.cache/kovir/compose" -type f 2>/dev/null | head -n1 || true)
  [ -n "$compose_cache" ] || fail "no compiled compose table in the user's cache folder"
elif [ "$(id -u)" = 0 ]; then
  echo "start-up as a user who is not root: not measured (no setpriv, or $KOVIR out of reach)"
fi
KEEP_LAST=1 best_startup_ms ""
startup_ms=$BEST_MS
gl_libraries=$(grep -E -o '[^/]*(libGL|libEGL|libLLVM|_dri\.so|libgallium)[^/]*$' "/proc/$KOVIR_PID/maps" | sort -u | tr '\n' ' ' || true)
print_libraries=$(grep -E -o '[^/]*(libcups|libcairo|libfontconfig)[^/]*$' "/proc/$KOVIR_PID/maps" | sort -u | tr '\n' ' ' || true)

# The CPU time of all the program's threads, in nanoseconds (finer than the clock ticks of
# /proc/PID/stat, which would be 0.1 % of a core over ten seconds).
cpu_ns() { cat /proc/"$KOVIR_PID"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n }'; }
# The CPU used over the given seconds, in % of a core.
cpu_percent() {
  local before after
  before=$(cpu_ns)
  sleep "$1"
  after=$(cpu_ns)
  awk -v t=$((after - before)) -v s="$1" 'BEGIN { printf "%.3f", 100 * t / 1e9 / s }'
}

# The first help page waits for a key.
"$PROBE" wait-page "$WINDOW" 20 20 55FFFF 3000 || fail "no title page"
page_wait_percent=$(cpu_percent 10)
# A key turns the help page; the rim of page 2's first white value box, (55, 258), answers it.
latency_ms=$("$PROBE" key-latency "$WINDOW" space 55 258 FFFFFF)
# The plant's length: a reply prompt with its blinking cursor.
type_keys '{Space}{Space}{Space}'
wait_for_text 0000FF 13 7 " Plant  Ground"
prompt_percent=$(cpu_percent 10)
# A problem of three departments, every shown layout passed on, up to the optimum's rings.
type_keys '100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}'
wait_for_text 0000FF 22 57 "    <Esc = Quit>    "
type_keys '{Enter}500{Enter}100{Enter}200{Enter}'
wait_for_text 0000AA 23 3 "<MODIFY = BckSpc>   <Continue = Spc>"
type_keys '{Space}a{Enter}E{Enter}u{Enter}'
wait_for_text 0000AA 22 21 "< MODIFY = BckSpc >   < Continue = Spc >"
type_keys '{Space}'
pass_layouts_to_optimum
rings_percent=$(cpu_percent 5)
peak_kib=$(awk '/VmHWM/ { print $2 }' "/proc/$KOVIR_PID/status")
peak_mib=$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')

echo "start-up to the first page: ${startup_ms} ms with no locale, ${utf8_startup_ms} ms under C.UTF-8 (the best of seven each)"
[ -z "$user_startup_ms" ] ||
  echo "start-up under C.UTF-8 as a user who is not root (compose table cached): ${user_startup_ms} ms"
echo "key press to the page that answers it: ${latency_ms} ms"
echo "CPU while a page waits for a key, over 10 s: ${page_wait_percent} % of a core"
echo "CPU while a reply prompt blinks, over 10 s: ${prompt_percent} % of a core"
echo "CPU while the optimum screen draws its rings, over 5 s: ${rings_percent} % of a core"
echo "peak memory (VmHWM): ${peak_mib} MiB"
echo "OpenGL libraries loaded: ${gl_libraries:-none}"
echo "print libraries loaded before a printout: ${print_libraries:-none}"
"$PROBE" close "$WINDOW"
# The program was started by the probe, so this shell cannot wait for it: it must be gone.
for _ in $(seq 100); do
  kovir_runs || break
  sleep 0.05
done
! kovir_runs || fail "kovir did not end when its window was closed"
KOVIR_PID=
[ -z "$gl_libraries" ] || fail "OpenGL is loaded under Xvfb: $gl_libraries"
[ -z "$print_libraries" ] || fail "print libraries are loaded before a printout: $print_libraries"
within() { awk -v v="$1" -v limit="$2" 'BEGIN { exit !(v <= limit) }' || fail "$3 ($1, at most $2)"; }
within "$startup_ms" 50 "start-up takes too long"
within "$utf8_startup_ms" 50 "start-up under a UTF-8 locale takes too long"
[ -z "$user_startup_ms" ] ||
  within "$user_startup_ms" 50 "start-up under a UTF-8 locale as a user takes too long"
within "$peak_mib" 30 "the peak memory is too high"
within "$page_wait_percent" 0.1 "a page wait uses too much CPU"
within "$prompt_percent" 0.3 "a blinking prompt uses too much CPU"
within "$rings_percent" 2.5 "the rings use too much CPU"
echo "window_measure: ok"
