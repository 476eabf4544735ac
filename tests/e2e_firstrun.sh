#!/usr/bin/env bash
# The start command's first-run preparation: a demo project and a demo disk image, the image
# selected as drive when none was chosen, and nothing of the user's ever replaced.
set -u
prog="$1"; src="$2"; build="$3"
work="$(mktemp -d /tmp/zovfirst.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
zovdisk="$build/zovdisk"

# A first start: no configuration at all.
export HOME="$work/a" XDG_CONFIG_HOME="$work/a/.config" XDG_DATA_HOME="$work/a/.local/share"
mkdir -p "$HOME"
out=$("$src/scripts/firstrun" "$src" "$zovdisk") || fail "firstrun failed"
demo="$XDG_DATA_HOME/zovfloppy/demo"
[ "$out" = "$demo/Demo.prj" ] || fail "first start does not name the demo project: $out"
conf="$XDG_CONFIG_HOME/Zov Floppy.conf"
grep -qx "drive=x" "$conf" || fail "demo image not selected as drive"
grep -qx "virtuellpath=$demo/demo-1.44MB.img" "$conf" || fail "virtuellpath"
grep -qx "Path=$XDG_DATA_HOME/zovfloppy" "$conf" || fail "Path"
"$zovdisk" prj ls "$demo/Demo.prj" >"$work/prj.txt" || fail "demo project unreadable"
[ "$(grep -c '^Programm ' "$work/prj.txt")" = 2 ] || fail "demo project should hold two programs"
[ "$(grep -c '^Unterprogramm ' "$work/prj.txt")" = 1 ] || fail "demo project should hold a subprogram"
"$zovdisk" check "$demo/demo-1.44MB.img" >/dev/null || fail "demo image does not check clean"
mkdir -p "$work/get"
"$zovdisk" get "$demo/demo-1.44MB.img" -o "$work/get" >/dev/null || fail "demo image files"
[ -f "$work/get/WELLE.prog" ] && [ -f "$work/get/BOHREN.uprog" ] || fail "demo files missing on the image"

# A second start changes nothing and opens no demo any more.
cp "$conf" "$work/conf.before"
touch -d '2000-01-01' "$demo/Demo.prj"; before=$(stat -c %Y "$demo/Demo.prj")
out=$("$src/scripts/firstrun" "$src" "$zovdisk") || fail "second firstrun failed"
[ -z "$out" ] || fail "second start opens the demo again"
cmp -s "$conf" "$work/conf.before" || fail "configuration changed on the second start"
[ "$(stat -c %Y "$demo/Demo.prj")" = "$before" ] || fail "demo project rewritten"

# A user who chose a drive and keeps settings of his own: nothing of it is touched.
export HOME="$work/b" XDG_CONFIG_HOME="$work/b/.config" XDG_DATA_HOME="$work/b/.local/share"
mkdir -p "$XDG_CONFIG_HOME"
printf 'drive=b\nPath=/srv/cnc\nLasproject=/srv/cnc/teile.prj\n' >"$XDG_CONFIG_HOME/Zov Floppy.conf"
cp "$XDG_CONFIG_HOME/Zov Floppy.conf" "$work/conf.b"
out=$("$src/scripts/firstrun" "$src" "$zovdisk") || fail "firstrun with settings failed"
[ -z "$out" ] || fail "demo opened for an existing user"
cmp -s "$XDG_CONFIG_HOME/Zov Floppy.conf" "$work/conf.b" || fail "existing settings changed"
echo PASS
