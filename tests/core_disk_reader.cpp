// Reading whole disks that the tests build byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "core_disk_support.h"
#include "disk/reader.h"

using namespace zov;
using zovtest::entry_at;
using zovtest::formatted_disk;
using zovtest::pattern;
using zovtest::put_entry;
using zovtest::put_unit;

namespace {

std::vector<unsigned char> cat(std::vector<unsigned char> a, const std::vector<unsigned char>& b, size_t n) {
    a.insert(a.end(), b.begin(), b.begin() + static_cast<long>(n));
    return a;
}

struct Recorder : ReadObserver {
    std::vector<int> index_done;
    int sectors_ok = 0, sectors_bad = 0;
    std::vector<std::string> started;
    std::vector<ReadProblem> live;
    void index_sector_done(int m, int n, int) override { index_done.push_back(m * 1000 + n); }
    void file_started(const std::string& name, int) override { started.push_back(name); }
    void data_sector_done(int, bool ok) override { ok ? ++sectors_ok : ++sectors_bad; }
    void problem(const ReadProblem& p) override { live.push_back(p); }
};

TEST(DiskReader, FormattedDiskIsEmpty) {
    for (int typ = 1; typ <= 2; ++typ) {
        MemoryDevice d = formatted_disk(typ);
        Recorder rec;
        const ReadResult r = read_disk(d, typ, &rec);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.entries.empty());
        EXPECT_TRUE(r.disk_files.empty());
        EXPECT_TRUE(r.problems.empty());
        const int n = geometry(typ)->index_sectors;
        ASSERT_EQ(static_cast<int>(rec.index_done.size()), n);  // every index sector is read
        EXPECT_EQ(rec.index_done.back(), (n - 1) * 1000 + n);
    }
}

TEST(DiskReader, FullIndex) {
    for (int typ = 1; typ <= 2; ++typ) {
        MemoryDevice d = formatted_disk(typ);
        const int n = geometry(typ)->index_sectors * 16;
        for (int k = 0; k < n; ++k) put_entry(d, typ, k, k % 2 ? 2 : 1, "F" + std::to_string(k), 0, {});
        const ReadResult r = read_disk(d, typ);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(static_cast<int>(r.entries.size()), n) << "typ " << typ;
        ASSERT_EQ(static_cast<int>(r.disk_files.size()), n);
        EXPECT_EQ(r.disk_files.back().name, "F" + std::to_string(n - 1));
        EXPECT_EQ(r.disk_files[1].typ, 2);
        EXPECT_TRUE(r.disk_files[5].data.empty());
    }
    EXPECT_EQ(geometry(2)->index_sectors * 16, 192);
    EXPECT_EQ(geometry(1)->index_sectors * 16, 208);
}

// 23 records: slot 0 gives four full sectors, slot 1 gives 512 + 384 bytes; the last two sectors
// of slot 1 are not read at all (a read fault there goes unnoticed).
TEST(DiskReader, PartialLastSector) {
    MemoryDevice d = formatted_disk(2);
    const auto u10 = pattern(2048, 10), u11 = pattern(2048, 11);
    put_unit(d, 2, 10, u10);
    put_unit(d, 2, 11, u11);
    put_entry(d, 2, 0, 1, "P23", 23, {10, 11});
    int32_t a[4];
    unit_addresses(11, 2, a);
    d.fail_read = {a[2] / 512, a[3] / 512};
    const ReadResult r = read_disk(d, 2);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.disk_files.size(), 1u);
    EXPECT_EQ(r.disk_files[0].data.size(), 2944u);
    EXPECT_EQ(r.disk_files[0].data, cat(u10, u11, 896));
    EXPECT_TRUE(r.problems.empty());
}

TEST(DiskReader, RunsOfSameNamedEntries) {
    MemoryDevice d = formatted_disk(2);
    const auto u10 = pattern(2048, 10), u11 = pattern(2048, 11), u12 = pattern(2048, 12);
    put_unit(d, 2, 10, u10);
    put_unit(d, 2, 11, u11);
    put_unit(d, 2, 12, u12);
    // A A (joined, type of the second) | B | unknown type 7 | C | empty | C (joined: consecutive
    // among the used entries) | D at the start of the second index sector | B again (separate).
    put_entry(d, 2, 0, 1, "A", 16, {10});
    put_entry(d, 2, 1, 2, "A", 4, {11});
    put_entry(d, 2, 2, 1, "B", 1, {12});
    put_entry(d, 2, 3, 7, "X", 1, {12});
    put_entry(d, 2, 4, 1, "C", 1, {10});
    put_entry(d, 2, 6, 1, "C", 1, {11});
    put_entry(d, 2, 16, 2, "D", 0, {});
    put_entry(d, 2, 17, 1, "B", 2, {11});
    put_entry(d, 2, 18, 1, "b", 0, {});  // names compare case-sensitively
    Recorder rec;
    const ReadResult r = read_disk(d, 2, &rec);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.entries.size(), 8u);
    ASSERT_EQ(r.disk_files.size(), 6u);
    EXPECT_EQ(r.disk_files[0].name, "A");
    EXPECT_EQ(r.disk_files[0].typ, 2);
    EXPECT_EQ(r.disk_files[0].data, cat(u10, u11, 512));
    EXPECT_EQ(r.disk_files[1].name, "B");
    EXPECT_EQ(r.disk_files[1].data, std::vector<unsigned char>(u12.begin(), u12.begin() + 128));
    EXPECT_EQ(r.disk_files[2].name, "C");
    EXPECT_EQ(r.disk_files[2].data.size(), 256u);
    EXPECT_EQ(r.disk_files[3].name, "D");
    EXPECT_EQ(r.disk_files[4].name, "B");
    EXPECT_EQ(r.disk_files[4].data, std::vector<unsigned char>(u11.begin(), u11.begin() + 256));
    EXPECT_EQ(r.disk_files[5].name, "b");
    EXPECT_EQ(rec.started.size(), 8u);
}

TEST(DiskReader, SlotZeroEndsTheSlots) {
    MemoryDevice d = formatted_disk(2);
    const auto u10 = pattern(2048, 10);
    put_unit(d, 2, 10, u10);
    put_entry(d, 2, 0, 1, "S", 48, {10, 0, 11});
    const ReadResult r = read_disk(d, 2);
    ASSERT_EQ(r.disk_files.size(), 1u);
    EXPECT_EQ(r.disk_files[0].data, u10);
    EXPECT_TRUE(r.problems.empty());
}

// An unknown unit contributes nothing (no bytes that look like a program); an unreadable sector
// keeps its place as spaces, so later bytes keep their offset.
TEST(DiskReader, UnknownUnitIsLeftOutBadSectorKeepsItsPlace) {
    MemoryDevice d = formatted_disk(2);
    const auto u10 = pattern(2048, 10), u11 = pattern(2048, 11);
    put_unit(d, 2, 10, u10);
    put_unit(d, 2, 11, u11);
    put_entry(d, 2, 0, 1, "U", 40, {10, 5, 11});  // unit 5 is not in the 1.44 MB map
    put_entry(d, 2, 1, 2, "S", 16, {11});
    int32_t a[4];
    unit_addresses(11, 2, a);
    d.fail_read = {a[1] / 512};
    Recorder rec;
    const ReadResult r = read_disk(d, 2, &rec);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.disk_files.size(), 2u);

    std::vector<unsigned char> u11_damaged = u11;
    std::memset(u11_damaged.data() + 512, ' ', 512);
    std::vector<unsigned char> expect_u = u10;
    expect_u.insert(expect_u.end(), u11_damaged.begin(), u11_damaged.begin() + 1024);
    EXPECT_EQ(r.disk_files[0].data.size(), 40u * 128 - 2048);
    EXPECT_EQ(r.disk_files[0].data, expect_u);
    EXPECT_EQ(r.disk_files[1].data, u11_damaged);

    ASSERT_EQ(r.problems.size(), 3u);
    EXPECT_EQ(r.problems[0].kind, ReadProblemKind::UnknownUnit);
    EXPECT_EQ(r.problems[0].name, "U");
    EXPECT_EQ(r.problems[0].value, 5);
    EXPECT_EQ(r.problems[0].entry, 0);
    EXPECT_EQ(r.problems[1].kind, ReadProblemKind::BadSector);
    EXPECT_EQ(r.problems[1].name, "U");
    EXPECT_EQ(r.problems[1].value, a[1] / 512);
    EXPECT_EQ(r.problems[2].kind, ReadProblemKind::BadSector);
    EXPECT_EQ(r.problems[2].name, "S");
    EXPECT_EQ(r.problems[2].entry, 1);
    EXPECT_EQ(rec.live.size(), 3u);
    EXPECT_EQ(rec.sectors_bad, 2);
}

TEST(DiskReader, UnreadableIndexSectorEndsWithNoFiles) {
    for (int typ = 1; typ <= 2; ++typ) {
        MemoryDevice d = formatted_disk(typ);
        const int first = geometry(typ)->first_unit;
        put_entry(d, typ, 0, 1, "A", 1, {first});
        put_entry(d, typ, 40, 1, "B", 1, {first + 1});
        d.fail_read = {index_table(typ)[3]};
        const ReadResult r = read_disk(d, typ);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.disk_files.empty());
        EXPECT_TRUE(r.entries.empty());
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0].kind, ReadProblemKind::BadIndexSector);
        EXPECT_EQ(r.problems[0].value, index_table(typ)[3]);
    }
}

TEST(DiskReader, TwoSizesUseTheirOwnMaps) {
    MemoryDevice d = formatted_disk(1);
    const auto u5 = pattern(2048, 5), u348 = pattern(2048, 348);
    put_unit(d, 1, 5, u5);
    put_unit(d, 1, 348, u348);
    put_entry(d, 1, 207, 2, "LAST", 32, {5, 348});  // the last entry of the 720 KB index
    const ReadResult r = read_disk(d, 1);
    ASSERT_EQ(r.disk_files.size(), 1u);
    EXPECT_EQ(r.disk_files[0].data, cat(u5, u348, 2048));
}

// A disk that was not recognised is read at the 1.44 MB index; no unit resolves, so every file
// is empty (not a file of spaces).
TEST(DiskReader, UnrecognisedDiskReportsEverySlot) {
    MemoryDevice d = formatted_disk(2);
    std::memset(d.sector(0), 0, 512);
    put_entry(d, 2, 0, 1, "A", 20, {10, 11});
    put_entry(d, 2, 1, 1, "B", 0, {12});
    const ReadResult r = read_disk(d, 0);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.disk_files.size(), 2u);
    EXPECT_TRUE(r.disk_files[0].data.empty());
    EXPECT_TRUE(r.disk_files[1].data.empty());
    ASSERT_EQ(r.problems.size(), 3u);
    EXPECT_EQ(r.problems[0].value, 10);
    EXPECT_EQ(r.problems[1].value, 11);
    EXPECT_EQ(r.problems[2].value, 12);
    for (const ReadProblem& p : r.problems) EXPECT_EQ(p.kind, ReadProblemKind::UnknownUnit);
}

// Progress counts every sector read against a total that grows to index + data sectors once the
// index is known; false from the callback stops the read at once, with the files done so far.
TEST(DiskReader, ProgressAndCancel) {
    MemoryDevice d = formatted_disk(2);
    put_unit(d, 2, 10, pattern(2048, 10));
    put_entry(d, 2, 0, 1, "A", 16, {10});     // 4 sectors
    put_entry(d, 2, 1, 1, "B", 5, {11});      // 2 sectors (the second partly)
    put_entry(d, 2, 2, 1, "C", 20, {5, 12});  // unit 5 unknown: 1 sector of unit 12
    std::vector<std::pair<int, int>> seen;
    const ReadResult all = read_disk(d, 2, nullptr, [&](int done, int total) {
        seen.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(all.ok);
    EXPECT_FALSE(all.cancelled);
    ASSERT_EQ(seen.size(), 12u + 7u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].first, static_cast<int>(i) + 1);
    EXPECT_EQ(seen[10].second, 12);  // while the index is read
    EXPECT_EQ(seen[11].second, 19);  // from the last index sector on
    EXPECT_EQ(seen.back(), std::make_pair(19, 19));

    struct Case {
        int stop_at;   // the step whose callback says stop
        size_t files;  // files complete by then
    };
    const Case cases[] = {{3, 0}, {12, 0}, {16, 1}, {17, 1}, {18, 2}};
    for (const Case& c : cases) {
        int calls = 0;
        const ReadResult r = read_disk(d, 2, nullptr, [&](int done, int) {
            ++calls;
            return done < c.stop_at;
        });
        EXPECT_TRUE(r.cancelled) << c.stop_at;
        EXPECT_FALSE(r.ok) << c.stop_at;
        EXPECT_EQ(calls, c.stop_at);
        EXPECT_EQ(r.disk_files.size(), c.files) << c.stop_at;
    }
}

}  // namespace
