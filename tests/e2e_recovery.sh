#!/usr/bin/env bash
# Nothing typed is lost when the program is killed: the built program under Xvfb, a program file
# opened from the command line, a line typed, 30 seconds for the program to keep it, kill -9, a
# new start that offers it back; Return takes "Wiederherstellen", Ctrl-S saves what was typed.
# Usage: e2e_recovery.sh <zovfloppy> <source dir> <build dir>
set -u
prog="$(readlink -f "$1")"
src="$(readlink -f "$2")"
work="$(mktemp -d /tmp/zovrec.XXXXXX)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
. "$src/tests/support/e2e_lib.sh"
export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/share" NO_AT_BRIDGE=1
mkdir -p "$XDG_CONFIG_HOME"
cd "$work"
printf 'Path=%s\n' "$work" >"$XDG_CONFIG_HOME/Zov Floppy.conf"
rec="$XDG_DATA_HOME/zovfloppy/wiederherstellung"
# A program file: 53-byte header, text, end marker, space fill to 128.
{ printf '%%'; printf '%52s' ''; printf 'N10 G0 X0\n'; printf ':\032'; } >KONTUR.prog
n=$(stat -c %s KONTUR.prog)
printf "%$(( (n / 128 + 1) * 128 - n ))s" '' >>KONTUR.prog
title() { xdotool getwindowname "$main" 2>/dev/null; }

start_program "$work/KONTUR.prog"
wait_for '[ "$(title)" = "KONTUR.prog – Zov Floppy" ]' 20 || fail "title is \"$(title)\""
focus "$main"
key ctrl+End
xdotool type --delay 40 "N20 G1 X42"
key Return
wait_for '[ "$(title)" = "*KONTUR.prog – Zov Floppy" ]' 10 || fail "no mark of the change: \"$(title)\""
# The program keeps the change within 30 seconds (some slack for a loaded machine).
wait_for 'ls "$rec"/*.rec' 60 || fail "no record of the unsaved change in $rec"
grep -aq "N20 G1 X42" "$rec"/*.rec || fail "the record lacks the typed line"
kill -9 "$pid"
wait "$pid" 2>/dev/null
pid=""
grep -q "N20" KONTUR.prog && fail "the file was saved without being asked to"

# The next start asks; Return is "Wiederherstellen".
"$prog" >>"$work/out.txt" 2>&1 &
pid=$!
ask=""
for _ in $(seq 1 300); do
  ask=$(window '^Wiederherstellen$')
  [ -n "$ask" ] && break
  sleep 0.1
done
[ -n "$ask" ] || fail "no recovery question at the next start"
main=$(window 'Zov Floppy$')
focus "$ask"
key Return
wait_for '[ "$(title)" = "*KONTUR.prog – Zov Floppy" ]' 20 || fail "not restored: \"$(title)\""
focus "$main"
key ctrl+s
wait_for 'grep -q "N20 G1 X42" KONTUR.prog' 10 || fail "the restored text was not saved into the file"
wait_for '[ "$(title)" = "KONTUR.prog – Zov Floppy" ]' 10 || fail "still marked after saving: \"$(title)\""
end_program
ls "$rec"/*.rec >/dev/null 2>&1 && fail "records left after a clean end: $(ls "$rec")"
echo "PASS"
