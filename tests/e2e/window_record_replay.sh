#!/usr/bin/env bash
# A whole run in the real window with --record, --report and a PDF printer; Ctrl+C puts the
# page's text on the clipboard and reaches no prompt. The recording played by kovir-replay gives
# the same last page, the same printout and the same report, byte for byte, and the report's
# layouts re-rate by brute force; typed into the window with --keys-file the recording brings
# the window to the same page.
source "$(dirname "$0")/common.bash"

BRIGHT_BLUE=0000FF
BLUE=0000AA
DARK_BLUE=000055

clipboard() {
  xclip -o -selection clipboard
}

start_display
mkdir "$WORK/window" "$WORK/replay" "$WORK/typed"
start_kovir --record "$WORK/run.keys" --report "$WORK/window/run.jsonl" \
  --printer "pdf:$WORK/window/printout.pdf"

wait_for_text $BRIGHT_BLUE 9 22 " PLANT  LAY-OUT  GENERATING  SOFTWARE "
type_keys '{Space}{Space}{Space}{Space}10'
# Ctrl+C in the middle of a reply: nothing is typed into it.
xdotool key ctrl+c
type_keys '0{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}'
wait_for_text $BRIGHT_BLUE 22 57 "    <Esc = Quit>    "
type_keys '{Enter}500{Enter}100{Enter}200{Enter}'
wait_for_text $BLUE 23 3 "<MODIFY = BckSpc>   <Continue = Spc>"
type_keys '{Space}a{Enter}E{Enter}u{Enter}'
wait_for_text $BLUE 22 21 "< MODIFY = BckSpc >   < Continue = Spc >"

# Ctrl+C at the chart: its text, 25 rows without blanks at their ends, box lines as themselves.
xdotool key ctrl+c
for _ in $(seq 50); do  # until the window has put the page's 25 rows on the clipboard
  clipboard >"$WORK/chart.txt" 2>/dev/null && [ "$(wc -l <"$WORK/chart.txt")" = 25 ] && break
  sleep 0.1
done
[ "$(wc -l <"$WORK/chart.txt")" = 25 ] || fail "the clipboard holds $(wc -l <"$WORK/chart.txt") rows"
grep -q '║ < MODIFY = BckSpc >   < Continue = Spc > ║' "$WORK/chart.txt" ||
  fail "no chart prompt on the clipboard: $(cat "$WORK/chart.txt")"
grep -q ' $' "$WORK/chart.txt" && fail "rows end in blanks on the clipboard"
grep -q '═══' "$WORK/chart.txt" || fail "no box lines on the clipboard"

# Generation: the first layout printed, the others gone on from, the optimum shown.
type_keys '{Space}'
wait_for_text $DARK_BLUE 21 2 "<BackSpc>"
type_keys '{Backspace}'
wait_for_text $DARK_BLUE 23 25 " Press SpaceBar to Continue "
type_keys '{Space}'
wait_for_text $DARK_BLUE 23 25 " Press  Enter  to  Continue "
type_keys '{Enter}'
wait_for_text_gone $DARK_BLUE 23 25 " Press  Enter  to  Continue "
type_keys '{Enter}'
pass_layouts_to_optimum
[ "$(snapshot_text $DARK_BLUE 1 25 29)" = "O P T I M U M     L A Y O U T" ] || fail "no optimum screen"
sleep 1.2  # the rings are watched a while, so that the recording holds the animation's frames
type_keys '{Space}'
wait_for_text $DARK_BLUE 2 28 "CLOSENESS  RATING ="
last_page=$LAST_SNAPSHOT
"$PROBE" close "$WINDOW"
expect_exit_0 "the close at the optimum screen"

# The recording: the keys and clock values the program read, nothing of Ctrl+C.
grep -q '{clock ' "$WORK/run.keys" || fail "no clock values in the recording: $(cat "$WORK/run.keys")"
grep -q '{wait ' "$WORK/run.keys" || fail "no waits in the recording"
grep -q 'c' <(sed 's/{[A-Za-z]*}//g; s/{clock [0-9.e+-]*}//g; s/{wait [0-9.]*}//g' "$WORK/run.keys") &&
  fail "Ctrl+C reached the program: $(cat "$WORK/run.keys")"
[ -f "$WORK/window/printout.pdf" ] || fail "no PDF printout: $(ls "$WORK/window")"

# Played back: the same last page, printout and report.
"$KOVIR_REPLAY" --keys-file "$WORK/run.keys" --screenshot "$WORK/replay/page.png" \
  --report "$WORK/replay/run.jsonl" --printer "pdf:$WORK/replay/printout.pdf"
cmp "$last_page" "$WORK/replay/page.png" || fail "the replay's page is not the window's last page"
# The reports are the same but for their run lines, which name their own program.
cmp <(tail -n +2 "$WORK/window/run.jsonl") <(tail -n +2 "$WORK/replay/run.jsonl") ||
  fail "the replay's report differs"
head -n1 "$WORK/window/run.jsonl" | grep -q '^{"type":"run","program":"kovir",' ||
  fail "the window's report does not begin with its run line"
cmp <(sed '/CreationDate/d' "$WORK/window/printout.pdf") \
  <(sed '/CreationDate/d' "$WORK/replay/printout.pdf") || fail "the replay's PDF differs"
"$KOVIR_REPLAY" --keys-file "$WORK/run.keys" --printer "file:$WORK/replay/printout.txt"
diff <(pdftotext -fixed 6 "$WORK/window/printout.pdf" - | tr -d '\f' | sed 's/^      //; s/ *$//') \
  <(sed 's/ *$//' "$WORK/replay/printout.txt") || fail "the PDF's text is not the text printout"
[ "$(grep -c '"type":"layout"' "$WORK/window/run.jsonl")" = 6 ] || fail "not six layout lines"
tail -n1 "$WORK/window/run.jsonl" | grep -q '"type":"end"' || fail "no end line in the report"
# The report's layouts re-rated by brute force (the checker is built beside the other tools).
"$(dirname "$PROBE")/report_check" "$WORK/window/run.jsonl" || fail "the report does not re-rate"

# Typed into the window, the recording brings it to the same page at once: the first page the
# window shows is the optimum layout's, well within the 1.2 s that the rings were watched.
mv "$last_page" "$WORK/window/last.png"
rm -f "$WORK"/kovir-*.png
SNAPSHOT=0
typed_start=$(date +%s%N)
FIRST_PAGE="20 20 $DARK_BLUE" start_kovir --keys-file "$WORK/run.keys" \
  --printer "file:$WORK/typed/printout.txt"
typed_ms=$((($(date +%s%N) - typed_start) / 1000000))
echo "the typed recording stood at its last page after $typed_ms ms"
[ "$typed_ms" -lt 1000 ] || fail "the typed recording took $typed_ms ms: its waits did not pass at once"
wait_for_text $DARK_BLUE 2 28 "CLOSENESS  RATING ="
cmp "$LAST_SNAPSHOT" "$WORK/window/last.png" || fail "the typed recording gives another page"
"$PROBE" close "$WINDOW"
expect_exit_0 "the close after the typed recording"
cmp "$WORK/typed/printout.txt" "$WORK/replay/printout.txt" || fail "the typed run printed otherwise"
echo "window_record_replay: ok"
