// The disk check: problem kinds and where they are, on disks built byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_disk_support.h"
#include "disk/check.h"
#include "disk/reader.h"
#include "disk/writer.h"

using namespace zov;
using zovtest::formatted_disk;
using zovtest::pattern;
using zovtest::put_entry;

namespace {

using Kind = DiskProblemKind;

// The kinds of a check, in order.
std::vector<Kind> kinds(const DiskCheck& c) {
    // The order is kept, so one vector comparison fails on a missing, an extra and a misplaced
    // problem alike.
    std::vector<Kind> k;
    for (const DiskProblem& p : c.problems) k.push_back(p.kind);
    return k;
}

// Ties the writer to the check: what write_disk puts on either disk type must come back with no
// problem and the same number of files. BIG has 144 records; at 16 records a unit that is 9 units,
// one more than the 8 slots of an entry, so it needs a second entry and must still count as one
// file.
TEST(DiskCheck, DisksTheWriterMadeHaveNoProblems) {
    for (int typ = 1; typ <= 2; ++typ) {
        MemoryDevice d = formatted_disk(typ);
        // Split files, a subprogram, an empty file, a full disk's worth of small ones.
        std::vector<WriteFile> files = {
            {"BIG", 1, pattern(144 * 128, 1)}, {"SUB", 2, pattern(128, 2)}, {"LEER", 1, {}}};
        // 20 records need two units, the second filled with 4 of its 16 records, so partly used
        // last units are covered too.
        for (int i = 0; i < 30; ++i) files.push_back({"F" + std::to_string(i), 1, pattern(20 * 128, i)});
        ASSERT_EQ(write_disk(d, typ, files).status, WriteStatus::Ok);
        // Handing over the image size turns on the comparison with the type in the boot sector.
        const DiskCheck c = check_disk(d, static_cast<long long>(d.bytes.size()));
        EXPECT_EQ(c.floppy_typ, typ);
        // The streamed text is evaluated on failure alone, so front() is not called on an empty
        // list.
        EXPECT_TRUE(c.ok()) << disk_problem_text(c.problems.front());
        EXPECT_EQ(c.file_count, files.size());
    }
}

// Builds one fault on a fresh 1.44MB disk per case and compares the kind and the place of the
// first problem. To add a case, break one rule and keep the rest of the entry valid, or further
// kinds join the list and the comparison fails.
TEST(DiskCheck, EachProblemHasItsKindAndPlace) {
    // 1.44MB: index sector 77 holds entries 0..15, sector 81 entries 16..31; units 10..697.
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*build)(MemoryDevice&);
        std::vector<Kind> expect;
        // The sector is that of the index, not of the data, and entry counts within that sector. A
        // place that does not apply is -1 for sector and entry, 0 for unit.
        int sector, entry, unit;
        const char* name;
    } cases[] = {
        {"unit outside the map",
         [](MemoryDevice& d) { put_entry(d, 2, 0, 1, "A", 1, {698}); },
         {Kind::UnitOutsideMap},
         77,
         0,
         698,
         "A"},
        {"index unit used as data",
         [](MemoryDevice& d) { put_entry(d, 2, 1, 1, "A", 1, {9}); },
         {Kind::UnitOutsideMap},
         77,
         1,
         9,
         "A"},
        {"unit used twice",
         [](MemoryDevice& d) {
             // Entry 0 claims unit 10 first, so the problem is expected at entry 1, the later
             // user.
             put_entry(d, 2, 0, 1, "A", 1, {10});
             // Unit 11 is free and comes first, which shows that the slots after the first are
             // compared as well.
             put_entry(d, 2, 1, 1, "B", 1, {11, 10});
         },
         {Kind::UnitUsedTwice},
         77,
         1,
         10,
         "B"},
        {"record count beyond the units",
         [](MemoryDevice& d) { put_entry(d, 2, 0, 1, "A", 17, {10}); },
         {Kind::TooManyRecords},
         77,
         0,
         0,
         "A"},
        {"name against the rule",
         [](MemoryDevice& d) { put_entry(d, 2, 0, 1, "ab", 1, {10}); },
         {Kind::BadName},
         77,
         0,
         0,
         "ab"},
        {"two files of one name",
         [](MemoryDevice& d) {
             put_entry(d, 2, 0, 1, "A", 1, {10});
             put_entry(d, 2, 1, 1, "B", 1, {11});
             // Entry 17 lies in the second index sector of the table: 17 - 16 = 1, hence sector
             // 81, entry 1. The names must be compared across sectors to find it.
             put_entry(d, 2, 17, 1, "A", 1, {12});
         },
         {Kind::NameTwice},
         81,
         1,
         0,
         "A"},
        {"a run with two types",
         [](MemoryDevice& d) {
             // 128 records fill 8 units of 16, so this entry is full and the next one of the same
             // name continues it. The type, 1 here and 2 there, is then the one thing wrong.
             put_entry(d, 2, 0, 1, "A", 128, {10, 11, 12, 13, 14, 15, 16, 17});
             put_entry(d, 2, 1, 2, "A", 1, {18});
         },
         {Kind::TypeChangesInRun},
         77,
         1,
         0,
         "A"},
        {"unit after an empty slot",
         [](MemoryDevice& d) {
             put_entry(d, 2, 0, 1, "A", 1, {10});
             // Slot s starts at byte 16 + 2 * s, so byte 20 is the low byte of slot 2. With a high
             // byte of 0 it decodes to unit 12.
             zovtest::entry_at(d, 2, 0)[20] = 12;  // slot 2 while slot 1 is empty
         },
         {Kind::UnitAfterGap},
         77,
         0,
         12,
         "A"},
        {"unreadable data sector",
         [](MemoryDevice& d) {
             // 4 records are 512 bytes, exactly the first of the unit's four sectors, so the
             // sector made to fail below is one the file uses.
             put_entry(d, 2, 0, 1, "A", 4, {10});
             int32_t a[4];
             unit_addresses(10, 2, a);
             // unit_addresses gives byte offsets while fail_read takes sector numbers: 56832 / 512
             // = 111.
             d.fail_read.insert(a[0] / 512);
         },
         {Kind::DataSectorUnreadable},
         -1,
         -1,
         0,
         "A"},
        {"unreadable index sector",
         [](MemoryDevice& d) { d.fail_read.insert(index_table(2)[3]); },
         {Kind::IndexSectorUnreadable},
         index_table(2)[3],
         -1,
         0,
         ""},
    };
    for (const Case& c : cases) {
        MemoryDevice d = formatted_disk(2);
        c.build(d);
        const DiskCheck r = check_disk(d);
        // Must be an ASSERT: front() below needs a list that is not empty.
        ASSERT_EQ(kinds(r), c.expect) << c.what;
        const DiskProblem& p = r.problems.front();
        EXPECT_EQ(p.index_sector, c.sector) << c.what;
        EXPECT_EQ(p.entry, c.entry) << c.what;
        EXPECT_EQ(p.unit, c.unit) << c.what;
        EXPECT_EQ(p.name, c.name) << c.what;
    }
}

// Three faulty entries on one disk, to show that problems come in entry order and that the fields
// belonging to a kind are filled: the allowed range, the record limit, or the other user of a
// unit.
TEST(DiskCheck, DetailsOfOneDiskWithSeveralProblems) {
    MemoryDevice d = formatted_disk(2);
    put_entry(d, 2, 0, 1, "A", 1, {700});
    // One unit holds 16 records, so 20 are too many. The entry still owns unit 11, which is why
    // entry 2 collides with it.
    put_entry(d, 2, 1, 1, "B", 20, {11});
    put_entry(d, 2, 2, 1, "C", 1, {11});
    const DiskCheck c = check_disk(d);
    ASSERT_EQ(kinds(c), (std::vector<Kind>{Kind::UnitOutsideMap, Kind::TooManyRecords, Kind::UnitUsedTwice}));
    EXPECT_EQ(c.problems[0].first_unit, 10);
    EXPECT_EQ(c.problems[0].last_unit, 697);
    EXPECT_EQ(c.problems[1].records, 20);
    EXPECT_EQ(c.problems[1].max_records, 16);
    EXPECT_EQ(c.problems[2].other_name, "B");
    EXPECT_EQ(c.problems[2].other_entry, 1);
    EXPECT_EQ(disk_problem_text(c.problems[2]),
              "Sektor 77, Eintrag 2 (C): Einheit 11 wird doppelt benutzt, auch von Sektor 77, Eintrag 1 (B)");
}

// The boot sector decides the type and the image size is merely compared with it; a wrong pairing
// is reported while the type from the boot sector stands.
TEST(DiskCheck, BootSectorAndImageSize) {
    // A 720k image whose boot sector says 1.44MB, and the other way round.
    for (int typ = 1; typ <= 2; ++typ) {
        MemoryDevice d = formatted_disk(typ);
        // 3 - typ swaps the types 1 and 2.
        make_boot_sector(d.sector(0), 3 - typ);
        const DiskCheck c = check_disk(d, static_cast<long long>(d.bytes.size()));
        EXPECT_EQ(c.floppy_typ, 3 - typ);
        ASSERT_FALSE(c.problems.empty());
        // Just the first problem is fixed here, since reading the index by the other type's tables
        // may add more.
        EXPECT_EQ(c.problems[0].kind, Kind::SizeDisagrees);
        EXPECT_EQ(c.problems[0].size, geometry(typ)->image_size);
        EXPECT_EQ(c.problems[0].expected_size, geometry(3 - typ)->image_size);
        // A drive has no image size to disagree with.
        for (const DiskProblem& p : check_disk(d).problems) EXPECT_NE(p.kind, Kind::SizeDisagrees);
    }
    // A size of -1 stands for an unknown size and agrees, as with a drive. The others are 1440 *
    // 512 and 2880 * 512.
    EXPECT_TRUE(image_size_agrees(1, 737280) && image_size_agrees(2, 1474560) && image_size_agrees(2, -1));
    EXPECT_FALSE(image_size_agrees(2, 737280) || image_size_agrees(1, 1474560) ||
                 image_size_agrees(0, 737280));

    MemoryDevice foreign(1440, 0);
    EXPECT_EQ(kinds(check_disk(foreign)), std::vector<Kind>{Kind::NotZovDisk});
    MemoryDevice unreadable = formatted_disk(1);
    // Sector 0 holds the boot sector; without it no type is known and floppy_typ stays 0.
    unreadable.fail_read.insert(0);
    const DiskCheck u = check_disk(unreadable);
    EXPECT_EQ(kinds(u), std::vector<Kind>{Kind::BootSectorUnreadable});
    EXPECT_EQ(u.floppy_typ, 0);
}

}  // namespace

// Runs of entries: a long program written with `large` is listed as a run and has no problem;
// runs that are not in order are named, and the reader still reads them within bounds.
TEST(DiskCheck, RunsAreListedAndBrokenRunsNamed) {
    // 51200 bytes are 400 records or 25 units, which makes entries of 8, 8, 8 and 1 units: BIG
    // takes entries 0 to 3, A takes entry 4. The cases below rely on these positions.
    MemoryDevice good = formatted_disk(2);
    ASSERT_EQ(write_disk(good, 2, {{"BIG", 1, pattern(51200, 1)}, {"A", 1, pattern(128, 2)}}, nullptr, {}, true)
                  .status,
              WriteStatus::Ok);
    {
        const DiskCheck c = check_disk(good, static_cast<long long>(good.bytes.size()));
        EXPECT_TRUE(c.ok());
        ASSERT_EQ(c.runs.size(), 1u);
        EXPECT_EQ(c.runs[0].name, "BIG");
        EXPECT_EQ(c.runs[0].entries, 4);
        EXPECT_EQ(disk_runs_text(c.runs), "1 Datei in mehreren Indexeinträgen (lange Programme): BIG (4 Einträge)");
    }
    struct Case {
        const char* what;
        void (*build)(MemoryDevice&);
        std::vector<Kind> expect;
        // The reader takes the smaller of what the record count says and what the units hold.
        // Entry 1 with 100 of 128 records loses 28 * 128 bytes; with 3 of 8 units it loses 5 *
        // 2048; a count of 2805 on 8 units still gives 128 records.
        size_t big_length;  // what the reader makes of BIG
    } cases[] = {
        {"a middle entry with fewer records than its units hold",
         [](MemoryDevice& d) { put_entry(d, 2, 1, 1, "BIG", 100, {18, 19, 20, 21, 22, 23, 24, 25}); },
         {Kind::RunPartNotWhole},
         51200 - 28 * 128},
        {"a middle entry with fewer units",
         [](MemoryDevice& d) { put_entry(d, 2, 1, 1, "BIG", 128, {18, 19, 20}); },
         {Kind::TooManyRecords, Kind::RunPartNotWhole},
         51200 - 5 * 2048},
        {"a record count that lies high",
         [](MemoryDevice& d) { put_entry(d, 2, 0, 1, "BIG", 2805, {10, 11, 12, 13, 14, 15, 16, 17}); },
         {Kind::TooManyRecords, Kind::RunPartNotWhole},
         51200},
        {"an empty entry inside the run",
         [](MemoryDevice& d) {
             // BIG's last entry (3) moves to 5; entry 4 (A) moves to 6: entries 3 and 4 are empty.
             unsigned char e3[32], e4[32];
             std::memcpy(e3, zovtest::entry_at(d, 2, 3), 32);
             std::memcpy(e4, zovtest::entry_at(d, 2, 4), 32);
             // 64 bytes clear the neighbouring entries 3 and 4, so both must have been copied out
             // before.
             std::memset(zovtest::entry_at(d, 2, 3), EMPTY_BYTE, 64);
             std::memcpy(zovtest::entry_at(d, 2, 5), e3, 32);
             std::memcpy(zovtest::entry_at(d, 2, 6), e4, 32);
         },
         {Kind::RunNotAdjacent},
         51200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so the damage of one case does not reach the next.
        MemoryDevice d = good;
        c.build(d);
        const DiskCheck k = check_disk(d, static_cast<long long>(d.bytes.size()));
        EXPECT_EQ(kinds(k), c.expect);
        for (const DiskProblem& p : k.problems) EXPECT_FALSE(disk_problem_text(p).empty());
        // The reader is run on the damaged disk too: a broken run must still give two files, with
        // BIG joined from its parts.
        const ReadResult r = read_disk(d, 2);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.disk_files.size(), 2u);
        EXPECT_EQ(r.disk_files[0].data.size(), c.big_length);
    }
}
