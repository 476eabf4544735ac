# Shared by the end-to-end scripts that drive the built program with xdotool under Xvfb.
# The script defines fail(), sets $prog, $work and $pid before it uses these.

# Polls a command until it succeeds (at most about $2 seconds, default 20).
wait_for() {
  local what="$1" limit="${2:-20}" i
  for i in $(seq 1 $((limit * 10))); do
    eval "$what" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# The id of a visible window of the program whose title matches the regular expression.
window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }
# Gives a window the keyboard focus and makes sure it keeps it (without a window manager a window
# that is just closing or opening can take the focus back a moment later).
focus() {
  local i
  for i in $(seq 1 20); do
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null
    sleep 0.25
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && { sleep 0.1; [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0; }
  done
  fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) does not keep the focus"
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.15; }
# Starts the program with the given arguments and waits for its main window ($main).
start_program() {
  "$prog" "$@" >>"$work/out.txt" 2>&1 &
  pid=$!
  main=""
  for _ in $(seq 1 600); do
    main=$(window 'Zov Floppy$')
    [ -n "$main" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended at start: $(tail -n5 "$work/out.txt")"
    sleep 0.1
  done
  [ -n "$main" ] || fail "no main window appeared"
  sleep 0.8
}
# Ends the program with Alt-F4 and checks that it ended cleanly.
end_program() {
  focus "$main"
  key alt+F4
  wait_for "! kill -0 $pid" 20 || fail "the program did not end on Alt-F4"
  wait "$pid"
  local rc=$?
  pid=""
  [ "$rc" -eq 0 ] || fail "exit status $rc"
}
