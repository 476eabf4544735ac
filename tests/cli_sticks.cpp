// zovdisk on emulator sticks of both kinds: raw sticks (DEVICE@N) and image-file sticks
// (FOLDER@N), as a user runs the tool on them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core_disk_support.h"
#include "core_fs_helpers.h"
#include "run_tool.h"
#include "disk/reader.h"
#include "disk/stick.h"
#include "editor/progfile.h"
#include "project/container.h"

// Runs the zovdisk binary as a child process on sticks and judges it by its exit status, its
// German messages and the bytes it leaves behind. A stick is either one raw file or device cut
// into slots of 1572864 bytes, or a folder with one image file for a slot. Tests build the stick
// in a scratch folder, call the fixture's run() and then read the backing file again to see what
// moved. Loop lays a kernel loop device over such a file, so the same helper can check a file and
// a block device. Most raw tests have to format or prepare the stick before they can write to it.
extern char** environ;

using namespace zov;
using zovtest::pattern;
using zovtest::slurp;
using zovtest::spit;

namespace {

// Distance in bytes from one raw slot to the next. It is 98304 more than the 1474560 bytes of a
// 1.44MB image, so a slot ends in a tail that no disk image covers; slot 3 starts at 3 * 1572864 =
// 4718592.
constexpr size_t SLOT = 1572864;

using zovtest::file_text;
using zovtest::Outcome;

// An empty needle is found in any text, so an expected message must hold at least one character to
// test something.
bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// A loop device over a file, standing in for a raw USB stick ("" when losetup is not permitted).
class Loop {
  public:
    // losetup -f takes the first free device and --show prints its name, which is read back
    // through the pipe. The backing path stands between single quotes in the command, so it must
    // not hold a single quote itself. Any failure leaves path_ empty, and the callers skip their
    // test on that.
    explicit Loop(const std::string& backing, bool read_only = false) {
        FILE* p = popen(
            ("losetup " + std::string(read_only ? "-r " : "") + "-f --show '" + backing + "' 2>/dev/null")
                .c_str(),
            "r");
        if (!p) return;
        char buf[64] = {0};
        if (fgets(buf, sizeof buf, p)) path_ = buf;
        pclose(p);
        while (!path_.empty() && path_.back() == '\n') path_.pop_back();
    }
    // Loop is a local of the test body, so the device is detached before the fixture removes its
    // scratch folder, also when an ASSERT leaves the test early. An empty path_ means there is
    // nothing to detach.
    ~Loop() {
        if (!path_.empty()) (void)system(("losetup -d '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

class Sticks : public ::testing::Test {
  protected:
    zovtest::ScratchDir dir;
    std::string p(const std::string& name) const { return dir.file(name); }

    // Puts the tool's path in front of the arguments and allows 120 seconds. Each run is given the
    // same two capture files, so a test has to keep the Outcome of an earlier run if it needs that
    // output later.
    Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), ZOVDISK_PATH);
        return zovtest::run_tool(std::move(args), p(".stdout"), p(".stderr"), 120);
    }

    // Saves a project with one entry of typ 1 and one of typ 2, so listings show both "Programm"
    // and "Unterprogramm". The order counts: the round trip expects NUT as the second entry.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    std::string project() {
        Container w;
        w.entries = {ContainerEntry{"WELLE", 1, build_program_file("", 0, 1, "N10 G1 X5\n")},
                     ContainerEntry{"NUT", 2, build_program_file("", 0, 2, "N5\n")}};
        EXPECT_TRUE(save_container(p("auftrag.prj"), w));
        return p("auftrag.prj");
    }

    // Every disk command on slot 3 of `stick` (a stick file or a loop device over `backing`);
    // nothing outside slot 3 of `backing` changes.
    void slot_three_round_trip(const std::string& stick, const std::string& backing) {
        // Taken before the first command, so the comparison at the end covers the whole series of
        // commands and not just the last one.
        const std::vector<unsigned char> before = slurp(backing);
        const std::string s3 = stick + "@3";
        // The slot holds nothing but pattern bytes so far, so it has to be formatted before the
        // commands that expect a disk.
        Outcome o = run({"format", s3, "--size", "1.44m"});
        // An ASSERT here leaves this helper but not the test that called it. Both callers call it
        // last, so nothing runs on after a failure.
        ASSERT_EQ(o.rc, 0) << o.err;
        o = run({"write", project(), s3});
        ASSERT_EQ(o.rc, 0) << o.err;
        spit(p("EXTRA.prog"), build_program_file("", 0, 1, "N1 M30\n"));
        o = run({"put", s3, p("EXTRA.prog")});
        ASSERT_EQ(o.rc, 0) << o.err;
        o = run({"ls", s3});
        EXPECT_EQ(o.rc, 0) << o.err;
        EXPECT_TRUE(has(o.out, "WELLE") && has(o.out, "NUT") && has(o.out, "EXTRA")) << o.out;
        o = run({"check", s3});
        EXPECT_EQ(o.rc, 0) << o.out << o.err;
        mkdir(p("out").c_str(), 0755);
        o = run({"get", s3, "WELLE", "-o", p("out")});
        EXPECT_EQ(o.rc, 0) << o.err;
        EXPECT_EQ(slurp(p("out/WELLE.prog")), build_program_file("", 0, 1, "N10 G1 X5\n"));
        o = run({"rm", s3, "EXTRA"});
        EXPECT_EQ(o.rc, 0) << o.err;
        o = run({"read", s3, p("back.prj")});
        ASSERT_EQ(o.rc, 0) << o.err;
        Container back;
        ASSERT_EQ(load_container(p("back.prj"), back), ContainerError::None);
        // EXTRA was removed just before, which leaves the two files of the project. The count is
        // asserted first because the next line indexes the second entry.
        ASSERT_EQ(back.entries.size(), 2u);
        EXPECT_EQ(back.entries[1].name, "NUT");
        o = run({"image", s3, p("slot3.img")});
        EXPECT_EQ(o.rc, 0) << o.err;
        const std::vector<unsigned char> after = slurp(backing);
        // The image of a slot is its first 1474560 bytes, here 4718592 up to 6193152 of the
        // backing file; the tail of the slot is not part of it.
        EXPECT_EQ(slurp(p("slot3.img")),
                  std::vector<unsigned char>(after.begin() + 3 * SLOT, after.begin() + 3 * SLOT + 1474560));
        // std::equal with three iterators trusts that the second range is long enough, so the
        // sizes must agree before the comparisons below.
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + 3 * SLOT, before.begin()));
        // The range starts where the disk image ends, so it covers the unused tail of slot 3 as
        // well as slots 4 to 9.
        EXPECT_TRUE(
            std::equal(after.begin() + 3 * SLOT + 1474560, after.end(), before.begin() + 3 * SLOT + 1474560))
            << "nothing outside slot 3 is written";
        o = run({"slots", stick});
        EXPECT_EQ(o.rc, 0) << o.err;
        EXPECT_TRUE(has(o.out, "   3  Roh-Slot  1.44MB  1.44MB, 2 Dateien\n")) << o.out;
        // Slot 2 still holds the pattern it was filled with, so it also shows how a slot without a
        // disk is listed.
        EXPECT_TRUE(has(o.out, "   2  Roh-Slot  -       keine Zov-Diskette\n")) << o.out;
        o = run({"slots", stick, "--list"});
        EXPECT_EQ(o.rc, 0) << o.err;
        EXPECT_TRUE(has(o.out, "   3  WELLE        Programm")) << o.out;
        EXPECT_TRUE(has(o.out, "   3  NUT          Unterprogramm")) << o.out;
        EXPECT_TRUE(has(o.out, "2 Programme auf 1 Slot\n")) << o.out;
    }
};

// The stick file is its own backing file here. It is filled with pattern bytes and not with zeros,
// so that a stray write of zeros would show too.
TEST_F(Sticks, StickFileSlotThreeTakesEveryDiskCommand) {
    spit(p("stick.bin"), pattern(10 * SLOT, 9));
    slot_three_round_trip(p("stick.bin"), p("stick.bin"));
}

TEST_F(Sticks, LoopDeviceOverAStickFileSlotThree) {
    spit(p("medium"), pattern(10 * SLOT, 5));
    Loop loop(p("medium"));
    // An empty path would turn the stick argument into a bare "@3", so the skip has to come before
    // the first use.
    if (loop.path().empty()) GTEST_SKIP() << "losetup is not permitted here";
    slot_three_round_trip(loop.path(), p("medium"));
}

// Takes one stick through a refused prepare, a forced one for 1.44MB and a forced one for 720k, so
// each step starts from what the step before left.
TEST_F(Sticks, PrepareRawStickAndTheSevenTwentyRule) {
    const std::string stick = p("stick.bin");
    spit(stick, std::vector<unsigned char>(10 * SLOT, 0));
    Outcome o = run({"stick", "prepare", stick, "--slots", "10"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_TRUE(has(o.err, "Slot 0 bis 9: keine Zov-Diskette; wird nur mit --force überschrieben")) << o.err;
    EXPECT_EQ(slurp(stick), std::vector<unsigned char>(10 * SLOT, 0)) << "nothing written without --force";
    // No --size is given; the refusal of a 720k disk further down shows that the slots were then
    // prepared for 1.44MB.
    o = run({"stick", "prepare", stick, "--slots", "10", "--force"});
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_TRUE(has(o.out, "10 Slots vorbereitet")) << o.out;
    // A 1.44MB stick takes no 720k disk.
    o = run({"format", stick + "@4", "--size", "720k"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_TRUE(has(o.err, "nicht für 720k Disketten vorbereitet")) << o.err;
    // Prepared for 720k, a slot takes one in its first 737,280 bytes.
    o = run({"stick", "prepare", stick, "--slots", "10", "--size", "720k", "--force"});
    ASSERT_EQ(o.rc, 0) << o.err;
    const std::vector<unsigned char> before = slurp(stick);
    o = run({"write", project(), stick + "@4"});
    ASSERT_EQ(o.rc, 0) << o.err;
    const std::vector<unsigned char> after = slurp(stick);
    // Slot 4 starts at 4 * 1572864 = 6291456 and its 720k disk ends at 7028736; from there to the
    // end of the stick the write must leave the bytes as they were.
    EXPECT_TRUE(
        std::equal(after.begin() + 4 * SLOT + 737280, after.end(), before.begin() + 4 * SLOT + 737280));
    o = run({"slots", stick});
    EXPECT_TRUE(has(o.out, "   4  Roh-Slot  720k    720k, 2 Dateien\n")) << o.out;
    EXPECT_TRUE(has(o.out, "   5  Roh-Slot  720k    720k, leer\n")) << o.out;
}

// With an image for slot 30 already there, preparing 20 slots makes 0 to 19 and leaves 20 to 29
// missing, which is the gap both commands have to name.
TEST_F(Sticks, PrepareFolderWithTwentySlotsAndAGap) {
    const std::string stick = p("stick");
    mkdir(stick.c_str(), 0755);
    spit(stick + "/DSKA0030.IMG", zovtest::formatted_disk(2).bytes);
    Outcome o = run({"stick", "prepare", stick, "--slots", "20"});
    ASSERT_EQ(o.rc, 0) << o.err;
    for (int n = 0; n < 20; ++n) EXPECT_EQ(slurp(slot_image_path(stick, n)).size(), 1474560u) << n;
    EXPECT_EQ(file_text(stick + "/FF.CFG"), "nav-mode = indexed\n");
    EXPECT_TRUE(has(o.out, "FF.CFG angelegt")) << o.out;
    EXPECT_TRUE(has(o.err, "Lücke: es fehlen die Slots 20, 21")) << o.err;
    o = run({"slots", stick});
    EXPECT_TRUE(has(o.out, "Lücke: es fehlen die Slots 20 bis 29;")) << o.out;
    // An FF.CFG of the user's stays; the line it needs is shown.
    spit(stick + "/FF.CFG", zovtest::bytes("nav-mode = native\n"));
    // 31 slots are numbers 0 to 30, so this fills the gap and reaches the image that was there
    // first. It succeeds without --force although slots 0 to 19 and 30 already hold images.
    o = run({"stick", "prepare", stick, "--slots", "31"});
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_TRUE(has(o.out, "braucht sie die Zeile: nav-mode = indexed")) << o.out;
    EXPECT_EQ(file_text(stick + "/FF.CFG"), "nav-mode = native\n");
    EXPECT_FALSE(has(run({"slots", stick}).out, "Lücke")) << "the gap is filled";
}

TEST_F(Sticks, HostileSticksSlotsAndCounts) {
    const std::string stick = p("stick.bin");
    spit(stick, std::vector<unsigned char>(10 * SLOT, 0));
    ASSERT_EQ(run({"stick", "prepare", stick, "--slots", "10", "--force"}).rc, 0);
    const std::vector<unsigned char> prepared = slurp(stick);
    // One past the last slot 999, a negative number, one too large for 32 bits, an exponent and no
    // digits at all. Each is a failure with status 1, while a bad slot count below is wrong usage
    // with status 2.
    for (const char* n : {"@1000", "@-1", "@99999999999", "@1e3", "@"}) {
        for (const char* cmd : {"ls", "format"}) {
            std::vector<std::string> args = {cmd, stick + n};
            // format without --size is wrong usage and ends with status 2, which would hide the
            // check of the slot number.
            if (std::string(cmd) == "format") args.insert(args.end(), {"--size", "1.44m"});
            const Outcome o = run(args);
            EXPECT_EQ(o.rc, 1) << cmd << n;
            EXPECT_TRUE(has(o.err, "Ungültige Slotnummer")) << cmd << n << o.err;
        }
    }
    // 1001 is the first count above the 1000 slots that the numbers 0 to 999 allow.
    for (const char* n : {"0", "-1", "1001", "1e9", "abc"}) {
        const Outcome o = run({"stick", "prepare", stick, "--slots", n});
        EXPECT_EQ(o.rc, 2) << n;
        EXPECT_TRUE(has(o.err, "Ungültige Anzahl Slots")) << o.err;
    }
    EXPECT_EQ(slurp(stick), prepared) << "no refused command changed the stick";

    // Slot 9 of a stick that ends before the slot does.
    spit(p("short.bin"), std::vector<unsigned char>(9 * SLOT + 1000, 0));
    Outcome o = run({"ls", p("short.bin") + "@9"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_TRUE(has(o.err, "zu kurz für Slot 9")) << o.err;
    EXPECT_EQ(run({"write", project(), p("short.bin") + "@9"}).rc, 1);
    EXPECT_EQ(slurp(p("short.bin")).size(), 9 * SLOT + 1000) << "never grown";
    o = run({"stick", "prepare", p("short.bin"), "--slots", "10", "--force"});
    EXPECT_TRUE(has(o.err, "fasst nur 9 Slots")) << o.err;

    // FIFO, symbolic link to a FIFO, directory, character device as the stick.
    ASSERT_EQ(mkfifo(p("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(p("fifo").c_str(), p("link").c_str()), 0);
    mkdir(p("folder").c_str(), 0755);
    for (const std::string& odd : {p("fifo"), p("link"), std::string("/dev/null")}) {
        o = run({"slots", odd});
        EXPECT_EQ(o.rc, 1) << odd;
        EXPECT_TRUE(has(o.err, "weder ein Ordner noch ein Stick")) << o.err;
        o = run({"stick", "prepare", odd, "--slots", "3"});
        EXPECT_EQ(o.rc, 1) << odd;
        o = run({"ls", odd + "@3"});
        EXPECT_EQ(o.rc, 1) << odd;
    }
    o = run({"stick", "prepare", p("folder"), "--slots", "2"});
    EXPECT_EQ(o.rc, 0) << "a folder is an image-file stick";
    // A symbolic link to the stick file (as /dev/disk/by-id names are) reaches the stick.
    ASSERT_EQ(symlink(stick.c_str(), p("by-id").c_str()), 0);
    EXPECT_EQ(run({"ls", p("by-id") + "@2"}).rc, 0);

    // Shell and terminal characters in a stick's path reach no shell and no terminal raw.
    const std::string odd_name = p("st$(touch pwned);\x1b[31mick`id`.bin");
    // Exactly as long as three slots, so the prepare that follows has room for the count it is
    // given.
    spit(odd_name, std::vector<unsigned char>(3 * SLOT, 0));
    o = run({"stick", "prepare", odd_name, "--slots", "3", "--force"});
    EXPECT_EQ(o.rc, 0) << o.err;
    o = run({"slots", odd_name, "--list"});
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_FALSE(has(o.out + o.err, "\x1b")) << "escape shown as text";
    EXPECT_TRUE(has(o.out, "\\x1B") || has(o.out, "\\x1b")) << o.out;
    EXPECT_NE(access(p("pwned").c_str(), F_OK), 0);
}

// The stick is prepared through the plain file first, and the read-only loop device is laid over
// it afterwards, since nothing can be prepared through that device.
TEST_F(Sticks, ReadOnlyStickIsReadButNotWritten) {
    const std::string stick = p("stick.bin");
    spit(stick, std::vector<unsigned char>(4 * SLOT, 0));
    ASSERT_EQ(run({"stick", "prepare", stick, "--slots", "4", "--force"}).rc, 0);
    Loop loop(stick, true);
    if (loop.path().empty()) GTEST_SKIP() << "losetup is not permitted here";
    const std::vector<unsigned char> before = slurp(stick);
    EXPECT_EQ(run({"ls", loop.path() + "@1"}).rc, 0);
    EXPECT_EQ(run({"slots", loop.path()}).rc, 0);
    Outcome o = run({"write", project(), loop.path() + "@1"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_TRUE(has(o.err, "schreibgeschützt")) << o.err;
    // --force lifts the refusal to overwrite what is on a slot; it does not lift write protection.
    o = run({"stick", "prepare", loop.path(), "--slots", "4", "--size", "720k", "--force"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_TRUE(has(o.err, "schreibgeschützt")) << o.err;
    EXPECT_EQ(slurp(stick), before);
}

}  // namespace

// The slot index as a printed page: `print --slots` of a raw stick (or a folder) makes the PDF that
// the window prints; a slot, a FIFO, a missing stick and a slot past the stick's end make none.
TEST_F(Sticks, PrintSlotIndexOfARawStick) {
    // A stick named with shell and terminal characters, as a user may have copied it.
    const std::string stick = p("st$(touch pwned);'a b`id`.bin");
    spit(stick, pattern(10 * SLOT, 3));
    ASSERT_EQ(run({"stick", "prepare", stick, "--slots", "10", "--force"}).rc, 0);
    ASSERT_EQ(run({"write", project(), stick + "@3"}).rc, 0);
    const std::string pdf = p("index.pdf");
    Outcome o = run({"print", "--slots", stick, "-o", pdf});
    ASSERT_EQ(o.rc, 0) << o.err;
    // -layout keeps the columns of the page side by side, so one row of the index stays one line
    // of text. pdftotext has to be installed for this test.
    ASSERT_EQ(system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
    const std::string text = zovtest::file_text(pdf + ".txt");
    EXPECT_TRUE(has(text, "Slot-Verzeichnis")) << text;
    EXPECT_TRUE(has(text, "WELLE") && has(text, "NUT") && has(text, "Unterprogramm")) << text;
    EXPECT_TRUE(has(text, "2 Programme auf 1 Slot")) << text;
    // Slot 3 holds the project and the other nine are prepared but empty, so they are printed as
    // the two ranges around it.
    EXPECT_TRUE(has(text, "Leer: 0 bis 2, 4 bis 9")) << text;
    EXPECT_NE(access(p("pwned").c_str(), F_OK), 0);
    // The same rows as `slots --list`.
    o = run({"slots", stick, "--list"});
    EXPECT_TRUE(has(o.out, "   3  WELLE")) << o.out;

    // What is no whole stick: nothing is written, each said.
    ASSERT_EQ(mkfifo(p("fifo").c_str(), 0644), 0);
    // Each case pairs a command line with a part of the message it must give. Index 2 of the
    // arguments is the option's value or a further option and serves to tell failing cases apart.
    const struct {
        std::vector<std::string> args;
        const char* said;
    } refused[] = {
        {{"print", "--slots", p("fifo"), "-o", p("x.pdf")}, "FIFO"},
        {{"print", "--slots", stick + "@3", "-o", p("x.pdf")}, "ohne @N"},
        {{"print", "--slots", p("missing.bin"), "-o", p("x.pdf")}, "weder ein Ordner noch ein Stick"},
        {{"print", "--label", stick + "@12", "-o", p("x.pdf")}, "zu kurz für Slot 12"},
        {{"print", "--slots", stick, "--label", "-o", p("x.pdf")}, "schliessen sich aus"},
    };
    for (const auto& c : refused) {
        o = run(c.args);
        EXPECT_NE(o.rc, 0) << c.args[2];
        // run_tool reports a killed run as -2, which would also pass as "not 0", so a command that
        // hung on the FIFO needs this check of its own.
        EXPECT_NE(o.rc, -2) << "no wait on " << c.args[2];
        EXPECT_TRUE(has(o.err, c.said)) << o.err;
        EXPECT_NE(access(p("x.pdf").c_str(), F_OK), 0) << c.args[2];
    }
    // The whole stick's label: a title per slot.
    o = run({"print", "--label", stick, "-o", p("label.pdf")});
    EXPECT_EQ(o.rc, 0) << o.err;
}
