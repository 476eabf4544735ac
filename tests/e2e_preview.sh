#!/usr/bin/env bash
# The toolpath preview from the keyboard: the program is started with a program file, F5 opens
# the preview beside the editor, typing a block in the editor is drawn after the pause.
# A screenshot of each step goes to $E2E_OUT (default <build>/e2e_preview).
# Usage: e2e_preview.sh <zovfloppy> <source dir> <build dir>
set -u
prog="$(readlink -f "$1")"
build="$(readlink -f "$3")"
out="${E2E_OUT:-$build/e2e_preview}"
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d /tmp/zovprev.XXXXXX)"
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config" NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME"
cd "$work"
fail() { echo "FAIL: $*"; import -window root "$out/FEHLER.png" 2>/dev/null; exit 1; }
wait_window() {  # name pattern
  local w=""
  for _ in $(seq 1 100); do
    w=$(xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# A program file as the controller writes it: 53-byte header, text, end marker, space fill.
{
  printf '%%%52s' ""
  printf 'N10 G0 X0 Y0 Z5\nN20 G1 Z-1 F200\nN30 X60\nN40 G3 X60 Y40 R20\nN50 G1 X0\nN60 Y0\nN70 G0 Z5\n'
  printf ':\032'
} >TEIL.prog
size=$(stat -c %s TEIL.prog)
head -c $(( (128 - size % 128) % 128 )) /dev/zero | tr '\0' ' ' >>TEIL.prog

"$prog" TEIL.prog >"$work/out.txt" 2>&1 &
pid=$!
main=$(wait_window '^TEIL.prog – ') || fail "no main window with the program"
sleep 0.5
xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
sleep 0.3
xdotool key --clearmodifiers F5
prev=$(wait_window '^Vorschau - TEIL.prog$') || fail "F5 opened no preview"
sleep 0.5
import -window root "$out/01_vorschau.png"
# Typing into the editor: the new block is drawn once typing pauses.
xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 30 'N80 G0 X-30 Y-20'
xdotool key Return
sleep 1.5
import -window root "$out/02_getippt.png"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
grep -q 'frm_preview.cpp:[0-9]*(' access.log || fail "no trace line of the preview command"
echo "PASS"
