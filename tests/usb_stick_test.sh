#!/usr/bin/env bash
# The files of a run kept on a USB stick: a FAT image through fusefat and an exFAT image through
# exfat-fuse (on a loop device), file systems where a file takes no second name (link() is
# refused) and a rename cannot be kept from replacing. On each, the saved problem, the run book,
# the screenshot and the PDF printouts are written whole, the same as on a local disk; names in use
# are never replaced; a name as long as the stick holds is written, one it refuses is told
# before the run; SIGTERM while the book is written under its own name waits for it; no
# temporary file is ever left.
# Skipped (status 77), with the reason, where no image can be mounted (no FUSE, not root, the
# tools missing: Debian packages dosfstools, fusefat, exfatprogs, exfat-fuse).
# Usage: usb_stick_test.sh KOVIR_REPLAY PROBLEM_FILE
set -euo pipefail
replay=$1
problem=$2
W=$(mktemp -d)
mounted=()
loops=()
cleanup() {
  for point in "${mounted[@]}"; do
    fusermount -u "$point" 2>/dev/null || umount "$point" 2>/dev/null || umount -l "$point" || true
  done
  for loop in "${loops[@]}"; do losetup -d "$loop" 2>/dev/null || true; done
  rm -rf "$W"
}
trap cleanup EXIT
trap 'exit 1' INT TERM # a test stopped (a time-out) unmounts its images too
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Each mounts an empty image of its kind at $W/NAME, or says why it cannot.
mount_fat() {
  for tool in mkfs.vfat fusefat fusermount; do
    command -v "$tool" >/dev/null || { echo "no $tool"; return 1; }
  done
  truncate -s 64M "$W/fat.img" && mkfs.vfat "$W/fat.img" >/dev/null
  mkdir "$W/fat"
  fusefat -o rw+ "$W/fat.img" "$W/fat" >"$W/fat.log" 2>&1 || { echo "fusefat: $(tail -1 "$W/fat.log")"; return 1; }
  mounted+=("$W/fat")
  mountpoint -q "$W/fat" || { echo "fusefat mounted nothing"; return 1; }
}
mount_exfat() {
  for tool in mkfs.exfat mount.exfat-fuse losetup; do
    command -v "$tool" >/dev/null || { echo "no $tool"; return 1; }
  done
  truncate -s 64M "$W/exfat.img" && mkfs.exfat "$W/exfat.img" >/dev/null
  local loop
  loop=$(losetup -f --show "$W/exfat.img" 2>"$W/exfat.log") || { echo "losetup: $(tail -1 "$W/exfat.log")"; return 1; }
  loops+=("$loop")
  mkdir "$W/exfat"
  mount.exfat-fuse "$loop" "$W/exfat" >"$W/exfat.log" 2>&1 || { echo "exfat-fuse: $(tail -1 "$W/exfat.log")"; return 1; }
  mounted+=("$W/exfat")
  mountpoint -q "$W/exfat" || { echo "exfat-fuse mounted nothing"; return 1; }
}

past_help='{Space}{Space}{Space}{Space}'
# 100 x 60 in squares of 10, three departments: two layouts printed.
printing="${past_help}100{Enter}60{Enter}3{Enter}{Enter}{Enter}2{Enter}{Enter}{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}{wait 5}{Backspace}{Space}{Enter}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 2}{Space}{Backspace}{Space}{Enter}"
outputs=(--problem "$problem" --keys '{Space}' --save-problem p.kovir.toml --book run.html
  --screenshot page.png)
long_name=$(printf 'b%.0s' $(seq 250)).html # 255 bytes, the longest name FAT and exFAT hold

pdf_text() {
  pdftotext -fixed 6 "$1" -
}
# The same file as on the local disk; a run book only but for the minute it was written in, which
# a run on the stick may reach after the one on the disk.
same_as_on_disk() {
  if [[ $1 == *.html ]]; then
    cmp -s <(sed 's/ · written [0-9: -]*</</' "$1") <(sed 's/ · written [0-9: -]*</</' "$2")
  else
    cmp -s "$1" "$2"
  fi
}

listing() {
  ls -A "$1" | sort | tr '\n' ' '
}

# What the same runs write on the local disk.
mkdir "$W/disk" "$W/disk/pdf"
(cd "$W/disk" && "$replay" "${outputs[@]}") || fail "the run on the local disk failed"
(cd "$W/disk/pdf" && "$replay" --keys "$printing" --printer pdf:layout.pdf) ||
  fail "the printouts on the local disk failed"
mkdir "$W/disk/stopped"
(cd "$W/disk/stopped" && "$replay" --problem "$problem" --keys '{Space}' --book run.html)

sticks=()
for kind in fat exfat; do
  if mount_"$kind" >"$W/why"; then
    sticks+=("$kind")
  else
    echo "$kind: not checked: $(cat "$W/why")"
  fi
done
[ ${#sticks[@]} -gt 0 ] || { echo "no stick image could be mounted: not checked"; exit 77; }

for kind in "${sticks[@]}"; do
  stick=$W/$kind
  # The run's files, whole: the same bytes as on the local disk.
  mkdir "$stick/run"
  (cd "$stick/run" && "$replay" "${outputs[@]}") 2>"$W/err" ||
    fail "$kind: the run failed: $(cat "$W/err")"
  for file in p.kovir.toml run.html page.png; do
    same_as_on_disk "$stick/run/$file" "$W/disk/$file" || fail "$kind: $file is not what the run wrote"
  done
  [ "$(listing "$stick/run")" = "p.kovir.toml page.png run.html " ] ||
    fail "$kind: the run left $(listing "$stick/run")"

  # Names in use: the saved problem and the book are refused at the start and stay as they
  # are; the screenshot, which may replace its file, does.
  status=0
  (cd "$stick/run" && "$replay" "${outputs[@]}") 2>"$W/err" || status=$?
  [ "$status" = 1 ] || fail "$kind: a second run into the same names: status $status"
  grep -q "exists already" "$W/err" || fail "$kind: a name in use: $(cat "$W/err")"
  cmp -s "$stick/run/p.kovir.toml" "$W/disk/p.kovir.toml" || fail "$kind: the saved problem was replaced"
  mkdir "$stick/shot"
  echo "an older picture" >"$stick/shot/page.png"
  (cd "$stick/shot" && "$replay" --problem "$problem" --keys '{Space}' --screenshot page.png) ||
    fail "$kind: the screenshot over an older file failed"
  cmp -s "$stick/shot/page.png" "$W/disk/page.png" || fail "$kind: the older picture was not replaced"

  # Two printouts: two documents, the text of those printed on the local disk; an older
  # document keeps its name.
  mkdir "$stick/pdf"
  echo "an older document" >"$stick/pdf/layout.pdf"
  (cd "$stick/pdf" && "$replay" --keys "$printing" --printer pdf:layout.pdf) 2>"$W/err" ||
    fail "$kind: the printouts failed: $(cat "$W/err")"
  [ "$(cat "$stick/pdf/layout.pdf")" = "an older document" ] || fail "$kind: layout.pdf was replaced"
  cmp -s <(pdf_text "$stick/pdf/layout-2.pdf") <(pdf_text "$W/disk/pdf/layout.pdf") ||
    fail "$kind: layout-2.pdf is not the first printout"
  cmp -s <(pdf_text "$stick/pdf/layout-3.pdf") <(pdf_text "$W/disk/pdf/layout-2.pdf") ||
    fail "$kind: layout-3.pdf is not the second printout"
  [ "$(listing "$stick/pdf")" = "layout-2.pdf layout-3.pdf layout.pdf " ] ||
    fail "$kind: the printouts left $(listing "$stick/pdf")"

  # The longest name the stick holds.
  mkdir "$stick/long"
  (cd "$stick/long" && "$replay" --problem "$problem" --keys '{Space}' --book "$long_name") \
    2>"$W/err" || fail "$kind: a book of a 255-byte name: $(cat "$W/err")"
  [ "$(listing "$stick/long")" = "$long_name " ] || fail "$kind: a long name left $(listing "$stick/long")"

  # A name the stick refuses (FAT and exFAT take no ':') is told at the start: the problem is
  # not saved either.
  mkdir "$stick/refused"
  status=0
  (cd "$stick/refused" && "$replay" --problem "$problem" --keys '{Space}' \
    --save-problem p.kovir.toml --book "run 12:30.html") 2>"$W/err" || status=$?
  [ "$status" = 1 ] || fail "$kind: a name the stick refuses: status $status"
  grep -q "cannot write the run book run 12:30.html: " "$W/err" ||
    fail "$kind: a name the stick refuses: $(cat "$W/err")"
  status=0
  (cd "$stick/refused" && "$replay" --keys "$printing" --printer "pdf:layout 12:30.pdf") \
    2>"$W/err" || status=$?
  [ "$status" = 2 ] || fail "$kind: a PDF printer's name the stick refuses: status $status"
  grep -q "printer pdf:layout 12:30.pdf: no file of this name can be made there" "$W/err" ||
    fail "$kind: a PDF printer's name the stick refuses: $(cat "$W/err")"
  [ -z "$(listing "$stick/refused")" ] ||
    fail "$kind: a name the stick refuses left $(listing "$stick/refused")"

  # SIGTERM while the book is written again under its own name (the second fsync: the first is
  # its temporary file's).
  if command -v strace >/dev/null && strace -f -qq -o /dev/null true 2>/dev/null; then
    mkdir "$stick/stopped"
    status=0
    (cd "$stick/stopped" && strace -f -qq -o /dev/null -e trace=fsync \
      -e inject=fsync:signal=TERM:when=2 "$replay" --problem "$problem" --keys '{Space}' \
      --book run.html) || status=$?
    [ "$status" = 143 ] || fail "$kind: SIGTERM while the book is written: status $status"
    [ "$(listing "$stick/stopped")" = "run.html " ] ||
      fail "$kind: SIGTERM while the book is written left $(listing "$stick/stopped")"
    same_as_on_disk "$stick/stopped/run.html" "$W/disk/stopped/run.html" ||
      fail "$kind: SIGTERM while the book is written: the book is not whole"
  else
    echo "$kind: no strace that can trace: SIGTERM mid-write not checked"
  fi

  left=$(cd "$stick" && find . -name '.*' ! -name .)
  [ -z "$left" ] || fail "$kind: temporary files left: $left"
  echo "$kind: all checks passed"
done
