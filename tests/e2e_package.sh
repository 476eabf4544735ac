#!/usr/bin/env bash
# Installation: `cmake --install` puts the program, the tool, the templates, the desktop entry and
# the icon in their places; CPack's .deb installs and removes cleanly, and the installed program
# finds its templates wherever it is started.
set -u
prog="$1"; src="$2"; build="$3"
work="$(mktemp -d /tmp/zovpkg.XXXXXX)"
pkg_installed=0
cleanup() {
  [ "$pkg_installed" = 1 ] && dpkg -r zovfloppy >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# 1. cmake --install into a staging folder.
cmake --install "$build" --prefix "$work/stage/usr" >/dev/null || fail "cmake --install"
for f in bin/zovfloppy bin/zovdisk share/zovfloppy/new.prog share/zovfloppy/new.uprog \
         share/applications/zovfloppy.desktop share/icons/hicolor/96x96/apps/zovfloppy.png \
         share/icons/hicolor/32x32/apps/zovfloppy.png; do
  [ -f "$work/stage/usr/$f" ] || fail "not installed: $f"
done
cmp -s "$src/data/new.prog" "$work/stage/usr/share/zovfloppy/new.prog" || fail "template differs"
grep -q '^Exec=zovfloppy' "$work/stage/usr/share/applications/zovfloppy.desktop" || fail "desktop entry"

# 2. The Debian package.
( cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null 2>"$work/cpack.err" ) || { cat "$work/cpack.err"; fail "cpack"; }
deb=$(ls "$work"/deb/zovfloppy_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no .deb built"
dpkg-deb -c "$deb" >"$work/contents.txt" || fail "package unreadable"
grep -q './usr/bin/zovfloppy$' "$work/contents.txt" || fail "package lacks /usr/bin/zovfloppy"
grep -q './usr/share/zovfloppy/new.prog$' "$work/contents.txt" || fail "package lacks the templates"
dpkg-deb -f "$deb" Depends | grep -q 'libwx' || fail "package does not depend on wxWidgets"

# 3. Install and remove it for real where this is allowed (root, not installed already).
if [ "$(id -u)" -eq 0 ] && ! dpkg -s zovfloppy >/dev/null 2>&1 && [ ! -e /usr/bin/zovfloppy ]; then
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
  pkg_installed=1
  [ -x /usr/bin/zovfloppy ] && [ -x /usr/bin/zovdisk ] || fail "programs not installed"
  /usr/bin/zovdisk --help >/dev/null || fail "installed zovdisk does not run"
  # The installed program, started in an empty folder with no settings, makes a new program
  # from its installed template (Ctrl-N) and ends with Alt-F4.
  home="$work/home"; mkdir -p "$home/.config" "$home/leer"
  ( cd "$home/leer" && HOME="$home" XDG_CONFIG_HOME="$home/.config" NO_AT_BRIDGE=1 /usr/bin/zovfloppy ) &
  pid=$!
  win=""
  for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name '^Zov Floppy$' 2>/dev/null | head -n1)
    [ -n "$win" ] && break; sleep 0.1
  done
  [ -n "$win" ] || { kill $pid; fail "installed program shows no window"; }
  sleep 0.5
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  xdotool key --clearmodifiers ctrl+n
  ok=""
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --pid "$pid" --name '^Zov Floppy - new.prog$' >/dev/null 2>&1 && { ok=1; break; }
    sleep 0.1
  done
  win2=$(xdotool search --onlyvisible --pid "$pid" --name '^Zov Floppy' | head -n1)
  xdotool windowfocus "$win2" 2>/dev/null; xdotool key --clearmodifiers alt+F4
  for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null
  [ -n "$ok" ] || fail "the installed program did not open its template for a new program"
  dpkg -r zovfloppy >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
  pkg_installed=0
  [ ! -e /usr/bin/zovfloppy ] && [ ! -e /usr/share/zovfloppy/new.prog ] || fail "files left after removal"
else
  echo "note: package not installed for real (not root, or already installed)"
fi
echo PASS
