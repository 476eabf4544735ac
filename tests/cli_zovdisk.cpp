// The command-line tool run as a process on disk images and project files made here.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <signal.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core_disk_support.h"
#include "app/fileio.h"
#include "cli/common.h"
#include "core_fs_helpers.h"
#include "run_tool.h"
#include "disk/reader.h"
#include "disk/safety.h"
#include "disk/writer.h"
#include "disk/emulator.h"
#include "editor/progfile.h"
#include "project/container.h"

// Drives the zovdisk command line from outside: each test builds disk images, project files or
// program files in a scratch folder, runs the tool as a child process and checks exit status,
// output and the bytes left on disk. Disks are made and read back with the core's own functions,
// so a command is measured against the library and not just against another command. The fixture
// points the configuration and the safety copies into the scratch folder before the first run.
// Across the commands 1 stands for a failure or a refusal and 2 for wrong usage, except in diff,
// where 1 means a difference and 2 an error. Many tests compare the target byte for byte with a
// snapshot taken before a refused command.
extern char** environ;

using namespace zov;
using zovtest::entry_at;
using zovtest::formatted_disk;
using zovtest::pattern;
using zovtest::put_entry;
using zovtest::put_unit;
using zovtest::slurp;
using zovtest::spit;

namespace {

using zovtest::file_text;
using zovtest::Outcome;

// Fixture for the tests that start the tool. In the disk helpers typ 1 is a 720k disk and typ 2 a
// 1.44MB disk; for files typ 1 is a program and typ 2 a subprogram.
class Cli : public ::testing::Test {
  protected:
    // Safety copies and the program's configuration live in the scratch folder.
    Cli() {
        // setenv changes the test process itself and the tool inherits the result. Nothing puts
        // the old values back; the next fixture sets them again for its own folder. dir is a
        // member, so it exists before this body runs although it is declared below.
        setenv("XDG_DATA_HOME", (dir.path() + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path() + "/.config").c_str(), 1);
    }
    zovtest::ScratchDir dir;
    std::string p(const std::string& name) const { return dir.file(name); }
    // Follows from the XDG_DATA_HOME set in the constructor. A test that sets "Sicherungen" in the
    // configuration moves the copies elsewhere and must not look here.
    std::string safety_dir() const { return dir.path() + "/.local/share/zovfloppy/sicherung"; }
    // Writes the program's configuration file with `lines`.
    void config(const std::string& lines) {
        // The result is ignored on purpose of use: a test may call config() several times, and
        // from the second call on the folder is already there.
        mkdir(p(".config").c_str(), 0755);
        spit(p(".config/Zov Floppy.conf"), std::vector<unsigned char>(lines.begin(), lines.end()));
    }

    // Runs zovdisk with `args`; stdout and stderr are captured through files (stdout goes to
    // `stdout_path` when given). A run that takes longer than `limit` seconds is killed and
    // gives rc -2, so a hanging command fails its test instead of stopping the suite.
    // `env` replaces variables of the test's environment ("NAME=value"; "NAME" alone removes one).
    Outcome run(std::vector<std::string> args, const std::string& stdout_path = "", int limit = 120,
                const std::vector<std::string>& env = {}) {
        // args is taken by value, so the tool's path can be put in front without changing the list
        // of the caller; several tests run one list again or print its first word afterwards.
        args.insert(args.begin(), ZOVDISK_PATH);
        return zovtest::run_tool(std::move(args), stdout_path.empty() ? p(".stdout") : stdout_path,
                                 p(".stderr"), limit, !stdout_path.empty(), env);
    }

    // A disk image holding `files`, written by the core's writer.
    std::string make_disk(const std::string& name, int typ, const std::vector<WriteFile>& files) {
        // The disk is built in memory and saved in one go. A file that does not fit shows as a
        // failed EXPECT, and the image is still written, so the test goes on with whatever the
        // writer left.
        MemoryDevice d = formatted_disk(typ);
        EXPECT_EQ(write_disk(d, typ, files).status, WriteStatus::Ok);
        spit(p(name), d.bytes);
        return p(name);
    }

    // Returns the full path, so a file can be made right inside an argument list; it then exists
    // before the tool starts.
    std::string file(const std::string& name, const std::vector<unsigned char>& bytes) {
        spit(p(name), bytes);
        return p(name);
    }
};

// A program file as the editor saves it: header, text, end marker, space fill.
std::vector<unsigned char> program(const std::string& text, char typ = 1) {
    return build_program_file("", 0, typ, text);
}

// Any bytes (all values 0..255) in whole records: the tool must pass them through unchanged.
std::vector<unsigned char> program_of_size(size_t records, unsigned seed) {
    // A record is 128 bytes and a unit 2048, so 16 records fill a unit, and one index entry holds
    // at most 8 units or 128 records. Different seeds keep the files of one test apart.
    return pattern(records * 128, seed);
}

// The data is taken by value and moved on. The typ given here goes into the index entry; a
// subprogram's bytes have to be built with typ 2 separately.
WriteFile wf(const std::string& name, std::vector<unsigned char> data, char typ = 1) {
    return WriteFile{name, typ, std::move(data)};
}

// An empty needle is found in any text, so an expected fragment must not be empty.
bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

std::vector<unsigned char> bytes(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

// ---- usage and help -------------------------------------------------------------------------

TEST_F(Cli, HelpExplainsEveryCommand) {
    Outcome main = run({"--help"});
    EXPECT_EQ(main.rc, 0);
    // Every row of the command table, and at least the commands the tool started with.
    std::set<std::string> listed;
    // The table is the tool's own, linked into the test, so a new command is checked for its row,
    // its usage line and its help text without a change here.
    for (const zovcli::Command& cmd : zovcli::commands()) {
        const std::string c = cmd.name;
        listed.insert(c);
        // The two spaces in front and the one behind tie the match to a row of the list; a short
        // name such as "ls" would otherwise be found inside other words.
        EXPECT_TRUE(has(main.out, "  " + c + " ")) << c;
        Outcome r = run({c, "--help"});
        EXPECT_EQ(r.rc, 0) << c;
        EXPECT_TRUE(has(r.out, "Aufruf: zovdisk " + c)) << c;
        EXPECT_EQ(r.out, cmd.help) << c;
        for (const zovcli::Command& sub : cmd.subs)
            EXPECT_TRUE(has(r.out, "zovdisk " + c + " " + sub.name + " ")) << c << " " << sub.name;
    }
    // The loop above checks just what the table holds and would not miss a command that was
    // dropped from it, so the basic names are also listed by hand.
    for (const char* c : {"ls", "get", "put", "rm", "format", "image", "check", "read", "write", "prj"})
        EXPECT_TRUE(listed.count(c)) << c;
}

// The help is English when the environment asks for English, German otherwise; a plain C locale
// ignores LANGUAGE (as gettext does). Output meant for scripts keeps its form in either language.
TEST_F(Cli, HelpFollowsTheLanguageOfTheEnvironment) {
    // A name without a value removes the variable, so each case starts without any language
    // setting of the machine that runs the tests.
    const std::vector<std::string> clear = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // The cases fix the order of precedence: LC_ALL before LC_MESSAGES before LANG, with LANGUAGE
    // before them unless the locale is plain C. C.UTF-8 does not count as plain C, the first
    // language of "en:de" decides, and a language other than English, such as French, falls back
    // to German.
    struct Case {
        std::vector<std::string> env;
        bool english;
    } cases[] = {
        {{"LANGUAGE=en", "LANG=en_US.UTF-8"}, true},
        {{"LANGUAGE=en", "LANG=C.UTF-8"}, true},
        {{"LANG=en_US.UTF-8"}, true},
        {{"LC_MESSAGES=en_US.UTF-8", "LANG=de_DE.UTF-8"}, true},
        {{"LANGUAGE=en:de", "LANG=de_DE.UTF-8"}, true},
        {{"LC_ALL=C", "LANGUAGE=en"}, false},
        {{"LANG=de_DE.UTF-8"}, false},
        {{"LANGUAGE=fr", "LANG=fr_FR.UTF-8"}, false},
        {{"LANGUAGE=de", "LANG=en_US.UTF-8"}, false},
        {{}, false},
    };
    const std::string img = make_disk("d.img", 2, {wf("WELLE", program("N10 G0 X0\n"))});
    // Reference for the listing: whatever the language of a case, ls has to give exactly these
    // bytes.
    const Outcome german_ls = run({"ls", img});
    for (const Case& k : cases) {
        std::vector<std::string> env = clear;
        // The removals go first and the values of the case after them, so a variable named in both
        // ends up set.
        env.insert(env.end(), k.env.begin(), k.env.end());
        std::string where;
        for (const std::string& e : k.env) where += e + " ";
        const Outcome main = run({"--help"}, "", 120, env);
        EXPECT_EQ(main.rc, 0) << where;
        // The English and the German usage line are tested in opposite senses, so a help text that
        // held both or neither would fail.
        EXPECT_EQ(has(main.out, "Usage: zovdisk COMMAND"), k.english) << where;
        EXPECT_EQ(has(main.out, "Aufruf: zovdisk BEFEHL"), !k.english) << where;
        for (const zovcli::Command& cmd : zovcli::commands()) {
            const Outcome r = run({cmd.name, "--help"}, "", 120, env);
            EXPECT_EQ(has(r.out, std::string("Usage: zovdisk ") + cmd.name), k.english) << where << cmd.name;
            // The table holds the German text, so only the German help can be compared as a whole.
            if (!k.english) EXPECT_EQ(r.out, cmd.help) << where << cmd.name;
            // The summary of each command in the list is in the same language as the rest.
            EXPECT_EQ(has(main.out, cmd.summary), !k.english) << where << cmd.name;
        }
        // Output meant for scripts keeps its columns and words.
        const Outcome ls = run({"ls", img}, "", 120, env);
        EXPECT_EQ(ls.out, german_ls.out) << where;
        EXPECT_EQ(ls.rc, 0) << where;
    }
}

// A translated message is filled in by position; a translation with fewer or more "%s" than the
// message has arguments never reads past them.
TEST(CliText, FillInTakesArgumentsInOrder) {
    using zovcli::tf;
    // Numbers and strings can be mixed; each argument takes the place of the next "%s" from the
    // left.
    EXPECT_EQ("Slot 3 ist leer (x.img fehlt)", tf("Slot %s ist leer (%s fehlt)", 3, std::string("x.img")));
    // "%%" gives one percent sign and uses up no argument, so "2" still lands in the second "%s".
    EXPECT_EQ("50 % von 2", tf("%s %% von %s", 50L, "2"));
    // An empty argument fills its place with nothing, which leaves the two spaces around it.
    EXPECT_EQ("a  b", tf("%s %s %s", "a", "", "b"));
    // With one argument for two places the second place becomes empty; with more arguments than
    // places, as in the next line, the surplus is dropped.
    EXPECT_EQ("nur a, ", tf("nur %s, %s", "a"));
    EXPECT_EQ("a", tf("%s", "a", "b"));
    // Only "%s" and "%%" mean something: "%d" stays as it is although an argument is left, and so
    // does a single "%" at the end.
    EXPECT_EQ("100%d %", tf("100%d %", 1));
}

// Words that only a German text holds: umlauts and frequent words of the tool's messages.
std::string german_in(const std::string& text) {
    // Umlauts are looked for as UTF-8 sequences anywhere in the text, since one of them is enough
    // to mark it as German.
    for (const char* u : {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß"})
        if (has(text, u)) return u;
    std::string word;
    // The loop runs one step past the end and supplies a space there, so a word that ends the text
    // is compared as well.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        // The cast is needed because isalpha is undefined for negative values, which the bytes of
        // UTF-8 letters have where char is signed.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        // Whole words are compared, with their case, so "ist" marks a text as German but "list"
        // does not.
        for (const char* g :
             {"nicht",     "Datei",       "Dateien",     "Diskette", "kann",    "wird",        "braucht",
              "Fehler",    "Unbekannte",  "Unbekannter", "gefunden", "Hilfe",   "Sektor",      "leer",
              "Einheiten", "vorbereitet", "keine",       "ist",      "oder",    "und",         "Befehl",
              "vorhanden", "Inhalt",      "Slots",       "fehlen",   "Hinweis", "Verzeichnis", "Ordner"})
            if (word == g) return word;
        word.clear();
    }
    return "";
}

// Messages, refusals and reports follow the language of the environment: under LANGUAGE=en a
// set of failing and succeeding commands says nothing in German, with the exit status of the
// German run; output meant for scripts keeps its columns and words in both.
TEST_F(Cli, MessagesFollowTheLanguageOfTheEnvironment) {
    // Both lists drop LC_ALL and LC_MESSAGES and use the same LANG, so the two runs differ in
    // LANGUAGE alone.
    const std::vector<std::string> english = {"LC_ALL", "LC_MESSAGES", "LANGUAGE=en", "LANG=C.UTF-8"};
    const std::vector<std::string> german = {"LC_ALL", "LC_MESSAGES", "LANGUAGE=de", "LANG=C.UTF-8"};
    const std::string img = make_disk("d.img", 2, {wf("WELLE", program("N10 G0 X0\n"))});
    const std::string prog = file("NEU.prog", program("N10 G1 X5 F100\n"));
    const std::string junk = file("junk.bin", pattern(1000, 3));
    const std::string txt = file("a.txt", bytes("N10 G0\n"));
    // A tool path with problems: an arc whose radius is too small, a number out of range, an
    // arc without a centre.
    const std::string bad = file("bad.prog", program("N10 G1 X5 F100\nN20 G2 X30 Y0 R1\nN30 G1 X99999999\n"
                                                     "N40 G3 X0 Y5\nN50 G1 X0 Y0 Z0\n"));
    // Slots 0 and 2 get an image and slot 1 does not, so the slots command has a gap to report in
    // either language.
    mkdir(p("stick").c_str(), 0755);
    for (int slot : {0, 2}) spit(zov::slot_image_path(p("stick"), slot), formatted_disk(2).bytes);
    mkdir(p("fresh").c_str(), 0755);
    // Each command runs on a copy of its files, so the German and the English run see the same.
    const std::vector<std::vector<std::string>> cases = {
        {"frob"},
        {"ls"},
        {"ls", "%/missing.img"},
        {"ls", "%"},
        {"ls", "%/d.img", "--size", "720k"},
        {"format", "%/x.img", "--size", "3m"},
        {"format", "%/junk.bin", "--size", "1.44m"},
        {"check", "%/junk.bin"},
        {"check", "%/d.img"},
        {"get", "%/d.img", "NOPE", "-o", "%"},
        {"put", "%/d.img", "%/a.txt"},
        {"put", "%/d.img", "%/NEU.prog"},
        {"rm", "%/d.img", "NOPE"},
        {"image", "%/missing.img", "%/out.img"},
        {"read", "%/junk.bin", "%/out.prj"},
        {"prj", "ls", "%/missing.prj"},
        {"prj", "frob"},
        {"prj", "put", "%/p.prj", "%/a.txt"},
        {"slots", "%/stick"},
        {"stick", "prepare", "%/fresh", "--slots", "2"},
        {"renumber", "%/a.txt"},
        {"write", "%/missing.prj", "%/d.img"},
        {"print", "%/NEU.prog"},
        {"plot", "%/bad.prog", "--info"},
    };
    // Runs one command in a folder named after the language that is deleted and filled again each
    // time. A leading "%" in a word stands for that folder: "%/d.img" becomes the copy of d.img,
    // and "%" alone the folder itself. The words must not be empty, because their first character
    // is read.
    auto run_in = [&](const std::string& lang, const std::vector<std::string>& words,
                      const std::vector<std::string>& env) {
        const std::string w = p(lang);
        const std::string cmd = "rm -rf '" + w + "' && mkdir '" + w + "' && cp -r '" + img + "' '" + prog +
                                "' '" + junk + "' '" + txt + "' '" + bad + "' '" + p("stick") + "' '" +
                                p("fresh") + "' '" + w + "/'";
        // The copies are made before the command runs; if this fails, the messages compared later
        // would be about missing files.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::vector<std::string> args;
        for (const std::string& x : words) args.push_back(x[0] == '%' ? w + x.substr(1) : x);
        Outcome o = run(args, "", 120, env);
        // The scratch folder's name is no word of either language.
        for (std::string* t : {&o.out, &o.err})
            for (size_t at; (at = t->find(w)) != std::string::npos;) t->replace(at, w.size(), "W");
        // The folder's name has been replaced by "W" in both streams by now, so the outputs of the
        // two languages can be compared although they ran in different folders.
        return o;
    };
    for (const std::vector<std::string>& words : cases) {
        std::string where;
        for (const std::string& x : words) where += x + " ";
        const Outcome de = run_in("de", words, german);
        const Outcome en = run_in("en", words, english);
        EXPECT_EQ(en.rc, de.rc) << where;
        // The German run says something German, so the check below can tell the languages apart.
        if (!(de.out + de.err).empty())
            EXPECT_NE(german_in(de.out + de.err), "") << where << de.out << de.err;
        // The scan covers both streams at once. Program and file names of the cases appear in the
        // messages too, so they have to stay clear of the German words in german_in.
        EXPECT_EQ(german_in(en.out + en.err), "") << where << en.out << en.err;
        // A message has to go to the same stream in both languages, so a script that looks at
        // stderr sees no difference.
        EXPECT_EQ(en.err.empty(), de.err.empty()) << where << en.err;
        EXPECT_EQ(en.out.empty(), de.out.empty()) << where << en.out;
    }
    // Listings for scripts: the same bytes in both languages (the slot index: its columns, between
    // its heading and its closing count).
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"ls", "%/d.img"}, {"ls", "-l", "%/d.img"}})
        EXPECT_EQ(run_in("en", words, english).out, run_in("de", words, german).out) << words[1];
    // make_disk can only write into the scratch folder itself, so the image for slot 1 is made
    // there and then renamed into the stick. This closes the gap and gives the index a program to
    // list.
    const std::string img2 = make_disk(zov::slot_file_name(1), 2, {wf("WELLE", program("N10 G0 X0\n"))});
    std::rename(img2.c_str(), zov::slot_image_path(p("stick"), 1).c_str());
    // Cuts away the first and the last line. The search for the last line break starts at size - 2
    // to pass over the break that ends the text: "H\nrow\nend\n" has breaks at 1, 5 and 9, so 1 up
    // to 5 is kept, which is "\nrow". With fewer than three lines the result is empty.
    const auto columns = [](const std::string& out) {
        const size_t first = out.find('\n'), last = out.rfind('\n', out.size() - 2);
        return first == std::string::npos || last <= first ? std::string() : out.substr(first, last - first);
    };
    const std::string de_list = run_in("de", {"slots", "--list", "%/stick"}, german).out;
    // Makes sure that the cut part holds the listing; without it two empty strings would count as
    // equal below.
    EXPECT_TRUE(has(columns(de_list), "WELLE")) << de_list;
    EXPECT_EQ(columns(run_in("en", {"slots", "--list", "%/stick"}, english).out), columns(de_list));
}

TEST_F(Cli, WrongUsageExitsWithTwo) {
    const std::string img = make_disk("d.img", 2, {});
    // The cases go from no command and an unknown one through missing and surplus operands to an
    // unknown option, an option without its value, a size that does not exist and an option that
    // the command does not take.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"ls"},
        {"ls", img, img},
        {"ls", img, "-x"},
        {"get", img, "-o"},
        {"put", img},
        {"rm", img},
        {"format", p("n.img")},
        {"format", p("n.img"), "--size", "2.88m"},
        {"image", img},
        {"read", img},
        {"write", p("x.prj")},
        {"prj"},
        {"prj", "cat", p("x.prj")},
        {"ls", img, "-f"},
    };
    for (const auto& c : cases) {
        Outcome r = run(c);
        // The first case has no words at all, so its first word must not be read.
        std::string line = c.empty() ? "" : c[0];
        EXPECT_EQ(r.rc, 2) << line;
        EXPECT_TRUE(has(r.err, "zovdisk: ")) << line;
        EXPECT_TRUE(has(r.err, "--help")) << line;
        // Exactly one line break: the error is one line that also points to --help, not the whole
        // help text.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(file_size(p("n.img")), -1);  // a refused format makes no image
}

// ---- format, ls, image ------------------------------------------------------------------------

TEST_F(Cli, FormatMakesEmptyDiskOfEachSize) {
    // The free units follow from the size: 688 units of 2048 bytes are 1409024 bytes on a 1.44MB
    // disk, and 344 units are 704512 on a 720k disk. What is left of the 1474560 and 737280 bytes
    // is not available to files.
    struct Case {
        const char* size;
        int typ;
        long long bytes;
        const char* free;
    } cases[] = {
        {"720k", 1, 737280,
         "0 Dateien, 0 Einheiten belegt, 344 Einheiten frei, 208 Indexeinträge frei (720k)"},
        {"1.44m", 2, 1474560,
         "0 Dateien, 0 Einheiten belegt, 688 Einheiten frei, 192 Indexeinträge frei (1.44MB)"},
    };
    for (const Case& c : cases) {
        const std::string img = p(std::string("f") + c.size + ".img");
        ASSERT_EQ(run({"format", img, "--size", c.size}).rc, 0);
        std::vector<unsigned char> b = slurp(img);
        // Asserted before the next check because recognise_boot_sector gets a bare pointer and
        // cannot know how many bytes lie behind it.
        ASSERT_EQ(static_cast<long long>(b.size()), c.bytes);
        EXPECT_EQ(recognise_boot_sector(b.data()), c.typ);
        // The tool's format has to match the test's own formatted disk in every byte, not just in
        // the boot sector.
        EXPECT_EQ(b, formatted_disk(c.typ).bytes);
        Outcome ls = run({"ls", img});
        EXPECT_EQ(ls.rc, 0);
        EXPECT_TRUE(has(ls.out, c.free)) << ls.out;
    }
}

TEST_F(Cli, FormatRefusesAFileThatIsNoImageUnlessForced) {
    const std::string doc = file("notes.txt", std::vector<unsigned char>(1000, 'x'));
    Outcome r = run({"format", doc, "--size", "720k"});
    EXPECT_EQ(r.rc, 1);
    // The refusal names the file and its odd size, so the user can see that the path was not the
    // image he meant.
    EXPECT_TRUE(has(r.err, doc) && has(r.err, "1000 Bytes")) << r.err;
    EXPECT_EQ(slurp(doc), std::vector<unsigned char>(1000, 'x'));
    // With -f the 1000 bytes are replaced and the file gets the full length of a 720k image.
    EXPECT_EQ(run({"format", doc, "--size", "720k", "-f"}).rc, 0);
    EXPECT_EQ(file_size(doc), 737280);
}

TEST_F(Cli, LsShowsEntriesAndUnitsPerFile) {
    // 17000 bytes take two entries of one name (8 + 1 units).
    std::vector<unsigned char> big = program_of_size(17000 / 128 + 1, 3);
    const std::string img = make_disk(
        "d.img", 2, {wf("TEST", program("N10 G0\n")), wf("SUB", program("N1\n", 2), 2), wf("BIG", big)});
    Outcome r = run({"ls", "-l", img});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The columns after the name are bytes, index entries, number of units and the unit numbers.
    // Data starts at unit 10 on a 1.44MB disk, and units are handed out in the order of the files.
    EXPECT_TRUE(has(r.out, "Programm       TEST            128        1          1  10\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Unterprogramm  SUB             128        1          1  11\n")) << r.out;
    // 17000 / 128 + 1 = 133 records are 17024 bytes. The first entry takes 128 records in units 12
    // to 19 and the second the other 5 in unit 20, but the list shows one file with 2 entries and
    // 9 units.
    EXPECT_TRUE(
        has(r.out, "Programm       BIG           17024        2          9  12 13 14 15 16 17 18 19 20\n"))
        << r.out;
    // The sums of the rows above: 1 + 1 + 9 = 11 units leave 688 - 11 = 677, and 1 + 1 + 2 = 4
    // entries leave 192 - 4 = 188.
    EXPECT_TRUE(
        has(r.out, "3 Dateien, 11 Einheiten belegt, 677 Einheiten frei, 188 Indexeinträge frei (1.44MB)"))
        << r.out;
}

TEST_F(Cli, ImageCopiesTheWholeDisk) {
    // A 720k disk with a file on it, so the copy has to get both the smaller size and the contents
    // right.
    const std::string img = make_disk("d.img", 1, {wf("A", program("X\n"))});
    ASSERT_EQ(run({"image", img, p("copy.img")}).rc, 0);
    EXPECT_EQ(slurp(p("copy.img")), slurp(img));
}

// ---- missing and damaged images ---------------------------------------------------------------

TEST_F(Cli, MissingAndWrongSizeImagesFailWithoutChanges) {
    const std::string prog = file("A.prog", program("N1\n"));
    // One byte more than a 720k image, the smallest excess there can be.
    const std::string odd = file("odd.img", std::vector<unsigned char>(737281, 0xE5));
    const std::string missing = p("missing.img");
    // "@" marks the place of the disk, since it stands at the same spot in each command but two
    // different paths are put in.
    const std::vector<std::vector<std::string>> commands = {
        {"ls", "@"},    {"get", "@", "-o", dir.path()}, {"put", "@", prog},         {"rm", "@", "A"},
        {"check", "@"}, {"read", "@", p("x.prj")},      {"image", "@", p("x.img")},
    };
    for (auto c : commands) {
        // The words are replaced in place: after the first round the "@" has become the path of
        // the missing image, so the second round looks for that path to put the other one in.
        for (const std::string& disk : {missing, odd}) {
            for (std::string& a : c)
                if (a == "@" || a == missing || a == odd) a = disk;
            Outcome r = run(c);
            EXPECT_EQ(r.rc, 1) << c[0] << " " << disk;
            const std::string expect = disk == missing ? "Datei nicht gefunden" : "Grösse: 737281 Bytes";
            EXPECT_TRUE(has(r.err, "zovdisk: " + disk + ": ") && has(r.err, expect)) << r.err;
        }
    }
    // put and rm on a missing image must not create it; file_size gives -1 for a file that is not
    // there.
    EXPECT_EQ(file_size(missing), -1);
    EXPECT_EQ(file_size(odd), 737281);
    EXPECT_EQ(file_size(p("x.prj")), -1);
    EXPECT_EQ(file_size(p("x.img")), -1);
}

TEST_F(Cli, UnformattedImageIsRefused) {
    // The size is that of a 1.44MB image, so what the commands refuse here is the content and not
    // the length.
    const std::string img = file("blank.img", std::vector<unsigned char>(1474560, 0));
    const std::string prj = p("p.prj");
    // An empty project is enough, because write has to stop at the disk before the contents of the
    // project matter.
    ASSERT_TRUE(save_container(prj, Container{}));
    for (const std::vector<std::string>& c :
         {std::vector<std::string>{"ls", img}, std::vector<std::string>{"write", prj, img}}) {
        Outcome r = run(c);
        EXPECT_EQ(r.rc, 1) << c[0];
        EXPECT_TRUE(has(r.err, img)) << r.err;
    }
    EXPECT_EQ(slurp(img), std::vector<unsigned char>(1474560, 0));
}

// ---- put, get, rm -----------------------------------------------------------------------------

TEST_F(Cli, PutThenGetGivesTheSameBytes) {
    const std::string img = p("d.img");
    ASSERT_EQ(run({"format", img, "--size", "720k"}).rc, 0);
    // 144 records are 18432 bytes, the largest program that put takes without --large: 9 units, 8
    // in the first index entry and 1 in the second.
    const std::vector<unsigned char> a = program("N10 G0 X1\nN20 M30\n"), s = program("N1 M17\n", 2),
                                     big = program_of_size(144, 7);  // 18432 bytes: two entries
    const std::string fa = file("test1.prog", a), fs = file("Sub_2.uprog", s), fb = file("big.prog", big);
    // Three files in one call. The name on the disk comes from the file name in upper case, and
    // the ending decides between program and subprogram.
    Outcome put = run({"put", img, fa, fs, fb});
    ASSERT_EQ(put.rc, 0) << put.err;
    EXPECT_EQ(put.err, "");
    mkdir(p("out").c_str(), 0755);
    ASSERT_EQ(run({"get", img, "-o", p("out")}).rc, 0);
    EXPECT_EQ(slurp(p("out/TEST1.prog")), a);
    EXPECT_EQ(slurp(p("out/SUB_2.uprog")), s);
    EXPECT_EQ(slurp(p("out/BIG.prog")), big);

    // Named get (lower case is upper-cased), no overwrite without -f.
    Outcome again = run({"get", img, "test1", "-o", p("out")});
    EXPECT_EQ(again.rc, 1);
    EXPECT_TRUE(has(again.err, p("out/TEST1.prog"))) << again.err;
    // The file is given other contents first, so that a get which wrote in spite of its refusal
    // could not go unnoticed.
    spit(p("out/TEST1.prog"), {'x'});
    EXPECT_EQ(run({"get", img, "test1", "-o", p("out")}).rc, 1);
    EXPECT_EQ(slurp(p("out/TEST1.prog")), std::vector<unsigned char>{'x'});
    EXPECT_EQ(run({"get", img, "test1", "-o", p("out"), "-f"}).rc, 0);
    EXPECT_EQ(slurp(p("out/TEST1.prog")), a);

    Outcome unknown = run({"get", img, "NOPE", "-o", p("out")});
    EXPECT_EQ(unknown.rc, 1);
    EXPECT_TRUE(has(unknown.err, "NOPE")) << unknown.err;
}

TEST_F(Cli, PutReplacesAndRmRemoves) {
    const std::vector<unsigned char> a1 = program("ALT\n"), a2 = program(std::string(300, 'N')),
                                     b = program("B\n", 2);
    const std::string img = make_disk("d.img", 2, {wf("A", a1), wf("B", b, 2)});
    ASSERT_EQ(run({"put", img, file("A.prog", a2)}).rc, 0);
    // The disk is read with the core's reader and not with get, so an error shared by put and get
    // could not hide here.
    MemoryDevice d;
    d.bytes = slurp(img);
    ReadResult r = read_disk(d, 2);
    ASSERT_EQ(r.disk_files.size(), 2u);
    EXPECT_EQ(r.disk_files[0].name, "A");  // replaced in its place
    // The new program is longer than the old one, so replacing it has to store the whole new data
    // and still leave B as it was.
    EXPECT_EQ(r.disk_files[0].data, a2);
    EXPECT_EQ(r.disk_files[1].data, b);

    const std::vector<unsigned char> before = slurp(img);
    // A exists and NOPE does not. The names are taken as a whole: with one unknown, A is not
    // removed either.
    Outcome missing = run({"rm", img, "A", "NOPE"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(has(missing.err, "NOPE")) << missing.err;
    EXPECT_EQ(slurp(img), before);

    // The name is typed in lower case and still finds A, as with get.
    ASSERT_EQ(run({"rm", img, "a"}).rc, 0);
    d.bytes = slurp(img);
    r = read_disk(d, 2);
    ASSERT_EQ(r.disk_files.size(), 1u);
    EXPECT_EQ(r.disk_files[0].name, "B");
    EXPECT_EQ(r.disk_files[0].data, b);
}

TEST_F(Cli, PutRefusesBadFilesAndLeavesTheDiskAlone) {
    const std::string img = make_disk("d.img", 2, {wf("KEEP", program("K\n"))});
    const std::vector<unsigned char> before = slurp(img);
    const std::vector<unsigned char> ok = program("N1\n");
    // The cases cover the rule for names, the ending and the size. The ending must be exactly
    // .prog or .uprog with its dot and in lower case; the name before it may be in lower case,
    // since it is turned to upper case. 145 records are 18560 bytes, one record more than the
    // 18432 allowed.
    struct Case {
        std::string name;
        std::vector<unsigned char> bytes;
        std::string expect;
    } cases[] = {
        {"bad-name.prog", ok, "Der Name enthält das Ungültige Zeichen \"-\"!"},
        {"zwoelfzeichen.prog", ok, "Der Name ist zu lang! (13 Zeichen)"},
        {".prog", ok, "Der Name muss mindestens ein Zeichen lang sein!"},
        {"TEST.txt", ok, "Unbekannte Dateiendung"},
        {"TEST.PROG", ok, "Unbekannte Dateiendung"},
        {"TEST", ok, "Unbekannte Dateiendung"},
        {"TESTprog", ok, "Unbekannte Dateiendung"},
        {"HUGE.prog", program_of_size(145, 1), "zu gross"},
    };
    for (const Case& c : cases) {
        const std::string f = file(c.name, c.bytes);
        Outcome r = run({"put", img, f});
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_TRUE(has(r.err, c.expect)) << c.name << ": " << r.err;
        // Most refusals name the path as typed; the one about the size names the program as "Datei
        // HUGE" instead, so either form will do.
        EXPECT_TRUE(has(r.err, f) || has(r.err, "Datei HUGE")) << r.err;
        EXPECT_EQ(slurp(img), before) << c.name;
    }
    // X.prog and x.uprog both become X, and a different typ does not make them two names.
    Outcome twice = run({"put", img, file("X.prog", ok), file("x.uprog", ok)});
    EXPECT_EQ(twice.rc, 1);
    EXPECT_EQ(slurp(img), before);
}

TEST_F(Cli, ProjectOrFilesThatDoNotFitLeaveTheDiskUnchanged) {
    // A 720k disk has 344 units: 43 files of 8 units fit, 44 do not.
    Container c;
    // Each file is 128 records, which is 8 units in one index entry, so the units run out and not
    // the index.
    for (int i = 0; i < 44; ++i)
        c.entries.push_back(ContainerEntry{"F" + std::to_string(i), 1, program_of_size(128, i)});
    ASSERT_TRUE(save_container(p("big.prj"), c));
    const std::string img = make_disk("d.img", 1, {wf("OLD", program("O\n"))});
    const std::vector<unsigned char> before = slurp(img);
    Outcome r = run({"write", p("big.prj"), img});
    EXPECT_EQ(r.rc, 1);
    // F43 is the 44th file: the 43 before it take 43 * 8 = 344 units and leave nothing.
    EXPECT_TRUE(has(r.err, "F43") && has(r.err, "passt nicht")) << r.err;
    EXPECT_EQ(slurp(img), before);

    c.entries.pop_back();
    ASSERT_TRUE(save_container(p("fits.prj"), c));
    // This fits although OLD is on the disk, because write replaces the contents and the units of
    // OLD are free again.
    ASSERT_EQ(run({"write", p("fits.prj"), img}).rc, 0);
    const std::vector<unsigned char> full = slurp(img);
    // No unit is left, so even a program of one unit has to be refused.
    Outcome put = run({"put", img, file("MORE.prog", program("M\n"))});
    EXPECT_EQ(put.rc, 1);
    EXPECT_TRUE(has(put.err, "MORE")) << put.err;
    EXPECT_EQ(slurp(img), full);
}

TEST_F(Cli, ChangesRefusedWhileAnotherProgramHoldsTheImage) {
    const std::string img = make_disk("d.img", 2, {});
    const std::vector<unsigned char> before = slurp(img);
    // flock belongs to the open file description, so it stands against the tool's own opening of
    // the image although the tool is a child of this process.
    int fd = open(img.c_str(), O_RDWR);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    Outcome r = run({"put", img, file("A.prog", program("A\n"))});
    // Closing the descriptor gives up the lock; it has to stay open until the run is over.
    close(fd);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, img) && has(r.err, "benutzt")) << r.err;
    EXPECT_EQ(slurp(img), before);
}

// ---- project files ----------------------------------------------------------------------------

TEST_F(Cli, ReadThenPrjGetAndWriteThenGet) {
    // One program and one subprogram, so that the typ has to survive the way from the disk into
    // the project and out to a file ending.
    const std::vector<unsigned char> a = program("N10\n"), s = program("N20\n", 2);
    const std::string img = make_disk("d.img", 2, {wf("A1", a), wf("S1", s, 2)});
    ASSERT_EQ(run({"read", img, p("disk.prj")}).rc, 0);
    Container c;
    ASSERT_EQ(load_container(p("disk.prj"), c), ContainerError::None);
    // A project made from a disk has no name to take over and gets this fixed one.
    EXPECT_EQ(c.projektname, "neues Projekt");
    Outcome ls = run({"prj", "ls", p("disk.prj")});
    EXPECT_TRUE(has(ls.out, "Unterprogramm  S1              128\n")) << ls.out;
    mkdir(p("o").c_str(), 0755);
    ASSERT_EQ(run({"prj", "get", p("disk.prj"), "-o", p("o")}).rc, 0);
    EXPECT_EQ(slurp(p("o/A1.prog")), a);
    EXPECT_EQ(slurp(p("o/S1.uprog")), s);

    // write: the project replaces what was on the disk.
    Container w;
    // 5000 characters need more than two units of 2048 bytes, so the way back also tests a program
    // that spans several units.
    w.entries = {ContainerEntry{"NEU", 1, program(std::string(5000, 'X'))}, ContainerEntry{"U2", 2, s}};
    ASSERT_TRUE(save_container(p("w.prj"), w));
    ASSERT_EQ(run({"write", p("w.prj"), img}).rc, 0);
    mkdir(p("g").c_str(), 0755);
    ASSERT_EQ(run({"get", img, "-o", p("g")}).rc, 0);
    EXPECT_EQ(slurp(p("g/NEU.prog")), w.entries[0].data);
    EXPECT_EQ(slurp(p("g/U2.uprog")), s);
    // A1 was on the disk before the write and must not come out again.
    EXPECT_EQ(file_size(p("g/A1.prog")), -1);
}

TEST_F(Cli, PrjPutAndRmKeepTheStoreWhole) {
    const std::string hd = p("hd.prj");
    const std::vector<unsigned char> a = program("A\n"), b = program("B\n", 2);
    ASSERT_EQ(run({"prj", "put", hd, file("a.prog", a), file("b.uprog", b)}).rc, 0);  // created
    Container c;
    ASSERT_EQ(load_container(hd, c), ContainerError::None);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[1].name, "B");
    EXPECT_EQ(c.entries[1].typ, 2);
    EXPECT_EQ(c.entries[1].data, b);

    // Both refusals that follow must leave the store byte for byte as it is: one has a file with
    // an unknown ending, the other names an entry that exists and one that does not.
    const std::vector<unsigned char> before = slurp(hd);
    EXPECT_EQ(run({"prj", "put", hd, file("c.txt", a)}).rc, 1);
    EXPECT_EQ(run({"prj", "rm", hd, "A", "NOPE"}).rc, 1);
    EXPECT_EQ(slurp(hd), before);

    ASSERT_EQ(run({"prj", "rm", hd, "a"}).rc, 0);
    ASSERT_EQ(load_container(hd, c), ContainerError::None);
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(c.entries[0].name, "B");

    // Two bytes are too few for a project file. put has to report that and must not take the file
    // for a new, empty store and write over it.
    file("broken.prj", {'v', 'k'});
    Outcome r = run({"prj", "put", p("broken.prj"), file("d.prog", a)});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "broken.prj")) << r.err;
    EXPECT_EQ(slurp(p("broken.prj")), (std::vector<unsigned char>{'v', 'k'}));
}

// The listing is made from the table alone; it is what printf made of each entry before, and a
// store that cannot be read lists nothing.
TEST_F(Cli, PrjLsListsTheTableAndNothingOfADamagedStore) {
    Container c;
    c.projektname = "HD";
    // The second name ends in an escape character, which the listing has to show as the text \x1B.
    c.entries = {ContainerEntry{"WELLE", 1, program("N10\n")},
                 ContainerEntry{"U\x1b", 2, program("N20\n", 2)}};
    ASSERT_TRUE(save_container(p("hd.prj"), c));
    Container none;
    none.projektname = "leer";
    ASSERT_TRUE(save_container(p("leer.prj"), none));
    // One byte less at the end is enough to make the store unreadable, although the table of names
    // at its start is still complete.
    std::vector<unsigned char> cut = slurp(p("hd.prj"));
    cut.resize(cut.size() - 1);
    file("kaputt.prj", cut);

    const std::string heading = "Typ            Name          Bytes\n";
    // Builds a row in the layout the tool has to produce. The widths 14, 11 and 7 with two spaces
    // and the line break make 35 characters, so 64 are enough for the short names used here.
    auto line = [](const char* typ, const char* name, size_t n) {
        char b[64];
        std::snprintf(b, sizeof b, "%-14s %-11s %7zu\n", typ, name, n);
        return std::string(b);
    };
    const size_t a = c.entries[0].data.size(), u = c.entries[1].data.size();
    // For the damaged store the expected output is empty: not even the heading may be printed
    // before the fault is found.
    const struct {
        const char* prj;
        int rc;
        std::string out;
    } cases[] = {
        {"hd.prj", 0,
         "Projekt: HD\n" + heading + line("Programm", "WELLE", a) + line("Unterprogramm", "U\\x1B", u) +
             "2 Dateien, " + std::to_string(a + u) + " Bytes\n"},
        {"leer.prj", 0, "Projekt: leer\n" + heading + "0 Dateien, 0 Bytes\n"},
        {"kaputt.prj", 1, ""},
    };
    for (const auto& k : cases) {
        const Outcome r = run({"prj", "ls", p(k.prj)});
        EXPECT_EQ(r.rc, k.rc) << k.prj;
        EXPECT_EQ(r.out, k.out) << k.prj;
        if (k.rc) EXPECT_TRUE(has(r.err, "kaputt.prj")) << r.err;
    }
    // Writing to /dev/full fails with "no space left", so a listing that could not be delivered
    // must not end with 0. Systems without that device leave the check out.
    if (access("/dev/full", W_OK) == 0) EXPECT_EQ(run({"prj", "ls", p("hd.prj")}, "/dev/full").rc, 1);
}

// ---- check and damaged disks ------------------------------------------------------------------

TEST_F(Cli, CheckNamesEachProblem) {
    const std::vector<unsigned char> data = program("N1\n");
    // B has 130 records, so it takes two index entries; a name that stands twice for that reason
    // must not be reported as a duplicate.
    EXPECT_EQ(run({"check", make_disk("clean.img", 2, {wf("A", data), wf("B", program_of_size(130, 2))})}).rc,
              0);

    // build is a plain function pointer, so the lambdas must not capture anything. After the disk
    // and its typ, put_entry gets the index position, the typ of the file, the name, the record
    // count and the units.
    struct Case {
        const char* what;
        void (*build)(MemoryDevice&);
        std::vector<std::string> expect;
    } cases[] = {
        {"unit outside the map",
         [](MemoryDevice& d) { put_entry(d, 2, 0, 1, "A", 1, {698}); },
         {"Sektor 77, Eintrag 0 (A): Einheit 698 liegt ausserhalb der Adresstabelle"}},
        {"index unit used as data",
         [](MemoryDevice& d) { put_entry(d, 2, 0, 1, "A", 1, {9}); },
         {"Einheit 9 liegt ausserhalb"}},
        {"unit used twice",
         [](MemoryDevice& d) {
             // A is at index 0 and owns unit 10; B lists its own unit 11 first and then unit 10.
             // The report is made for the later entry and names the earlier one as the other user.
             put_entry(d, 2, 0, 1, "A", 1, {10});
             put_entry(d, 2, 1, 1, "B", 1, {11, 10});
         },
         {"Sektor 77, Eintrag 1 (B): Einheit 10 wird doppelt benutzt, auch von Sektor 77, Eintrag 0 (A)"}},
        {"record count too large",
         [](MemoryDevice& d) { put_entry(d, 2, 0, 1, "A", 17, {10}); },
         {"Sektor 77, Eintrag 0 (A): Satzanzahl 17 ist zu gross für 1 Einheiten (höchstens 16)"}},
        {"name against the rule",
         [](MemoryDevice& d) { put_entry(d, 2, 0, 1, "ab", 1, {10}); },
         {"(ab): Name abgelehnt: Der Name enthält das Ungültige Zeichen \"a\"!"}},
        {"Latin-1 names, a control byte among them",  // names as characters, the control byte escaped
         [](MemoryDevice& d) {
             put_entry(d, 2, 0, 1, "MA\xDF", 1, {10});
             put_entry(d, 2, 1, 1, "X\x1B", 1, {10});
         },
         {"Sektor 77, Eintrag 0 (MAß): Name abgelehnt: Der Name enthält das Ungültige Zeichen \"ß\"!",
          "Sektor 77, Eintrag 1 (X\\x1B): Einheit 10 wird doppelt benutzt, auch von Sektor 77, Eintrag 0 "
          "(MAß)",
          "Sektor 77, Eintrag 1 (X\\x1B): Name abgelehnt: Der Name enthält das Ungültige Zeichen "
          "\"\\x1B\"!"}},
        {"name twice",
         [](MemoryDevice& d) {
             // B stands between the two entries called A, so the second A does not continue the
             // first and counts as a duplicate. Index 17 is entry 1 of sector 81, as the message
             // shows.
             put_entry(d, 2, 0, 1, "A", 1, {10});
             put_entry(d, 2, 1, 1, "B", 1, {11});
             put_entry(d, 2, 17, 1, "A", 1, {12});
         },
         {"Sektor 81, Eintrag 1 (A): Name kommt mehrfach vor, zuerst bei Sektor 77, Eintrag 0 (A)"}},
        {"run with two types",
         [](MemoryDevice& d) {
             // The first entry is full with 128 records in 8 units, so the next entry of the same
             // name continues the file. A different typ in the second is therefore an error in one
             // file and not a second file.
             put_entry(d, 2, 0, 1, "A", 128, {10, 11, 12, 13, 14, 15, 16, 17});
             put_entry(d, 2, 1, 2, "A", 1, {18});
         },
         {"Eintrag 1 (A): gehört zur Datei des vorigen Eintrags, hat aber einen anderen Typ"}},
        {"three problems at once",
         [](MemoryDevice& d) {
             // One fault for each entry, all of different kinds: a unit outside the table, 20
             // records where one unit holds 16, and unit 11 used again. The check has to go on
             // after the first and count to three.
             put_entry(d, 2, 0, 1, "A", 1, {700});
             put_entry(d, 2, 1, 1, "B", 20, {11});
             put_entry(d, 2, 2, 1, "C", 1, {11});
         },
         {"Einheit 700 liegt ausserhalb", "Satzanzahl 20", "Einheit 11 wird doppelt benutzt",
          "3 Probleme gefunden"}},
    };
    for (const Case& c : cases) {
        // Each case gets a freshly formatted disk, so no fault carries over into the next one.
        MemoryDevice d = formatted_disk(2);
        c.build(d);
        spit(p("bad.img"), d.bytes);
        Outcome r = run({"check", p("bad.img")});
        EXPECT_EQ(r.rc, 1) << c.what;
        for (const std::string& e : c.expect) EXPECT_TRUE(has(r.out, e)) << c.what << ":\n" << r.out;
    }
    // A joined run as the writer makes it is no problem.
    EXPECT_EQ(run({"check", make_disk("run.img", 1, {wf("BIG", program_of_size(140, 5))})}).rc, 0);

    file("foreign.img", std::vector<unsigned char>(737280, 0));
    Outcome foreign = run({"check", p("foreign.img")});
    EXPECT_EQ(foreign.rc, 1);
    // What check finds is its result and goes to stdout, while the refusals of the other commands
    // go to stderr.
    EXPECT_TRUE(has(foreign.out, "keine Zov Diskette")) << foreign.out;
}

TEST_F(Cli, DamagedFilesAreReportedAndNeverWrittenBack) {
    // B's unit lies outside the map; A is whole.
    MemoryDevice d = formatted_disk(2);
    // A's bytes are put into unit 10 by hand, since put_entry writes the index entry alone.
    const std::vector<unsigned char> a = program("N1\n");
    put_entry(d, 2, 0, 1, "A", 1, {10});
    put_unit(d, 2, 10, a);
    put_entry(d, 2, 1, 1, "B", 1, {900});
    spit(p("d.img"), d.bytes);
    const std::string img = p("d.img");

    // The listing is still made, but the damaged file is named on stderr and turns the status into
    // 1.
    Outcome ls = run({"ls", img});
    EXPECT_EQ(ls.rc, 1);
    EXPECT_TRUE(has(ls.err, "Datei B: Einheit 900")) << ls.err;

    Outcome put = run({"put", img, file("C.prog", a)});
    EXPECT_EQ(put.rc, 1);
    // put would have to write B back along with the new file, and B's data cannot be read, so the
    // whole change is refused.
    EXPECT_TRUE(has(put.err, "Datei B") && has(put.err, "nicht verändert")) << put.err;
    EXPECT_EQ(slurp(img), d.bytes);

    ASSERT_EQ(run({"rm", img, "B"}).rc, 0);  // removing the damaged file itself is allowed
    MemoryDevice after;
    after.bytes = slurp(img);
    ReadResult r = read_disk(after, 2);
    ASSERT_EQ(r.disk_files.size(), 1u);
    EXPECT_EQ(r.disk_files[0].data, a);
    // With B gone the disk has no fault left, and the units of A are untouched by the rewrite.
    EXPECT_EQ(run({"check", img}).rc, 0);
}

}  // namespace

// ---- USB floppy emulators and USB floppy drives -------------------------------------------------

TEST_F(Cli, EmulatorSlotWriteListAndReadBack) {
    mkdir(p("stick").c_str(), 0755);
    const std::string stick = p("stick");
    Container w;
    // The same two programs are compared with what comes back from the slot at the end, so the way
    // through slot image and project must not change a byte.
    w.entries = {ContainerEntry{"WELLE", 1, program("N10 G1 X5\n")},
                 ContainerEntry{"NUT", 2, program("N5\n", 2)}};
    ASSERT_TRUE(save_container(p("auftrag.prj"), w));
    // Slot 3 holds no image yet: writing makes a formatted one of the program's size setting.
    config("1.44MB=x\n");
    // Reading an empty slot says so and makes no image; the slot gets its file when something is
    // written to it.
    EXPECT_TRUE(has(run({"ls", stick + "@3"}).err, "Slot 3 ist leer"));
    Outcome wr = run({"write", p("auftrag.prj"), stick + "@3"});
    ASSERT_EQ(wr.rc, 0) << wr.err;
    EXPECT_EQ(file_size(stick + "/DSKA0003.IMG"), 1474560);
    // The right size for a 720k image but without a boot sector, so the list has to name it as no
    // disk and still go on to slot 3.
    spit(stick + "/DSKA0001.IMG", std::vector<unsigned char>(737280, 0));  // not a Zov disk
    Outcome sl = run({"slots", stick});
    EXPECT_EQ(sl.rc, 0);
    EXPECT_TRUE(has(sl.out, "   1  DSKA0001.IMG   keine Zov Diskette\n")) << sl.out;
    EXPECT_TRUE(has(sl.out, "   3  DSKA0003.IMG   1.44MB, 2 Dateien\n")) << sl.out;
    EXPECT_TRUE(has(sl.out, "Programm       WELLE")) << sl.out;
    ASSERT_EQ(run({"read", stick + "@3", p("back.prj")}).rc, 0);
    Container back;
    ASSERT_EQ(load_container(p("back.prj"), back), ContainerError::None);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].data, w.entries[0].data);
    EXPECT_EQ(back.entries[1].data, w.entries[1].data);
    // Names that start with a dot are collected too, because a temporary file left behind could be
    // a hidden one. Just "." and ".." are left out.
    std::set<std::string> on_stick;
    if (DIR* d = opendir(stick.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
                on_stick.insert(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(on_stick, (std::set<std::string>{"DSKA0001.IMG", "DSKA0003.IMG"})) << "no temporary file left";
    EXPECT_EQ(run({"slots", p("auftrag.prj")}).rc, 1) << "not a folder";
    // Slots are numbered 0 to 999, so the number 1000 is refused.
    EXPECT_EQ(run({"ls", stick + "@1000"}).rc, 1) << "no slot beyond 999";
}

// The safety copies of the writing commands: before each change of a disk that holds programs,
// the disk as it was, in the program's folder of safety copies.
TEST_F(Cli, WritingCommandsKeepSafetyCopiesOfDisksWithPrograms) {
    const std::string img = make_disk("d.img", 2, {wf("ALT", program("N1\n"))});
    Container c;
    c.entries = {ContainerEntry{"NEU", 1, program("N2\n")}};
    ASSERT_TRUE(save_container(p("p.prj"), c));
    // The order matters, since each command works on the result of the one before. ALT is still
    // there for rm, ZWEI for write to replace and NEU for format, so the disk holds a program
    // before each of the four.
    const std::vector<std::vector<std::string>> commands = {
        {"put", img, file("ZWEI.prog", program("N3\n"))},
        {"rm", img, "ALT"},
        {"write", p("p.prj"), img},
        {"format", img, "--size", "720k"},
    };
    std::vector<std::vector<unsigned char>> before;
    for (const auto& cmd : commands) {
        // Taken right before the command: these bytes are what its safety copy has to hold.
        before.push_back(slurp(img));
        Outcome r = run(cmd);
        ASSERT_EQ(r.rc, 0) << cmd[0] << ": " << r.err;
    }
    // Lists the copies without the names that start with a dot, which leaves out the tool's own
    // record file in the same folder. The names are sorted so that two listings can be compared.
    auto kept = [&] {
        std::vector<std::string> names;
        if (DIR* d = opendir(safety_dir().c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> copies = kept();
    ASSERT_EQ(copies.size(), 4u);
    // Copies made within one second carry a number, so they are compared as a set.
    std::vector<std::vector<unsigned char>> contents;
    for (const std::string& name : copies) {
        // The name of the copy carries the name of the image with its dot turned into an
        // underscore.
        EXPECT_TRUE(has(name, "_d_img")) << name;
        contents.push_back(slurp(safety_dir() + "/" + name));
    }
    // Both lists are sorted by content, so it does not matter which copy belongs to which command.
    std::sort(contents.begin(), contents.end());
    std::sort(before.begin(), before.end());
    EXPECT_TRUE(contents == before) << "each copy is the disk before one of the commands";
    // An empty disk has nothing to keep.
    Outcome r = run({"put", img, p("ZWEI.prog")});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The format before left an empty disk, so this put adds no copy and the list of names stays
    // the same.
    EXPECT_EQ(kept(), copies);
}

// put --large of a 1 MB program: before the disk changes, the whole disk as it was is kept and
// recorded; replacing that program keeps the disk with the first one whole; a folder that cannot
// take the copy stops the put before the disk changes.
TEST_F(Cli, PutLargeKeepsTheWholeDiskFirst) {
    // 8000 records are 1024000 bytes or 500 units. Two such programs would not fit into 688 units
    // together, so the second put works because it replaces the first.
    const std::vector<unsigned char> first = program_of_size(8000, 3), second = program_of_size(8000, 4);
    const std::string img = make_disk("gross.img", 2, {wf("ALT", program("N1\n"))});
    auto newest_copy = [&] {
        // The record's last line names the copy made last: "<dev> <ino> <size> <mtime> <name>".
        const std::string record = zovtest::file_text(safety_dir() + "/.zovfloppy-sicherungen");
        // The record ends in a line break; end is that one, and begin is the character after the
        // break before it. If there is just one line, the search finds npos, and npos + 1 is 0,
        // the start of the text.
        const size_t end = record.find_last_of('\n'), begin = record.find_last_of('\n', end - 1) + 1;
        const std::string line = record.substr(begin, end - begin);
        EXPECT_TRUE(has(line, " 1474560 ")) << line;
        // The name is what follows the last space, so it may not hold a space itself.
        return safety_dir() + "/" + line.substr(line.rfind(' ') + 1);
    };
    std::vector<unsigned char> before = slurp(img);
    Outcome r = run({"put", img, file("GROSS.prog", first), "--large"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(slurp(newest_copy()) == before) << "the disk before the put, byte for byte";

    // The snapshot is taken anew: the second copy has to show the disk with the first large
    // program and not the original disk.
    before = slurp(img);
    r = run({"put", img, file("GROSS.prog", second), "--large"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string copy = newest_copy();
    EXPECT_TRUE(slurp(copy) == before);
    MemoryDevice kept;
    kept.bytes = slurp(copy);
    const ReadResult old = read_disk(kept, 2);
    // ALT and the first GROSS are both in the copy, so index 1 can be read below.
    ASSERT_EQ(old.disk_files.size(), 2u);
    EXPECT_TRUE(old.disk_files[1].data == first) << "the first 1 MB program comes back whole from the copy";

    // A file where the folder of copies should be: nothing is kept, so nothing is written.
    file("keine_sicherungen", bytes("x"));
    // config() replaces the whole configuration file, so this is now the one setting in it.
    config("Sicherungen=" + p("keine_sicherungen") + "\n");
    before = slurp(img);
    r = run({"put", img, file("NOCH.prog", program("N9\n"))});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "Sicherung fehlgeschlagen")) << r.err;
    // The disk is unchanged, which shows that the copy is tried before the first byte is written.
    EXPECT_TRUE(slurp(img) == before);
}

// An image replaced by put keeps its old file as the safety copy (a second name, no data written)
// only where nothing but the program can change that file later; an image with another name
// (a hard link), more permissions than a copy gets, an extended attribute or another owner gets
// a written copy, and its other name keeps the disk as it was (the put replaces this name only).
TEST_F(Cli, PutKeepsTheOldImageAsItsCopyOnlyWhereNothingElseCanChangeIt) {
    // Only root can give a file to another owner, so the last case runs just then.
    const bool root = geteuid() == 0;
    // linked says whether the copy has to be the old file itself, seen by its inode number, or a
    // newly written one. That is expected in the plain case alone.
    struct Case {
        const char* what;
        bool linked;
    };
    const Case cases[] = {{"plain", true},
                          {"hard link", false},
                          {"group may write", false},
                          {"attribute", false},
                          {"other owner", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string img =
            make_disk("b" + std::to_string(n++) + ".img", 2, {wf("ALT", program("N1\n"))});
        const std::string other = p("zweiter_name.img");
        // All cases share one scratch folder, so the second name from an earlier case has to go
        // before link() can make it again.
        unlink(other.c_str());
        const std::string what = c.what;
        if (what == "hard link") {
            ASSERT_EQ(link(img.c_str(), other.c_str()), 0);
        } else if (what == "group may write") {
            // make_disk saves the image with the mode that spit gives; 0664 adds the right of the
            // group to write, which is enough to rule out keeping the old file.
            ASSERT_EQ(chmod(img.c_str(), 0664), 0);
        } else if (what == "attribute") {
            // Not every file system takes user attributes. The case is then left out with a note
            // and the rest of the test goes on.
            if (setxattr(img.c_str(), "user.zov_test", "1", 1, 0) != 0) {
                std::printf("no user attributes on this file system: case skipped\n");
                continue;
            }
        } else if (what == "other owner") {
            if (!root) continue;  // only root may give a file away
            ASSERT_EQ(chown(img.c_str(), 65534, 65534), 0);
        }
        // The old inode number and mode have to be read before the put, because the path leads to
        // another file afterwards.
        struct stat old_st;
        ASSERT_EQ(stat(img.c_str(), &old_st), 0);
        const std::vector<unsigned char> before = slurp(img);
        const std::vector<unsigned char> large = program_of_size(400, 7);
        Outcome r = run({"put", img, file("GROSS.prog", large), "--large"});
        ASSERT_EQ(r.rc, 0) << r.err;
        // The copy: named in the record's last line, the disk before, byte for byte.
        const std::string record = zovtest::file_text(safety_dir() + "/.zovfloppy-sicherungen");
        // Same reading of the record as in the test before: the last line without its line break,
        // and in it the name after the last space.
        const size_t end = record.find_last_of('\n'), begin = record.find_last_of('\n', end - 1) + 1;
        const std::string line = record.substr(begin, end - begin);
        const std::string copy = safety_dir() + "/" + line.substr(line.rfind(' ') + 1);
        EXPECT_TRUE(slurp(copy) == before);
        struct stat copy_st, new_st;
        ASSERT_EQ(stat(copy.c_str(), &copy_st), 0);
        ASSERT_EQ(stat(img.c_str(), &new_st), 0);
        // Equal inode numbers mean that the old file was kept under a second name; different ones
        // mean that its bytes were copied.
        EXPECT_EQ(copy_st.st_ino == old_st.st_ino, c.linked) << "the copy is the old file itself";
        EXPECT_NE(new_st.st_ino, old_st.st_ino) << "the image was replaced, not written in place";
        // In the plain case the old file had two names for a moment. When the new image took over
        // the path it lost one, so the copy is its last name.
        EXPECT_EQ(copy_st.st_nlink, 1u);
        EXPECT_EQ(new_st.st_nlink, 1u);
        // The mask keeps the permission and special bits and drops the file type. A replaced image
        // is a new file, so its mode has to be carried over explicitly.
        EXPECT_EQ(new_st.st_mode & 07777, old_st.st_mode & 07777) << "the image keeps its mode";
        MemoryDevice now;
        now.bytes = slurp(img);
        const ReadResult back = read_disk(now, 2);
        ASSERT_EQ(back.disk_files.size(), 2u);
        EXPECT_TRUE(back.disk_files[1].data == large);
        if (what == "hard link")
            EXPECT_TRUE(slurp(other) == before) << "the other name keeps the disk as it was";
    }
    // A folder of copies on another file system (tmpfs) cannot take a second name: written.
    struct stat shm, here;
    // The process number keeps two runs of the suite at the same time out of each other's folder.
    const std::string copies = "/dev/shm/zov_sicherung_" + std::to_string(getpid());
    // A hard link cannot cross file systems, so this part has a point just when /dev/shm exists
    // and is another device than the scratch folder. Otherwise the test ends here with the cases
    // above passed.
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        return;
    config("Sicherungen=" + copies + "\n");
    const std::string img = make_disk("tmpfs.img", 2, {wf("ALT", program("N1\n"))});
    const std::vector<unsigned char> before = slurp(img);
    Outcome r = run({"put", img, file("NEU.prog", program("N2\n"))});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::vector<std::string> made = list_safety_copies(copies);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(slurp(made[0]) == before);
    // This folder lies outside the scratch folder and has to be removed here. An ASSERT that fails
    // above leaves it behind.
    EXPECT_EQ(system(("rm -rf '" + copies + "'").c_str()), 0);
}

// Slot images: a new one takes the size of the "1.44MB" setting, as in the program; a write that
// fails leaves no image behind; a program that is not whole records is written as in the program.
TEST_F(Cli, SlotImagesAndRecordsFollowTheProgramsRules) {
    mkdir(p("stick").c_str(), 0755);
    const std::string stick = p("stick");
    Container big;
    for (int i = 0; i < 44; ++i)  // 44 x 8 units: more than a 720k disk holds
        big.entries.push_back(ContainerEntry{"F" + std::to_string(i), 1, program_of_size(128, i)});
    ASSERT_TRUE(save_container(p("big.prj"), big));
    // No configuration has been written yet, so a new slot image gets the 720k size, and the 44 *
    // 8 = 352 units are more than its 344.
    Outcome r = run({"write", p("big.prj"), stick + "@5"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "passt nicht")) << r.err;
    EXPECT_LT(file_size(stick + "/DSKA0005.IMG"), 0) << "a failed write makes no slot image";

    Container odd;
    std::vector<unsigned char> prog126 = program("N1\n");
    // Cuts the program to 126 bytes, two short of a record, which is the case the rest of this
    // test is about.
    prog126.resize(126, ' ');
    odd.entries = {ContainerEntry{"KURZ", 1, prog126}};
    ASSERT_TRUE(save_container(p("odd.prj"), odd));
    // No setting and a blank one both lead to 720k; any "x" after the equals sign leads to 1.44MB.
    // The 1.44MB case gets slot 7 of its own, because that image is read back below.
    for (const char* setting : {"", "1.44MB= \n", "1.44MB=x\n"}) {
        config(setting);
        const std::string slot = std::string(setting) == "1.44MB=x\n" ? "@7" : "@6";
        // Slot 6 is used twice, and an image that is already there would keep its size, so it is
        // removed first. substr(1) drops the "@" to get the digit for the file name.
        unlink((stick + "/DSKA000" + slot.substr(1) + ".IMG").c_str());
        r = run({"write", p("odd.prj"), stick + slot});
        ASSERT_EQ(r.rc, 0) << setting << r.err;
        EXPECT_EQ(file_size(stick + "/DSKA000" + slot.substr(1) + ".IMG"), slot == "@7" ? 1474560 : 737280)
            << setting;
    }
    // The 126 bytes come back as their record: followed by two zero bytes.
    ASSERT_EQ(run({"read", stick + "@7", p("back.prj")}).rc, 0);
    Container back;
    ASSERT_EQ(load_container(p("back.prj"), back), ContainerError::None);
    ASSERT_EQ(back.entries.size(), 1u);
    std::vector<unsigned char> expect = prog126;
    // The index counts whole records, so the true length of 126 is lost and the file comes back as
    // 128 bytes.
    expect.resize(128, 0);
    EXPECT_EQ(back.entries[0].data, expect);
}

TEST_F(Cli, LoopDeviceStandsInForAUsbFloppyDrive) {
    spit(p("medium"), std::vector<unsigned char>(737280, 0));
    FILE* f = popen(("losetup -f --show '" + p("medium") + "' 2>/dev/null").c_str(), "r");
    char buf[64] = {0};
    // fgets keeps the line break, which the loop below removes. If losetup printed nothing, dev
    // stays empty and the test is skipped.
    std::string dev = f && fgets(buf, sizeof buf, f) ? buf : "";
    if (f) pclose(f);
    while (!dev.empty() && dev.back() == '\n') dev.pop_back();
    if (dev.empty()) GTEST_SKIP() << "losetup is not permitted here";
    // Detaches the device when the test ends, also after a failed ASSERT. It is made after the
    // skip, so it always has a device name to work on.
    struct Detach {
        std::string d;
        ~Detach() { (void)system(("losetup -d '" + d + "'").c_str()); }
    } detach{dev};
    const std::vector<unsigned char> a = program("N10 G0 X0\n");
    EXPECT_EQ(run({"format", dev, "--size", "720k"}).rc, 0);
    Outcome put = run({"put", dev, file("RAD.prog", a)});
    EXPECT_EQ(put.rc, 0) << put.err;
    Outcome ls = run({"ls", dev});
    EXPECT_TRUE(has(ls.out, "Programm       RAD")) << ls.out << ls.err;
    ASSERT_EQ(run({"image", dev, p("copy.img")}).rc, 0);
    // The image command reads through the device and slurp reads the file behind it, so the two
    // views of the disk have to agree.
    EXPECT_EQ(slurp(p("copy.img")), slurp(p("medium")));
    mkdir(p("o").c_str(), 0755);
    ASSERT_EQ(run({"get", dev, "RAD", "-o", p("o")}).rc, 0);
    EXPECT_EQ(slurp(p("o/RAD.prog")), a);
}

// ---- editor tools: import, renumber --------------------------------------------------------------

namespace {

// The program text of a program file's bytes, as the editor shows it.
std::string text_of_file(const std::vector<unsigned char>& bytes, char typ) {
    // Copied into a buffer of plain char because the editor functions below work on one and may
    // change it.
    std::vector<char> bin(bytes.begin(), bytes.end());
    // One zero byte is added behind the contents; len is taken from the file and does not count
    // it.
    bin.push_back(0);
    int len = static_cast<int>(bytes.size());
    // The length is passed by pointer, so text_of works with the value setfileende leaves and the
    // fill after the end of the program does not become part of the text.
    setfileende(bin.data(), &len);
    return text_of(bin.data(), len, typ);
}

// Runs with HOME and XDG_CONFIG_HOME in the scratch folder, so no configuration of the
// machine's user is read.
struct IsolatedHome {
    // These variables are set for the whole test process and are not put back; the object has no
    // destructor. It only has to be made before the first run that reads the configuration.
    explicit IsolatedHome(const std::string& dir) {
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
    }
};

}  // namespace

TEST_F(Cli, ImportMakesProgramsThatGoOntoADiskAndComeBack) {
    IsolatedHome home(dir.path());
    // The header of a program is 53 bytes; further down the template for a subprogram has 52. The
    // marker at the start lets the test see where the header of the result came from.
    std::string header(53, ' ');
    header.replace(0, 9, "%VORLAGE1");
    const std::string templ = file("vorlage.prog", build_program_file(header.data(), 53, 1, "; alt\n"));
    const std::string nc =
        file("welle-1.nc", {'N', '1', '0', ' ', 'G', '0', '1', '\r', '\n', 'M', '3', '0', '\r', '\n'});
    // The two bytes C3 98 are the letter "Ø" in UTF-8 and have to become the single byte D8 in the
    // program. The text also lacks the last line break, which the import adds.
    const std::string utf8 = "; \xC3\x98 20\nG0 X0";
    const std::string txt = file("flansch.txt", std::vector<unsigned char>(utf8.begin(), utf8.end()));
    mkdir(p("out").c_str(), 0755);
    Outcome r = run({"import", nc, txt, "--vorlage", templ, "-o", p("out")});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The minus sign is not allowed in a name, so import turns it into an underscore and the rest
    // into upper case, where put would refuse the file.
    EXPECT_TRUE(has(r.out, "welle-1.nc -> WELLE_1.prog")) << r.out;
    const std::vector<unsigned char> welle = slurp(p("out/WELLE_1.prog"));
    EXPECT_EQ(header, std::string(welle.begin(), welle.begin() + 53));
    // The CR LF of the source has become a plain line feed in the program.
    EXPECT_EQ("N10 G01\nM30\n", text_of_file(welle, 1));
    EXPECT_EQ("; \xD8 20\nG0 X0\n", text_of_file(slurp(p("out/FLANSCH.prog")), 1));

    // Onto an image and back, byte for byte.
    const std::string img = make_disk("d.img", 2, {});
    // The imported files go straight to put, so import has to produce names and contents that put
    // accepts as they are.
    ASSERT_EQ(run({"put", img, p("out/WELLE_1.prog"), p("out/FLANSCH.prog")}).rc, 0);
    mkdir(p("back").c_str(), 0755);
    ASSERT_EQ(run({"get", img, "-o", p("back")}).rc, 0);
    EXPECT_EQ(slurp(p("back/WELLE_1.prog")), welle);

    // Again without -f: the files are there, nothing is written.
    EXPECT_EQ(run({"import", nc, "--vorlage", templ, "-o", p("out")}).rc, 1);

    // A subprogram from the template named in the program's settings.
    std::string sub(52, 'S');
    mkdir(p(".config").c_str(), 0755);
    const std::string subtempl = file("meine vorlage.uprog", build_program_file(sub.data(), 52, 2, ""));
    spit(p(".config/Zov Floppy.conf"), std::vector<unsigned char>{});
    // The second NewUProgramm belongs to the section [Andere] and must not win over the one at the
    // top. The path holds a space, so the value has to be read up to the end of its line.
    const std::string conf = "Log=0\nNewUProgramm=" + subtempl + "\n[Andere]\nNewUProgramm=/falsch\n";
    spit(p(".config/Zov Floppy.conf"), std::vector<unsigned char>(conf.begin(), conf.end()));
    ASSERT_EQ(run({"import", nc, "-t", "uprog", "-o", p("out"), "-f"}).rc, 0);
    const std::vector<unsigned char> u = slurp(p("out/WELLE_1.uprog"));
    // The header comes from the template in the settings, since no --vorlage was given.
    EXPECT_EQ(sub, std::string(u.begin(), u.begin() + 52));
    EXPECT_EQ("N10 G01\nM30\n", text_of_file(u, 2));
}

TEST_F(Cli, ImportRefusesWhatDoesNotFitAndWritesNothing) {
    IsolatedHome home(dir.path());
    // The good file is given first, so if files were written one after the other it would already
    // exist when the bad one is found.
    const std::string good = file("gut.nc", {'G', '0', '\n'});
    // The euro sign has no place in Latin-1. It stands in the second line, so the message has to
    // count lines as well as name the character.
    const std::string euro = "N10\r\nN20 ; 5 \xE2\x82\xAC\r\n";
    const std::string bad = file("euro.nc", std::vector<unsigned char>(euro.begin(), euro.end()));
    mkdir(p("out").c_str(), 0755);
    Outcome r = run({"import", good, bad, "-o", p("out")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "euro.nc: Zeile 2: ") && has(r.err, "U+20AC")) << r.err;
    EXPECT_EQ(file_size(p("out/GUT.prog")), -1);
    EXPECT_EQ(file_size(p("out/EURO.prog")), -1);
    // Without a template of its own the installed one serves: its header, the imported text.
    r = run({"import", good, "-o", p("out")});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ("G0\n", text_of_file(slurp(p("out/GUT.prog")), 1));
    // An unknown type is wrong usage and not a failed import, hence 2.
    EXPECT_EQ(run({"import", good, "-t", "mpf"}).rc, 2);
}

TEST_F(Cli, RenumberAProgramFromAProjectKeepsItsHeader) {
    std::string header(53, 'H');
    // Twenty characters replace twenty, so the header keeps its 53 bytes.
    header.replace(1, 20, "WELLE KOMMENTAR     ");
    // Covers the hard spots: "N1" inside a comment, one line with CR LF among others without, a
    // jump to N30, and a block without a number.
    const std::string text = "; Kopf N1\nN1 G01 X5\nN2 G01 Y5\r\nN30 X0\nN4 GOTOB N30\nG0 Z5\n";
    Container c;
    c.entries = {ContainerEntry{"WELLE", 1, build_program_file(header.data(), 53, 1, text)}};
    ASSERT_TRUE(save_container(p("auftrag.prj"), c));
    mkdir(p("o").c_str(), 0755);
    ASSERT_EQ(run({"prj", "get", p("auftrag.prj"), "WELLE", "-o", p("o")}).rc, 0);
    const std::string prog = p("o/WELLE.prog");

    // Counting from 100 in steps of 5, N1 becomes N100, N2 becomes N105 and N4 becomes N110. N30
    // is the target of the GOTOB, so it stays and uses up no number; that makes three changes.
    Outcome r = run({"renumber", prog, "--start", "100", "--step", "5"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(has(r.out, "3 Satznummern geändert")) << r.out;
    EXPECT_TRUE(has(r.out, "Nicht geändert (Sprungziele): N30 in Zeile 4.")) << r.out;
    std::vector<unsigned char> after = slurp(prog);
    EXPECT_EQ(header, std::string(after.begin(), after.begin() + 53));
    // The comment still says N1, the CR LF is still there, and the block without a number has not
    // been given one.
    EXPECT_EQ("; Kopf N1\nN100 G01 X5\nN105 G01 Y5\r\nN30 X0\nN110 GOTOB N30\nG0 Z5\n",
              text_of_file(after, 1));

    // --all also numbers the block without a number, and --targets takes in N30. With the default
    // of 10 in steps of 10 the third block gets N30 again, so the jump reads the same as before.
    ASSERT_EQ(run({"renumber", prog, "--all", "--targets"}).rc, 0);
    EXPECT_EQ("; Kopf N1\nN10 G01 X5\nN20 G01 Y5\r\nN30 X0\nN40 GOTOB N30\nN50 G0 Z5\n",
              text_of_file(slurp(prog), 1));
    // The number of a jump target stays when the others are removed, since GOTOB would lead
    // nowhere without it.
    ASSERT_EQ(run({"renumber", prog, "--remove"}).rc, 0);
    EXPECT_EQ("; Kopf N1\nG01 X5\nG01 Y5\r\nN30 X0\nGOTOB N30\nG0 Z5\n", text_of_file(slurp(prog), 1));

    // Back into the project and onto a disk image, then read from there.
    ASSERT_EQ(run({"prj", "put", p("auftrag.prj"), prog}).rc, 0);
    const std::string img = make_disk("d.img", 1, {});
    ASSERT_EQ(run({"write", p("auftrag.prj"), img}).rc, 0);
    mkdir(p("d").c_str(), 0755);
    ASSERT_EQ(run({"get", img, "WELLE", "-o", p("d")}).rc, 0);
    EXPECT_EQ(slurp(p("d/WELLE.prog")), slurp(prog));

    // Refusals leave the file as it is.
    const std::vector<unsigned char> before = slurp(prog);
    // Options that exclude each other and values that are no valid number are wrong usage. A start
    // that is a number but too large, and a file that is no program, are failures with status 1.
    EXPECT_EQ(run({"renumber", prog, "--all", "--remove"}).rc, 2);
    EXPECT_EQ(run({"renumber", prog, "--step", "0"}).rc, 2);
    EXPECT_EQ(run({"renumber", prog, "--start", "x"}).rc, 2);
    EXPECT_EQ(run({"renumber", prog, "--all", "--start", "999999999999999999"}).rc, 1);
    EXPECT_EQ(run({"renumber", file("a.nc", {'N', '1', '\n'})}).rc, 1);
    EXPECT_EQ(slurp(prog), before);
}

// ---- plot ---------------------------------------------------------------------------------------

TEST_F(Cli, PlotDrawsAProgramFromAFileADiskOrAProject) {
    IsolatedHome home(dir.path());
    // A rectangle of 100 by 50 mm at F200 with a final lift of 10 mm. The feed path is 100 + 50 +
    // 100 + 50 = 300 mm, which takes 1.5 minutes.
    const std::string rect = "%\nN10 G0 X0 Y0 T1 M6\nN20 G1 X100 F200\nN30 Y50\nN40 X0\nN50 Y0\nN60 G0 Z10\n";
    const std::string prog = file("RECHTECK.prog", program(rect));
    // The same program on a disk image and in a project file.
    const std::string img =
        make_disk("d.img", 2, {wf("ANDERES", program("G0 X5 Y5\n")), wf("RECHTECK", program(rect))});
    Container c;
    // The project entry has the same bytes as the file and the disk entry, so one set of
    // expectations serves all sources.
    c.entries.push_back(ContainerEntry{"RECHTECK", 1, program(rect)});
    std::string err;
    ASSERT_TRUE(save_container(p("teile.prj"), c, &err)) << err;

    for (const std::string& source :
         {prog, img + "::RECHTECK", img + "::rechteck", p("teile.prj") + "::RECHTECK"}) {
        const std::string svg = p("out.svg");
        // plot does not replace a file without -f, and the drawing of the round before must not be
        // taken for the new one.
        unlink(svg.c_str());
        Outcome r = run({"plot", source, "-o", svg});
        ASSERT_EQ(r.rc, 0) << source << ": " << r.err;
        EXPECT_EQ(r.err, "") << source;
        const std::string s = file_text(svg);
        // The drawing has a margin of 5 on each side, and Y is negated because SVG counts
        // downwards: 0 to 50 becomes -50 to 0, so the view starts at -55 and is 60 high.
        EXPECT_TRUE(has(s, "viewBox=\"-5 -55 110 60\"")) << source << "\n" << s;
        EXPECT_TRUE(has(s, "<path class=\"feed\" d=\"M0 0L100 0L100 -50L0 -50L0 0\"/>")) << source;
        EXPECT_TRUE(has(s, "<path class=\"rapid\"")) << source;
    }
    // The side view, on stdout.
    Outcome xz = run({"plot", prog, "-o", "-", "--plane", "xz"});
    ASSERT_EQ(xz.rc, 0) << xz.err;
    // In this view Z from 0 to 10 takes the place of Y: with the margin it runs from -15 over a
    // height of 20.
    EXPECT_TRUE(has(xz.out, "viewBox=\"-5 -15 110 20\"")) << xz.out;

    Outcome info = run({"plot", img + "::RECHTECK", "--info"});
    ASSERT_EQ(info.rc, 0) << info.err;
    // Five moves, since the first block stays at the origin and has no length. The rapid move of
    // 10 mm at 5000 mm/min takes about 0.12 s and shows as 0:00:00. "%", T1 and M6 are the three
    // words not used for the path.
    EXPECT_EQ(info.out, "Programm: " + img +
                            "::RECHTECK\n"
                            "Grenzen: X 0.000…100.000  Y 0.000…50.000  Z 0.000…10.000 mm\n"
                            "Vorschubweg 300.000 mm, Eilgangweg 10.000 mm\n"
                            "Bewegungen: 5\n"
                            "Bearbeitungszeit: 0:01:30\n"
                            "  Vorschub 0:01:30, Eilgang 0:00:00 (5000 mm/min), Verweilen 0:00:00; ohne "
                            "Beschleunigung\n"
                            "Werkzeuge: 1\n"
                            "  T1 Zeile 2: Vorschubweg 300.000 mm, 0:01:30\n"
                            "nicht ausgewertet: 3 Wörter, z. B. %, T1, M6\n");
}

// Machining time with the rapid rate and the travel limits of the window's settings; axes.
TEST_F(Cli, PlotInfoUsesTheSettingsAndNamesMovesOutsideTheTravel) {
    // 600 mm rapid at 2000 mm/min = 18 s, 100 mm feed at F100 = 60 s, dwell 2 s: 1:20.
    const std::string prog = file("ZEIT.prog", program("(PLANFRAESER D50)\nT7 M6\nG0 X0 Y0 Z0\nG0 X600\n"
                                                       "G1 Y100 F100\nG4 X2\nM30\n"));
    IsolatedHome home(dir.path());
    const std::string conf = dir.path() + "/.config";
    mkdir(conf.c_str(), 0755);
    // The empty VerfahrwegY sets no limit, so just X can be exceeded. The section header at the
    // end ends the settings that count here.
    spit(conf + "/Zov Floppy.conf", bytes("Eilgang=2000\nVerfahrwegX=0..500\nVerfahrwegY=\n[Zuletzt]\n"));
    Outcome r = run({"plot", prog, "--info"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Bearbeitungszeit: 0:01:20\n")) << r.out;
    EXPECT_TRUE(has(r.out, "(2000 mm/min)")) << r.out;
    EXPECT_TRUE(has(r.out, "  T7 Zeile 2 (PLANFRAESER D50): Vorschubweg 100.000 mm, 0:01:00\n")) << r.out;
    EXPECT_TRUE(has(
        r.out, "Ausserhalb des Verfahrwegs: 2\nZeile 4: außerhalb des Verfahrwegs (X 600.000 > 500.000)\n"))
        << r.out;
    // Without --info the same is said on stderr; the SVG draws the moves outside red.
    r = run({"plot", prog, "-o", p("zeit.svg"), "--axes"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(has(r.err, "Zeile 5: außerhalb des Verfahrwegs")) << r.err;
    const std::string svg = file_text(p("zeit.svg"));
    EXPECT_TRUE(has(svg, "class=\"outside\"")) << svg;
    EXPECT_TRUE(has(svg, "<g class=\"scale\">")) << svg;
    // A setting that is no number counts as not set.
    spit(conf + "/Zov Floppy.conf", bytes("Eilgang=schnell\nVerfahrwegX=abc\n"));
    r = run({"plot", prog, "--info"});
    // A value that cannot be read falls back to the default rapid rate of 5000 mm/min; the travel
    // is then not limited and not mentioned at all.
    EXPECT_TRUE(has(r.out, "(5000 mm/min)")) << r.out;
    EXPECT_FALSE(has(r.out, "Verfahrweg")) << r.out;
}

// Numbers no controller holds: refused, named, not drawn; bounded output, no stray bytes.
TEST_F(Cli, PlotOfHostileNumbersIsBoundedAndPrintsOnlyComputedNumbers) {
    // From X10 Y0 each "G2 I-10" is a full circle of radius 10 around the origin, so a million
    // short lines ask for far more points than a drawing should hold.
    std::string circles = "G0 X10 Y0\n";
    for (int i = 0; i < 1000000; ++i) circles += "G2 I-10\n";
    // says is the fragment that must appear in the report. The first four texts hold numbers from
    // 1e13 up to 1e308, which still fit into a double, so reading them raises no overflow and they
    // have to be refused by their size.
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"r1-308", "G0 X0 Y0\nG2 X1 Y0 R1" + std::string(308, '0') + "\n", "Zeile 2: Zahl außerhalb"},
        {"i1e13", "G0 X0 Y0\nG2 X0 Y0 I10000000000000 J0\n", "Zeile 2: Zahl außerhalb"},
        {"r1e20", "G0 X0 Y0\nG2 X0.001 Y0 R100000000000000000000\n", "Zeile 2: Zahl außerhalb"},
        {"x1e60", "G0 X0 Y0\nG1 X1" + std::string(60, '0') + " F100\nG1 Y-0.5\n", "Zeile 2: Zahl außerhalb"},
        {"circles", circles, "Vorschau gekürzt bei Zeile "},
    };
    for (const Case& c : cases) {
        IsolatedHome home(dir.path());
        const std::string nc = p(std::string(c.name) + ".nc");
        spit(nc, bytes(c.text));
        Outcome info = run({"plot", nc, "--info"});
        EXPECT_EQ(info.rc, 0) << c.name << info.err;
        EXPECT_TRUE(has(info.out, c.says)) << c.name << "\n" << info.out.substr(0, 2000);
        // "\x00" is looked for as written-out text, the form in which a zero byte would be
        // escaped; the line after it looks for the byte itself.
        for (const char* bad : {"inf", "nan", "\\x00"}) EXPECT_FALSE(has(info.out, bad)) << c.name;
        EXPECT_EQ(info.out.find('\0'), std::string::npos) << c.name;
        if (std::string(c.name) == "circles") continue;  // the SVG of 4 million points is not needed here
        Outcome svg = run({"plot", nc, "-o", "-"});
        EXPECT_EQ(svg.rc, 0) << c.name;
        // Coordinates of 60 or 300 digits written in full, or a path with many points, would soon
        // go over this limit.
        EXPECT_LT(svg.out.size(), 3000u) << c.name;
        EXPECT_EQ(svg.out.find('\0'), std::string::npos) << c.name;
        EXPECT_FALSE(has(svg.out, "inf")) << c.name;
        EXPECT_FALSE(has(svg.out, "nan")) << c.name;
        EXPECT_TRUE(has(svg.err, c.says)) << c.name << svg.err;
    }
}

// The same program renumbered, one word changed: diff --nc shows that one line.
TEST_F(Cli, DiffNcComparesBlocksNotBytes) {
    const std::string a =
        file("A.nc", bytes("N10 G0 X10. Y0\nN20 G1 Z-1. F200\nN30 X+10.000 Y20\nN40 M30\n"));
    const std::string b = file("B.nc", bytes("N5 G0 X10 Y0.0\nN10 G1 Z -1 F200.\nN15 X10 Y25\nN20 M30\n"));
    // Block numbers, "X10." against "X10", a space inside "Z -1" and a plus sign make no
    // difference. What is left is Y20 against Y25 in the third line.
    Outcome r = run({"diff", a, b, "--nc"});
    EXPECT_EQ(1, r.rc) << r.err;
    // Lines that count as equal are printed as they stand in the first file, so the numbers N10,
    // N20 and N40 are shown and not N5, N10 and N20.
    EXPECT_EQ("--- " + a + "\n+++ " + b +
                  "\n@@ -1,4 +1,4 @@\n N10 G0 X10. Y0\n N20 G1 Z-1. F200\n"
                  "-N30 X+10.000 Y20\n+N15 X10 Y25\n N40 M30\n",
              r.out);
    // Within the tolerance they are the same.
    EXPECT_EQ(0, run({"diff", a, b, "--nc", "--toleranz", "5"}).rc);
    EXPECT_EQ(1, run({"diff", a, b}).rc);
    // Nothing, text, a negative number, a far too large one, "nan" and a number with a unit are
    // wrong usage. A tolerance without --nc, checked below, is wrong usage as well.
    for (const char* t : {"", "x", "-1", "1e9", "nan", "5mm"})
        EXPECT_EQ(2, run({"diff", a, b, "--nc", "--toleranz", t}).rc) << t;
    EXPECT_EQ(2, run({"diff", a, b, "--toleranz", "1"}).rc);
}

// Two long files in which no line occurs only once, one line changed: the diff names that line,
// as diff(1) does, and not the whole file.
TEST_F(Cli, DiffOfLongFilesWithoutUniqueLines) {
    std::string a, b;
    // Three lines that repeat for the whole file, so no line is unique and could serve as a fixed
    // point for matching the two files.
    const char* kinds[] = {"G0 Z5.\n", "G1 X10. Y0\n", "G1 X0 Y10.\n"};
    for (int i = 0; i < 30000; ++i) {
        a += kinds[i % 3];
        b += i == 20000 ? "M30\n" : kinds[i % 3];
    }
    const std::string fa = file("A.nc", bytes(a)), fb = file("B.nc", bytes(b));
    const Outcome r = run({"diff", fa, fb});
    EXPECT_EQ(1, r.rc) << r.err;
    EXPECT_EQ("--- " + fa + "\n+++ " + fb +
                  "\n@@ -19998,7 +19998,7 @@\n G1 X0 Y10.\n G0 Z5.\n G1 X10. Y0\n-G1 X0 Y10.\n+M30\n"
                  " G0 Z5.\n G1 X10. Y0\n G1 X0 Y10.\n",
              r.out);
}

TEST_F(Cli, PlotNamesProblemsAndRefusesWhatItCannotDo) {
    // The decimal comma makes the X word unreadable, so the position stays at X0. The arc to X30
    // then has a chord of 30 mm, and half of it, 15, is more than the radius of 10.
    const std::string bad = file("BOGEN.prog", program("G0 X0 Y0\nG1 X10,5\nG2 X30 Y0 R10\n"));
    // Blocks the machine would refuse are named with their line; the drawing is still made.
    Outcome r = run({"plot", bad, "-o", p("b.svg")});
    EXPECT_EQ(r.rc, 0);
    // Compared as a whole: one line for each problem in the order of the program, with nothing
    // else on stderr.
    EXPECT_EQ(r.err, "zovdisk: " + bad +
                         ": Zeile 2: \"X10,5\" nicht lesbar\n"
                         "zovdisk: " +
                         bad + ": Zeile 3: Radius zu klein für den Bogen (R 10 mm, halbe Sehne 15 mm)\n");
    EXPECT_TRUE(has(file_text(p("b.svg")), "</svg>"));
    // An existing file is not replaced without -f (it might be a program).
    const std::vector<unsigned char> keep = program("G0 X1\n");
    const std::string victim = file("WICHTIG.prog", keep);
    r = run({"plot", bad, "-o", victim});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "Datei ist schon vorhanden (-f ersetzt sie)")) << r.err;
    EXPECT_EQ(slurp(victim), keep);
    // With -f any existing file is replaced, even one with the ending of a program.
    EXPECT_EQ(run({"plot", bad, "-o", victim, "-f"}).rc, 0);
    EXPECT_TRUE(has(file_text(victim), "<svg"));

    const std::string img = make_disk("d.img", 1, {wf("TEIL", program("G0 X0\n"))});
    r = run({"plot", img + "::FEHLT", "--info"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "zovdisk: " + img + ": Datei FEHLT nicht gefunden\n");
    r = run({"plot", p("gibtsnicht.prog"), "--info"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "Datei nicht gefunden")) << r.err;
    // A plain text file (e.g. from a CAM system) is read as program text.
    const std::string nc = p("teil.nc");
    // Neither header nor end marker: the bytes are taken as text from the first one on, and the
    // move from X0 to X7 gives the 7 mm.
    spit(nc, std::vector<unsigned char>{'G', '0', ' ', 'X', '0', '\n', 'G', '1', ' ', 'X', '7', '\n'});
    r = run({"plot", nc, "--info"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(has(r.out, "Vorschubweg 7.000 mm")) << r.out;

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"plot"},
                                               {"plot", bad},
                                               {"plot", bad, "--plane", "xw", "--info"},
                                               {"plot", bad, bad, "--info"}}) {
        // No program, no output chosen, an unknown plane and two programs at once are all wrong
        // usage.
        EXPECT_EQ(run(args).rc, 2) << args.size();
    }
}

// ---- hostile and unusual inputs -----------------------------------------------------------------

// A sparse file of `size` bytes (nothing is written); false when the file system refuses.
bool sparse_file(const std::string& path, off_t size) {
    // The file is opened anew and cut to nothing first, so what ftruncate adds is a hole that
    // takes up no room on the disk.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // A file system with a lower limit for the size of a file makes this fail; the caller then
    // tries a smaller size.
    const bool ok = ftruncate(fd, size) == 0;
    close(fd);
    return ok;
}

// Every entry's names of a folder, dot files included.
std::set<std::string> folder(const std::string& path) {
    // A folder that cannot be opened gives an empty set, just like an empty one.
    std::set<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

TEST_F(Cli, HostileInputsAreRefusedQuicklyAndChangeNothing) {
    const std::string img = make_disk("d.img", 2, {wf("KEEP", program("K\n"))});
    const std::string prj = p("p.prj");
    ASSERT_TRUE(save_container(prj, Container{}));
    // The cast comes before the shift, since shifting a plain int by 40 would be undefined.
    off_t huge = off_t(1) << 40;  // 1 TB, sparse
    if (!sparse_file(p("huge.img"), huge)) {
        // 4 GB is still more than 32 bits can hold: 2 to the power of 32 cut to 32 bits would read
        // as 0, so a size kept in a narrow type would show.
        huge = off_t(1) << 32;
        ASSERT_TRUE(sparse_file(p("huge.img"), huge));
    }
    ASSERT_TRUE(sparse_file(p("HUGE.prog"), huge));
    // A FIFO without a writer blocks whoever opens it for reading, and /dev/urandom behind the
    // link below never ends. Both have to be recognised by their kind before they are read.
    ASSERT_EQ(mkfifo(p("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(p("PIPE.prog").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/urandom", p("RANDOM.prog").c_str()), 0);
    mkdir(p("folder").c_str(), 0755);
    mkdir(p("o").c_str(), 0755);
    const std::string hs = std::to_string(huge);
    // The files made inside the argument lists exist as soon as this array is built, so the
    // snapshot of the folder below already contains them.
    struct Case {
        std::vector<std::string> args;
        std::string expect;
    } cases[] = {
        {{"ls", p("huge.img")}, "Grösse: " + hs + " Bytes"},
        {{"check", p("huge.img")}, "Grösse: " + hs + " Bytes"},
        {{"get", p("huge.img"), "-o", p("o")}, "Grösse: " + hs + " Bytes"},
        {{"put", p("huge.img"), file("A.prog", program("A\n"))}, "Grösse: " + hs + " Bytes"},
        {{"put", img, p("HUGE.prog")}, "zu gross (" + hs + " Bytes, höchstens 18432)"},
        {{"prj", "put", prj, p("HUGE.prog")}, "zu gross (" + hs + " Bytes"},
        {{"ls", p("fifo")}, "weder eine Imagedatei noch ein Diskettenlaufwerk"},
        {{"check", p("fifo")}, "weder eine Imagedatei noch ein Diskettenlaufwerk"},
        {{"get", p("fifo"), "-o", p("o")}, "weder eine Imagedatei noch ein Diskettenlaufwerk"},
        {{"read", p("fifo"), p("new.prj")}, "weder eine Imagedatei noch ein Diskettenlaufwerk"},
        {{"image", p("fifo"), p("new.img")}, "weder eine Imagedatei noch ein Diskettenlaufwerk"},
        {{"format", p("fifo"), "--size", "720k"}, "weder eine Imagedatei noch ein Diskettenlaufwerk"},
        {{"ls", "/dev/zero"}, "weder eine Imagedatei noch ein Diskettenlaufwerk"},
        {{"prj", "ls", p("fifo")}, "keine normale Datei"},
        {{"prj", "get", p("fifo"), "-o", p("o")}, "keine normale Datei"},
        {{"prj", "ls", "/dev/zero"}, "keine normale Datei"},
        {{"put", img, p("PIPE.prog")}, "keine normale Datei"},
        {{"put", img, p("RANDOM.prog")}, "keine normale Datei"},
        {{"prj", "put", prj, p("PIPE.prog")}, "keine normale Datei"},
        {{"ls", p("folder")}, "ist ein Verzeichnis"},
        {{"prj", "ls", p("folder")}, "ist ein Verzeichnis, keine Projektdatei"},
        {{"prj", "ls", p("missing.prj")}, "Projektdatei nicht gefunden"},
    };
    const std::vector<unsigned char> img_before = slurp(img), prj_before = slurp(prj);
    const std::set<std::string> before = folder(dir.path());
    for (const Case& c : cases) {
        // 20 seconds in place of 120: a command that waits on the FIFO or reads the huge file to
        // its end is killed and comes back as -2.
        const Outcome r = run(c.args, "", 20);
        const std::string line = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.rc, 1) << line << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.expect)) << line << "\n" << r.err;
        // One message for one refusal, without follow-up errors.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << line << "\n" << r.err;
    }
    EXPECT_EQ(slurp(img), img_before);
    EXPECT_EQ(slurp(prj), prj_before);
    EXPECT_EQ(folder(dir.path()), before) << "nothing created, nothing left behind";
    EXPECT_TRUE(folder(p("o")).empty());
    struct stat st;
    // format and image got the FIFO as their disk; it must still be a FIFO and not have been
    // replaced by a file.
    EXPECT_TRUE(stat(p("fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST_F(Cli, OutputThatCannotBeWrittenIsAFailure) {
    const std::string img = make_disk("d.img", 2, {wf("A", program("A\n"))});
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    for (const std::vector<std::string>& c :
         {std::vector<std::string>{"ls", img}, std::vector<std::string>{"check", img},
          std::vector<std::string>{"--help"}}) {
        // Writing to /dev/full fails, often not before the buffer is flushed, so the tool has to
        // look at the result of its last flush before it chooses the status.
        const Outcome r = run(c, "/dev/full");
        EXPECT_EQ(r.rc, 1) << c[0];
        EXPECT_TRUE(has(r.err, "Ausgabe kann nicht geschrieben werden")) << r.err;
    }
}

TEST_F(Cli, NamesFromDisksReachTheTerminalEscaped) {
    MemoryDevice d = formatted_disk(2);
    // The name is the sequence that clears a terminal, and the second one ends in the bell
    // character. Both could have an effect if they were printed as they are.
    put_entry(d, 2, 0, 1, "\x1b[2J", 1, {10});
    put_entry(d, 2, 1, 1, "B\x07", 1, {11});
    spit(p("d.img"), d.bytes);
    for (const char* cmd : {"ls", "check"}) {
        const Outcome r = run({cmd, p("d.img")});
        const std::string all = r.out + r.err;
        // The raw bytes must be in neither stream, and the checks below make sure that the names
        // were shown in escaped form and not just left out.
        EXPECT_EQ(all.find('\x1b'), std::string::npos) << cmd;
        EXPECT_EQ(all.find('\x07'), std::string::npos) << cmd;
        EXPECT_TRUE(has(all, "\\x1B[2J")) << cmd << ": " << all;
        EXPECT_TRUE(has(all, "B\\x07")) << cmd << ": " << all;
    }
    // A name the rule refuses shows its character as the terminal typed it.
    const Outcome umlaut = run({"put", p("d.img"), file("MÜLLER.prog", program("M\n"))});
    EXPECT_EQ(umlaut.rc, 1);
    // "Ü" is two bytes in UTF-8 and has to be quoted as one letter; half of it would be an invalid
    // character on the terminal.
    EXPECT_TRUE(has(umlaut.err, "Der Name enthält das Ungültige Zeichen \"Ü\"!")) << umlaut.err;
}

TEST_F(Cli, ReadKeepsEveryNameOfTheDisk) {
    // Names that put would refuse are entered into the index directly, because no command could
    // bring them onto a disk.
    MemoryDevice d = formatted_disk(2);
    const std::vector<unsigned char> ok = program("OK\n"), lead = program("L\n"), lf = program("F\n");
    put_entry(d, 2, 0, 1, "  LEAD", 1, {10});
    zovtest::put_unit(d, 2, 10, lead);
    put_entry(d, 2, 1, 1, "A\nB", 1, {11});
    zovtest::put_unit(d, 2, 11, lf);
    put_entry(d, 2, 2, 1, "OK", 1, {12});
    zovtest::put_unit(d, 2, 12, ok);
    spit(p("d.img"), d.bytes);
    // Names with leading spaces or a line feed: the project file keeps them as they are (a name
    // it could not hold would be left out, named, exit 1).
    const Outcome r = run({"read", p("d.img"), p("out.prj")});
    EXPECT_EQ(r.rc, 0) << r.err;
    Container c;
    ASSERT_EQ(load_container(p("out.prj"), c), ContainerError::None);
    // The entries come in the order of the index, so the data of each can be compared by position.
    ASSERT_EQ(c.entries.size(), 3u);
    EXPECT_EQ(c.entries[0].name, "  LEAD");
    EXPECT_EQ(c.entries[0].data, lead);
    EXPECT_EQ(c.entries[1].name, "A\nB");
    EXPECT_EQ(c.entries[1].data, lf);
    EXPECT_EQ(c.entries[2].name, "OK");
    EXPECT_EQ(c.entries[2].data, ok);
}

TEST_F(Cli, GetNeverWritesThroughASymbolicLink) {
    // The contents at the link's target differ from the program, so writing through the link would
    // show.
    const std::vector<unsigned char> a = program("N1 DISK\n"), outside = {'s', 'e', 'c', 'r', 'e', 't'};
    const std::string img = make_disk("d.img", 2, {wf("A", a)});
    Container store;
    store.entries = {ContainerEntry{"A", 1, a}};
    ASSERT_TRUE(save_container(p("s.prj"), store));
    mkdir(p("o").c_str(), 0755);
    mkdir(p("elsewhere").c_str(), 0755);
    const std::vector<std::vector<std::string>> commands = {{"get", img}, {"prj", "get", p("s.prj")}};
    // The command is copied, so the options added for the refused and the forced run do not carry
    // over.
    for (std::vector<std::string> c : commands) {
        // Contents and link are set up anew for each command: after the forced run of the first,
        // A.prog is a plain file and has to go before the link can be made again.
        spit(p("elsewhere/target"), outside);
        unlink(p("o/A.prog").c_str());
        ASSERT_EQ(symlink(p("elsewhere/target").c_str(), p("o/A.prog").c_str()), 0);
        c.push_back("-o");
        c.push_back(p("o"));
        const Outcome refused = run(c);
        EXPECT_EQ(refused.rc, 1) << c[0];
        EXPECT_TRUE(has(refused.err, "existiert bereits")) << refused.err;
        c.push_back("-f");
        const Outcome forced = run(c);
        EXPECT_EQ(forced.rc, 0) << c[0] << forced.err;
        EXPECT_EQ(slurp(p("elsewhere/target")), outside) << c[0];
        struct stat st;
        // lstat looks at the name itself; stat would follow a link and report the file behind it.
        ASSERT_EQ(lstat(p("o/A.prog").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
        EXPECT_EQ(slurp(p("o/A.prog")), a);
        // The whole folder is compared, hidden names included, so a half-written file beside the
        // result would be found.
        EXPECT_EQ(folder(p("o")), std::set<std::string>{"A.prog"}) << "no temporary file left";
    }
    // A dangling link counts as a file that exists: nothing is created at its target.
    unlink(p("o/A.prog").c_str());
    ASSERT_EQ(symlink(p("elsewhere/new").c_str(), p("o/A.prog").c_str()), 0);
    EXPECT_EQ(run({"get", img, "-o", p("o")}).rc, 1);
    // An ordinary open with O_CREAT would follow the dangling link and make this file.
    EXPECT_EQ(file_size(p("elsewhere/new")), -1);
}

TEST_F(Cli, ImageWhoseBootSectorDisagreesWithItsSizeIsNeverWritten) {
    // A 720k image written in its layout, then one wrong boot byte: it says 1.44MB.
    const std::string img =
        make_disk("d.img", 1, {wf("A", program("A\n")), wf("B", program_of_size(100, 3))});
    // The local variable hides the helper bytes() for the rest of this test.
    std::vector<unsigned char> bytes = slurp(img);
    // The length stays 737280 while the boot sector now names the other size, so the two sources
    // for the layout contradict each other.
    bytes[21] = 0xF0;
    spit(img, bytes);
    Container prj;
    prj.entries = {ContainerEntry{"NEU", 1, program("N\n")}};
    ASSERT_TRUE(save_container(p("p.prj"), prj));

    const Outcome check = run({"check", img});
    EXPECT_EQ(check.rc, 1);
    EXPECT_TRUE(has(check.out,
                    "Bootsektor: die Diskette ist als 1.44MB formatiert (1474560 Bytes), das Image hat aber "
                    "737280 Bytes (720k)"))
        << check.out;
    // --force does not help here, unlike with damaged entries: which layout holds is not known, so
    // no index could be read reliably. Even ls, which writes nothing, refuses the image.
    const std::vector<std::vector<std::string>> writers = {
        {"put", img, file("C.prog", program("C\n"))},
        {"put", img, file("C.prog", program("C\n")), "--force"},
        {"rm", img, "A", "--force"},
        {"write", p("p.prj"), img, "--force"},
        {"ls", img},
    };
    for (const auto& c : writers) {
        const Outcome r = run(c);
        EXPECT_EQ(r.rc, 1) << c[0];
        EXPECT_TRUE(has(r.err, "das Image hat aber 737280 Bytes")) << c[0] << ": " << r.err;
        EXPECT_EQ(slurp(img), bytes) << c[0];
    }
}

TEST_F(Cli, WritersRefuseADiskWithProblemsUnlessForced) {
    // B's entry names A's unit 10 as well; C's record count is beyond its one unit.
    MemoryDevice d = formatted_disk(2);
    // 16 records fill one unit exactly, so the entry of C, which claims 20, points past the end of
    // its data by 4 records.
    const std::vector<unsigned char> a = program("N1 A\n"), c = program_of_size(16, 9);
    put_entry(d, 2, 0, 1, "A", 1, {10});
    zovtest::put_unit(d, 2, 10, a);
    put_entry(d, 2, 1, 1, "B", 1, {10});
    put_entry(d, 2, 2, 1, "C", 20, {12});
    zovtest::put_unit(d, 2, 12, c);
    spit(p("d.img"), d.bytes);
    const std::string img = p("d.img");
    Container prj;
    prj.entries = {ContainerEntry{"NEU", 1, program("N\n")}};
    ASSERT_TRUE(save_container(p("p.prj"), prj));

    for (const std::vector<std::string>& w :
         {std::vector<std::string>{"put", img, file("X.prog", a)}, std::vector<std::string>{"rm", img, "A"},
          std::vector<std::string>{"write", p("p.prj"), img}}) {
        const Outcome r = run(w);
        EXPECT_EQ(r.rc, 1) << w[0];
        // Each problem is listed under the file it belongs to, with sector and entry as in the
        // report of check, so the user learns all of them from one refusal.
        EXPECT_TRUE(has(r.err, "Datei B: Sektor 77, Eintrag 1 (B): Einheit 10 wird doppelt benutzt"))
            << r.err;
        EXPECT_TRUE(has(r.err, "Datei C: Sektor 77, Eintrag 2 (C): Satzanzahl 20")) << r.err;
        EXPECT_TRUE(has(r.err, "die Diskette wird nicht verändert (mit --force trotzdem)")) << r.err;
        // The loop goes over put, rm and write, and a change by one of them would also spoil the
        // start of the next.
        EXPECT_EQ(slurp(img), d.bytes) << w[0];
    }

    // Forced: each problem is named with what becomes of it; B gets its own copy of unit 10,
    // C keeps the bytes of its unit.
    const Outcome forced = run({"put", img, file("X.prog", a), "--force"});
    ASSERT_EQ(forced.rc, 0) << forced.err;
    EXPECT_TRUE(has(forced.err, "mit --force: Datei B erhält eine eigene Kopie der Einheit 10"))
        << forced.err;
    EXPECT_TRUE(has(forced.err, "mit --force: Datei C wird auf die Bytes ihrer Einheiten gekürzt"))
        << forced.err;
    MemoryDevice after;
    after.bytes = slurp(img);
    const ReadResult r = read_disk(after, 2);
    // A, B and C keep their places, and X is added behind them.
    ASSERT_EQ(r.disk_files.size(), 4u);
    EXPECT_EQ(r.disk_files[0].data, a);
    EXPECT_EQ(r.disk_files[1].name, "B");
    // B had no bytes of its own: its entry named unit 10, so its data is that of A, now stored in
    // a unit of its own.
    EXPECT_EQ(r.disk_files[1].data, a);
    // The 20 records claimed are cut to the 16 that the unit holds, which is the whole of c.
    EXPECT_EQ(r.disk_files[2].data, c);
    EXPECT_EQ(r.disk_files[3].name, "X");
    EXPECT_EQ(run({"check", img}).rc, 0);

    // Two files of one name: refused, then forced the later one is dropped.
    MemoryDevice twice = formatted_disk(2);
    put_entry(twice, 2, 0, 1, "A", 1, {10});
    zovtest::put_unit(twice, 2, 10, a);
    // B stands between the two entries called A so that they are two files of one name and not one
    // file in two entries.
    put_entry(twice, 2, 1, 1, "B", 1, {11});
    put_entry(twice, 2, 2, 1, "A", 1, {12});
    spit(img, twice.bytes);
    EXPECT_EQ(run({"rm", img, "B"}).rc, 1);
    EXPECT_EQ(slurp(img), twice.bytes);
    const Outcome dropped = run({"rm", img, "B", "--force"});
    ASSERT_EQ(dropped.rc, 0) << dropped.err;
    EXPECT_TRUE(has(dropped.err, "mit --force: die spätere Datei A entfällt")) << dropped.err;
    after.bytes = slurp(img);
    const ReadResult once = read_disk(after, 2);
    // rm takes B and the force drops the later A, so one file is left, and its data shows that it
    // is the first.
    ASSERT_EQ(once.disk_files.size(), 1u);
    EXPECT_EQ(once.disk_files[0].data, a);
}

TEST_F(Cli, DiffComparesProgramsOnDisksProjectsAndFiles) {
    const std::string a = "N10 G01 X5\nN20 G01 Y5\nN30 M30\n";
    const std::string b = "N10 G01 X5\nN20 G01 Y7\nN30 M30\n";
    const std::string img =
        make_disk("d.img", 2, {wf("WELLE", program(a)), wf("NUT", program("N5\n", 2), 2)});
    Container c;
    c.entries = {ContainerEntry{"WELLE", 1, program(b)}};
    ASSERT_TRUE(save_container(p("hd.prj"), c));
    const std::string nc = file(
        "welle.nc", {'N', '1', '0', ' ', 'G', '0',  '1',  ' ', 'X', '5', '\r', '\n', 'N', '2', '0',  ' ', 'G',
                     '0', '1', ' ', 'Y', '5', '\r', '\n', 'N', '3', '0', ' ',  'M',  '3', '0', '\r', '\n'});
    const std::string prog = file("WELLE.prog", program(a));

    Outcome r = run({"diff", img + "::WELLE", p("hd.prj") + "::WELLE"});
    EXPECT_EQ(1, r.rc) << r.err;
    // The names in the heading are the arguments as typed, with "::" and the program. The line
    // numbers count the program text alone, without header and fill.
    EXPECT_EQ("--- " + img + "::WELLE\n+++ " + p("hd.prj") +
                  "::WELLE\n@@ -1,3 +1,3 @@\n N10 G01 X5\n-N20 G01 Y5\n+N20 G01 Y7\n N30 M30\n",
              r.out);
    // Equal: the name as typed in lower case, a text file with CR LF, a program file.
    r = run({"diff", img + "::welle", nc});
    EXPECT_EQ(0, r.rc) << r.out << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0, run({"diff", prog, img + "::WELLE"}).rc);
    // Errors are 2, never 1.
    r = run({"diff", img + "::FEHLT", prog});
    // 1 already means "different", as with diff(1), so a program that is not found needs another
    // status.
    EXPECT_EQ(2, r.rc);
    EXPECT_TRUE(has(r.err, "FEHLT")) << r.err;
    EXPECT_EQ(2, run({"diff", p("nicht-da.prog"), prog}).rc);
    EXPECT_EQ(2, run({"diff", prog}).rc);
}

// --large: a 50 KB and a 400 KB program go onto a 1.44MB and a 720k image with put and with
// write, and come back byte for byte through get and read; check names the runs.
TEST_F(Cli, LargeProgramsGoOntoBothDiskSizesAndComeBack) {
    // 400 records are 51200 bytes or 25 units and need 4 index entries, 8 + 8 + 8 + 1. 3200
    // records are 409600 bytes or 200 units and need 25 entries. Together the 225 units fit even
    // the 344 of a 720k disk.
    const std::vector<unsigned char> p50 = program_of_size(400, 1), p400 = program_of_size(3200, 2);
    const std::string f50 = file("GROSS50.prog", p50), f400 = file("GROSS400.uprog", p400);
    for (const char* size : {"1.44m", "720k"}) {
        // Adds the size to the message of any failure in this round, since the same checks run for
        // both disks.
        SCOPED_TRACE(size);
        const std::string img = p(std::string("l") + size + ".img");
        ASSERT_EQ(run({"format", img, "--size", size}).rc, 0);
        // Without --large the specified refusal stays, and nothing is written.
        const std::vector<unsigned char> empty = slurp(img);
        Outcome no = run({"put", img, f50});
        EXPECT_EQ(no.rc, 1);
        EXPECT_TRUE(has(no.err, "zu gross (51200 Bytes, höchstens 18432)")) << no.err;
        EXPECT_EQ(slurp(img), empty);

        Outcome put = run({"put", img, f50, f400, "--large"});
        ASSERT_EQ(put.rc, 0) << put.err;
        mkdir(p(std::string("out") + size).c_str(), 0755);
        ASSERT_EQ(run({"get", img, "-o", p(std::string("out") + size)}).rc, 0);
        // Compared inside EXPECT_TRUE and not with EXPECT_EQ, which would print hundreds of
        // kilobytes on a failure.
        EXPECT_TRUE(slurp(p(std::string("out") + size + "/GROSS50.prog")) == p50);
        EXPECT_TRUE(slurp(p(std::string("out") + size + "/GROSS400.uprog")) == p400);
        Outcome chk = run({"check", img});
        EXPECT_EQ(chk.rc, 0) << chk.out;
        EXPECT_TRUE(has(chk.out,
                        "2 Dateien in mehreren Indexeinträgen (lange Programme): GROSS50 (4 Einträge), "
                        "GROSS400 (25 Einträge)"))
            << chk.out;
        // rm of another file keeps the long programs as runs (they came as runs).
        ASSERT_EQ(run({"put", img, file("KLEIN.prog", program("K\n"))}).rc, 0);
        // put and rm are run without --large and rewrite the disk with the two long programs on
        // it; they may stay because they were there already.
        Outcome rm = run({"rm", img, "KLEIN"});
        ASSERT_EQ(rm.rc, 0) << rm.err;
        // read into a project file: the joined programs, and a note on the runs.
        Outcome rd = run({"read", img, p(std::string("back") + size + ".prj")});
        EXPECT_EQ(rd.rc, 0) << rd.err;
        // The note on the runs goes to stderr and does not change the status.
        EXPECT_TRUE(has(rd.err, "Hinweis: 2 Dateien in mehreren Indexeinträgen")) << rd.err;
        Container c;
        ASSERT_EQ(load_container(p(std::string("back") + size + ".prj"), c), ContainerError::None);
        ASSERT_EQ(c.entries.size(), 2u);
        EXPECT_TRUE(c.entries[0].data == p50);
        EXPECT_TRUE(c.entries[1].data == p400);
        EXPECT_EQ(c.entries[1].typ, 2);

        // write --large of the project onto a fresh image gives the same files.
        const std::string img2 = p(std::string("w") + size + ".img");
        ASSERT_EQ(run({"format", img2, "--size", size}).rc, 0);
        Outcome wr = run({"write", p(std::string("back") + size + ".prj"), img2, "--large"});
        ASSERT_EQ(wr.rc, 0) << wr.err;
        // Declared outside the inner block because the result is checked after the device it was
        // read from is gone.
        ReadResult r;
        {
            MemoryDevice d;
            d.bytes = slurp(img2);
            r = read_disk(d, std::string(size) == "720k" ? 1 : 2);
        }
        ASSERT_EQ(r.disk_files.size(), 2u);
        EXPECT_TRUE(r.disk_files[0].data == p50);
        EXPECT_TRUE(r.disk_files[1].data == p400);
    }
}

// Fit first with --large: a program larger than the free space is refused before anything is
// written, and the message says by how much; one larger than any disk is refused when read.
TEST_F(Cli, LargeProgramsThatDoNotFitAreRefusedFirst) {
    const std::string img = p("d.img");
    ASSERT_EQ(run({"format", img, "--size", "720k"}).rc, 0);
    // The 160 units leave 344 - 160 = 184 on the disk for what follows.
    ASSERT_EQ(run({"put", img, file("ALT.prog", program_of_size(2560, 3)), "--large"}).rc, 0);  // 160 units
    const std::vector<unsigned char> before = slurp(img);
    Outcome r = run({"put", img, file("NEU.prog", program_of_size(3200, 4)), "--large"});  // 200 units
    EXPECT_EQ(r.rc, 1);
    // 3200 records need 200 units, and 200 - 184 = 16 units of 2048 bytes are the 32768 bytes
    // named.
    EXPECT_TRUE(has(r.err,
                    "NEU (409600 Bytes) braucht 200 Einheiten, frei sind noch 184: es fehlen 16 Einheiten "
                    "(32768 Bytes)"))
        << r.err;
    EXPECT_TRUE(
        has(r.err, "Es fehlen 16 Einheiten (32768 Bytes) auf der 720k Diskette; nichts wurde geschrieben"))
        << r.err;
    EXPECT_EQ(slurp(img), before);

    // Absurd and border sizes: larger than a 1.44MB disk holds, an empty file, exactly 16384.
    Outcome huge = run({"put", img, file("RIESE.prog", program_of_size(1409024 / 128 + 1, 5)), "--large"});
    EXPECT_EQ(huge.rc, 1);
    // The limit is the capacity of a 1.44MB disk, 688 * 2048 = 1409024, although this disk is a
    // 720k one. The file is one record larger and is refused for its size before the free space is
    // looked at.
    EXPECT_TRUE(has(huge.err, "zu gross (1409152 Bytes, höchstens 1409024)")) << huge.err;
    EXPECT_EQ(slurp(img), before);
    Outcome border =
        run({"put", img, file("LEER.prog", {}), file("B16384.prog", program_of_size(128, 6)), "--large"});
    // An empty program and one that fills a single index entry to the last of its 128 records both
    // have to pass.
    EXPECT_EQ(border.rc, 0) << border.err;
}

// Where a program enters a project or a file, a program a disk write will not take gets a line
// on stderr; the command's result does not change.
TEST_F(Cli, LargeProgramsAreNamedWhenTheyEnterAProject) {
    // 51200 bytes are more than the 18432 that a disk write takes without --large; the small
    // program beside it must get no note.
    const std::string big = file("GROSS.prog", program_of_size(400, 1));
    Outcome put = run({"prj", "put", p("p.prj"), big, file("KLEIN.prog", program("K\n"))});
    EXPECT_EQ(put.rc, 0) << put.err;
    EXPECT_TRUE(has(put.err,
                    "Hinweis: GROSS ist 51200 Bytes gross; auf eine Diskette wird es nur mit --large "
                    "geschrieben"))
        << put.err;
    EXPECT_FALSE(has(put.err, "KLEIN")) << put.err;

    IsolatedHome home(dir.path());
    std::string text;
    // Each line has at least 10 characters, so 3000 lines give 30000 bytes or more and pass the
    // limit of 18432.
    for (int i = 0; i < 3000; ++i) text += "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i) + "\n";
    const std::string nc = file("kontur.nc", std::vector<unsigned char>(text.begin(), text.end()));
    mkdir(p("imp").c_str(), 0755);
    Outcome imp = run({"import", nc, "-o", p("imp")});
    EXPECT_EQ(imp.rc, 0) << imp.err;
    // Only the start of the note is checked, because the number of bytes depends on the header of
    // the installed template.
    EXPECT_TRUE(has(imp.err, "Hinweis: KONTUR ist ")) << imp.err;
}
