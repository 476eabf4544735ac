// Raw emulator sticks: slot devices at their offsets, slot arguments, listing and preparing.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core_disk_support.h"
#include "core_fs_helpers.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/removable.h"
#include "disk/stick.h"
#include "disk/writer.h"
#include "editor/printpages.h"

using namespace zov;
using zovtest::pattern;
using zovtest::ScratchDir;
using zovtest::slurp;
using zovtest::spit;

namespace {

// Ten slots, each starting 1,572,864 bytes after the one before. A 1.44 MB image fills 1,474,560
// bytes of that, which leaves 98,304 bytes between the end of one image and the next slot. Many
// checks below are about those bytes staying untouched.
constexpr size_t STICK10 = 10 * 1572864;

// Serves both as what is written and as what is expected back, so pattern() must return the same
// bytes for the same arguments. The sizes differ, so mixing up the two programs would show.
std::vector<WriteFile> two_programs() {
    return {WriteFile{"WELLE", 1, pattern(1024, 1)}, WriteFile{"NUT", 2, pattern(5120, 2)}};
}

// Bytes of `a` and `b` outside [from, to) are equal.
bool same_outside(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, size_t from,
                  size_t to) {
    // The size comparison has to come first: it stops the evaluation before std::equal could run
    // past the end of a shorter `b`. The caller must keep from <= to <= size.
    return a.size() == b.size() && std::equal(a.begin(), a.begin() + from, b.begin()) &&
           std::equal(a.begin() + to, a.end(), b.begin() + to);
}

}  // namespace

TEST(RawStick, SlotDeviceStaysWithinItsSlot) {
    ScratchDir dir;
    // The stick is filled with a pattern instead of zeros so that a stray write of zeros outside
    // the slot would also show in the comparison.
    const std::vector<unsigned char> before = pattern(STICK10, 7);
    spit(dir.file("stick"), before);
    {
        // The device lives only in this block, so it is closed before the file is read back and
        // opened again below.
        RawSlotDevice dev;
        ASSERT_TRUE(dev.open(dir.file("stick"), 3, true));
        MemoryDevice empty = zovtest::formatted_disk(2);
        // The slot holds pattern bytes at this point, so an empty formatted image is copied in,
        // all 2880 sectors, before write_disk() adds programs to it.
        for (int L = 0; L < 2880; ++L) ASSERT_TRUE(dev.write(L, empty.sector(L)));
        unsigned char buf[512] = {0};
        EXPECT_FALSE(dev.write(2880, buf)) << "past the slot's 1,474,560 bytes";
        EXPECT_FALSE(dev.write(-1, buf));
        EXPECT_FALSE(dev.read(2880, buf));
        // Runs of sectors are held to the slot the same way, as a whole.
        std::vector<unsigned char> run(2 * 512, 0);
        // Sector 2879 alone would be valid; the run is refused because its second sector is 2880.
        EXPECT_FALSE(dev.write_run(2879, 2, run.data())) << "a run that ends past the slot writes nothing";
        EXPECT_FALSE(dev.read_run(2879, 2, run.data()));
        EXPECT_FALSE(dev.write_run(-1, 2, run.data()));
        ASSERT_EQ(write_disk(dev, 2, two_programs()).status, WriteStatus::Ok);
        ASSERT_TRUE(dev.flush());
        // Type 1 lowers the limit of the open device to 1440 sectors, 1440 * 512 = 737,280 bytes.
        // Sector 1439 is then the last one that can be read.
        dev.set_floppy_typ(1);
        EXPECT_FALSE(dev.write(1440, buf)) << "a 720 KB slot uses its first 737,280 bytes only";
        EXPECT_TRUE(dev.read(1439, buf));
    }
    const std::vector<unsigned char> after = slurp(dir.file("stick"));
    // For slot 3 this is the range from 4,718,592 to 6,193,152.
    const size_t from = 3 * 1572864, to = from + 1474560;
    EXPECT_TRUE(same_outside(before, after, from, to)) << "nothing outside slot 3 changed";
    RawSlotDevice back;
    ASSERT_TRUE(back.open(dir.file("stick"), 3, false));
    const ReadResult r = read_disk(back, 2);
    ASSERT_EQ(r.disk_files.size(), 2u);
    EXPECT_EQ(r.disk_files[1].data, two_programs()[1].data);

    // Listing reads boot and index sectors only, and names what is in each slot.
    const std::vector<SlotInfo> slots = list_raw_slots(dir.file("stick"));
    ASSERT_EQ(slots.size(), 10u);
    EXPECT_EQ(slots[3].floppy_typ, 2);
    ASSERT_EQ(slots[3].programs.size(), 2u);
    EXPECT_EQ(slots[3].programs[1].name, "NUT");
    EXPECT_EQ(slots[3].programs[1].size, 5120u);
    // Slot 2 still holds pattern bytes, and type 0 means that no disk was recognised there. The
    // file as a whole still counts as a raw stick, although its only disk is in slot 3.
    EXPECT_EQ(slots[2].floppy_typ, 0);
    EXPECT_TRUE(looks_like_raw_stick(dir.file("stick")));
}

// Listing takes a slot's index sectors in one access; when that access fails (a bad data sector
// between them) the index is read sector by sector and the listing is the same.
TEST(RawStick, IndexSectorsComeInOneAccessOrOneByOne) {
    // Counts what reaches the underlying disk. read_run() copies straight from `bytes` without
    // going through read(), so `single` holds only the sector reads the caller asked for itself. A
    // run fails as a whole if any sector in it is marked bad.
    struct Counted : MemoryDevice {
        int runs = 0, single = 0;
        bool read(int L, unsigned char* buf) override { return ++single, MemoryDevice::read(L, buf); }
        bool read_run(int first, int count, unsigned char* buf) override {
            ++runs;
            if (first < 0 || static_cast<size_t>(first + count) * 512 > bytes.size()) return false;
            for (int L = first; L < first + count; ++L)
                if (fail_read.count(L)) return false;
            std::memcpy(buf, sector(first), static_cast<size_t>(count) * 512);
            return true;
        }
    };
    for (int typ : {1, 2}) {
        Counted d;
        d.bytes = zovtest::formatted_disk(typ).bytes;
        ASSERT_EQ(write_disk(d, typ, two_programs()).status, WriteStatus::Ok);
        // Searches upwards from the first index sector for the first sector that is not in the
        // index table. A single read spanning the index has to cross that sector, while reading
        // the index sectors one by one never touches it.
        const int32_t* idx = index_table(typ);
        int bad = -1;  // a sector between the index sectors that is none of them
        for (int L = idx[0]; bad < 0 && L < 2880; ++L)
            if (std::find(idx, idx + index_length(typ), L) == idx + index_length(typ)) bad = L;
        for (bool failing : {false, true}) {
            SCOPED_TRACE(std::to_string(typ) + (failing ? " with a bad sector" : ""));
            d.fail_read.clear();
            if (failing) d.fail_read.insert(bad);
            // The counters start again for each pass, because write_disk() and the pass before
            // have used the same device.
            d.runs = d.single = 0;
            IndexOnlyDevice index(d, typ);
            const ReadResult r = read_disk(index, typ);
            ASSERT_TRUE(r.ok);
            ASSERT_EQ(r.disk_files.size(), 2u);
            EXPECT_EQ(r.disk_files[1].name, "NUT");
            // The full length is reported although the counts below leave no room for separate
            // reads of the program data. Only the size is checked here, not the content.
            EXPECT_EQ(r.disk_files[1].data.size(), 5120u);
            // The failed attempt counts as a run too, since the counter goes up before the check
            // for bad sectors. With a bad sector there is thus one run, followed by one single
            // read per index sector.
            EXPECT_EQ(d.runs, 1);
            EXPECT_EQ(d.single, failing ? index_length(typ) : 0) << "the index alone, each sector once";
        }
    }
}

TEST(RawStick, ShortStickAndOddFilesAreRefused) {
    ScratchDir dir;
    // Slot 9 of a stick that ends one byte early.
    spit(dir.file("short"), std::vector<unsigned char>(9 * 1572864 + 1474560 - 1, 0));
    RawSlotDevice dev;
    std::string err;
    // Slot 9 needs the file to reach byte 15,630,336 and it is one byte shorter. Slot 8 ends at
    // 14,057,472 and still opens.
    EXPECT_FALSE(dev.open(dir.file("short"), 9, false, &err));
    EXPECT_NE(err.find("zu kurz für Slot 9"), std::string::npos) << err;
    EXPECT_TRUE(dev.open(dir.file("short"), 8, false));
    EXPECT_EQ(raw_slot_count(9 * 1572864 + 1474560 - 1), 9);
    // A file the size of one bare image counts as a slot; the space after the last image need not
    // be there.
    EXPECT_EQ(raw_slot_count(1474560), 1);
    // 1 TB would have room for about 699,050 slots, so it is the cap that decides here.
    EXPECT_EQ(raw_slot_count(1LL << 40), 1000) << "at most 1000 slots";

    // An ordinary blocking open for reading waits on a FIFO until a writer appears. The test
    // therefore also depends on open() returning at all.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    mkdir(dir.file("folder").c_str(), 0755);
    for (const std::string& odd :
         {dir.file("fifo"), dir.file("folder"), std::string("/dev/null"), dir.file("none")}) {
        RawSlotDevice d;
        EXPECT_FALSE(d.open(odd, 0, false, &err)) << odd;
        EXPECT_FALSE(err.empty());
    }
    // A stick file cannot be opened twice for writing.
    spit(dir.file("stick"), std::vector<unsigned char>(STICK10, 0));
    RawSlotDevice a, b;
    // The two devices ask for different slots, 1 and 2, so the lock covers the whole file and not
    // a single slot. `a` has to stay open while `b` tries.
    ASSERT_TRUE(a.open(dir.file("stick"), 1, true));
    EXPECT_FALSE(b.open(dir.file("stick"), 2, true, &err));
    EXPECT_NE(err.find("anderen Programm"), std::string::npos) << err;
}

TEST(RawStick, SlotArgumentsAndCounts) {
    ScratchDir dir;
    spit(dir.file("stick"), std::vector<unsigned char>(STICK10, 0));
    mkdir(dir.file("folder").c_str(), 0755);
    struct Case {
        std::string arg;
        RawArg want;
        int slot;
    };
    // Bad means that the part before the @ is a usable file but the number is not plain digits
    // from 0 to 999. NotRaw means there is no @, or the part before it is a folder or does not
    // exist. Slot 999 is accepted on a ten-slot stick because only the number is judged here, not
    // the size of the file.
    const std::vector<Case> cases = {
        {dir.file("stick") + "@3", RawArg::Raw, 3},     {dir.file("stick") + "@0003", RawArg::Raw, 3},
        {dir.file("stick") + "@999", RawArg::Raw, 999}, {dir.file("stick") + "@1000", RawArg::Bad, 0},
        {dir.file("stick") + "@-1", RawArg::Bad, 0},    {dir.file("stick") + "@99999999999", RawArg::Bad, 0},
        {dir.file("stick") + "@1e3", RawArg::Bad, 0},   {dir.file("stick") + "@", RawArg::Bad, 0},
        {dir.file("folder") + "@3", RawArg::NotRaw, 0}, {dir.file("none") + "@3", RawArg::NotRaw, 0},
        {dir.file("stick"), RawArg::NotRaw, 0},
    };
    for (const Case& c : cases) {
        std::string dev, err;
        int slot = -1;
        EXPECT_EQ(parse_raw_slot_arg(c.arg, dev, slot, &err), c.want) << c.arg;
        if (c.want == RawArg::Raw) {
            EXPECT_EQ(slot, c.slot) << c.arg;
        }
        if (c.want == RawArg::Bad) {
            EXPECT_NE(err.find("Slotnummer"), std::string::npos) << c.arg;
        }
    }
    int n = 0;
    // A count runs from 1 to 1000, while a slot number runs from 0 to 999. The leading blank in "
    // 5" is refused, although strtol and similar functions would skip it.
    for (const char* bad : {"0", "-1", "1001", "1e9", "", " 5", "99999999999"})
        EXPECT_FALSE(parse_slot_count(bad, n)) << bad;
    EXPECT_TRUE(parse_slot_count("1000", n));
    EXPECT_EQ(n, 1000);
}

TEST(RawStick, PrepareKeepsProgramsAndAsksBeforeOverwriting) {
    ScratchDir dir;
    const std::string stick = dir.file("stick");
    spit(stick, pattern(STICK10, 3));
    // Not a Zov disk anywhere: nothing is written without force.
    PrepareResult r = prepare_raw_stick(stick, 10, 2, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(slurp(stick), pattern(STICK10, 3));
    // Force does not help against a stick that is too small: 11 slots are asked for and 10 fit.
    r = prepare_raw_stick(stick, 11, 2, true);
    EXPECT_NE(r.error.find("fasst nur 10 Slots"), std::string::npos) << r.error;

    r = prepare_raw_stick(stick, 4, 1, true);  // prepared for 720 KB disks
    ASSERT_TRUE(r.ok);
    {
        RawSlotDevice dev;
        // Slot 2 is given programs so that the later runs meet a full slot between empty ones. The
        // device is closed at the end of the block, before the stick is prepared again.
        ASSERT_TRUE(dev.open(stick, 2, true));
        dev.set_floppy_typ(1);
        ASSERT_EQ(write_disk(dev, 1, two_programs()).status, WriteStatus::Ok);
    }
    const std::vector<unsigned char> before = slurp(stick);
    // Slot 2 holds programs and stays, slots 0, 1, 3 are empty 720k disks (refused as 1.44MB
    // without force), slots 4..9 hold other bytes.
    r = prepare_raw_stick(stick, 10, 2, false);
    EXPECT_FALSE(r.ok);
    // A refused run still reports an action for each of these slots, so the caller can show what
    // stands in the way.
    EXPECT_EQ(r.slots[2].action, PrepareAction::KeptFull);
    EXPECT_EQ(r.slots[0].action, PrepareAction::Refused);
    EXPECT_EQ(slurp(stick), before) << "a refusal writes nothing";
    // With type 1 the empty slots 0, 1 and 3 already match and are kept. Force replaces the
    // foreign bytes in slots 4 to 9, but not the programs in slot 2.
    r = prepare_raw_stick(stick, 10, 1, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.slots[0].action, PrepareAction::KeptEmpty);
    EXPECT_EQ(r.slots[2].action, PrepareAction::KeptFull);
    EXPECT_EQ(r.slots[9].action, PrepareAction::Overwritten);
    const std::vector<unsigned char> after = slurp(stick);
    // A 720k slot is written in its first 737,280 bytes only; the rest of the slot and the space
    // between slots stay as they were.
    for (int s = 4; s < 10; ++s) {
        const size_t off = static_cast<size_t>(s) * 1572864;
        // For slot 4 this compares bytes 7,028,736 to 7,864,320, from the end of the 720 KB disk
        // to the start of slot 5.
        EXPECT_TRUE(std::equal(after.begin() + off + 737280, after.begin() + off + 1572864,
                               before.begin() + off + 737280))
            << "slot " << s;
    }
    const std::vector<SlotInfo> slots = list_raw_slots(stick);
    for (const SlotInfo& s : slots) EXPECT_EQ(s.floppy_typ, 1) << "slot " << s.slot;
    EXPECT_EQ(slots[2].programs.size(), 2u);
}

TEST(FolderStick, PrepareMakesSlotsAndConfigurationAndNamesGaps) {
    ScratchDir dir;
    const std::string stick = dir.file("stick");
    mkdir(stick.c_str(), 0755);
    // An image numbered beyond the 20 slots asked for. Slots 0 to 19 are created, which leaves 20
    // to 24 missing before it: the five gaps expected below.
    spit(stick + "/DSKA0025.IMG", zovtest::formatted_disk(2).bytes);
    PrepareResult r = prepare_folder_stick(stick, 20, 2, false);
    ASSERT_TRUE(r.ok) << r.error;
    for (int n = 0; n < 20; ++n) EXPECT_EQ(slurp(slot_image_path(stick, n)).size(), 1474560u) << n;
    EXPECT_TRUE(r.cfg_written);
    const std::vector<unsigned char> cfg = slurp(stick + "/FF.CFG");
    EXPECT_EQ(std::string(cfg.begin(), cfg.end()), "nav-mode = indexed\n");
    ASSERT_EQ(r.gaps.size(), 5u);
    EXPECT_EQ(r.gaps.front(), 20);

    // A second run keeps everything; an existing FF.CFG of another mode is left and named.
    spit(stick + "/FF.CFG", zovtest::bytes("# mine\nnav-mode = native\n"));
    // 1000 bytes are no whole image, so slot 4 is refused without force and replaced by a full
    // image with it.
    spit(stick + "/DSKA0004.IMG", std::vector<unsigned char>(1000, 1));
    r = prepare_folder_stick(stick, 20, 2, false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cfg_ok);
    EXPECT_EQ(r.slots[4].action, PrepareAction::Refused);
    EXPECT_EQ(r.slots[3].action, PrepareAction::KeptEmpty);
    EXPECT_EQ(slurp(stick + "/FF.CFG"), zovtest::bytes("# mine\nnav-mode = native\n"));
    r = prepare_folder_stick(stick, 20, 2, true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(slurp(stick + "/DSKA0004.IMG").size(), 1474560u);
}

TEST(FolderStick, FullStickStopsWithAReason) {
    ScratchDir dir;
    // 3 MB is 3,145,728 bytes: two images take 2,949,120 and a third no longer fits. Mounting
    // needs rights the test may not have, so it is skipped without them.
    if (!dir.mount_tmpfs("3m")) GTEST_SKIP() << "no tmpfs mount permitted here";
    const PrepareResult r = prepare_folder_stick(dir.path(), 5, 2, false);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.slots.empty());
    // The list ends with the slot that failed; no further slots are tried after it.
    EXPECT_EQ(r.slots.back().action, PrepareAction::Failed);
    EXPECT_FALSE(r.slots.back().error.empty());
    // The slots made before the stick was full are whole images; no partial file is left.
    for (const std::string& name : dir.entries())
        if (name.rfind("DSKA", 0) == 0) {
            EXPECT_EQ(slurp(dir.file(name)).size(), 1474560u) << name;
        }
}

TEST(RawStick, FoundThroughSysByItsContent) {
    ScratchDir root;
    // Builds small sys and dev trees inside the scratch folder. The scan functions take both roots
    // as arguments, so no real drive is involved.
    ASSERT_EQ(system(("mkdir -p '" + root.file("sys/block/sdg/device") + "' '" +
                      root.file("sys/block/sdh/device") + "' '" + root.file("dev/disk/by-id") + "'")
                         .c_str()),
              0);
    // sdg: a stick holding a Zov disk in slot 2; sdh: an ordinary USB stick of the same size.
    for (const char* name : {"sdg", "sdh"}) {
        const std::string base = std::string("sys/block/") + name;
        spit(root.file(base + "/removable"), zovtest::bytes("1\n"));
        // The kernel gives this size in units of 512 bytes, here 30,720.
        spit(root.file(base + "/size"), zovtest::bytes(std::to_string(STICK10 / 512) + "\n"));
        spit(root.file(base + "/device/vendor"), zovtest::bytes("Generic\n"));
        spit(root.file(std::string("dev/") + name), std::vector<unsigned char>(STICK10, 0));
    }
    {
        RawSlotDevice dev;
        ASSERT_TRUE(dev.open(root.file("dev/sdg"), 2, true));
        MemoryDevice empty = zovtest::formatted_disk(2);
        for (int L = 0; L < 2880; ++L) ASSERT_TRUE(dev.write(L, empty.sector(L)));
    }
    // The link is relative to dev/disk/by-id, so ../../sdg leads to dev/sdg. A stick with such a
    // link is reported by it; sdh has none and appears below as dev/sdh.
    ASSERT_EQ(symlink("../../sdg", root.file("dev/disk/by-id/usb-Generic_Stick_42-0:0").c_str()), 0);
    const std::vector<RemovableDrive> sticks = scan_raw_sticks(root.file("sys"), root.file("dev"));
    ASSERT_EQ(sticks.size(), 1u);
    EXPECT_EQ(sticks[0].name, "sdg");
    EXPECT_EQ(sticks[0].path, root.file("dev/disk/by-id/usb-Generic_Stick_42-0:0"));
    EXPECT_TRUE(scan_floppy_drives(root.file("sys"), root.file("dev")).empty()) << "no floppy drive";
    // Every stick, for the user to choose: the ordinary one too, and neither holds a Zov disk in
    // slot 0 (sdg's is in slot 2).
    const std::vector<RemovableDrive> all = scan_usb_sticks(root.file("sys"), root.file("dev"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].path, root.file("dev/disk/by-id/usb-Generic_Stick_42-0:0"));
    EXPECT_EQ(all[1].path, root.file("dev/sdh"));
    EXPECT_EQ(all[0].slot0_typ, 0);
    EXPECT_EQ(all[1].slot0_typ, 0);
}

// Preparing stops between two slots when its progress says so: the slots reached are whole, the
// others keep what they had, and the result says it was cancelled.
TEST(RawStick, PrepareStopsBetweenSlotsWhenCancelled) {
    ScratchDir dir;
    const std::vector<unsigned char> before = pattern(STICK10, 4);
    spit(dir.file("stick"), before);
    int calls = 0;
    const PrepareResult r = prepare_raw_stick(dir.file("stick"), 10, 2, true, [&](int done, int total) {
        EXPECT_EQ(10, total);
        EXPECT_EQ(calls, done);
        // The callback runs before each slot with the number already finished. It agrees for 0, 1
        // and 2 and refuses on the fourth call, at 3, so exactly slots 0 to 2 are prepared.
        return ++calls <= 3;
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(3u, r.slots.size());
    const std::vector<unsigned char> after = slurp(dir.file("stick"));
    // The range ends at byte 4,620,288, the end of the image in slot 2, so the space between slots
    // 2 and 3 must be unchanged as well.
    EXPECT_TRUE(same_outside(after, before, 0, 2 * 1572864 + 1474560)) << "slots 3 to 9 untouched";
    std::string err;
    const std::vector<SlotInfo> slots = list_raw_slots(dir.file("stick"), &err);
    ASSERT_EQ(10u, slots.size()) << err;
    for (int n = 0; n < 3; ++n) EXPECT_EQ(2, slots[static_cast<size_t>(n)].floppy_typ) << n;

    ScratchDir folder;
    const PrepareResult f =
        prepare_folder_stick(folder.path(), 20, 2, false, [](int done, int) { return done < 5; });
    EXPECT_TRUE(f.cancelled);
    EXPECT_EQ(5u, f.slots.size());
    EXPECT_EQ(0u, f.gaps.size());
    struct stat st;
    EXPECT_NE(0, stat((folder.path() + "/DSKA0005.IMG").c_str(), &st));
}

TEST(SlotIndex, RowsSummaryAndRangesOfBothStickKinds) {
    std::vector<SlotInfo> slots(6);
    for (int n = 0; n < 6; ++n) {
        slots[static_cast<size_t>(n)].slot = n;
        // Slot 4 alone has no disk. With the programs added below, slots 0, 2 and 3 remain as
        // empty disks, which the summary shortens to "0, 2 bis 3".
        slots[static_cast<size_t>(n)].floppy_typ = n == 4 ? 0 : 2;
    }
    slots[1].programs = {{"WELLE", 1, 256}, {"NUT", 2, 128}};
    slots[5].programs = {{"DECKEL", 1, 1024}};
    SlotInfo native;  // an image offered by name only
    native.file = "extra.img";
    native.floppy_typ = 2;
    native.programs = {{"X", 1, 128}};
    slots.push_back(native);
    SlotIndexOptions o;
    o.heading = "/dev/disk/by-id/usb-STICK";
    SlotIndexDocument doc(slots, o);
    // One row for each program: two from slot 1, one from slot 5 and one from the named image.
    // Empty slots get no row and appear only in the summary.
    ASSERT_EQ(4u, doc.rows().size());
    EXPECT_EQ("1", doc.rows()[0].slot);
    EXPECT_TRUE(doc.rows()[0].first);
    // The second program of a slot leaves the slot column blank, so the number is shown once per
    // slot.
    EXPECT_EQ("", doc.rows()[1].slot);
    EXPECT_EQ("5", doc.rows()[2].slot);
    // An image known only by its name shows the file name in place of a slot number, and still
    // counts as one of the three slots in the summary.
    EXPECT_EQ("extra.img", doc.rows()[3].slot);
    EXPECT_EQ(
        (std::vector<std::string>{"4 Programme auf 3 Slots", "Leer: 0, 2 bis 3", "Keine Zov Diskette: 4"}),
        doc.summary());
    EXPECT_EQ(1, doc.page_count());
    EXPECT_EQ("", number_ranges({}));
    EXPECT_EQ("0 bis 999", number_ranges([] {
                  std::vector<int> v;
                  for (int i = 0; i < 1000; ++i) v.push_back(i);
                  return v;
              }()));
}
