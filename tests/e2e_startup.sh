#!/usr/bin/env bash
# Starts the built program as a process, waits for its window, ends it with Alt-F4 the way a
# person would, and checks the trace log block and the stored geometry.
set -u
prog="$1"
work="$(mktemp -d /tmp/zove2e.XXXXXX)"
trap 'kill $pid 2>/dev/null; cp "$work/access.log" /tmp/e2e_last.log 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config" NO_AT_BRIDGE=1
mkdir -p "$XDG_CONFIG_HOME"
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

"$prog" >"$work/out.txt" 2>&1 &
pid=$!
win=""
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --pid "$pid" --name '^Zov Floppy$' 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no main window appeared"
sleep 0.5
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 0.2
xdotool key --clearmodifiers alt+F4
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on Alt-F4"
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"

log="$work/access.log"
[ -f "$log" ] || fail "no access.log"
[ "$(head -n1 "$log")" = "Log Start" ] || fail "log does not start with 'Log Start'"
[ "$(sed -n 2p "$log")" = "Version: 0.2.1.555" ] || fail "no version line"
[ "$(tail -n1 "$log")" = "Log End" ] || fail "log does not end with 'Log End'"
conf="$XDG_CONFIG_HOME/Zov Floppy.conf"
for key in Width Height X Y SashPos; do
  grep -q "^$key=" "$conf" || fail "no $key stored"
done
# A first start fits the screen (1280 x 1024): 80 % of it, the tree's pane wider than 100.
grep -q '^Width=1024$' "$conf" || fail "width not 1024: $(grep Width "$conf")"
grep -q '^Height=819$' "$conf" || fail "height not 819: $(grep Height "$conf")"
sash=$(sed -n 's/^SashPos=//p' "$conf")
[ "$sash" -gt 100 ] || fail "sash not wider than 100: $sash"
[ -f "$work/hd.prj" ] || fail "no hd.prj in the working directory"
echo "PASS"
