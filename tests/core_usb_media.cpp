// Emulator slots, safety copies, verify after write, read retries and USB floppy drives.
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/FloppyDisk.h"
#include "disk/emulator.h"
#include "disk/imaging.h"
#include "disk/reader.h"
#include "disk/removable.h"
#include "disk/retry.h"
#include "disk/safety.h"
#include "disk/verify.h"
#include "disk/writer.h"
#include "tests/core_disk_support.h"
#include "tests/core_fs_helpers.h"

using namespace zov;
using zovtest::ScratchDir;

namespace {

// The sizes are chosen to differ after a round trip: 1280 bytes come back at exactly that length,
// while 5000 bytes come back as 5120. Tests that compare the second program therefore look at its
// size or at its leading bytes instead of expecting equal vectors.
std::vector<WriteFile> two_programs() {
    return {WriteFile{"BOHRUNG", 1, zovtest::pattern(1280, 1)},
            WriteFile{"TASCHE", 2, zovtest::pattern(5000, 2)}};
}

// The first data sector that holds bytes of program `name` on a disk written with two_programs().
int first_sector_of(const std::string& name);

// Each call builds a fresh disk, so a test may damage its own without affecting others. The check
// is an EXPECT because the ASSERT macros return without a value and can't be used in a function
// that returns one.
MemoryDevice disk_with_programs() {
    MemoryDevice d = zovtest::formatted_disk(2);
    EXPECT_EQ(write_disk(d, 2, two_programs()).status, WriteStatus::Ok);
    return d;
}

// The sector is looked up on a separate reference disk. The answer holds for a test's own disk
// only as long as write_disk places the same programs at the same addresses on every freshly
// formatted disk of this type.
int first_sector_of(const std::string& name) {
    MemoryDevice ref = disk_with_programs();
    for (const files& e : read_disk(ref, 2).entries) {
        int32_t addr[4];
        if (e.name == name && unit_addresses(e.adressen[0], 2, addr)) return addr[0] / SECTOR_SIZE;
    }
    // No sector has this number, so callers can tell that the name was not found or its address
    // could not be resolved.
    return -1;
}

// A sector device whose sectors fail to read a given number of times before they read.
struct FlakyDevice : MemoryDevice {
    // Maps a sector number to the failures it still has to deliver. Sectors without an entry read
    // normally at once.
    std::map<int, int> fails_left;
    // A failing read uses up one count and leaves buf untouched. With a count of 2, the first two
    // reads return false and the third delivers the stored data.
    bool read(int L, unsigned char* buf) override {
        auto it = fails_left.find(L);
        if (it != fails_left.end() && it->second > 0) {
            --it->second;
            return false;
        }
        return MemoryDevice::read(L, buf);
    }
};

// A device that stores one written byte wrong, as a failing medium would.
struct CorruptingDevice : MemoryDevice {
    // The default matches no sector, so the device stores everything faithfully until a test picks
    // one.
    int bad_sector = -1;
    // The write still reports the result of the base class, so the writer gets no hint of the
    // damage and only reading back can reveal it. The change is made in a local copy, which leaves
    // the caller's buffer as it was.
    bool write(int L, const unsigned char* buf) override {
        unsigned char copy[512];
        std::memcpy(copy, buf, 512);
        // Flipping a bit guarantees that the stored byte differs from the one sent; writing a
        // fixed value could happen to match it.
        if (L == bad_sector) copy[100] ^= 0x40;
        return MemoryDevice::write(L, copy);
    }
};

}  // namespace

TEST(ReadRetries, SectorFailingTwiceReadsFailingFourTimesIsBad) {
    // The border lies between 3 and 4: a sector gets one normal read and up to three retries. With
    // 3 failures the fourth attempt succeeds; with 4 all attempts are used up and the sector
    // counts as failed.
    struct Case {
        int fails;
        bool reads;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {10, false}};
    for (const Case& c : cases) {
        FlakyDevice flaky;
        // Assigns only the base part, which puts the disk contents into the flaky device and
        // leaves its failure counts alone. A plain assignment from a MemoryDevice would not
        // compile.
        static_cast<MemoryDevice&>(flaky) = disk_with_programs();
        flaky.fails_left[40] = c.fails;
        RetryingDevice dev(flaky);
        unsigned char buf[512];
        EXPECT_EQ(dev.read(40, buf), c.reads) << c.fails;
        // A sector is listed as retried only if it was read in the end and needed more than one
        // attempt. One that never reads appears in failed instead, so the two sets don't overlap
        // here.
        EXPECT_EQ(dev.retried.count(40), c.reads && c.fails > 0 ? 1u : 0u) << c.fails;
        EXPECT_EQ(dev.failed.count(40), c.reads ? 0u : 1u) << c.fails;
        // There is no reset after the last failed attempt: 4 failures, like 10, give 3 resets,
        // while 2 failures give 2.
        EXPECT_EQ(flaky.resets, std::min(c.fails, 3)) << "a reset before every retry";
        if (c.reads) {
            EXPECT_EQ(0, std::memcmp(buf, flaky.sector(40), 512));
        }
    }
}

TEST(ReadRetries, WholeDiskReadsThroughRetriesAndCountsThem) {
    FlakyDevice flaky;
    static_cast<MemoryDevice&>(flaky) = disk_with_programs();
    // The reference has to be read before the failure counts are set, as it goes through the same
    // device without any retries.
    const ReadResult clean = read_disk(flaky, 2);
    flaky.fails_left[index_table(2)[0]] = 2;          // an index sector
    // Three failures are the most that the retries can overcome, so this sector is read on the
    // very last attempt.
    flaky.fails_left[first_sector_of("TASCHE")] = 3;  // a data sector
    RetryingDevice dev(flaky);
    const ReadResult r = read_disk(dev, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.problems.empty());
    // This must stop the test on a mismatch, because the loop below indexes both lists with the
    // same counter.
    ASSERT_EQ(r.disk_files.size(), clean.disk_files.size());
    for (size_t i = 0; i < r.disk_files.size(); ++i)
        EXPECT_EQ(r.disk_files[i].data, clean.disk_files[i].data);
    // Sectors are counted, not attempts: the five failed reads (2 + 3) belong to two sectors.
    EXPECT_EQ(dev.retried.size(), 2u);
}

TEST(VerifyAfterWrite, ChangedByteIsReportedWithSectorAndProgram) {
    const int tasche_sector = first_sector_of("TASCHE");
    // A result of -1 would equal the default of bad_sector and nothing would be corrupted, so the
    // test stops here first.
    ASSERT_GT(tasche_sector, 0);

    CorruptingDevice medium;
    static_cast<MemoryDevice&>(medium) = zovtest::formatted_disk(2);
    medium.bad_sector = tasche_sector;
    // The recorder sits in front of the corrupting device and so sees the bytes as they were sent.
    // Placed behind it, it would record the damaged byte and the comparison would find no
    // difference.
    RecordingDevice rec(medium);
    ASSERT_EQ(write_disk(rec, 2, two_programs()).status, WriteStatus::Ok);
    // Reads from the medium itself and compares with what the recorder holds. The write above was
    // reported as Ok, so this is the step that uncovers the damage.
    const VerifyResult v = verify_written(medium, "", rec.written, 2);
    EXPECT_EQ(v.compared, static_cast<int>(rec.written.size()));
    ASSERT_EQ(v.problems.size(), 1u);
    EXPECT_EQ(v.problems[0].sector, tasche_sector);
    EXPECT_EQ(v.problems[0].programs, std::vector<std::string>{"TASCHE"});
    EXPECT_NE(describe(v.problems[0]).find("TASCHE"), std::string::npos);

    // The same write onto a sound medium verifies; an index sector that reads back wrong is named.
    MemoryDevice good = zovtest::formatted_disk(2);
    RecordingDevice rec2(good);
    ASSERT_EQ(write_disk(rec2, 2, two_programs()).status, WriteStatus::Ok);
    EXPECT_TRUE(verify_written(good, "", rec2.written, 2).ok());
    // The medium is changed in memory behind the recorder's back, so rec2.written still holds the
    // correct index sector. Such a sector belongs to no single program and is reported under the
    // name "Index".
    good.sector(index_table(2)[0])[0] ^= 1;
    const VerifyResult v2 = verify_written(good, "", rec2.written, 2);
    ASSERT_EQ(v2.problems.size(), 1u);
    EXPECT_EQ(v2.problems[0].programs, std::vector<std::string>{"Index"});
}

TEST(SafetyCopies, CopyEqualsDiskRingKeepsFiftyEmptyDiskLeavesNone) {
    ScratchDir dir;
    const std::string copies = dir.file("sicherung");
    MemoryDevice disk = disk_with_programs();
    // Passing the time in makes the file names and their order independent of the real clock.
    const std::time_t t0 = 1'800'000'000;
    const SafetyResult r = make_safety_copy(disk, copies, "a", t0);
    ASSERT_EQ(r.status, SafetyStatus::Saved) << r.error;
    EXPECT_EQ(zovtest::slurp(r.path), disk.bytes);
    EXPECT_NE(r.path.find("_a.img"), std::string::npos);

    // With the first copy this makes 56, six more than the ring holds, so the oldest six have to
    // go.
    for (int i = 1; i <= 55; ++i)
        ASSERT_EQ(make_safety_copy(disk, copies, "a", t0 + 60 * i).status, SafetyStatus::Saved);
    const auto list = list_safety_copies(copies);
    ASSERT_EQ(list.size(), 50u);
    const SafetyResult newest = make_safety_copy(disk, copies, "a", t0 + 60 * 56);
    EXPECT_EQ(list_safety_copies(copies).front(), newest.path) << "newest first";
    EXPECT_EQ(list_safety_copies(copies).size(), 50u);
    struct stat st;
    // A failing stat is the expected result: the very first copy must no longer exist.
    EXPECT_NE(stat(r.path.c_str(), &st), 0) << "the oldest copy is removed first";

    ScratchDir other;
    // The three refusals each have their own status: a formatted disk without programs is Empty,
    // one without a Zov format is NotZov, and one whose sector 0 can't be read is Unreadable.
    MemoryDevice empty = zovtest::formatted_disk(1);
    EXPECT_EQ(make_safety_copy(empty, other.file("s"), "b", t0).status, SafetyStatus::Empty);
    MemoryDevice blank(2880, 0);
    EXPECT_EQ(make_safety_copy(blank, other.file("s"), "b", t0).status, SafetyStatus::NotZov);
    MemoryDevice broken = disk_with_programs();
    broken.fail_read.insert(0);
    EXPECT_EQ(make_safety_copy(broken, other.file("s"), "b", t0).status, SafetyStatus::Unreadable);
    // None of the refused disks may leave a file behind, not even a partial one.
    EXPECT_TRUE(list_safety_copies(other.file("s")).empty());
}

// The ring counts only what the program made and still finds as it made it.
TEST(SafetyCopies, OnlyTheProgramsOwnCopiesAreRemoved) {
    const auto put = [](const std::string& p, const std::string& b) {
        zovtest::spit(p, std::vector<unsigned char>(b.begin(), b.end()));
    };
    const auto get = [](const std::string& p) {
        const std::vector<unsigned char> b = zovtest::slurp(p);
        return std::string(b.begin(), b.end());
    };
    ScratchDir dir;
    const std::string copies = dir.file("sicherung");
    MemoryDevice disk = disk_with_programs();
    const std::time_t t0 = 1'800'000'000;
    std::vector<std::string> made;
    // The last argument limits the ring to 3, so these three copies fill it without anything being
    // removed.
    for (int i = 0; i < 3; ++i) made.push_back(make_safety_copy(disk, copies, "a", t0 + 60 * i, 3).path);
    // The user replaces one copy by a file of their own and deletes another.
    put(made[1], "eigenes");
    ::unlink(made[2].c_str());
    // Named like a copy, but the user's.
    put(copies + "/1999-01-01_00-00-00_a.img", "auch eigenes");
    // Three more with a clock set back by years: the copy just made always stays.
    std::vector<std::string> later;
    // Of the first three copies only made[0] still counts, since made[1] was altered and made[2]
    // is gone. The new ones bring the count to 2, 3 and then 4, so only the last turn exceeds the
    // limit and removes made[0]. The clock is set back by 400,000,000 seconds, over twelve years;
    // a ring ordered by date would throw out the new copies instead.
    for (int i = 0; i < 3; ++i) {
        const SafetyResult r = make_safety_copy(disk, copies, "a", t0 - 400'000'000 + i, 3);
        ASSERT_EQ(SafetyStatus::Saved, r.status) << r.error;
        struct stat st;
        ASSERT_EQ(0, stat(r.path.c_str(), &st)) << "the copy just made is kept";
        later.push_back(r.path);
    }
    struct stat st;
    EXPECT_NE(0, stat(made[0].c_str(), &st)) << "the oldest copy made goes first, whatever its date";
    EXPECT_EQ("eigenes", get(made[1]));
    EXPECT_EQ("auch eigenes", get(copies + "/1999-01-01_00-00-00_a.img"));
    for (const std::string& p : later) EXPECT_EQ(0, stat(p.c_str(), &st)) << p;
    // Listed newest made first, then the other files of that name form.
    const std::vector<std::string> list = list_safety_copies(copies);
    // Three new copies and the two files of the user. Being listed does not make a file eligible
    // for removal.
    ASSERT_EQ(5u, list.size());
    EXPECT_EQ(later[2], list[0]);
    EXPECT_EQ(later[0], list[2]);

    // A record that is a link to another file is not followed, and then nothing is removed.
    ScratchDir other;
    const std::string c2 = other.file("s");
    const std::string victim = other.file("opfer");
    put(victim, "bleibt");
    ASSERT_EQ(SafetyStatus::Saved, make_safety_copy(disk, c2, "b", t0, 1).status);
    ::unlink((c2 + "/.zovfloppy-sicherungen").c_str());
    ASSERT_EQ(0, ::symlink(victim.c_str(), (c2 + "/.zovfloppy-sicherungen").c_str()));
    for (int i = 1; i <= 2; ++i) ASSERT_EQ(SafetyStatus::Saved, make_safety_copy(disk, c2, "b", t0 + i, 1).status);
    // The limit is 1, yet all three copies stay: without a usable record the program can't tell
    // which files are its own, so it keeps them.
    EXPECT_EQ(3u, list_safety_copies(c2).size());
    EXPECT_EQ("bleibt", get(victim));
}

TEST(EmulatorSlots, SlotArguments) {
    // The last @ separates directory and slot, so "/m/a@b/s@12" keeps its first one. The slot must
    // consist of digits alone, up to 999, and is read as decimal: 007 gives 7. 4294967299 is 2^32
    // + 3 and would turn into the valid slot 3 if it were cut to 32 bits before the range check.
    struct Case {
        const char* arg;
        bool ok;
        const char* dir;
        int slot;
    } cases[] = {{"/media/stick@3", true, "/media/stick", 3},
                 {"stick@0", true, "stick", 0},
                 {"/m/s@999", true, "/m/s", 999},
                 {"/m/s@1000", false, "", 0},
                 {"/m/s@", false, "", 0},
                 {"@3", false, "", 0},
                 {"/m/s@3a", false, "", 0},
                 {"disk.img", false, "", 0},
                 {"/m/a@b/s@12", true, "/m/a@b/s", 12},
                 {"/m/s@007", true, "/m/s", 7},
                 {"/m/s@-1", false, "", 0},
                 {"/m/s@99999999999", false, "", 0},
                 {"/m/s@4294967299", false, "", 0},
                 {"/m/s@1e3", false, "", 0},
                 {"/m/s@ 3", false, "", 0},
                 {"/m/s@+3", false, "", 0},
                 {"/m/s@0x3", false, "", 0}};
    for (const Case& c : cases) {
        std::string dir;
        int slot = -1;
        EXPECT_EQ(parse_slot_arg(c.arg, dir, slot), c.ok) << c.arg;
        // The outputs are checked only on success; what they hold after a refusal is not laid down
        // here.
        if (c.ok) {
            EXPECT_EQ(dir, c.dir) << c.arg;
            EXPECT_EQ(slot, c.slot) << c.arg;
        }
    }
    EXPECT_EQ(slot_image_path("/media/stick", 3), "/media/stick/DSKA0003.IMG");
    // The number alone, as the "usbslot" setting holds it: refused with a reason.
    std::string err;
    int slot = -1;
    EXPECT_TRUE(parse_slot_number("999", slot, &err));
    EXPECT_EQ(slot, 999);
    for (const char* bad : {"1000", "-1", "abc", "1e3", "", " 3", "3 "}) {
        // Cleared on each turn, so a message left from the previous value can't pass for this one.
        err.clear();
        EXPECT_FALSE(parse_slot_number(bad, slot, &err)) << bad;
        EXPECT_EQ(err, "Ungültige Slotnummer \"" + std::string(bad) + "\": erlaubt sind die Zahlen 0 bis 999.");
    }
}

TEST(EmulatorSlots, WriteToSlotListAndReadBack) {
    ScratchDir stick;
    const std::string slot3 = slot_image_path(stick.path(), 3);
    SlotImage img;
    // The file does not exist yet. The type 2 tells load what kind of image to create; writing
    // then goes to img.device(), and commit has to follow before the slot file is examined.
    ASSERT_TRUE(img.load(slot3, 2));
    EXPECT_TRUE(img.created());
    ASSERT_EQ(write_disk(img.device(), 2, two_programs()).status, WriteStatus::Ok);
    ASSERT_TRUE(img.commit());
    EXPECT_EQ(zovtest::slurp(slot3).size(), 1474560u);
    EXPECT_EQ(stick.entries(), std::vector<std::string>{"DSKA0003.IMG"}) << "no temporary file left";

    // A stick also holds a foreign image in native mode and a slot that is not a Zov disk.
    zovtest::spit(stick.file("DSKA0001.IMG"), std::vector<unsigned char>(737280, 0));
    zovtest::spit(stick.file("werkzeug.img"), disk_with_programs().bytes);
    zovtest::spit(stick.file("notiz.txt"), zovtest::bytes("x"));
    // Numbered slots come first in ascending order, and an image with another name follows with
    // slot -1. The text file is left out, whereas the unreadable slot 1 stays in the list with
    // type 0.
    const auto slots = list_slots(stick.path());
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].slot, 1);
    EXPECT_EQ(slots[0].floppy_typ, 0) << "not a Zov disk";
    EXPECT_EQ(slots[1].slot, 3);
    EXPECT_EQ(slots[1].floppy_typ, 2);
    ASSERT_EQ(slots[1].programs.size(), 2u);
    EXPECT_EQ(slots[1].programs[0].name, "BOHRUNG");
    EXPECT_EQ(slots[1].programs[1].typ, 2);
    EXPECT_EQ(slots[1].programs[1].size, 5120u);
    EXPECT_EQ(slots[2].slot, -1);
    EXPECT_EQ(slots[2].file, "werkzeug.img");

    // Reading slot 3 back gives the programs byte for byte (up to their last record).
    MemoryDevice back;
    back.bytes = zovtest::slurp(slot3);
    const ReadResult r = read_disk(back, 2);
    ASSERT_EQ(r.disk_files.size(), 2u);
    // Only the first program can be compared as a whole, because the second one comes back longer
    // than it was written.
    EXPECT_EQ(r.disk_files[0].data, two_programs()[0].data);

    // Without a size to create it with, a missing slot is not made.
    SlotImage missing;
    std::string err;
    // Type 0 means that no image may be created, so a missing file is an error with a reason.
    EXPECT_FALSE(missing.load(slot_image_path(stick.path(), 7), 0, &err));
    EXPECT_FALSE(err.empty());
    // A valid type is not enough when the directory itself is missing.
    EXPECT_FALSE(ensure_slot_image(stick.file("nicht-da"), 7, 2, &err));
}

TEST(UsbFloppyDrives, ScanOfAFakeSysTree) {
    ScratchDir root;
    // A failed ASSERT inside this lambda leaves only the lambda, not the test, which then carries
    // on without the directory.
    auto mk = [&](const std::string& rel) {
        ASSERT_EQ(system(("mkdir -p '" + root.file(rel) + "'").c_str()), 0);
    };
    // The line break imitates the kernel's attribute files, which end in one, so the scan has to
    // cope with it.
    auto put = [&](const std::string& rel, const std::string& text) {
        zovtest::spit(root.file(rel), zovtest::bytes(text + "\n"));
    };
    // sda is not removable, sdd has no medium and no floppy-like name, and sde is far too large.
    // sdc is accepted by its name although it reports 0 sectors. fd0 has a fitting size but is
    // left out as well.
    struct Dev {
        const char* name;
        const char* removable;
        const char* sectors;
        const char* vendor;
        const char* model;
    } devs[] = {{"sda", "0", "2880", "ATA", "DISK"},
                {"sdb", "1", "2880", "TEAC    ", "USB-FDD  "},
                {"sdc", "1", "0", "NEC", "USB Floppy"},
                {"sdd", "1", "0", "Generic", "Card Reader"},
                {"sde", "1", "31116288", "SanDisk", "Cruzer"},
                {"sdf", "1", "1440", "Y-E DATA", "USB-FDU"},
                {"fd0", "1", "2880", "", ""}};
    for (const Dev& d : devs) {
        mk(std::string("sys/block/") + d.name + "/device");
        put(std::string("sys/block/") + d.name + "/removable", d.removable);
        put(std::string("sys/block/") + d.name + "/size", d.sectors);
        put(std::string("sys/block/") + d.name + "/device/vendor", d.vendor);
        put(std::string("sys/block/") + d.name + "/device/model", d.model);
    }
    mk("dev/disk/by-id");
    // The target dev/sdb is never created, so the link dangles and has to be matched without
    // opening the device. Only sdb gets such a link; sdf has to fall back to its plain device
    // path.
    ASSERT_EQ(symlink("../../sdb", root.file("dev/disk/by-id/usb-TEAC_USB-FDD_123-0:0").c_str()), 0);
    const auto drives = scan_floppy_drives(root.file("sys"), root.file("dev"));
    std::vector<std::string> names;
    for (const auto& d : drives) names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"sdb", "sdc", "sdf"}));
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[1].bytes, 0) << "a floppy drive without a disk is offered too";
    EXPECT_EQ(drives[0].path, root.file("dev/disk/by-id/usb-TEAC_USB-FDD_123-0:0")) << "the stable name";
    // Sizes are given in sectors of 512 bytes: 2880 * 512 = 1474560, and 1440 * 512 = 737280 for
    // sdf below.
    EXPECT_EQ(drives[0].bytes, 1474560);
    // The padding blanks in vendor and model must be gone from the label.
    EXPECT_EQ(drives[0].label(), "TEAC USB-FDD (sdb)");
    EXPECT_EQ(drives[2].path, root.file("dev/sdf"));
    EXPECT_EQ(drives[2].bytes, 737280);
}

namespace {

// A loop device over an image file, standing in for a USB floppy drive (needs root).
class LoopDevice {
  public:
    // If losetup is missing or not permitted, its error output is discarded and path_ stays empty.
    // The test must check for that before using the path.
    explicit LoopDevice(const std::string& backing) {
        FILE* p = popen(("losetup -f --show '" + backing + "' 2>/dev/null").c_str(), "r");
        if (!p) return;
        char buf[64] = {0};
        if (fgets(buf, sizeof buf, p)) path_ = buf;
        pclose(p);
        while (!path_.empty() && path_.back() == '\n') path_.pop_back();
    }
    // The floppy class is told to close first, since a loop device that is still open can't be
    // detached right away.
    ~LoopDevice() {
        CFloppyDisk::CloseFloppyDisk();
        if (!path_.empty()) (void)system(("losetup -d '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace

TEST(UsbFloppyDrives, BlockDeviceReadsWritesFormatsAndImages) {
    ScratchDir dir;
    zovtest::spit(dir.file("medium"), std::vector<unsigned char>(1474560, 0));
    // Declared after dir, so it is destroyed first and detached before the directory with its
    // backing file is removed.
    LoopDevice loop(dir.file("medium"));
    if (loop.path().empty()) GTEST_SKIP() << "losetup is not permitted here";

    ASSERT_EQ(format_image_file(loop.path(), 2).status, FormatStatus::Ok);
    {
        PathDevice dev(loop.path());
        RecordingDevice rec(dev);
        ASSERT_EQ(write_disk(rec, 2, two_programs()).status, WriteStatus::Ok);
        // Verification reads through the plain device, not the recorder, and is also given the
        // path of the drive.
        EXPECT_TRUE(verify_written(dev, loop.path(), rec.written, 2).ok());
        RetryingDevice retrying(dev);
        const ReadResult r = read_disk(retrying, 2);
        ASSERT_EQ(r.disk_files.size(), 2u);
        EXPECT_EQ(r.disk_files[1].data.size(), 5120u);
        const std::vector<unsigned char> want = two_programs()[1].data;
        // Compares just the 5000 bytes that were written; the remaining 120 of the 5120 are not
        // checked.
        EXPECT_TRUE(std::equal(want.begin(), want.end(), r.disk_files[1].data.begin()));
    }
    // The device objects ended with the block above. Closing here as well comes before the image
    // is made from the path and the backing file is read directly.
    CFloppyDisk::CloseFloppyDisk();
    ASSERT_EQ(make_image_from_path(loop.path(), dir.file("copy.img")).status, ImageStatus::Ok);
    EXPECT_EQ(zovtest::slurp(dir.file("copy.img")), zovtest::slurp(dir.file("medium")));
    EXPECT_EQ(no_medium_message(loop.path()), "") << "a disk is in the drive";
}

// The first loop device without a backing file ("" when there is none or no losetup).
std::string free_loop_device() {
    // Without a file argument losetup only names a free device and does not reserve it, so the
    // answer can be out of date as soon as it arrives.
    FILE* p = popen("losetup -f 2>/dev/null", "r");
    char buf[64] = {0};
    // A null p skips fgets, and an empty answer counts as nothing found.
    const bool got = p && fgets(buf, sizeof buf, p);
    if (p) pclose(p);
    std::string dev = got ? buf : "";
    while (!dev.empty() && dev.back() == '\n') dev.pop_back();
    return dev;
}

TEST(UsbFloppyDrives, DriveWithoutDiskIsNamedNotWrongSize) {
    // An unbound loop device has no medium, like a USB floppy drive without a disk. Another test
    // or program may bind the free device between finding it and the check (tests run side by
    // side); then the check is made again on the next free one, a few times.
    std::string dev, message;
    // An empty message means that the device had a medium after all, so the next turn asks for
    // another one. The loop stops at the first message, which leaves dev and message from the same
    // turn for the comparison below.
    for (int attempt = 0; attempt < 5 && message.empty(); ++attempt) {
        dev = free_loop_device();
        if (dev.empty() || access(dev.c_str(), R_OK) != 0) GTEST_SKIP() << "no free loop device here";
        message = no_medium_message(dev);
    }
    EXPECT_EQ(message, "Keine Diskette im Laufwerk " + dev + ".");
    // A character device has no medium that could be missing, so no message is expected.
    EXPECT_EQ(no_medium_message("/dev/null"), "") << "not a block device";
}
