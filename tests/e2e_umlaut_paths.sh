#!/usr/bin/env bash
# Paths with umlauts, the way a user meets them: the built program started under Xvfb with a
# program file and then a project in a folder "Übung-Äöß" named on the command line, "Path"
# pointing at that folder, and the keyboard. Once under a German UTF-8 locale and once under
# C.UTF-8. Checks the saved bytes, the stores and "Lasproject" in the configuration.
# Usage: e2e_umlaut_paths.sh <zovfloppy> <source dir> <build dir>
set -u
prog="$(readlink -f "$1")"
src="$(readlink -f "$2")"
build="$(readlink -f "$3")"
zovdisk="$build/zovdisk"
out="${E2E_OUT:-$build/e2e_umlaut_paths}"
rm -rf "$out"
mkdir -p "$out"
root="$(mktemp -d /tmp/zovumlaut.XXXXXX)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($LANG): $*"
  import -window root "$out/FEHLER.png" 2>/dev/null
  exit 1
}
. "$src/tests/support/e2e_lib.sh"
# A program file: 53-byte header, text, end marker, space fill to 128.
progfile() {
  { printf '%%'; printf '%52s' ''; printf '%s' "$1"; printf ':\032'; } >"$2"
  local n
  n=$(stat -c %s "$2")
  printf "%$(( (n / 128 + 1) * 128 - n ))s" '' >>"$2"
}

xdotool mousemove 1270 1010 2>/dev/null
for loc in de_DE.UTF-8 C.UTF-8; do
  work="$root/$loc"
  folder="$work/Übung-Äöß"
  mkdir -p "$folder" "$work/.config"
  export HOME="$work" XDG_CONFIG_HOME="$work/.config" NO_AT_BRIDGE=1 LANG="$loc" LC_ALL="$loc"
  cd "$work"
  conf="$XDG_CONFIG_HOME/Zov Floppy.conf"
  printf 'Path=%s\nWidth=900\nHeight=600\n' "$folder" >"$conf"
  file="$folder/Fräsen-Öß.prog"
  progfile $'N10 G0 X0\n' "$file"

  # 1. The program file named on the command line opens; Ctrl-S saves it where it is.
  start_program "$file"
  title=$(xdotool getwindowname "$main")
  [ "$title" = "Fräsen-Öß.prog – Zov Floppy" ] || fail "title is \"$title\""
  focus "$main"
  key ctrl+End
  xdotool type --delay 40 "N20 M30"
  key Return
  key ctrl+s
  wait_for "grep -q 'N20 M30' '$file'" 10 || fail "Ctrl-S did not save into $file"
  import -window root "$out/${loc}_gespeichert.png" 2>/dev/null
  end_program
  want=$(mktemp)
  progfile $'N10 G0 X0\nN20 M30\n' "$want"
  cmp -s "$want" "$file" || fail "saved bytes differ: $(od -c "$file" | head -n5)"
  rm -f "$want"
  # The settings folder "Path" took the stores and the trace log.
  [ -s "$folder/hd.prj" ] || fail "no hd.prj in \"Path\""
  [ -s "$folder/access.log" ] || fail "no access.log in \"Path\""

  # 2. A project named on the command line opens and becomes "Lasproject" ...
  project="$folder/Maß-Ä.prj"
  cp "$folder/hd.prj" "$project"
  start_program "$project"
  end_program
  grep -qxF "Lasproject=$project" "$conf" || fail "Lasproject: $(grep Lasproject "$conf")"
  # ... and opens again at the next start (a failed open would empty "Lasproject").
  start_program
  end_program
  grep -qxF "Lasproject=$project" "$conf" || fail "Lasproject after a restart: $(grep Lasproject "$conf")"
  if grep -q 'konnte nicht' "$work/out.txt"; then fail "$(cat "$work/out.txt")"; fi
done
echo "PASS"
