#!/usr/bin/env bash
# The Debian package as a user and Debian's tools see it:
#  1. `cmake --install` puts every file in its place;
#  2. cpack makes zovfloppy_*.deb and zovfloppy-dbgsym_*.ddeb; lintian finds no error and no
#     warning in either, desktop-file-validate accepts the desktop entry, appstreamcli the
#     metainfo (--no-net: there is no network here, so its URLs are not fetched);
#  3. installed for real (as root, where it is not installed already): the MIME types answer
#     through xdg-mime for projects (by name and by the magic "vkprj_v100"), programs and
#     subprograms, with the program as their default; man -w finds both manual pages and
#     zovdisk's page has a section for every command of `zovdisk --help`; bash completion offers
#     the commands, the options and the files of each kind; the debug symbols match the
#     programs; the program starts, makes a new program from its installed template (Ctrl-N),
#     and its main window with a project and a program is the metainfo's screenshot
#     (<build>/screenshots/zovfloppy-hauptfenster.png);
#  4. removed, nothing of it is left and the MIME and desktop databases no longer name it.
# Usage: e2e_package.sh <zovfloppy> <source dir> <build dir>
set -u
prog="$1"; src="$(readlink -f "$2")"; build="$(readlink -f "$3")"
work="$(mktemp -d /tmp/zovpkg.XXXXXX)"
pkg_installed=0
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ "$pkg_installed" = 1 ] && dpkg -P zovfloppy-dbgsym zovfloppy >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== [${SECONDS} s] $*"; }
# dpkg, waiting while another dpkg or apt holds the lock (up to two minutes).
dpkg_wait() {
  local i
  for i in $(seq 1 120); do
    dpkg "$@" >"$work/dpkg.log" 2>&1 && return 0
    grep -q 'lock' "$work/dpkg.log" || { cat "$work/dpkg.log"; return 1; }
    sleep 1
  done
  cat "$work/dpkg.log"
  return 1
}

step "cmake --install"
stage="$work/stage/usr"
cmake --install "$build" --prefix "$stage" >/dev/null || fail "cmake --install"
for f in bin/zovfloppy bin/zovdisk share/zovfloppy/new.prog share/zovfloppy/new.uprog \
         share/applications/zovfloppy.desktop share/mime/packages/zovfloppy.xml \
         share/metainfo/de.zovwerkstatt.zovfloppy.metainfo.xml \
         share/bash-completion/completions/zovdisk share/man/man1/zovfloppy.1.gz \
         share/man/man1/zovdisk.1.gz share/man/en/man1/zovfloppy.1.gz share/man/en/man1/zovdisk.1.gz \
         share/locale/en/LC_MESSAGES/zovfloppy.mo share/doc/zovfloppy/copyright share/doc/zovfloppy/changelog.gz \
         share/icons/hicolor/scalable/apps/zovfloppy.svg; do
  [ -f "$stage/$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 96 128 256; do
  for icon in apps/zovfloppy mimetypes/application-x-zov-project mimetypes/application-x-zov-program \
              mimetypes/application-x-zov-subprogram; do
    png="$stage/share/icons/hicolor/${size}x${size}/$icon.png"
    [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] || fail "icon $png is not ${size}x${size}"
    [ -f "$stage/share/icons/hicolor/scalable/$icon.svg" ] || fail "no SVG for $icon"
  done
done
cmp -s "$src/data/new.prog" "$stage/share/zovfloppy/new.prog" || fail "template differs"
grep -q '^Exec=zovfloppy' "$stage/share/applications/zovfloppy.desktop" || fail "desktop entry"

step "cpack"
( cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/deb/zovfloppy_*.deb 2>/dev/null | head -n1)
ddeb=$(ls "$work"/deb/zovfloppy-dbgsym_*.ddeb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no .deb built"
[ -n "$ddeb" ] || fail "no -dbgsym .ddeb built"
dpkg-deb -c "$deb" >"$work/contents.txt" || fail "package unreadable"
grep -q './usr/bin/zovfloppy$' "$work/contents.txt" || fail "package lacks /usr/bin/zovfloppy"
grep -q './usr/share/zovfloppy/new.prog$' "$work/contents.txt" || fail "package lacks the templates"
dpkg-deb -f "$deb" Depends | grep -q 'libwx' || fail "package does not depend on wxWidgets"
dpkg-deb -f "$deb" Description | grep -q 'Zov Floppy ist' || fail "no German extended description"
! dpkg-deb -f "$deb" Maintainer | grep -q '@localhost' || fail "maintainer at localhost"
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  # The MIME, desktop and icon databases are refreshed by the triggers of their packages.
  [ ! -e "$work/control/$script" ] || fail "the package has a $script script"
done
file "$work/stage/usr/bin/zovdisk" | grep -q 'not stripped' || fail "cmake --install stripped the programs"

step "lintian, desktop-file-validate, appstreamcli validate"
lintian --fail-on error,warning --tag-display-limit 0 -I "$deb" "$ddeb" >"$work/lintian.txt" 2>&1
lintian_rc=$?
grep -v '^running with root privileges' "$work/lintian.txt"
[ $lintian_rc -eq 0 ] || fail "lintian found errors or warnings"
grep -q '^[EW]:' "$work/lintian.txt" && fail "lintian: errors or warnings"
desktop-file-validate "$stage/share/applications/zovfloppy.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$stage/share/metainfo/de.zovwerkstatt.zovfloppy.metainfo.xml" \
  >"$work/appstream.txt" 2>&1
as_rc=$?
cat "$work/appstream.txt"
[ $as_rc -eq 0 ] || fail "appstreamcli validate"
grep -q '^[EW]:' "$work/appstream.txt" && fail "appstreamcli: errors or warnings"

# 3. Install and use it for real where this is allowed (root, not installed already). Package
# tests of other build folders on this machine wait for each other here.
exec 9>/tmp/zovfloppy-package-test.lock
flock -w 900 9 || fail "another package test holds /tmp/zovfloppy-package-test.lock"
if [ "$(id -u)" -ne 0 ] || dpkg -s zovfloppy >/dev/null 2>&1 || [ -e /usr/bin/zovfloppy ]; then
  echo "note: package not installed for real (not root, or already installed)"
  step "done"
echo PASS
  exit 0
fi
for tool in xdg-mime mimetype update-mime-database update-desktop-database man; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done
step "dpkg -i"
dpkg_wait -i "$deb" "$ddeb" || fail "dpkg -i"
pkg_installed=1
[ -x /usr/bin/zovfloppy ] && [ -x /usr/bin/zovdisk ] || fail "programs not installed"
/usr/bin/zovdisk --help >/dev/null || fail "installed zovdisk does not run"

# A user of their own, with no settings and no MIME choices yet.
home="$work/home"; mkdir -p "$home/.config" "$home/leer" "$home/files/Unterordner"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CURRENT_DESKTOP= NO_AT_BRIDGE=1
files="$home/files"
/usr/bin/zovdisk prj put "$files/Werkstatt.prj" "$src/data/new.prog" >/dev/null || fail "zovdisk prj put"
cp "$files/Werkstatt.prj" "$files/sicherung.bak"
cp "$src/data/new.prog" "$files/WELLE.prog"
cp "$src/data/new.uprog" "$files/BOHREN.uprog"
cp "$src/data/new.prog" "$files/GROSS.PROG"
printf 'PROJCS["kein Zov-Projekt"]\n' >"$files/karte.txt"

step "MIME types, manual pages, completion, debug symbols"
# MIME types: by name, by content (a project under another name), and the program as default.
check_type() {  # file, expected type
  local got
  got=$(xdg-mime query filetype "$1" 2>&1)
  [ "$got" = "$2" ] || fail "xdg-mime query filetype $(basename "$1"): \"$got\", expected $2"
}
check_type "$files/Werkstatt.prj" application/x-zov-project
check_type "$files/sicherung.bak" application/x-zov-project
check_type "$files/WELLE.prog" application/x-zov-program
check_type "$files/BOHREN.uprog" application/x-zov-subprogram
check_type "$files/karte.txt" text/plain
for type in application/x-zov-project application/x-zov-program application/x-zov-subprogram; do
  got=$(xdg-mime query default "$type")
  [ "$got" = zovfloppy.desktop ] || fail "default for $type is \"$got\", not zovfloppy.desktop"
  grep -q "^$type=.*zovfloppy.desktop" /usr/share/applications/mimeinfo.cache || fail "$type not in mimeinfo.cache"
  # The type has a comment in German and its icon is installed.
  icon=${type//\//-}
  [ -f "/usr/share/icons/hicolor/scalable/mimetypes/$icon.svg" ] || fail "no icon $icon"
  grep -q "Zov-" "/usr/share/mime/${type}.xml" || fail "no German comment for $type"
done
desktop-file-validate /usr/share/applications/zovfloppy.desktop || fail "installed desktop entry"

# Manual pages: found by man, rendered without warnings, zovdisk's with every command it lists.
for page in zovfloppy zovdisk; do
  [ "$(man -w $page 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w $page 2>&1)"
  warnings=$(LC_ALL=de_DE.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 $page 2>&1 >"$work/$page.txt")
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
grep -q 'BEZEICHNUNG' "$work/zovfloppy.txt" || fail "zovfloppy's page is not German"
commands=$(/usr/bin/zovdisk --help | awk '/^Befehle:/{on=1;next} on&&/^$/{exit} on&&/^  [a-z]/{print $1}')
[ -n "$commands" ] || fail "zovdisk --help lists no commands"
for c in $commands; do
  grep -q "^   $c\$" "$work/zovdisk.txt" || fail "zovdisk's manual page has no section for \"$c\""
done
# Under an English locale man finds the English pages, and the installed zovdisk speaks English.
for page in zovfloppy zovdisk; do
  [ "$(LANG=en_US.UTF-8 LC_ALL= LANGUAGE= man -w $page 2>/dev/null)" = "/usr/share/man/en/man1/$page.1.gz" ] ||
    fail "English man -w $page: $(LANG=en_US.UTF-8 man -w $page 2>&1)"
  warnings=$(LC_ALL=en_US.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 $page 2>&1 >"$work/$page.en.txt")
  [ -z "$warnings" ] || fail "English man $page: $warnings"
done
grep -q '^NAME' "$work/zovfloppy.en.txt" || fail "zovfloppy's English page is not English"
grep -q '^COMMANDS' "$work/zovdisk.en.txt" || fail "zovdisk's English page has no command sections"
LANGUAGE=en LANG=en_US.UTF-8 LC_ALL= /usr/bin/zovdisk --help | grep -q '^Usage: zovdisk COMMAND' ||
  fail "the installed zovdisk does not find its English catalogue"

# Bash completion as bash calls it on TAB: COMP_WORDS and COMP_CWORD, the answer in COMPREPLY.
complete_line() {  # words...; the last one is the word being completed
  ( cd "$files" && bash -c '
      source /usr/share/bash-completion/completions/zovdisk
      complete -p zovdisk >/dev/null || exit 3
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      _zovdisk
      printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$@" )
}
expect_completion() {  # expected words ; words...
  local want="$1"; shift
  local got
  got=$(complete_line "$@")
  [ "$got" = "$want" ] || fail "completion of \"$*\": \"$got\", expected \"$want\""
}
expect_completion "--help --version $(echo $commands | tr ' ' '\n' | sort | tr '\n' ' ')" zovdisk ""
expect_completion "BOHREN.uprog GROSS.PROG Unterordner WELLE.prog " zovdisk put disk.img ""
expect_completion "Unterordner Werkstatt.prj " zovdisk prj ls ""
expect_completion "NEW " zovdisk prj get Werkstatt.prj ""
expect_completion "1.44m 720k " zovdisk format disk.img --size ""
expect_completion "Unterordner " zovdisk get disk.img -o ""
expect_completion "a: " zovdisk ls a
expect_completion "--help --no-verify -f -o " zovdisk get disk.img -
# A raw stick may be a file holding its copy: slots offers folders and files (not the history folder).
expect_completion "BOHREN.uprog GROSS.PROG Unterordner WELLE.prog Werkstatt.prj karte.txt sicherung.bak " zovdisk slots ""

# Debug symbols: one file per program, under the program's build id.
for p in zovfloppy zovdisk; do
  id=$(readelf -n /usr/bin/$p | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
  [ -n "$id" ] || fail "/usr/bin/$p has no build id"
  dbg="/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  [ -f "$dbg" ] || fail "no debug symbols for $p at $dbg"
  readelf -S "$dbg" 2>/dev/null | grep -q '\.debug_info' || fail "$dbg holds no debug information"
  readelf -S /usr/bin/$p | grep -q '\.debug_info\|\.symtab' && fail "/usr/bin/$p is not stripped"
done

step "the installed program"
# The installed program, started in an empty folder with no settings, makes a new program from
# its installed template (Ctrl-N) and ends with Alt-F4.
window_of() { xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }
wait_window() {
  local w=""
  for _ in $(seq 1 150); do
    w=$(window_of "$1"); [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
end_program() {
  local w
  w=$(window_of 'Zov Floppy$')
  [ -n "$w" ] && { xdotool windowfocus "$w" 2>/dev/null; xdotool key --clearmodifiers alt+F4; }
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  pid=""
}
( cd "$home/leer" && exec /usr/bin/zovfloppy ) &
pid=$!
win=$(wait_window '^Zov Floppy$') || fail "installed program shows no window"
sleep 0.5
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key --clearmodifiers ctrl+n
wait_window '^new.prog – ' >/dev/null || { end_program; fail "the installed program did not open its template for a new program"; }
end_program

# The screenshot of the metainfo: the main window at the size the metainfo states, with the
# demo project of a first start open and one of its programs in the editor.
rm -f "$XDG_CONFIG_HOME/Zov Floppy.conf"
demo=$("$src/scripts/firstrun" "$src" /usr/bin/zovdisk) || fail "first-start demo"
[ -f "$demo" ] || fail "first start made no demo project"
/usr/bin/zovdisk prj get "$demo" WELLE -o "$home/leer" >/dev/null || fail "zovdisk prj get"
meta="$stage/share/metainfo/de.zovwerkstatt.zovfloppy.metainfo.xml"
width=$(sed -n 's/.*<image[^>]* width="\([0-9]*\)".*/\1/p' "$meta")
height=$(sed -n 's/.*<image[^>]* height="\([0-9]*\)".*/\1/p' "$meta")
{ echo "Lasproject=$demo"; echo "Width=$width"; echo "Height=$height"; echo "X=0"; echo "Y=0"; echo "SashPos=300"
  echo "SyntaxHighlighter=1"; } >>"$XDG_CONFIG_HOME/Zov Floppy.conf"
# The demo disk read in, as "Diskette einlesen" leaves it: the floppy store in the settings folder.
settings=$(sed -n 's/^Path=//p' "$XDG_CONFIG_HOME/Zov Floppy.conf")
image=$(sed -n 's/^virtuellpath=//p' "$XDG_CONFIG_HOME/Zov Floppy.conf")
/usr/bin/zovdisk read "$image" "$settings/floppy.prj" -f >/dev/null || fail "zovdisk read the demo disk"
( cd "$home/leer" && exec /usr/bin/zovfloppy "$home/leer/WELLE.prog" ) &
pid=$!
win=$(wait_window 'WELLE.prog – ') || { end_program; fail "the program with the demo shows no window"; }
sleep 1.5
mkdir -p "$build/screenshots"
shot="$build/screenshots/zovfloppy-hauptfenster.png"
import -window "$win" "$shot" 2>/dev/null || { end_program; fail "no screenshot"; }
end_program
[ "$(identify -format '%wx%h' "$shot")" = "${width}x${height}" ] ||
  fail "screenshot is $(identify -format '%wx%h' "$shot"), the metainfo says ${width}x${height}"

# 4. Remove it: no file of the package is left and the databases forget its types.
step "dpkg -P"
dpkg_wait -P zovfloppy-dbgsym zovfloppy || fail "dpkg -P"
pkg_installed=0
left=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | while read -r f; do
  [ -e "$f" ] && echo "$f"; done)
[ -z "$left" ] || fail "files left after removal: $left"
[ ! -e /usr/share/mime/application/x-zov-project.xml ] || fail "MIME database still knows the project type"
! grep -q zovfloppy.desktop /usr/share/applications/mimeinfo.cache 2>/dev/null || fail "mimeinfo.cache still names zovfloppy.desktop"
[ "$(xdg-mime query filetype "$files/WELLE.prog")" != application/x-zov-program ] || fail "xdg-mime still knows .prog"
step "done"
echo PASS
