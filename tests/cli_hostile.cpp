// Hostile input to zovdisk as it comes from outside: names on disks and in projects that are
// shell code or terminal control sequences, TAB in bash over them, outputs that are links or
// files of the user, slot numbers out of range, FIFOs, huge files, a settings file that is a
// FIFO. Every case runs as a process bounded to 10 seconds; the scratch folder is compared
// before and after each, so a file that should not change is seen.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dirent.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core_disk_support.h"
#include "core_fs_helpers.h"
#include "disk/writer.h"
#include "editor/progfile.h"
#include "project/container.h"

extern char** environ;

using namespace zov;
using zovtest::formatted_disk;
using zovtest::put_entry;
using zovtest::put_unit;
using zovtest::slurp;
using zovtest::spit;

namespace {

constexpr int kLimitSeconds = 10;

struct Outcome {
    int rc = -1;  // -2: killed after kLimitSeconds, -1: died of a signal
    std::string out, err;
};

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

std::string text_of(const std::string& path) {
    const std::vector<unsigned char> b = slurp(path);
    return std::string(b.begin(), b.end());
}

std::string current_dir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Waits for `pid` at most kLimitSeconds, then kills it; the exit status, -1 for a signal, -2
// for a process that had to be killed.
int wait_bounded(pid_t pid) {
    int st = 0;
    for (int waited = 0; waited < kLimitSeconds * 100; ++waited) {
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -2;
}

// The environment with `extra` ("NAME=value") put over it.
std::vector<std::string> environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        bool replaced = false;
        for (const std::string& x : extra) replaced |= s.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced) env.push_back(s);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

// What a folder holds: each entry's kind, and for small files their bytes, for large ones their
// size and time (huge sparse files are never read).
std::map<std::string, std::string> snapshot(const std::string& dir, const std::string& prefix = "") {
    std::map<std::string, std::string> m;
    DIR* d = opendir(dir.c_str());
    if (!d) return m;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == ".." || n == ".stdout" || n == ".stderr") continue;
        const std::string path = dir + "/" + n;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        std::string v;
        if (S_ISLNK(st.st_mode)) {
            char buf[4096];
            const ssize_t k = readlink(path.c_str(), buf, sizeof buf);
            v = "link:" + std::string(buf, k > 0 ? static_cast<size_t>(k) : 0);
        } else if (S_ISFIFO(st.st_mode)) {
            v = "fifo";
        } else if (S_ISDIR(st.st_mode)) {
            for (const auto& sub : snapshot(path, prefix + n + "/")) m.insert(sub);
            v = "dir";
        } else if (st.st_size > (4 << 20)) {
            v = "big:" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                std::to_string(st.st_mtim.tv_nsec);
        } else {
            v = "file:" + text_of(path);
        }
        m[prefix + n] = v;
    }
    closedir(d);
    return m;
}

// The entries of `before` and `after` that differ, by name.
std::set<std::string> changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
    std::set<std::string> out;
    for (const auto& b : before) {
        auto a = after.find(b.first);
        if (a == after.end() || a->second != b.second) out.insert(b.first);
    }
    for (const auto& a : after)
        if (!before.count(a.first)) out.insert(a.first);
    return out;
}

std::vector<unsigned char> program(const std::string& text, char typ = 1) {
    return build_program_file("", 0, typ, text);
}

// A sparse file of `size` bytes; false when the file system refuses.
bool sparse_file(const std::string& path, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ftruncate(fd, size) == 0;
    close(fd);
    return ok;
}

class Hostile : public ::testing::Test {
  protected:
    zovtest::ScratchDir dir;
    std::string p(const std::string& name) const { return dir.file(name); }

    // zovdisk with `args` in the scratch folder, stdout to `stdout_path` when given.
    Outcome run(std::vector<std::string> args, const std::vector<std::string>& env = {},
                const std::string& stdout_path = "") {
        args.insert(args.begin(), ZOVDISK_PATH);
        std::vector<char*> argv = pointers(args);
        std::vector<std::string> envs = environment(env);
        std::vector<char*> envp = pointers(envs);
        const std::string out = stdout_path.empty() ? p(".stdout") : stdout_path, err = p(".stderr");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Outcome r;
        pid_t pid;
        const std::string cwd = dir.path();
        const std::string old = current_dir();
        if (chdir(cwd.c_str()) == 0 && posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0)
            r.rc = wait_bounded(pid);
        if (chdir(old.c_str()) != 0) ADD_FAILURE() << "chdir back";
        posix_spawn_file_actions_destroy(&fa);
        if (stdout_path.empty()) r.out = text_of(out);
        r.err = text_of(err);
        unlink(p(".stdout").c_str());
        unlink(err.c_str());
        return r;
    }

    // The bytes zovdisk writes to a terminal (a pseudo terminal here), as the user's screen
    // gets them.
    std::string on_terminal(std::vector<std::string> args, const std::vector<std::string>& env) {
        args.insert(args.begin(), ZOVDISK_PATH);
        std::vector<std::string> envs = environment(env);
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            std::vector<char*> argv = pointers(args), envp = pointers(envs);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (pid < 0) return "forkpty failed";
        std::string screen;
        char buf[4096];
        for (;;) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;  // EIO once the program has ended
            screen.append(buf, static_cast<size_t>(n));
        }
        close(master);
        wait_bounded(pid);
        return screen;
    }

    std::string disk(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        MemoryDevice d = formatted_disk(2);
        int k = 0;
        for (const auto& f : files) {
            put_entry(d, 2, k, 1, f.first, 1, {10 + k});
            put_unit(d, 2, 10 + k, program(f.second));
            ++k;
        }
        spit(p(name), d.bytes);
        return p(name);
    }
};

// The words of a bash command line, completed as bash completes them: the completion file is
// sourced, COMP_WORDS and COMP_CWORD set, the function called; the answers one a line.
std::vector<std::string> complete(const std::string& cwd, const std::vector<std::string>& words,
                                  std::vector<std::string> env = {}) {
    std::vector<std::string> args = {"/bin/bash", "--norc", "--noprofile", "-c",
                                     "source \"$ZOV_COMPLETION\" || exit 9\n"
                                     "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
                                     "COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}\n"
                                     "_zovdisk\n"
                                     "printf '%s\\n' \"${COMPREPLY[@]}\"",
                                     "bash", ZOVDISK_PATH};
    args.insert(args.end(), words.begin(), words.end());
    env.push_back("ZOV_COMPLETION=" ZOV_SOURCE_DIR "/data/zovdisk.bash-completion");
    std::vector<std::string> envs = environment(env);
    const std::string out = cwd + "/.complete";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string old = current_dir();
    pid_t pid;
    int rc = -3;
    std::vector<char*> argv = pointers(args), envp = pointers(envs);
    if (chdir(cwd.c_str()) == 0 && posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0)
        rc = wait_bounded(pid);
    if (chdir(old.c_str()) != 0) ADD_FAILURE() << "chdir back";
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0) << "bash completion did not finish";
    std::vector<std::string> lines;
    std::string all = text_of(out), line;
    unlink(out.c_str());
    for (char c : all) {
        if (c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Names that are shell code on a disk and in a project: TAB offers only the names the name rule
// allows, and nothing in a name runs or expands.
TEST_F(Hostile, TabOverNamesThatAreShellCodeRunsNothing) {
    const std::vector<std::string> names = {"$(id>PWNED)", "`id>PWNE2`", "$HOME", "{A,B}", "$((6*7))",
                                            "ZEILE1",      "ZWEI",       "Z$(id)"};
    std::vector<std::pair<std::string, std::string>> files;
    Container c;
    for (const std::string& n : names) {
        files.push_back({n, "N10 G0 X0\n"});
        c.entries.push_back(ContainerEntry{n, 1, program("N10 G0 X0\n")});
    }
    const std::string img = disk("d.img", files);
    ASSERT_TRUE(save_container(p("p.prj"), c));
    const std::vector<std::string> good = {"ZEILE1", "ZWEI"}, none = {};
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    } cases[] = {
        {{"get", img, ""}, good},         {{"rm", img, "z"}, good},          {{"get", img, "$"}, none},
        {{"get", img, "$(id"}, none},     {{"get", img, "ZEILE1", ""}, good}, {{"prj", "get", p("p.prj"), ""}, good},
        {{"prj", "rm", p("p.prj"), "Z"}, good}, {{"prj", "get", p("p.prj"), "`"}, none},
    };
    for (const Case& k : cases) {
        std::string line;
        for (const std::string& w : k.words) line += " " + w;
        EXPECT_EQ(complete(dir.path(), k.words), k.offered) << line;
        EXPECT_EQ(complete(dir.path(), k.words, {"LANGUAGE=en", "LANG=en_US.UTF-8"}), k.offered) << "English:" << line;
    }
    for (const char* f : {"PWNED", "PWNE2"}) EXPECT_EQ(access(p(f).c_str(), F_OK), -1) << f << " was made";
}

// The completion reads the tool's help in its source language, so an English shell completes
// commands, options and arguments exactly as a German one does.
TEST_F(Hostile, CompletionIsTheSameUnderEveryLanguage) {
    const std::string img = disk("d.img", {{"WELLE", "N10 G0 X0\n"}});
    ASSERT_EQ(mkdir(p("ordner").c_str(), 0755), 0);
    const std::vector<std::vector<std::string>> lines = {
        {""},
        {"p"},
        {"put", "--"},
        {"format", img, "--size", ""},
        {"get", img, ""},
        {"get", img, "-o", ""},
        {"stick", ""},
        {"prj", ""},
        {"import", "x", "-t", ""},
        {"print", "x", "--papier", ""},
        {"slots", "ord"},
    };
    for (const auto& words : lines) {
        std::string line;
        for (const std::string& w : words) line += " " + w;
        const std::vector<std::string> german = complete(dir.path(), words, {"LANGUAGE=de", "LANG=de_DE.UTF-8"});
        EXPECT_FALSE(german.empty()) << line;
        EXPECT_EQ(complete(dir.path(), words, {"LANGUAGE=en", "LANG=en_US.UTF-8"}), german) << line;
        EXPECT_EQ(complete(dir.path(), words, {"LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8"}), german) << line;
    }
}

// `ls`, `prj ls`, `check`, `slots` and `plot --info` on a terminal: umlauts of names arrive as
// characters, no control (C0, DEL, C1 raw or written as UTF-8) arrives at all.
TEST_F(Hostile, NamesReachTheTerminalReadableAndWithoutControls) {
    const std::string csi = "\xC2\x9B", osc = "\xC2\x9D";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"M\xDCLLER", "N10 G1 X1\n"},                // Latin-1 Ü
        {"A" + csi + "2J", "N10 G1 X2\n"},           // UTF-8 CSI: clears the screen
        {osc + "0;X\x07", "N10 G1 X3\n"},             // OSC: sets the title
        {"\x1b[31mROT", "N10 G1 X4\n"},               // ESC
        {"\x9b" "2J\x7f", "N10 " + csi + "2J X5\n"},  // raw C1 and DEL, a C1 word in the text
    };
    mkdir(p("stick").c_str(), 0755);
    const std::string img = disk("stick/DSKA0001.IMG", files);
    Container c;
    for (const auto& f : files) c.entries.push_back(ContainerEntry{f.first, 1, program(f.second)});
    ASSERT_TRUE(save_container(p("p.prj"), c));
    const std::vector<std::vector<std::string>> commands = {
        {"ls", img}, {"prj", "ls", p("p.prj")}, {"check", img}, {"slots", p("stick")},
        {"plot", img + "::M\xDCLLER", "--info"}, {"plot", p("p.prj") + "::" + "\x9b" "2J\x7f", "--info"}};
    for (const char* lang : {"C.UTF-8", "de_DE.UTF-8", "C"}) {
        for (const std::vector<std::string>& cmd : commands) {
            const std::string screen = on_terminal(cmd, {"LC_ALL=" + std::string(lang), "LANG=" + std::string(lang)});
            SCOPED_TRACE(std::string(lang) + " " + cmd[0] + " " + cmd[1]);
            for (size_t i = 0; i < screen.size(); ++i) {
                const unsigned char b = static_cast<unsigned char>(screen[i]);
                const bool c0 = b < 0x20 && b != '\n' && b != '\r';
                const bool c1 = b == 0xC2 && i + 1 < screen.size() && static_cast<unsigned char>(screen[i + 1]) >= 0x80 &&
                                static_cast<unsigned char>(screen[i + 1]) < 0xA0;
                ASSERT_FALSE(c0 || b == 0x7F || c1) << "control at " << i << ":\n" << screen;
                // Every byte above 0x7F is part of a UTF-8 character (the terminal's encoding).
                if (b >= 0x80 && b < 0xC0) {
                    ASSERT_TRUE(i > 0 && static_cast<unsigned char>(screen[i - 1]) >= 0x80) << screen;
                }
            }
            if (cmd[0] != "plot") {
                EXPECT_TRUE(has(screen, "MÜLLER")) << screen;
                EXPECT_TRUE(has(screen, "A\xC3\x82\\x9B2J")) << screen;  // Â and the escaped CSI
                EXPECT_TRUE(has(screen, "\\x1B[31mROT")) << screen;
            }
        }
    }
}

// Each case: the command line, its exit status, a text its messages or output must hold, and
// the entries of the scratch folder it may change (all others stay as they were).
struct Case {
    std::vector<std::string> args;
    int rc;
    std::string says;
    std::set<std::string> may_change = {};
    std::vector<std::string> env = {};
};

TEST_F(Hostile, CommandLineTableChangesOnlyWhatItShould) {
    const std::string img = disk("good.img", {{"EINS", "N10 G1 X1\n"}, {"ZWEI", "N10 G1 X2\n"}});
    mkdir(p("stick").c_str(), 0755);
    mkdir(p("o").c_str(), 0755);
    mkdir(p("conf").c_str(), 0755);
    Container hd;
    for (int i = 0; i < 5; ++i)
        hd.entries.push_back(ContainerEntry{"P" + std::to_string(i), 1, program("N10 X" + std::to_string(i) + "\n")});
    ASSERT_TRUE(save_container(p("hd.prj"), hd));
    spit(p("notes.txt"), zovtest::bytes("my notes\n"));
    spit(p("victim"), zovtest::bytes("keep me\n"));
    ASSERT_EQ(symlink(p("victim").c_str(), p("x.img").c_str()), 0);
    ASSERT_EQ(symlink(p("victim").c_str(), p("x.prj").c_str()), 0);
    for (const char* f : {"f", "f.img", "f.prj", "conf/Zov Floppy.conf", "stick/DSKA0005.IMG"})
        ASSERT_EQ(mkfifo(p(f).c_str(), 0644), 0) << f;
    ASSERT_EQ(symlink(p("good.img").c_str(), p("stick/DSKA0006.IMG").c_str()), 0);
    spit(p("B.prog"), program("N10 G1 X1\n"));
    ASSERT_TRUE(sparse_file(p("zeros.nc"), off_t(32) << 20));
    ASSERT_TRUE(sparse_file(p("huge.nc"), off_t(1) << 30));
    spit(p("huge.prog"), program("N10\n"));  // a template of 1 GB: a header, then nothing
    ASSERT_EQ(truncate(p("huge.prog").c_str(), off_t(1) << 30), 0);
    ASSERT_TRUE(sparse_file(p("bigtempl.prog"), off_t(3) << 30));
    spit(p("Ärger.nc"), zovtest::bytes("G1 X1\n"));
    spit(p("Übung-ß.txt"), zovtest::bytes("G1 X2\n"));
    spit(p("\xD6L.nc"), zovtest::bytes("G1 X3\n"));  // a Latin-1 file name
    spit(p("R.prog"), program("%\n(N20)\n(KOPF) ; mehr\nN00000000000000000000000010 G1\nG1 X1\n  \n%\n"));
    MemoryDevice zero = formatted_disk(2);
    put_entry(zero, 2, 0, 1, "XXABC", 1, {10});
    zovtest::entry_at(zero, 2, 0)[1] = 0;  // the name begins with two zero bytes
    zovtest::entry_at(zero, 2, 0)[2] = 0;
    put_unit(zero, 2, 10, program("Z\n"));
    put_entry(zero, 2, 1, 1, "GUT", 1, {11});
    put_unit(zero, 2, 11, program("G\n"));
    spit(p("zero.img"), zero.bytes);

    const std::vector<Case> cases = {
        // Slot numbers: exactly 0..999, nothing beside the folder is made.
        {{"format", "stick@1000", "--size", "1.44m"}, 1, "Ungültige Slotnummer \"1000\""},
        {{"format", "stick@-1", "--size", "1.44m"}, 1, "Ungültige Slotnummer \"-1\""},
        {{"format", "stick@99999999999", "--size", "1.44m"}, 1, "Ungültige Slotnummer"},
        {{"format", "stick@1e3", "--size", "1.44m"}, 1, "Ungültige Slotnummer \"1e3\""},
        {{"format", "stick@", "--size", "1.44m"}, 1, "Ungültige Slotnummer \"\""},
        {{"format", "stick@ 3", "--size", "1.44m"}, 1, "Ungültige Slotnummer \" 3\""},
        {{"format", "stick@+3", "--size", "1.44m"}, 1, "Ungültige Slotnummer \"+3\""},
        {{"format", "stick@0x3", "--size", "1.44m"}, 1, "Ungültige Slotnummer \"0x3\""},
        {{"put", "stick@1000", "B.prog"}, 1, "Ungültige Slotnummer"},
        {{"ls", "stick@-1"}, 1, "Ungültige Slotnummer"},
        {{"format", "stick@999", "--size", "720k"}, 0, "", {"stick/DSKA0999.IMG"}},
        {{"format", "stick@007", "--size", "720k"}, 0, "", {"stick/DSKA0007.IMG"}},
        // Outputs of image and read: never replaced without -f, never written through a link.
        {{"read", img, "hd.prj"}, 1, "schon vorhanden"},
        {{"image", img, "notes.txt"}, 1, "schon vorhanden"},
        {{"image", img, "x.img"}, 1, "schon vorhanden"},
        {{"read", img, "x.prj"}, 1, "schon vorhanden"},
        {{"image", img, "x.img", "-f"}, 0, "", {"x.img"}},
        {{"read", img, "x.prj", "-f"}, 0, "", {"x.prj"}},
        {{"read", img, "new.prj"}, 0, "", {"new.prj"}},
        // FIFOs behind PFAD::NAME: named, never waited for.
        {{"plot", "f::A", "--info"}, 1, "weder eine Imagedatei"},
        {{"plot", "f.img::A", "--info"}, 1, "weder eine Imagedatei"},
        {{"plot", "f.prj::A", "--info"}, 1, "weder eine Imagedatei"},
        {{"diff", "f::A", "B.prog"}, 2, "weder eine Imagedatei"},
        // Huge inputs: refused before they are read, or read only as far as needed.
        {{"import", "huge.nc", "-o", "o"}, 1, "zu gross (1073741824 Bytes"},
        {{"import", "zeros.nc", "-o", "o"}, 1, "Zeile 1: Die Datei enthält ein Nullbyte"},
        {{"import", "Ärger.nc", "-o", "o", "--vorlage", "huge.prog"}, 0, "AERGER.prog", {"o/AERGER.prog"}},
        {{"import", "Übung-ß.txt", "-o", "o", "--vorlage", "bigtempl.prog"}, 0, "UEBUNG_SS.prog", {"o/UEBUNG_SS.prog"}},
        {{"import", "\xD6L.nc", "-o", "o", "--vorlage", "f"}, 1, "keine normale Datei"},
        // A settings file that is a FIFO: import does not wait for it.
        {{"import", "\xD6L.nc", "-o", "o"}, 0, "OEL.prog", {"o/OEL.prog"}, {"XDG_CONFIG_HOME=" + p("conf")}},
        // Smaller mends.
        {{"read", "zero.img", "z.prj"}, 1, "Datei \"\" kann nicht in der Projektdatei gespeichert werden", {"z.prj"}},
        {{"ls", "zero.img"}, 0, "\\x00"},
        {{"slots", "stick"}, 0, "kein Diskettenimage (FIFO)"},
        {{"slots", "stick"}, 0, "kein Diskettenimage (symbolischer Link)"},
        {{"renumber", "R.prog", "--all"}, 0, "Satznummern geändert", {"R.prog"}},
        {{"--version"}, 0, "zovdisk 0.2.1"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        const auto before = snapshot(dir.path());
        const Outcome r = run(c.args, c.env);
        EXPECT_EQ(r.rc, c.rc) << r.out << r.err;
        EXPECT_TRUE(has(r.out + r.err, c.says)) << r.out << r.err;
        EXPECT_EQ(changed(before, snapshot(dir.path())), c.may_change);
    }
    // What the cases that wrote made of their files.
    EXPECT_EQ(text_of(p("victim")), "keep me\n");
    struct stat st;
    ASSERT_EQ(lstat(p("x.img").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_size == 1474560);
    ASSERT_EQ(lstat(p("x.prj").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    Container z;
    ASSERT_EQ(load_container(p("z.prj"), z), ContainerError::None);
    ASSERT_EQ(z.entries.size(), 1u);
    EXPECT_EQ(z.entries[0].name, "GUT");
    const std::string renumbered = text_of(p("R.prog"));
    EXPECT_TRUE(has(renumbered, "%\n(N20)\n(KOPF) ; mehr\nN00000000000000000000000010 G1\nN20 G1 X1\n  \n%\n"))
        << renumbered;
}

// Output to a full disk: diff says so with status 2, never 1 ("different").
TEST_F(Hostile, DiffToAFullDiskIsAnError) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    std::string a, b;
    for (int i = 0; i < 20000; ++i) a += "N" + std::to_string(i) + " G1 X1\n", b += "N" + std::to_string(i) + " G1 X2\n";
    spit(p("A.prog"), program(a));
    spit(p("B.prog"), program(b));
    const Outcome r = run({"diff", "A.prog", "B.prog"}, {}, "/dev/full");
    EXPECT_EQ(r.rc, 2) << r.err;
    EXPECT_TRUE(has(r.err, "Ausgabe kann nicht geschrieben werden")) << r.err;
}

}  // namespace
