#!/usr/bin/env bash
# Runs a command on a private Xvfb server. The server picks a free display number itself
# (-displayfd), so tests started in parallel never share or fight over a display, which
# `xvfb-run -a` cannot promise (two runs can choose the same number at the same moment).
# The server does not reset when its last client leaves (-noreset): a test that runs a short
# client (xdotool) and then starts the program would otherwise meet a server in the middle of
# its reset, and GTK could not open the display.
# Usage: with-xvfb.sh [-s "server arguments"] command [args...]
set -u
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then server_args="$2"; shift 2; fi
dir="$(mktemp -d "${TMPDIR:-/tmp}/zovxvfb.XXXXXX")" || exit 1
auth="$dir/auth"
: >"$auth"
xauth -f "$auth" add :0 . "$(mcookie)" >/dev/null 2>&1
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkfifo "$dir/fd"
# shellcheck disable=SC2086
Xvfb -displayfd 3 $server_args -noreset -nolisten tcp -auth "$auth" 3>"$dir/fd" 2>"$dir/log" &
xvfb_pid=$!
display=""
read -r -t 30 display <"$dir/fd"
if [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start: $(tail -n3 "$dir/log")" >&2
  exit 1
fi
# The cookie was made for :0; give it to the display the server chose.
cookie=$(xauth -f "$auth" list 2>/dev/null | awk 'NR==1 {print $3}')
xauth -f "$auth" add ":$display" . "$cookie" >/dev/null 2>&1
DISPLAY=":$display" XAUTHORITY="$auth" "$@"
rc=$?
exit $rc
