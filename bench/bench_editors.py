#!/usr/bin/env python3
"""The program's editor side by side with geany, as whole processes on the same display.

Both editors get the same text (the program file for this program, the same text as a plain
file for geany, which highlights it with the G-code file type in bench/geany), the same window
size (1000 x 800), the same GTK settings (no cursor blink, no animations) and the same input:
keys and typed text through xdotool, dialogs the way a user opens them. The runs alternate
between the two editors, so the machine's load hits both alike.

What counts is the process CPU from /proc/PID/stat (user + system), from the process start or
from just before the input until the process is idle again (no CPU for `QUIET` seconds), and the
resident memory (VmRSS) at that point. The clock tick is 10 ms, so a key is measured as the mean
of a series of keys, each waited for until the process is idle.

    bench_editors.py OUT.json ZOVFLOPPY BENCH_WINDOW [quick]      (under Xvfb; scripts/bench)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

QUIET = 0.25  # seconds without CPU: the process is idle
TICK = os.sysconf("SC_CLK_TCK")
HERE = os.path.dirname(os.path.abspath(__file__))


def cpu(pid):
    """User plus system CPU seconds of the process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def rss(pid):
    """Resident memory of the process in bytes."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def windows(pid):
    return xdo("search", "--onlyvisible", "--pid", str(pid)).split()


def name(wid):
    return xdo("getwindowname", wid).strip()


class Editor:
    """One editor process: started on a file, driven by keys, measured from /proc."""

    def __init__(self, argv, env, goto_key, replace_key, find_first, replace_all_keys, check):
        self.argv, self.env = argv, env
        self.goto_key, self.replace_key = goto_key, replace_key
        self.find_first, self.replace_all_keys = find_first, replace_all_keys
        self.check = check  # (path of the saved text) for the replace check
        self.proc = None
        self.main = None

    def start(self):
        # What the editor says on its error output is kept in its home, and shown when it ends
        # before it shows its window.
        self.err = os.path.join(self.env["HOME"], "stderr.txt")
        with open(self.err, "wb") as err:
            self.proc = subprocess.Popen(self.argv, env=self.env, stdout=subprocess.DEVNULL, stderr=err,
                                         start_new_session=True)
        t0 = time.monotonic()
        while True:
            if self.proc.poll() is not None:
                with open(self.err, errors="replace") as f:
                    said = f.read()[-2000:]
                raise SystemExit(f"bench_editors: {self.argv[0]} ended at its start "
                                 f"(exit {self.proc.returncode}): {said}")
            w = windows(self.proc.pid)
            if w:
                self.main = w[0]
                break
            if time.monotonic() - t0 > 120:
                raise SystemExit(f"bench_editors: {self.argv[0]} showed no window")
            time.sleep(0.005)
        return self.idle()

    def idle(self, quiet=QUIET, timeout=300):
        """Waits until the process used no CPU for `quiet` seconds; returns its CPU seconds."""
        pid = self.proc.pid
        last = cpu(pid)
        since = time.monotonic()
        t0 = since
        while time.monotonic() - since < quiet:
            time.sleep(0.005)
            c = cpu(pid)
            if c != last:
                last, since = c, time.monotonic()
            if since - t0 > timeout:
                raise SystemExit(f"bench_editors: {self.argv[0]} never became idle")
        return last

    def focus(self, wid=None):
        xdo("windowfocus", "--sync", wid or self.main)

    def dialog(self, key):
        """Opens a dialog with `key` in the main window and gives it the keyboard (there is no
        window manager to do that); returns its window."""
        self.focus()
        before = set(windows(self.proc.pid))
        xdo("key", key)
        t0 = time.monotonic()
        while time.monotonic() - t0 < 30:
            new = [w for w in windows(self.proc.pid) if w not in before]
            if new:
                self.idle(0.1)
                self.focus(new[0])
                return new[0]
            time.sleep(0.01)
        raise SystemExit(f"bench_editors: {key} opened no dialog in {self.argv[0]}")

    def goto_line(self, line):
        d = self.dialog(self.goto_key)
        xdo("key", "ctrl+a")
        xdo("type", str(line))
        xdo("key", "Return")
        t0 = time.monotonic()
        while d in windows(self.proc.pid) and time.monotonic() - t0 < 30:
            time.sleep(0.01)
        self.idle(0.1)
        self.focus()

    def keys(self, key, n):
        """Mean CPU seconds per key over `n` keys, each waited for until idle, and the memory
        the series added."""
        self.focus()
        self.idle(0.1)
        m0, c0 = rss(self.proc.pid), cpu(self.proc.pid)
        for _ in range(n):
            xdo("key", key)
            self.idle(0.1)
        return (cpu(self.proc.pid) - c0) / n, rss(self.proc.pid) - m0

    def close_others(self):
        """Closes what the main window opened (a dialog, a message) as the user would: Escape."""
        for _ in range(10):
            others = [w for w in windows(self.proc.pid) if w != self.main]
            if not others:
                return
            self.focus(others[-1])
            xdo("key", "Escape")
            self.idle(0.1)
        raise SystemExit(f"bench_editors: {self.argv[0]} keeps a dialog open")

    def replace_all(self, find, repl):
        """CPU seconds of replacing every `find` by `repl` with the replace dialog's button, from
        the key that presses it until the process is idle (a closing message included)."""
        d = self.dialog(self.replace_key)
        xdo("key", "ctrl+a")
        xdo("type", find)
        xdo("key", "Tab")
        xdo("key", "ctrl+a")
        xdo("type", repl)
        for k in self.find_first:
            xdo("key", k)
            self.idle(0.1)
        self.focus(d)
        self.idle(0.1)
        c0 = cpu(self.proc.pid)
        for k in self.replace_all_keys:
            xdo("key", k)
        c = self.idle() - c0
        self.close_others()
        self.focus()
        xdo("key", "ctrl+s")
        self.idle()
        return c

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc = None


def main():
    if len(sys.argv) < 4:
        print("usage: bench_editors.py OUT.json ZOVFLOPPY BENCH_WINDOW [quick]", file=sys.stderr)
        return 2
    out, zov, bench_window = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    quick = len(sys.argv) > 4
    runs = 2 if quick else 5
    n_keys = 40  # the memory row names 40 Enters
    geany = shutil.which("geany")
    if not geany:
        raise SystemExit("bench_editors: geany is not installed")
    work = tempfile.mkdtemp(prefix="zovbench-editors.")
    texts = {"1mb": ("GROSS", 40000), "11mb": ("RIESIG", 400000), "10kb": ("KLEIN", 350)}
    for stem, lines in texts.values():
        subprocess.run([bench_window, "--write-program", work, stem, str(lines)], check=True)

    def fresh_home(tag):
        """A home of its own for each start: the editors' settings as shipped, nothing kept."""
        home = os.path.join(work, "home-" + tag)
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(os.path.join(home, ".config", "gtk-3.0"))
        with open(os.path.join(home, ".config", "gtk-3.0", "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-cursor-blink=false\ngtk-enable-animations=false\n")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), NO_AT_BRIDGE="1")
        return home, env

    def zov_editor(stem):
        home, env = fresh_home("zov")
        with open(os.path.join(home, ".config", "Zov Floppy.conf"), "w", encoding="utf-8") as f:
            f.write(f"Path={home}\nSyntaxHighlighter=1\nLog=0\nAbgleich=0\n"
                    "Width=1000\nHeight=800\nX=0\nY=0\n")
        path = os.path.join(work, stem + ".prog")
        # The copy the run may change and save.
        run_path = os.path.join(home, stem + ".prog")
        shutil.copyfile(path, run_path)
        # "Alle ersetzen" works from the match "Suchen" found; its mnemonic E is also that of
        # "Ersetzen", so the second Alt+E reaches it and the space bar presses it.
        return Editor([zov, run_path], env, "ctrl+g", "ctrl+r", ["alt+s"], ["alt+e", "alt+e", "space"],
                      run_path)

    def geany_editor(stem):
        home, env = fresh_home("geany")
        cfg = os.path.join(home, "geany")
        shutil.copytree(os.path.join(HERE, "geany"), cfg)
        env["LC_ALL"] = "C.UTF-8"  # its mnemonics as driven below
        run_path = os.path.join(home, stem + ".nc")
        shutil.copyfile(os.path.join(work, stem + ".nc"), run_path)
        # "Replace All" opens its buttons (Alt+P), "In Document" (Alt+I) replaces.
        return Editor([geany, "-c", cfg, "-i", "-p", run_path], env, "ctrl+l", "ctrl+h", [],
                      ["alt+p", "alt+i"], run_path)

    makers = {"zov": zov_editor, "geany": geany_editor}
    r = {}

    def add(key, v):
        r.setdefault(key, []).append(v)
        with open(out, "w") as f:
            json.dump(r, f, indent=1)

    for i in range(runs):
        order = ("zov", "geany") if i % 2 == 0 else ("geany", "zov")
        for who in order:
            # Opening 1.1 MB, then Enter in the middle of it and "replace all".
            e = makers[who]("GROSS")
            try:
                add(f"{who}_open_1mb", e.start())
                add(f"{who}_mem_1mb", rss(e.proc.pid))
                e.goto_line(20001)
                per_key, grown = e.keys("Return", n_keys)
                add(f"{who}_enter_1mb", per_key)
                add(f"{who}_enter_mem_1mb", grown)
                add(f"{who}_replace_all_1mb", e.replace_all("M08", "M09"))
            finally:
                e.stop()
            with open(e.check, "rb") as f:
                saved = f.read()
            if b"M08" in saved or saved.count(b"M09") != 800:
                raise SystemExit(f"bench_editors: {who}: replace all did not replace the 800 matches")
            if saved.count(b"\n") != 40000 + n_keys:
                raise SystemExit(f"bench_editors: {who}: the Enters did not all reach the text")
            # Enter in a 10 KB text.
            e = makers[who]("KLEIN")
            try:
                e.start()
                e.goto_line(176)
                add(f"{who}_enter_10kb", e.keys("Return", n_keys)[0])
            finally:
                e.stop()
            # Opening 11 MB.
            e = makers[who]("RIESIG")
            try:
                add(f"{who}_open_11mb", e.start())
                add(f"{who}_mem_11mb", rss(e.proc.pid))
            finally:
                e.stop()
        print(f"bench_editors: run {i + 1} of {runs} done", file=sys.stderr)
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
