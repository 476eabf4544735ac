// zovdisk print as a user runs it: the PDF it writes is read back with pdftotext (poppler-utils)
// and checked for what the paper must show; hostile outputs and sources are refused in German
// without touching anything. Every run is a process bounded to 60 seconds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_disk_support.h"
#include "core_fs_helpers.h"
#include "editor/progfile.h"

extern char** environ;

using namespace zov;

namespace {

struct Outcome {
    int rc = -1;  // -2: killed after the limit
    std::string out, err;
};

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// pdftotext's columns depend on its guesses: runs of spaces become one, line starts keep none.
std::string squeezed(const std::string& t) {
    std::string out;
    for (char c : t) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
        if (c == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
        out.push_back(c);
    }
    return out;
}

// "Pages: N" of pdfinfo.
int pages_of(const std::string& info) {
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string text_of(const std::string& path) {
    const std::vector<unsigned char> b = zovtest::slurp(path);
    return std::string(b.begin(), b.end());
}

// Runs argv (stdout to `out_path`) with `cwd`, at most `limit` seconds.
Outcome run_process(const std::vector<std::string>& args, const std::string& cwd, const std::string& out_path,
                    const std::string& err_path, int limit = 60) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Outcome r;
    char old[4096];
    if (!getcwd(old, sizeof old)) old[0] = 0;
    pid_t pid;
    if (chdir(cwd.c_str()) == 0 && posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        for (int i = 0; i < limit * 20; ++i) {
            if (waitpid(pid, &st, WNOHANG) == pid) {
                r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                break;
            }
            usleep(50000);
        }
        if (r.rc == -1 && waitpid(pid, &st, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            r.rc = -2;
        }
    }
    if (old[0] && chdir(old) != 0) ADD_FAILURE() << "chdir back";
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

// The 40,000-line program of the listing tests: numbered blocks, a tool change, one long line.
std::string forty_thousand_lines() {
    std::string t = "%\nO4711 (TEIL)\nN10 T1 M6 ;FRAESER D10\nN20 G0 X0 Y0 Z5\n";
    for (int i = 5; i <= 40000; ++i) {
        if (i == 1000) {
            t += "N" + std::to_string(i * 10) + " G1 X1 ;";
            for (int k = 0; k < 30; ++k) t += "LANGE-ZEILE-" + std::to_string(k) + " ";
            t += "ENDE\n";
        } else {
            t += "N" + std::to_string(i * 10) + " G1 X" + std::to_string(i % 97) + "." + std::to_string(i % 10) +
                 " Y" + std::to_string(i % 53) + " F800\n";
        }
    }
    return t;
}

std::vector<unsigned char> program_bytes(const std::string& text, const std::string& comment, char typ = 1) {
    std::string head(static_cast<size_t>(text_offset(typ)), ' ');
    write_comment(&head[0], static_cast<int>(head.size()), comment);
    return build_program_file(head.data(), static_cast<int>(head.size()), typ, text);
}

class Print : public ::testing::Test {
  protected:
    // Pages carry the date: a fixed one makes two runs comparable.
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1765843200", 1); }
    zovtest::ScratchDir dir;
    std::string p(const std::string& name) const { return dir.file(name); }

    Outcome zovdisk(std::vector<std::string> args, const std::string& stdout_path = "") {
        args.insert(args.begin(), ZOVDISK_PATH);
        const std::string out = stdout_path.empty() ? p(".stdout") : stdout_path;
        Outcome r = run_process(args, dir.path(), out, p(".stderr"));
        if (stdout_path.empty()) r.out = text_of(out);
        r.err = text_of(p(".stderr"));
        unlink(p(".stdout").c_str());
        unlink(p(".stderr").c_str());
        return r;
    }
    // The PDF's text as pdftotext gives it (-layout keeps the columns).
    std::string pdftext(const std::string& pdf) {
        Outcome r = run_process({"/usr/bin/pdftotext", "-layout", pdf, p(".txt")}, dir.path(), p(".o"), p(".e"));
        EXPECT_EQ(r.rc, 0) << text_of(p(".e"));
        std::string t = text_of(p(".txt"));
        unlink(p(".txt").c_str());
        return t;
    }
    std::string pdfinfo(const std::string& pdf) {
        run_process({"/usr/bin/pdfinfo", pdf}, dir.path(), p(".info"), p(".e"));
        return text_of(p(".info"));
    }
};

TEST(PrintTools, PdftotextIsInstalled) {
    // The tests read the PDFs back with poppler-utils (scripts/deps installs them).
    ASSERT_EQ(access("/usr/bin/pdftotext", X_OK), 0);
    ASSERT_EQ(access("/usr/bin/pdfinfo", X_OK), 0);
}

TEST_F(Print, ListingOfFortyThousandLines) {
    const std::string text = forty_thousand_lines();
    zovtest::spit(p("TEIL_40K.prog"), program_bytes(text, "DECKEL SEITE 2"));
    const Outcome r = zovdisk({"print", "TEIL_40K.prog", "-o", "liste.pdf"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string info = pdfinfo(p("liste.pdf"));
    EXPECT_TRUE(has(info, "A4")) << info;
    const std::string t = squeezed(pdftext(p("liste.pdf")));
    // Pages: every header says "Seite N von M", with M the PDF's page count.
    size_t pages = 0;
    for (size_t at = t.find("Seite "); at != std::string::npos; at = t.find("Seite ", at + 1)) ++pages;
    ASSERT_GT(pages, 500u);
    const std::string of = " von " + std::to_string(pages);
    EXPECT_TRUE(has(t, "Seite 1" + of)) << t.substr(0, 400);
    EXPECT_TRUE(has(t, "Seite " + std::to_string(pages) + of));
    EXPECT_EQ(pages_of(info), static_cast<int>(pages)) << info;
    // Header: name, type, comment, where it comes from.
    const std::string head = t.substr(0, t.find('\n', t.find('\n') + 1));
    EXPECT_TRUE(has(head, "TEIL_40K")) << head;
    EXPECT_TRUE(has(head, "Programm")) << head;
    EXPECT_TRUE(has(head, "DECKEL SEITE 2")) << head;
    EXPECT_TRUE(has(head, "TEIL_40K.prog")) << head;
    // Numbered lines, the first and the last.
    EXPECT_TRUE(has(t, "\n1 %\n2 O4711 (TEIL)\n3 N10 T1 M6 ;FRAESER D10\n")) << t.substr(0, 600);
    EXPECT_TRUE(has(t, "\n40000 N400000 G1 X"));
    // The long line is wrapped: its rest stands on continuation lines with the mark, nothing lost.
    const size_t long_at = t.find("\n1000 N10000 G1 X1 ;LANGE-ZEILE-0");
    ASSERT_NE(long_at, std::string::npos);
    const std::string after = t.substr(long_at, 800);
    EXPECT_TRUE(has(after, "\n\xE2\x86\xAA ")) << after;
    EXPECT_TRUE(has(after, "ENDE")) << after;
    EXPECT_TRUE(has(after, "\n1001 N10010 G1")) << after;

    // In colour the same text comes out.
    const Outcome c = zovdisk({"print", "TEIL_40K.prog", "-o", "farbig.pdf", "--farbig"});
    ASSERT_EQ(c.rc, 0) << c.err;
    const std::string tc = squeezed(pdftext(p("farbig.pdf")));
    EXPECT_TRUE(tc == t) << "the coloured listing has other text";
}

TEST_F(Print, ListingKeepsEveryCharacterOfTheController) {
    // Umlauts and the degree sign come out as they are; a tab is spaces; control bytes are dots.
    zovtest::spit(p("ZEICHEN.prog"), program_bytes("N10 (M\xC4SSIG 90\xB0)\nN20\tX1\nN30 \x01\x1B[31m\n", ""));
    const Outcome r = zovdisk({"print", "ZEICHEN.prog", "-o", "z.pdf", "--papier", "a5"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string raw = pdftext(p("z.pdf")), t = squeezed(raw);
    EXPECT_TRUE(has(t, "N10 (M\xC3\x84SSIG 90\xC2\xB0)")) << t;
    EXPECT_TRUE(has(raw, "N20     X1")) << raw;
    EXPECT_TRUE(has(t, "N30 \xC2\xB7\xC2\xB7[31m")) << t;
    EXPECT_FALSE(has(t, "\x1B"));
    EXPECT_TRUE(has(pdfinfo(p("z.pdf")), "419.528 x 595.276 pts")) << pdfinfo(p("z.pdf"));
}

TEST_F(Print, SetupSheetAndLabel) {
    const std::string deckel =
        "%\nO0815\nN10 T1 M6 ;SCHRUPPER D10\nN20 G0 X-10 Y0 Z50\nN30 G1 Z-5 F300\nN40 G1 X80 F800\n"
        "N50 G2 X80 Y70 I0 J35\nN60 G1 X0\nN70 T2 M6 ;BOHRER D5\nN80 G0 Z5\nN90 G1 Z-10 F100\nN100 G0 Z50\nM30\n";
    zovtest::spit(p("DECKEL.prog"), program_bytes(deckel, "DECKEL 2 SPANNUNG"));
    zovtest::spit(p("HALTER.uprog"), program_bytes("N10 G1 X5\n", "", 2));
    ASSERT_EQ(zovdisk({"format", "d.img", "--size", "1.44m"}).rc, 0);
    ASSERT_EQ(zovdisk({"put", "d.img", "DECKEL.prog", "HALTER.uprog"}).rc, 0);

    const Outcome s = zovdisk({"print", "d.img::DECKEL", "--sheet", "-o", "blatt.pdf"});
    ASSERT_EQ(s.rc, 0) << s.err;
    const std::string t = squeezed(pdftext(p("blatt.pdf")));
    for (const char* want :
         {"Einrichteblatt", "DECKEL", "DECKEL 2 SPANNUNG", "d.img::DECKEL", "Draufsicht XY", "Seitenansicht XZ",
          "Grenzen: X -10.000\xE2\x80\xA6" "80.000 Y 0.000\xE2\x80\xA6" "70.000 Z -10.000\xE2\x80\xA6" "50.000 mm",
          "Vorschubweg 349.956 mm, Eilgangweg 70.000 mm", "Bearbeitungszeit: 0:00:42", "Werkzeuge: 2",
          "T1 Zeile 3 (SCHRUPPER D10): Vorschubweg 334.956 mm, 0:00:32", "T2 Zeile 9 (BOHRER D5)",
          "Programmanfang", "N50 G2 X80 Y70 I0 J35", "M30"})
        EXPECT_TRUE(has(t, want)) << want << "\n" << t;
    EXPECT_EQ(pages_of(pdfinfo(p("blatt.pdf"))), 1);

    // The label of the disk, on A4 and at the size of a disk label.
    const Outcome l = zovdisk({"print", "d.img", "--label", "-o", "etikett.pdf", "--etikett"});
    ASSERT_EQ(l.rc, 0) << l.err;
    const std::string lt = squeezed(pdftext(p("etikett.pdf")));
    EXPECT_TRUE(has(lt, "d.img")) << lt;
    EXPECT_TRUE(has(lt, "1.44MB")) << lt;
    EXPECT_TRUE(has(lt, "2 Dateien")) << lt;
    EXPECT_TRUE(has(lt, "DECKEL Programm")) << lt;
    EXPECT_TRUE(has(lt, "HALTER Unterprogramm")) << lt;
    EXPECT_TRUE(has(pdfinfo(p("etikett.pdf")), "198.425 x 198.425 pts")) << pdfinfo(p("etikett.pdf"));
    ASSERT_EQ(zovdisk({"print", "d.img", "--label", "-o", "a4.pdf"}).rc, 0);
    EXPECT_TRUE(has(pdfinfo(p("a4.pdf")), "A4"));

    // A stick: every slot, an empty one and a file that is no disk image said as such.
    ASSERT_EQ(mkdir(p("stick").c_str(), 0755), 0);
    ASSERT_EQ(zovdisk({"format", "stick@1", "--size", "1.44m"}).rc, 0);
    ASSERT_EQ(zovdisk({"put", "stick@1", "DECKEL.prog"}).rc, 0);
    ASSERT_EQ(zovdisk({"format", "stick@2", "--size", "720k"}).rc, 0);
    zovtest::spit(p("stick/DSKA0003.IMG"), std::vector<unsigned char>(100, 0));
    const Outcome st = zovdisk({"print", "stick", "--label", "-o", "stick.pdf"});
    ASSERT_EQ(st.rc, 0) << st.err;
    const std::string stt = squeezed(pdftext(p("stick.pdf")));
    EXPECT_TRUE(has(stt, "Slot 1 (DSKA0001.IMG) 1.44MB 1 Datei\nDECKEL Programm 256 B")) << stt;
    EXPECT_TRUE(has(stt, "Slot 2 (DSKA0002.IMG) 720k\nleer")) << stt;
    EXPECT_TRUE(has(stt, "leer")) << stt;
    EXPECT_TRUE(has(stt, "Slot 3 (DSKA0003.IMG)")) << stt;
    EXPECT_TRUE(has(stt, "kein Diskettenimage")) << stt;
    // One slot alone.
    const Outcome one = zovdisk({"print", "stick@1", "--label", "-o", "slot1.pdf"});
    ASSERT_EQ(one.rc, 0) << one.err;
    EXPECT_TRUE(has(pdftext(p("slot1.pdf")), "DECKEL")) << one.err;
}

// Outputs and sources from outside: each is refused with a German message and its exit status,
// bounded in time, and nothing that is there is changed.
TEST_F(Print, HostileOutputsAndSources) {
    zovtest::spit(p("P.prog"), program_bytes("N10 G1 X1\n", "KOMMENTAR"));
    ASSERT_EQ(mkdir(p("ordner").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(p("fifo").c_str(), 0644), 0);
    zovtest::spit(p("da.pdf"), std::vector<unsigned char>{'a', 'l', 't'});
    const std::string too_long = std::string(300, 'x') + ".pdf";
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* said;
    } cases[] = {
        {{"print", "P.prog"}, 2, "print braucht -o AUSGABE.pdf"},
        {{"print", "P.prog", "-o", ""}, 2, "-o braucht einen Dateinamen"},
        {{"print", "-o", "x.pdf"}, 2, "genau eine QUELLE"},
        {{"print", "P.prog", "-o", "x.pdf", "--papier", "a0"}, 2, "Unbekanntes Papierformat"},
        {{"print", "P.prog", "-o", "ordner"}, 1, "ist ein Ordner"},
        {{"print", "P.prog", "-o", "ordner", "-f"}, 1, "ist ein Ordner"},
        {{"print", "P.prog", "-o", "fifo", "-f"}, 1, "keine gewöhnliche Datei"},
        {{"print", "P.prog", "-o", "/dev/full", "-f"}, 1, "keine gewöhnliche Datei"},
        {{"print", "P.prog", "-o", "da.pdf"}, 1, "Datei ist schon vorhanden (-f ersetzt sie)"},
        {{"print", "P.prog", "-o", too_long}, 1, "Datei kann nicht geschrieben werden"},
        {{"print", "P.prog", "-o", "fehlt/x.pdf"}, 1, "Datei kann nicht geschrieben werden"},
        {{"print", "fifo", "-o", "x.pdf"}, 1, "keine normale Datei"},
        {{"print", "nichtda.prog", "-o", "x.pdf"}, 1, "Datei nicht gefunden"},
        {{"print", "P.prog", "--label", "-o", "x.pdf"}, 1, "keine Standardgrösse"},
        {{"print", "ordner", "--label", "-o", "x.pdf"}, 1, "enthält keine Diskettenimages"},
        {{"print", "P.prog", "--sheet", "--label", "-o", "x.pdf"}, 2, "schliessen sich aus"},
    };
    for (const Case& c : cases) {
        const Outcome r = zovdisk(c.args);
        std::string line;
        for (const std::string& a : c.args) line += a.substr(0, 40) + " ";
        EXPECT_EQ(r.rc, c.rc) << line << r.err;
        EXPECT_TRUE(has(r.err, c.said)) << line << r.err;
        EXPECT_EQ(text_of(p("da.pdf")), "alt") << line;
        EXPECT_NE(access(p("x.pdf").c_str(), F_OK), 0) << line;
    }
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A full disk: standard output on /dev/full, and a file on a file system that is full.
    const Outcome full = zovdisk({"print", "P.prog", "-o", "-"}, "/dev/full");
    EXPECT_EQ(full.rc, 1);
    EXPECT_TRUE(has(full.err, "Ausgabe kann nicht geschrieben werden")) << full.err;
    zovtest::ScratchDir small;
    if (small.mount_tmpfs("8k")) {
        zovtest::spit(p("LANG.prog"), program_bytes(forty_thousand_lines(), ""));
        const Outcome r = zovdisk({"print", "LANG.prog", "-o", small.file("x.pdf")});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(has(r.err, "kein Platz")) << r.err;
        EXPECT_TRUE(small.entries().empty());
        ASSERT_TRUE(small.remount_readonly());
        const Outcome ro = zovdisk({"print", "P.prog", "-o", small.file("y.pdf")});
        EXPECT_EQ(ro.rc, 1);
        EXPECT_TRUE(has(ro.err, "Datei kann nicht geschrieben werden")) << ro.err;
    }

    // Absurd programs: a million lines is refused before any page is drawn; one line of 1 MB
    // is printed, wrapped; a huge file is refused before it is read.
    {
        std::string million;
        million.reserve(3000000);
        for (int i = 0; i < 1000000; ++i) million += "N1\n";
        zovtest::spit(p("MILLION.prog"), program_bytes(million, ""));
        const Outcome r = zovdisk({"print", "MILLION.prog", "-o", "m.pdf"});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(has(r.err, "zu lang zum Drucken")) << r.err;
        EXPECT_TRUE(has(r.err, "höchstens 5000")) << r.err;
        EXPECT_NE(access(p("m.pdf").c_str(), F_OK), 0);
    }
    {
        zovtest::spit(p("EINE.prog"), program_bytes(std::string(1 << 20, 'X') + "\n", ""));
        const Outcome r = zovdisk({"print", "EINE.prog", "-o", "eine.pdf"});
        ASSERT_EQ(r.rc, 0) << r.err;
        const std::string t = squeezed(pdftext(p("eine.pdf")));
        EXPECT_TRUE(has(t, "\n1 XXXX")) << t.substr(0, 300);
        EXPECT_FALSE(has(t, "\n2 "));
        size_t marks = 0;
        for (size_t at = t.find("\xE2\x86\xAA"); at != std::string::npos; at = t.find("\xE2\x86\xAA", at + 1)) ++marks;
        EXPECT_GT(marks, (1u << 20) / 100);
    }
    {
        const int fd = open(p("riesig.prog").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(2) << 30), 0);
        close(fd);
        const Outcome r = zovdisk({"print", "riesig.prog", "-o", "r.pdf"});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(has(r.err, "zu groß zum Drucken")) << r.err;
    }
}

TEST_F(Print, NamesWithShellAndTerminalCharacters) {
    // The name goes onto the paper as text (control bytes as dots); messages on the terminal
    // carry no raw escape; nothing is run.
    const std::string name = "$(touch pwned);`id`\x1b]0;x\x07.prog";
    zovtest::spit(p(name), program_bytes("N10 G1 X1\n", "<b>&amp;\x1b[2J"));
    const std::string out = "a\x1b[31m;rm -rf x.pdf";
    const Outcome r = zovdisk({"print", name, "-o", out});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(access(p("pwned").c_str(), F_OK), 0);
    const std::string t = pdftext(p(out));
    EXPECT_TRUE(has(t, "$(touch pwned);`id`")) << t;
    EXPECT_TRUE(has(t, "<b>&amp;")) << t;
    EXPECT_FALSE(has(t, "\x1b"));
    // A second run refuses the existing output; its message shows the escape as text.
    const Outcome again = zovdisk({"print", name, "-o", out});
    EXPECT_EQ(again.rc, 1);
    EXPECT_FALSE(has(again.err, "\x1b")) << again.err;
    EXPECT_TRUE(has(again.err, "\\x1B") || has(again.err, "\\x1b")) << again.err;
}

}  // namespace
