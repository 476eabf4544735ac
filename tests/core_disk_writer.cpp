// Writing lists of files onto disks, read back through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core_disk_support.h"
#include "disk/reader.h"
#include "disk/writer.h"

using namespace zov;
using zovtest::entry_at;
using zovtest::formatted_disk;
using zovtest::pattern;

namespace {

// Contents depend only on the arguments: seed 0 derives the seed from size plus name length, so a
// second call with the same name and size yields the same bytes. Two names of equal length and
// size share their contents too, and then only the name tells the files apart.
WriteFile wf(const std::string& name, size_t size, char typ = 1, unsigned seed = 0) {
    WriteFile f;
    f.name = name;
    f.typ = typ;
    f.data = pattern(size, seed ? seed : static_cast<unsigned>(size + name.size()));
    return f;
}

// The progress lines a caller shows for the events, one string per line.
struct Lines : WriteObserver {
    std::vector<std::string> lines;
    std::vector<std::string> skipped;
    // Comes before the data sectors of the files whose entries go into index sector m, while
    // index_written follows them, so the collected lines show that the data reaches the disk
    // before the index that points to it.
    void index_begin(int m, int) override { add("#-->%i", m); }
    // The address is a byte offset on the disk, whereas index_written reports a sector number:
    // 56832 here is sector 111.
    void data_sector(int32_t a, bool ok) override { add(ok ? "Adresse: %i" : "FEHLER %i", a); }
    void file_done(const std::string& n, size_t len) override {
        lines.push_back("->" + n + " Gröss: " + std::to_string(len));
    }
    void index_written(int, int L, bool ok) override {
        add(ok ? "Index %i geschrieben..." : "Fehler beim schreiben der Diskette bei Sektor %i", L);
    }
    void file_skipped(const std::string& n, size_t) override {
        // Kept twice: the separate list answers which files were skipped, the shared list at which
        // point of the run.
        skipped.push_back(n);
        lines.push_back("skip " + n);
    }
    // The format must hold exactly one %i. The longest one here takes under 60 characters even
    // with an eleven-character number, so 80 bytes do not cut it.
    void add(const char* fmt, int v) {
        char b[80];
        std::snprintf(b, sizeof b, fmt, v);
        lines.push_back(b);
    }
};

// Writes, reads back and compares every file that was not skipped.
void round_trip(int typ, const std::vector<WriteFile>& files) {
    // The ASSERT macros return from this helper only, not from the calling test, which goes on
    // with its next case; that is why callers set a SCOPED_TRACE first.
    MemoryDevice d = formatted_disk(typ);
    const WriteResult w = write_disk(d, typ, files);
    ASSERT_EQ(w.status, WriteStatus::Ok);
    EXPECT_EQ(d.flushes, 1);
    const ReadResult r = read_disk(d, typ);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.problems.empty());
    size_t k = 0;
    for (const WriteFile& f : files) {
        // Without the large flag such a file is skipped by write_disk, so k stays behind the list
        // position. In the 1.44 edge sizes F10 (18433 bytes) is left out and F11 is compared with
        // disk_files[10].
        if (f.data.size() > MAX_WRITE_FILE) continue;
        ASSERT_LT(k, r.disk_files.size());
        const DiskFile& got = r.disk_files[k++];
        EXPECT_EQ(got.name, f.name);
        EXPECT_EQ(got.typ, f.typ);
        // The record count decides the length: a partial last record comes back zero-filled.
        std::vector<unsigned char> want = f.data;
        // Rounds up to whole 128-byte records: 1 byte becomes 128, 2049 bytes become 17 records or
        // 2176 bytes, and 0 stays 0.
        want.resize((f.data.size() + 127) / 128 * 128, 0x00);
        EXPECT_EQ(got.data, want) << f.name << " size " << f.data.size();
    }
    // Catches surplus files on the disk, which the loop above would not notice.
    EXPECT_EQ(k, r.disk_files.size());
}

TEST(DiskWriter, ProgressLinesOfOneSmallFile) {
    MemoryDevice d = formatted_disk(2);
    Lines lines;
    const WriteResult w = write_disk(d, 2, {wf("TEST", 640)}, &lines);
    ASSERT_EQ(w.status, WriteStatus::Ok);
    // 640 bytes fill one sector and 128 bytes of a second, so two of the four sectors of unit 10
    // are written. Their addresses lie 2048 bytes apart: the sectors of a unit are not neighbours
    // on the disk.
    std::vector<std::string> expect = {"#-->0", "Adresse: 56832", "Adresse: 58880", "->TEST Gröss: 640",
                                       "Index 77 geschrieben..."};
    // The other eleven index sectors are written although no entry falls into them; otherwise
    // entries of an earlier run would stay readable there.
    for (int m = 1; m < 12; ++m) {
        expect.push_back("#-->" + std::to_string(m));
        expect.push_back("Index " + std::to_string(index_1_44_mb[m]) + " geschrieben...");
    }
    EXPECT_EQ(lines.lines, expect);
    const unsigned char* e = entry_at(d, 2, 0);
    EXPECT_EQ(e[0], 1);
    EXPECT_EQ(0, std::memcmp(e + 1, "TEST       ", 11));
    // Byte 15 counts records: 640 / 128 = 5. The unit slots begin at byte 16 with two bytes each,
    // so byte 18 opens the second slot, and its zero ends the list.
    EXPECT_EQ(e[15], 5);
    EXPECT_EQ(e[16], 10);
    EXPECT_EQ(e[18], 0);
}

TEST(DiskWriter, RoundTrips) {
    struct Case {
        const char* what;
        int typ;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {"one file", 2, {640}},
        {"edge sizes 1.44", 2, {0, 1, 127, 128, 2047, 2048, 2049, 16384, 16385, 18432, 18433, 256}},
        {"edge sizes 720", 1, {0, 1, 2047, 2048, 2049, 16384, 16385, 18432, 18433, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<WriteFile> files;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            files.push_back(wf("F" + std::to_string(i), c.sizes[i], i % 2 ? 2 : 1));
        round_trip(c.typ, files);
    }
    // Counts: empty, 9 and 17 files, and the whole index of both sizes.
    const std::pair<int, int> counts[] = {{2, 0}, {2, 9}, {2, 17}, {2, 192}, {1, 208}, {1, 17}};
    for (const auto& c : counts) {
        SCOPED_TRACE("typ " + std::to_string(c.first) + " files " + std::to_string(c.second));
        std::vector<WriteFile> files;
        // Sizes run through 0, 128 and 256 bytes, so a file takes one entry and at most one unit.
        // The index is therefore what fills up: 12 sectors of 16 entries give 192 files, 13 give
        // 208.
        for (int i = 0; i < c.second; ++i) files.push_back(wf("P" + std::to_string(i), 128 * (i % 3)));
        round_trip(c.first, files);
    }
}

TEST(DiskWriter, EntriesArePackedSixteenPerIndexSector) {
    MemoryDevice d = formatted_disk(2);
    std::vector<WriteFile> files;
    for (int i = 0; i < 17; ++i) files.push_back(wf("N" + std::to_string(i), 128));
    // Position 3 puts BIG between N2 and N3. At 18433 bytes it is one byte above the limit for a
    // run without the large flag.
    files.insert(files.begin() + 3, wf("BIG", 18433));  // skipped, leaves no hole
    Lines lines;
    const WriteResult w = write_disk(d, 2, files, &lines);
    // A skipped file does not spoil the status, so a caller has to look at the skipped list to
    // learn of it.
    ASSERT_EQ(w.status, WriteStatus::Ok);
    EXPECT_EQ(w.skipped, std::vector<std::string>{"BIG"});
    EXPECT_EQ(lines.skipped, std::vector<std::string>{"BIG"});
    for (int k = 0; k < 17; ++k) {
        const unsigned char* e = entry_at(d, 2, k);
        ASSERT_EQ(e[0], 1) << k;
        EXPECT_EQ(decode_name(e + 1), "N" + std::to_string(k));
        // A file of 128 bytes still occupies a whole 2048-byte unit, so N0 to N16 use units 10 to
        // 26; BIG takes none.
        EXPECT_EQ(e[16], 10 + k) << "consecutive units";
    }
    EXPECT_EQ(entry_at(d, 2, 17)[0], EMPTY_BYTE);
    // Entry 16 lands in index sector 16 / 16 = 1, which is sector 81, at offset 32 * (16 % 16) =
    // 0. Entry 17 would start at offset 32 and is still unused.
    EXPECT_EQ(d.sector(81)[0], 1);  // the 17th file opens the second index sector
    EXPECT_EQ(d.sector(81)[32], EMPTY_BYTE);
    // The skipped file is reported where it comes in the list: after N2, before N3.
    const auto pos = [&](const std::string& s) {
        // A line that is absent gives the length of the list, so a missing skip line fails the
        // second comparison below.
        return std::find(lines.lines.begin(), lines.lines.end(), s) - lines.lines.begin();
    };
    EXPECT_LT(pos("->N2 Gröss: 128"), pos("skip BIG"));
    EXPECT_LT(pos("skip BIG"), pos("->N3 Gröss: 128"));
}

TEST(DiskWriter, UnitsAndSplitEntries) {
    MemoryDevice d = formatted_disk(2);
    // Marks the area outside the index with 0x5A, a value that is neither the format byte nor the
    // fill byte, so a sector the writer leaves alone can be told from one it filled.
    for (int L = 72; L < 2880; ++L)
        if (std::count(index_1_44_mb, index_1_44_mb + 12, L) == 0) std::memset(d.sector(L), 0x5A, 512);
    // 2049 bytes are four full sectors plus one byte, hence the second unit. 18432 bytes are 144
    // records, more than the 128 one entry can hold.
    const WriteResult w = write_disk(d, 2, {wf("A", 2049), wf("S", 18432)});
    ASSERT_EQ(w.status, WriteStatus::Ok);
    int32_t a[4];
    // 2049 bytes: units 10 and 11; unit 11 holds one sector with one byte, then 0x00 fill.
    unit_addresses(11, 2, a);
    EXPECT_EQ(d.bytes[a[0] + 1], SECTOR_FILL);
    EXPECT_EQ(d.bytes[a[0] + 511], SECTOR_FILL);
    EXPECT_EQ(d.bytes[a[1]], 0x5A) << "sectors beyond the file's end are not written";
    // 18432 bytes: two entries of the same name; units 12..19 and 20.
    const unsigned char* e1 = entry_at(d, 2, 1);
    const unsigned char* e2 = entry_at(d, 2, 2);
    EXPECT_EQ(decode_name(e1 + 1), "S");
    EXPECT_EQ(decode_name(e2 + 1), "S");
    files f1, f2;
    decode_entry(e1, f1);
    decode_entry(e2, f2);
    // 128 records are 16384 bytes or eight units, a full entry. The remaining 2048 bytes make 16
    // records in the one unit of the second entry, whose next slot is 0.
    EXPECT_EQ(f1.groesse, 128);
    EXPECT_EQ(f1.adressen[0], 12);
    EXPECT_EQ(f1.adressen[7], 19);
    EXPECT_EQ(f2.groesse, 16);
    EXPECT_EQ(f2.adressen[0], 20);
    EXPECT_EQ(f2.adressen[1], 0);
}

TEST(DiskWriter, DiskFilledToItsLastUnit) {
    for (int typ = 1; typ <= 2; ++typ) {
        SCOPED_TRACE(typ);
        const Geometry* g = geometry(typ);
        const int units = g->last_unit - g->first_unit + 1;
        std::vector<WriteFile> files;
        // 344 units on the 720k disk make 43 files and 688 on the 1.44MB disk make 86, each
        // filling one entry with eight units. Entries are left over in both cases, so the units
        // are the limit.
        for (int i = 0; i < units / 8; ++i) files.push_back(wf("V" + std::to_string(i), 16384));
        // With a remainder the loop above would leave units free, and the extra byte below would
        // still fit.
        ASSERT_EQ(units % 8, 0);
        const WritePlan plan = plan_write(files, typ);
        ASSERT_TRUE(plan.fits());
        EXPECT_EQ(plan.entries.back().units[7], g->last_unit);
        round_trip(typ, files);

        // One more byte does not fit: nothing is written.
        files.push_back(wf("EXTRA", 1));
        MemoryDevice d = formatted_disk(typ);
        const std::vector<unsigned char> before = d.bytes;
        const WriteResult w = write_disk(d, typ, files);
        EXPECT_EQ(w.status, WriteStatus::DoesNotFit);
        EXPECT_EQ(w.not_fitting, std::vector<std::string>{"EXTRA"});
        // The whole list is planned before the first sector is written, so a refusal leaves the
        // old disk intact.
        EXPECT_EQ(d.writes, 0);
        EXPECT_TRUE(d.bytes == before);
    }
}

TEST(DiskWriter, TooManyEntriesDoNotFit) {
    MemoryDevice d = formatted_disk(2);
    const std::vector<unsigned char> before = d.bytes;
    std::vector<WriteFile> files;
    for (int i = 0; i < 191; ++i) files.push_back(wf("E" + std::to_string(i), 0));
    // 16512 bytes are 129 records, one more than an entry holds.
    files.push_back(wf("SPLIT", 16512));  // needs two entries, only one left
    files.push_back(wf("LAST", 0));       // still fits into the last entry
    const WriteResult w = write_disk(d, 2, files);
    EXPECT_EQ(w.status, WriteStatus::DoesNotFit);
    // LAST is not named: planning goes on after a file that does not fit, and later files may
    // still take the room it could not use.
    EXPECT_EQ(w.not_fitting, std::vector<std::string>{"SPLIT"});
    EXPECT_TRUE(d.bytes == before);
}

TEST(DiskWriter, FailedDataSectorGoesOnButIsNoSuccess) {
    MemoryDevice d = formatted_disk(2);
    int32_t a[4];
    unit_addresses(11, 2, a);  // second file
    // fail_write holds sector numbers while unit_addresses gives byte addresses, hence the
    // division by 512. B covers units 11 and 12, so the fault hits its third sector.
    d.fail_write = {a[2] / 512};
    Lines lines;
    const WriteResult w = write_disk(d, 2, {wf("A", 2048), wf("B", 4096), wf("C", 128)}, &lines);
    EXPECT_EQ(w.status, WriteStatus::DataSectorsFailed);
    EXPECT_EQ(w.failed_data_sectors, 1);
    EXPECT_EQ(d.flushes, 1);
    EXPECT_EQ(std::count(lines.lines.begin(), lines.lines.end(), "FEHLER " + std::to_string(a[2])), 1);
    const ReadResult r = read_disk(d, 2);
    // The index is still written after a failed data sector, so B is listed although part of its
    // data never arrived. Only the status tells the caller.
    ASSERT_EQ(r.disk_files.size(), 3u);
    EXPECT_EQ(r.disk_files[2].data, wf("C", 128).data);
}

TEST(DiskWriter, FailedIndexSectorStops) {
    MemoryDevice d = formatted_disk(2);
    // An older index in every index sector that must stay where the run stops.
    std::vector<WriteFile> old;
    // 60 entries reach into four index sectors, the third of which is sector 85.
    for (int i = 0; i < 60; ++i) old.push_back(wf("OLD" + std::to_string(i), 0));
    ASSERT_EQ(write_disk(d, 2, old).status, WriteStatus::Ok);
    const std::vector<unsigned char> third(d.sector(85), d.sector(85) + 512);

    std::vector<WriteFile> files;
    // 40 entries need three index sectors, so a run that went on after the fault at 81 would
    // overwrite sector 85 with NEW32 and later.
    for (int i = 0; i < 40; ++i) files.push_back(wf("NEW" + std::to_string(i), 128));
    d.fail_write = {81};
    Lines lines;
    const WriteResult w = write_disk(d, 2, files, &lines);
    EXPECT_EQ(w.status, WriteStatus::IndexSectorFailed);
    EXPECT_EQ(w.failed_index_sector, 81);
    EXPECT_EQ(d.resets, 1);
    EXPECT_EQ(lines.lines.back(), "Fehler beim schreiben der Diskette bei Sektor 81");
    EXPECT_EQ(std::vector<unsigned char>(d.sector(85), d.sector(85) + 512), third);
    // The first index sector was already replaced when the run stopped, so the disk now holds new
    // entries there and old ones from the second index sector on.
    EXPECT_EQ(decode_name(d.sector(77) + 1), "NEW0");
}

TEST(DiskWriter, NoSuccessWithoutFlushOrFormat) {
    MemoryDevice d = formatted_disk(2);
    d.fail_flush = true;
    EXPECT_EQ(write_disk(d, 2, {wf("A", 128)}).status, WriteStatus::FlushFailed);
    MemoryDevice e = formatted_disk(2);
    // Type 0 has no layout to write to, and the refusal comes before any sector is touched.
    EXPECT_EQ(write_disk(e, 0, {wf("A", 128)}).status, WriteStatus::NotFormatted);
    EXPECT_EQ(e.writes, 0);
}

TEST(DiskWriter, EmptyProjectRewritesTheIndexOnly) {
    MemoryDevice d = formatted_disk(1);
    ASSERT_EQ(write_disk(d, 1, {wf("A", 4096), wf("B", 128)}).status, WriteStatus::Ok);
    const std::vector<unsigned char> before = d.bytes;
    const int writes_before = d.writes;
    ASSERT_EQ(write_disk(d, 1, {}).status, WriteStatus::Ok);
    // Thirteen is the number of index sectors of a 720k disk; an empty list leads to no data
    // sector at all.
    EXPECT_EQ(d.writes - writes_before, 13);  // the index sectors and nothing else
    for (int m = 0; m < 13; ++m)
        for (int i = 0; i < 512; ++i) ASSERT_EQ(d.sector(index_720k[m])[i], EMPTY_BYTE);
    // The data area keeps its old bytes.
    int32_t a[4];
    // Unit 5 is the first of the 720k disk and held the start of A, so its bytes show whether old
    // data was wiped.
    unit_addresses(5, 1, a);
    EXPECT_EQ(0, std::memcmp(d.bytes.data() + a[0], before.data() + a[0], 512));
    EXPECT_TRUE(read_disk(d, 1).disk_files.empty());
}

// Progress counts every sector written; a stop request takes effect between files: the disk then
// reads back as exactly the files written, also when it held more files before, and a file split
// over two entries (and two index sectors) is never cut.
TEST(DiskWriter, ProgressAndCancelBetweenFiles) {
    std::vector<WriteFile> old_files;
    // Twenty old entries against eighteen new ones: any entry the run did not clear would turn up
    // as an OLD file when the disk is read back, above all after an early stop.
    for (int i = 0; i < 20; ++i) old_files.push_back(wf("OLD" + std::to_string(i), 4096, 1, 100 + i));
    std::vector<WriteFile> files;
    for (int i = 0; i < 15; ++i) files.push_back(wf("NEW" + std::to_string(i), 2048, 2, 200 + i));
    files.push_back(wf("SPLIT", 17920, 1, 300));  // entries in slot 15 of index 0 and slot 0 of index 1
    files.push_back(wf("AFTER", 300, 1, 301));

    {
        MemoryDevice d = formatted_disk(2);
        std::vector<std::pair<int, int>> seen;
        const WriteResult w = write_disk(d, 2, files, nullptr, [&](int done, int total) {
            seen.emplace_back(done, total);
            return true;
        });
        ASSERT_EQ(w.status, WriteStatus::Ok);
        EXPECT_EQ(w.files_written, 17);
        // Fifteen files of 4 sectors, 35 for SPLIT (17920 / 512), one for AFTER and the 12 index
        // sectors make 108 steps.
        EXPECT_EQ(w.sectors, 15 * 4 + 35 + 1 + 12);
        ASSERT_EQ(seen.size(), static_cast<size_t>(w.sectors));
        EXPECT_EQ(seen.back(), std::make_pair(w.sectors, w.sectors));
    }

    struct Case {
        int stop_at;  // the step whose callback says stop
        int written;  // files on the disk afterwards
    };
    // Steps 1 to 60 are the NEW files, 61 to 92 the first entry of SPLIT, 93 the first index
    // sector, 94 to 96 the rest of SPLIT and 97 AFTER. A stop at 61 thus still finishes SPLIT and
    // gives 16 files, while a stop at 97 finds nothing left to leave out.
    const Case cases[] = {{1, 1}, {6, 2}, {60, 15}, {61, 16}, {90, 16}, {95, 16}, {96, 16}, {97, 17}};
    for (const Case& c : cases) {
        MemoryDevice d = formatted_disk(2);
        ASSERT_EQ(write_disk(d, 2, old_files).status, WriteStatus::Ok);
        const WriteResult w =
            write_disk(d, 2, files, nullptr, [&](int done, int) { return done < c.stop_at; });
        EXPECT_EQ(w.files_written, c.written) << c.stop_at;
        // A stop request during the last file changes nothing about the result, so the run counts
        // as Ok and not as cancelled.
        EXPECT_EQ(w.status, c.written == 17 ? WriteStatus::Ok : WriteStatus::Cancelled) << c.stop_at;
        const ReadResult r = read_disk(d, 2);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.problems.empty());
        ASSERT_EQ(r.disk_files.size(), static_cast<size_t>(c.written)) << c.stop_at;
        for (int i = 0; i < c.written; ++i) {
            EXPECT_EQ(r.disk_files[i].name, files[i].name);
            const size_t n = files[i].data.size();
            // Compares only the file's own bytes; what follows up to the full record is fill, as
            // with AFTER, whose 300 bytes come back as 384.
            EXPECT_TRUE(std::equal(files[i].data.begin(), files[i].data.end(), r.disk_files[i].data.begin()))
                << files[i].name;
            EXPECT_EQ(r.disk_files[i].data.size(), (n + 127) / 128 * 128);
        }
    }
}

}  // namespace

// Large programs: with `large`, a file of any size is a run of entries of its name, 8 units and
// 128 records each, the last with the rest; the reader joins them back byte for byte.
TEST(DiskWriterLarge, RunsOfAnySizeReadBackWhole) {
    const size_t sizes[] = {0, 16384, 16385, 18432, 18433, 51200, 409600};
    for (int typ = 1; typ <= 2; ++typ) {
        SCOPED_TRACE(typ);
        std::vector<WriteFile> files;
        // Lengths are cut to whole records so that the data comes back without fill and can be
        // compared directly: P16385 really holds 16384 bytes. The names must differ, because the
        // reader joins neighbouring entries of the same name.
        for (size_t n : sizes) files.push_back(wf("P" + std::to_string(n), n / 128 * 128, n % 3 == 0 ? 2 : 1));
        MemoryDevice d = formatted_disk(typ);
        const WriteResult w = write_disk(d, typ, files, nullptr, {}, true);
        ASSERT_EQ(w.status, WriteStatus::Ok);
        EXPECT_TRUE(w.skipped.empty());
        const ReadResult r = read_disk(d, typ);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.problems.empty());
        ASSERT_EQ(r.disk_files.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(r.disk_files[i].name, files[i].name);
            EXPECT_EQ(r.disk_files[i].typ, files[i].typ);
            EXPECT_TRUE(r.disk_files[i].data == files[i].data) << files[i].name;
        }
        // 409600 bytes: 25 entries of 128 records and 8 units, consecutive units throughout.
        int run = 0, next_unit = -1;
        // The leading colons are needed because the local vector named files hides the global
        // entry type.
        for (const ::files& e : r.entries) {
            if (std::string(e.name) != "P409600") continue;
            ++run;
            EXPECT_EQ(e.groesse, 128);
            for (int s = 0; s < 8; ++s) {
                // The first slot of the run has no predecessor. After that the check carries over
                // from one entry to the next, so a gap between entries is found as well.
                if (next_unit >= 0) {
                    EXPECT_EQ(e.adressen[s], next_unit);
                }
                next_unit = e.adressen[s] + 1;
            }
        }
        EXPECT_EQ(run, 25);
    }
}

TEST(DiskWriterLarge, WithoutTheFlagNothingChanges) {
    const std::vector<WriteFile> files = {wf("A", 128), wf("BIG", 51200), wf("B", 256)};
    MemoryDevice without = formatted_disk(2);
    const WriteResult w = write_disk(without, 2, files);
    EXPECT_EQ(w.status, WriteStatus::Ok);
    EXPECT_EQ(w.skipped, std::vector<std::string>{"BIG"});
    const ReadResult r = read_disk(without, 2);
    ASSERT_EQ(r.disk_files.size(), 2u);
    EXPECT_EQ(r.disk_files[1].name, "B");
    // The plan of the small files is the same either way.
    const WritePlan a = plan_write({files[0], files[2]}, 2), b = plan_write({files[0], files[2]}, 2, true);
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (size_t i = 0; i < a.entries.size(); ++i) EXPECT_EQ(a.entries[i].units[0], b.entries[i].units[0]);
}

// Fit first: nothing is written unless every file fits in units and index entries, and the plan
// says by how much it misses.
TEST(DiskWriterLarge, WhatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        int typ;
        std::vector<size_t> sizes;
        // How far the plan misses; both zero means that everything fits. For 400 KB beside 320 KB
        // on 720k this is 200 + 160 units needed against 344, so 16 short.
        int units_short, entries_short;
    } cases[] = {
        // A whole 1.44MB disk of units fits; one byte more needs one unit more.
        {"1.44MB exactly full", 2, {disk_capacity(2)}, 0, 0},
        {"1.44MB one byte over", 2, {disk_capacity(2) + 128}, 1, 0},
        {"400 KB on 720k beside 320 KB", 1, {409600, 327680}, 16, 0},
        {"absurd size", 2, {size_t(1) << 40}, (1 << 30) / 2048 - 688, (1 << 30) / 16384 - 192},
        // 188 empty programs leave 4 entries; a 80 KB program needs 5.
        {"index nearly full", 2, [] {
             std::vector<size_t> v(188, 0);
             v.push_back(81920);
             return v;
         }(), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Planning needs the lengths only, so the size of 2^40 bytes can be tried without
        // allocating it. Its expected shortfall is that of 2^30 bytes: the count is capped there
        // and stays within an int.
        const WritePlan plan = plan_lengths(c.sizes, c.typ, true);
        EXPECT_EQ(plan.fits(), c.units_short == 0 && c.entries_short == 0);
        EXPECT_EQ(plan.units_short(), c.units_short);
        EXPECT_EQ(plan.entries_short(), c.entries_short);
        // A plan that fits has no refusal to test, and the absurd size cannot be built as real
        // data.
        if (plan.fits() || c.sizes[0] > (size_t(1) << 30)) continue;
        std::vector<WriteFile> files;
        for (size_t i = 0; i < c.sizes.size(); ++i) files.push_back(wf("F" + std::to_string(i), c.sizes[i]));
        MemoryDevice d = formatted_disk(c.typ);
        const std::vector<unsigned char> before = d.bytes;
        const WriteResult w = write_disk(d, c.typ, files, nullptr, {}, true);
        EXPECT_EQ(w.status, WriteStatus::DoesNotFit);
        EXPECT_EQ(d.writes, 0);
        EXPECT_TRUE(d.bytes == before);
        // Only the last file of each list misses, the ones before it having found their place.
        ASSERT_EQ(plan.shortfalls.size(), 1u);
        const std::string t = shortfall_text(files, plan.shortfalls[0]);
        // The text names the missing units, or the missing index entries when there are units
        // enough.
        EXPECT_NE(t.find("es fehlen " + std::to_string(c.units_short ? c.units_short : c.entries_short)),
                  std::string::npos)
            << t;
    }
    // The message is worked out from the numbers passed in: 200 needed less 150 free is 50 units,
    // times 2048 is 102400 bytes.
    EXPECT_EQ(shortfall_text("BIG", 409600, Shortfall{0, 200, 13, 150, 200}),
              "BIG (409600 Bytes) braucht 200 Einheiten, frei sind noch 150: es fehlen 50 Einheiten (102400 Bytes)");
}

TEST(DiskWriterLarge, SizeFitAtTheBorders) {
    struct Case {
        // size_fit is not told a disk type; its upper border is the capacity of the 1.44MB disk,
        // 688 units of 2048 bytes. That border wins over the flag: 1409025 bytes are too big for
        // the disk even where large is off. The largest size_t guards against rounding up that
        // wraps round to a small number.
        size_t n;
        bool large;
        SizeFit want;
    } cases[] = {
        {0, false, SizeFit::Fits},
        {16384, false, SizeFit::Fits},
        {18432, false, SizeFit::Fits},
        {18433, false, SizeFit::NeedsLarge},
        {18433, true, SizeFit::Fits},
        {1409024, true, SizeFit::Fits},
        {1409025, true, SizeFit::TooBigForDisk},
        {1409025, false, SizeFit::TooBigForDisk},
        {size_t(-1), true, SizeFit::TooBigForDisk},
    };
    for (const Case& c : cases) EXPECT_EQ(size_fit(c.n, c.large), c.want) << c.n << " " << c.large;
    EXPECT_EQ(disk_capacity(1), 704512u);
    EXPECT_EQ(disk_capacity(2), 1409024u);
    // An empty file still needs an entry to carry its name, though it needs no unit.
    EXPECT_EQ(entries_for(0), 1);
    EXPECT_EQ(entries_for(16384), 1);
    EXPECT_EQ(entries_for(16385), 2);
    // One byte beyond eight full units costs a ninth unit, and a second entry with it.
    EXPECT_EQ(units_for(16385), 9);
}
