#!/usr/bin/env bash
# A user's day, driven only with the keyboard (xdotool) on the built program under Xvfb:
#  1. choose a disk image as drive in "Laufwerk wählen" and format it as 1.44 MB,
#  2. make a program and a subprogram from the templates, add both to a new project, name them
#     in the tree and save the project under a name,
#  3. write the project onto the disk,
#  4. read the disk back and copy a program from the floppy store to the HD store (context menu
#     key in the tree),
#  5. open that program from the HD store, change it (an umlaut and a "€", which saving refuses),
#     save it into the store, end the program and start it again,
#  6. check the files left behind: HD store, disk image (read with zovdisk), project file,
#     configuration and the trace log.
# A screenshot of every step goes to the output folder ($E2E_OUT, default <build>/e2e_day).
# Usage: e2e_day.sh <zovfloppy> <source dir> <build dir>
set -u
prog="$(readlink -f "$1")"
src="$(readlink -f "$2")"
build="$(readlink -f "$3")"
zovdisk="$build/zovdisk"
out="${E2E_OUT:-$build/e2e_day}"
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d /tmp/zovday.XXXXXX)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  cp "$work/access.log" "$out/access.log" 2>/dev/null
  cp "$work/.config/Zov Floppy.conf" "$out/config.txt" 2>/dev/null
  cp "$work"/*.prj "$work/out.txt" "$out/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config" NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME"
cd "$work"
conf="$XDG_CONFIG_HOME/Zov Floppy.conf"
log="$work/access.log"
img="$work/tag.img"
prj="$work/tagesarbeit.prj"

step=0
shot() {
  step=$((step + 1))
  import -window root "$out/$(printf %02d "$step")_$1.png" 2>/dev/null
}
fail() {
  echo "FAIL: $*"
  shot FEHLER
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    echo "  open window: $(xdotool getwindowname "$w" 2>/dev/null)"
  done
  exit 1
}
[ -x "$zovdisk" ] || fail "no zovdisk in $build"

. "$src/tests/support/e2e_lib.sh"
wait_window() {
  local id=""
  for _ in $(seq 1 200); do
    id=$(window "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
wait_gone() { wait_for "[ -z \"\$(window '$1')\" ]" "${2:-20}"; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.15; }
# Opens a menu with Alt and its mnemonic and waits for it to be on the screen (GTK shows menus
# as windows of their own, titled after the program), then picks the item by its mnemonic.
menu() {
  local open
  focus "$main"
  key "alt+$1"
  wait_for "[ -n \"\$(window '^zovfloppy\$')\" ]" 5 || fail "menu alt+$1 did not open"
  sleep 0.2
  shift
  local k
  for k in "$@"; do
    key "$k"
    sleep 0.3
  done
}
# Answers a message box: waits for it by its caption, gives it the focus, sends the keys.
answer() {
  local box
  box=$(wait_window "$1") || fail "no message box \"$1\""
  sleep 0.3
  shot "$2"
  focus "$box"
  shift 2
  key "$@"
  wait_gone "$1" || fail "message box \"$1\" stayed open"
}
# Gives the tree of stores the keyboard focus. Ctrl-Tab moves the focus between the editor and
# the tree; a Shift press tells which one has it, since every key in the tree leaves a trace line.
tree_lines() { grep -c '^frm_tree.cpp:' "$log"; }
focus_tree() {
  local before
  focus "$main"
  for _ in 1 2 3; do
    before=$(tree_lines)
    key shift
    sleep 0.3
    [ "$(tree_lines)" -gt "$before" ] && return 0
    key ctrl+Tab
    sleep 0.2
  done
  fail "the tree does not take the keyboard focus"
}
# Project or store listing as "Type Name Bytes" lines.
prj_ls() { "$zovdisk" prj ls "$1" 2>&1; }

# Big enough for readable screenshots; the templates come from the source tree.
cat >"$conf" <<EOF
NewProgramm=$src/data/new.prog
NewUProgramm=$src/data/new.uprog
Width=1000
Height=700
SashPos=260
Abgleich=0
EOF
# Keep the pointer away from the window, so that no tool tip gets in the way.
xdotool mousemove 1270 1010 2>/dev/null

# ---------------------------------------------------------------- run 1
start_program
shot start

# 1. The image as drive, 1.44 MB, then format it.
menu i l
dlg=$(wait_window '^Laufwerk wählen$') || fail "the drive dialog did not open"
sleep 0.3
focus "$dlg"
# The focus starts on "Laufwerk A:"; the arrow keys move through the radio group.
key Down Down
# Back from the radio group into the path field, which "Disketten Image:" has enabled.
key shift+Tab
type_text "$img"
# Forward: radio group, size check box (tick it), "Abbrechen", "OK".
key Tab Tab space Tab Tab
shot laufwerk_waehlen
key space
wait_gone '^Laufwerk wählen$' || fail "the drive dialog stayed open"
grep -qx 'drive=x' "$conf" || fail "drive not stored as image: $(grep drive "$conf")"
grep -qxF "virtuellpath=$img" "$conf" || fail "image path not stored: $(grep virtuellpath "$conf")"
grep -qx '1.44MB=x' "$conf" || fail "1.44 MB not stored: $(grep 1.44MB "$conf")"

menu i f
wait_for "[ \"\$(stat -c %s '$img')\" = 1474560 ] && '$zovdisk' check '$img'" 30 ||
  fail "the image was not formatted: $("$zovdisk" check "$img" 2>&1)"
wait_gone '^Formatieren$' || fail "the progress dialog of formatting stayed open"
sleep 0.3
shot formatiert
"$zovdisk" check "$img" | grep -q '1.44MB, 0 Dateien' || fail "not an empty 1.44 MB disk: $("$zovdisk" check "$img")"

# 2. A program from the template, typed lines (Enter marks it changed).
focus "$main"
key ctrl+n
wait_window '^new.prog – ' >/dev/null || fail "no new program from the template"
sleep 0.3
type_text "G90 G0 X10 Y20"
key Return
type_text "G1 Z-5 F100"
key Return
type_text "G0 Z50"
key Return
shot neues_programm

# A new project; the document goes in as "NEU" (a name with a dot breaks the name rule).
menu p n
sleep 0.5
menu p a h
answer '^Ungültiger Name$' name_regel Return
sleep 0.3
# The project's folder "Unterprogramme" is the last item of the tree; the program is above it.
focus_tree
key End Up F2
sleep 0.5
key ctrl+a
type_text "BOHRUNG"
key Return
sleep 0.3
shot programm_im_projekt

# A subprogram the same way; the changed program is closed without saving to a file (it is in
# the project already).
focus "$main"
key ctrl+shift+n
answer '^Speichern\?$' frage_speichern alt+n
wait_window '^new.uprog – ' >/dev/null || fail "no new subprogram from the template"
sleep 0.3
focus "$main"
type_text "G0 X0 Y0"
key Return
type_text "G2 X20 Y0 I10 J0"
key Return
menu p a h
answer '^Ungültiger Name$' name_regel_2 Return
sleep 0.3
focus_tree
key End F2
sleep 0.5
key ctrl+a
type_text "TASCHE"
key Return
sleep 0.3
shot unterprogramm_im_projekt

# Save the project under a name.
menu p u
fd=$(wait_window '^Projekt speichern$') || fail "no save dialog for the project"
sleep 0.5
focus "$fd"
type_text "$prj"
shot projekt_speichern
key Return
wait_gone '^Projekt speichern$' || fail "the save dialog stayed open"
wait_for "[ -s '$prj' ]" 10 || fail "no project file"
listing=$(prj_ls "$prj")
echo "$listing" | grep -Eq '^Programm +BOHRUNG ' || fail "project lacks BOHRUNG: $listing"
echo "$listing" | grep -Eq '^Unterprogramm +TASCHE ' || fail "project lacks TASCHE: $listing"
echo "$listing" | grep -q '^2 Dateien' || fail "project does not hold two files: $listing"
grep -qxF "Lasproject=$prj" "$conf" || fail "Lasproject not set: $(grep Lasproject "$conf")"

# 3. The project onto the disk; the open subprogram has unsaved lines: not saved to a file.
menu p d
answer '^Speichern\?$' frage_vor_schreiben alt+n
wait_for "'$zovdisk' ls '$img' | grep -q '^2 Dateien'" 30 || fail "the disk does not hold the project: $("$zovdisk" ls "$img" 2>&1)"
wait_gone '^Diskette schreiben$' || fail "the progress dialog of writing stayed open"
sleep 0.3
shot auf_diskette

# 4. Read the disk back into the floppy store.
menu i e
wait_for "prj_ls '$work/floppy.prj' | grep -q '^2 Dateien'" 30 || fail "floppy.prj not written: $(prj_ls "$work/floppy.prj")"
wait_gone '^Diskette einlesen$' || fail "the progress dialog of reading stayed open"
sleep 0.3
shot eingelesen

# Copy BOHRUNG from the floppy store to the HD store: tree item "Floppy" > "Programme" >
# "BOHRUNG", context menu key, "&Kopieren nach", "HD".
focus_tree
key Home Down Down Down
sleep 0.3
key Menu
wait_for "[ -n \"\$(window '^zovfloppy\$')\" ]" 5 || fail "the context menu key opened no menu"
sleep 0.3
shot kontextmenue
key k
sleep 0.4
shot kopieren_nach
key Return
wait_for "prj_ls '$work/hd.prj' | grep -Eq '^Programm +BOHRUNG '" 10 || fail "BOHRUNG not copied to the HD store: $(prj_ls "$work/hd.prj")"
sleep 0.3
shot auf_hd_kopiert

# 5. Open BOHRUNG from the HD branch ("HD" > "Programme" > "BOHRUNG"), change it, save it.
focus_tree
key Home h Down Down
key Return
wait_window '^BOHRUNG – ' >/dev/null || fail "BOHRUNG did not open from the tree"
sleep 0.3
focus "$main"
key ctrl+End
# An umlaut and a character without a single byte ("€", AltGr+E): saving is refused, the "€" is
# selected; Delete takes it out and the program saves with the umlaut as its one byte.
type_text "M30 ä€"
key ctrl+s
answer '^Fehler$' euro_abgelehnt Return
focus "$main"
key Delete
key Return
key ctrl+s
mkdir -p "$work/hd_out"
wait_for "'$zovdisk' prj get '$work/hd.prj' BOHRUNG -o '$work/hd_out' -f && grep -q 'M30 ' '$work/hd_out/BOHRUNG.prog'" 10 ||
  fail "the changed program did not reach the HD store"
shot geaendert_gespeichert
end_program

# ---------------------------------------------------------------- run 2
start_program
shot neustart
# The project is open again: its subprogram, the last item of the tree, opens from it.
focus_tree
key End Return
wait_window '^TASCHE – ' >/dev/null || fail "the project did not open again at start"
sleep 0.3
shot projekt_wieder_offen
end_program

# ---------------------------------------------------------------- 6. the files left behind
# The HD store holds the changed program: the copied text, the new line, the end marker.
rm -rf "$work/hd_out"
mkdir -p "$work/hd_out"
"$zovdisk" prj get "$work/hd.prj" BOHRUNG -o "$work/hd_out" >/dev/null 2>&1 || fail "BOHRUNG not in hd.prj"
hdfile="$work/hd_out/BOHRUNG.prog"
# (the template's text is one empty line, which stays below the typed lines)
text=$(tail -c +54 "$hdfile" | tr -d '\000' | LC_ALL=C sed 's/:\x1a.*//')
want=$(printf 'G90 G0 X10 Y20\nG1 Z-5 F100\nG0 Z50\n\nM30 \344\n')
[ "$text" = "$want" ] || fail "HD text differs: $(printf %q "$text")"
cmp -s -n 53 "$hdfile" "$src/data/new.prog" || fail "HD record lost the program header"
# No byte of the program was re-encoded: the umlaut is the one byte 0xE4, no UTF-8 anywhere.
[ "$(LC_ALL=C grep -c $'\xc3\|\xe2\x82' "$hdfile")" -eq 0 ] || fail "UTF-8 bytes in the saved program"
[ $(( $(stat -c %s "$hdfile") % 128 )) -eq 0 ] || fail "HD record not whole records"
# Nothing else went into the HD store.
prj_ls "$work/hd.prj" | grep -q '^1 Dateien\|^1 Datei' || fail "hd.prj: $(prj_ls "$work/hd.prj")"

# The disk holds the project's files byte for byte (a partial last record reads back with zero
# fill up to 128), and the floppy store holds what the disk holds.
mkdir -p "$work/disk_out" "$work/prj_out" "$work/flp_out"
"$zovdisk" get "$img" -o "$work/disk_out" >/dev/null || fail "zovdisk get failed"
"$zovdisk" prj get "$prj" -o "$work/prj_out" >/dev/null || fail "zovdisk prj get of the project failed"
"$zovdisk" prj get "$work/floppy.prj" -o "$work/flp_out" >/dev/null || fail "zovdisk prj get of floppy.prj failed"
"$zovdisk" check "$img" | grep -q 'keine Probleme' || fail "disk check: $("$zovdisk" check "$img")"
for f in BOHRUNG.prog TASCHE.uprog; do
  p="$work/prj_out/$f"
  d="$work/disk_out/$f"
  [ -f "$p" ] || fail "$f missing in the project"
  [ -f "$d" ] || fail "$f missing on the disk"
  n=$(stat -c %s "$p")
  [ "$n" -gt 53 ] || fail "$f in the project is empty"
  padded=$(( (n + 127) / 128 * 128 ))
  [ "$(stat -c %s "$d")" -eq "$padded" ] || fail "$f: $(stat -c %s "$d") bytes on disk, project $n"
  cmp -s -n "$n" "$p" "$d" || fail "$f on the disk differs from the project"
  [ -z "$(tail -c +$((n + 1)) "$d" | tr -d '\000')" ] || fail "$f: fill after the file is not zero"
  cmp -s "$d" "$work/flp_out/$f" || fail "$f in floppy.prj differs from the disk"
done
grep -q 'G1 Z-5 F100' "$work/prj_out/BOHRUNG.prog" || fail "the typed lines are not in the project"
grep -q 'G2 X20 Y0 I10 J0' "$work/prj_out/TASCHE.uprog" || fail "the subprogram's lines are not in the project"

# The project opens again at the next start.
grep -qxF "Lasproject=$prj" "$conf" || fail "Lasproject after the second run: $(grep Lasproject "$conf")"

# One clean block per run in the trace log.
[ "$(grep -c '^Log Start$' "$log")" -eq 2 ] || fail "not two 'Log Start' lines"
[ "$(grep -c '^Log End$' "$log")" -eq 2 ] || fail "not two 'Log End' lines"
version=$(sed -n 's/^project(ZovFloppy VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
awk -v version="$version" 'BEGIN { inblock = 0; bad = 0 }
     /^Log Start$/ { if (inblock) bad = 1; inblock = 1; getline v; if (v != "Version: " version) bad = 1; next }
     /^Log End$/ { if (!inblock) bad = 1; inblock = 0; next }
     { if (!inblock) bad = 1; else if ($0 !~ /^[A-Za-z0-9_]+\.(cpp|h):[0-9]+/) bad = 1 }
     END { exit bad || inblock }' "$log" || fail "the trace log has no clean block per run"
[ "$(tail -n1 "$log")" = "Log End" ] || fail "the log does not end with 'Log End'"
# The second run opened the project file and the document from it.
block2=$(awk '/^Log Start$/ { n++ } n == 2' "$log")
# (the trace line of openprj carries the line number of its ZXTRACE in the source)
openprj_line=$(awk '/void Project2Frm::openprj\(/ { f = 1 } f && /ZXTRACE/ { print NR; exit }' "$src/project/frm_project.cpp")
[ -n "$openprj_line" ] || fail "openprj not found in the source"
echo "$block2" | grep -q "^frm_project.cpp:$openprj_line()" || fail "no project opened in the second run's log"
echo "PASS"
