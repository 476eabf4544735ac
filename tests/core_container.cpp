// The project container file: exact bytes on writing, and every way a damaged file is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/fileio.h"
#include "project/container.h"
#include "tests/core_fs_helpers.h"

using zov::Container;
using zov::ContainerEntry;
using zov::ContainerError;
using zovtest::ScratchDir;

namespace {

using Bytes = std::vector<unsigned char>;

// Stores x low byte first, whatever the byte order of the machine: 41 becomes 29 00 00 00 in hex.
// The cast to unsigned comes before the shifts so that negative values, which the damaged files
// need, give their two's complement bytes: -1 becomes four FF.
void put32(Bytes& v, int32_t x) {
    uint32_t u = static_cast<uint32_t>(x);
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(u >> (8 * i)));
}
// Appends the characters alone, without a terminating zero; header() pushes its zeros itself.
void put(Bytes& v, const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }

// Header up to and including N and D.
Bytes header(const std::string& name, int32_t n, int32_t d) {
    // The result is 20 bytes plus the name: 10 of magic, a zero, the name, a zero, then two 4-byte
    // numbers. N, the number of entries, therefore starts at 12 plus the name length, and D four
    // bytes after it.
    Bytes v;
    put(v, "vkprj_v100");
    v.push_back(0);
    put(v, name);
    v.push_back(0);
    put32(v, n);
    put32(v, d);
    return v;
}
// One directory entry takes 20 bytes: 11 of name, 1 of type, 4 of position, 4 of size. The name is
// not padded here, so the caller must pass exactly 11 characters or every field after it shifts.
void dir_entry(Bytes& v, const std::string& name11, char typ, int32_t pos, int32_t size) {
    put(v, name11);
    v.push_back(static_cast<unsigned char>(typ));
    put32(v, pos);
    put32(v, size);
}

ContainerEntry entry(const std::string& name, char typ, const Bytes& data) {
    ContainerEntry e;
    e.name = name;
    e.typ = typ;
    e.data = data;
    return e;
}

TEST(ContainerEncode, ExampleOfFortyFourBytes) {
    Container c;
    c.projektname = "X";
    c.entries.push_back(entry("A", 1, zovtest::bytes("abc")));
    // D is the file offset where the data area begins: 21 bytes of header for a one-letter name
    // plus 20 for one directory entry give 41. Three data bytes make 44.
    Bytes want = header("X", 1, 41);
    dir_entry(want, "A          ", 1, 0, 3);
    put(want, "abc");
    ASSERT_EQ(want.size(), 44u);
    EXPECT_EQ(zov::encode_container(c), want);
}

TEST(ContainerEncode, EmptyStoreIsThirtyThreeBytes) {
    // 20 bytes plus the 13 characters of the name. With no entries, D equals the file size.
    Bytes want = header("neues Projekt", 0, 33);
    ASSERT_EQ(want.size(), 33u);
    EXPECT_EQ(zov::encode_container(Container{}), want);
    Container back;
    back.projektname = "old";
    // Filled beforehand, so the checks below show that decoding replaces the old name and drops
    // the old entries instead of adding to them.
    back.entries.push_back(entry("Z", 1, {}));
    ASSERT_EQ(zov::decode_container(want.data(), want.size(), back), ContainerError::None);
    EXPECT_EQ(back.projektname, "neues Projekt");
    EXPECT_TRUE(back.entries.empty());
}

TEST(ContainerEncode, NamesPositionsAndDataSurviveUnchanged) {
    Container c;
    c.projektname = "Pr\xE4zision \xFC";  // Latin-1 bytes are written as they are
    // Zero bytes, line feeds and 0x1A inside the data must not end it; only the size in the
    // directory, here 12, says how long it is.
    Bytes odd = {0, ' ', ':', 0x1A, ':', 0x03, ':', 0x01, '\n', 0, 0xFF, 0x80};
    c.entries.push_back(entry("ABCDEFGHIJK", 1, odd));           // 11 characters: no padding
    c.entries.push_back(entry("A_1", 2, zovtest::bytes("xy")));  // 3 characters: 8 spaces
    c.entries.push_back(entry("EMPTY", 1, {}));                  // size 0
    c.entries.push_back(entry("T5", 5, zovtest::bytes("q")));    // unknown type is kept
    Bytes enc = zov::encode_container(c);

    // 20 fixed bytes, 11 characters of name and four directory entries of 20 bytes put the data
    // area at 111.
    Bytes want = header(c.projektname, 4, 20 + 11 + 80);
    dir_entry(want, "ABCDEFGHIJK", 1, 0, 12);
    dir_entry(want, "A_1        ", 2, 12, 2);
    // Positions are running sums of the sizes before them: 0, 12, 14, 14. The empty entry still
    // gets a position, and the next one starts at the same place.
    dir_entry(want, "EMPTY      ", 1, 14, 0);
    dir_entry(want, "T5         ", 5, 14, 1);
    want.insert(want.end(), odd.begin(), odd.end());
    put(want, "xyq");
    EXPECT_EQ(enc, want);

    Container back;
    ASSERT_EQ(zov::decode_container(enc.data(), enc.size(), back), ContainerError::None);
    EXPECT_EQ(back.projektname, c.projektname);
    ASSERT_EQ(back.entries.size(), 4u);
    // Names come back without their padding: "A_1" is stored with 8 spaces and read as 3
    // characters.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.entries[i].name, c.entries[i].name);
        EXPECT_EQ(back.entries[i].typ, c.entries[i].typ);
        EXPECT_EQ(back.entries[i].data, c.entries[i].data);
    }
}

TEST(ContainerDecode, ReaderFollowsPositionsAndNameEnds) {
    // Entries stored out of order; names ended by a line feed or a zero byte.
    Bytes v = header("P", 2, 20 + 1 + 40);
    // The explicit length 11 is needed for the name with a zero byte in the next entry, where a
    // plain literal would stop after "C". Position 3 counts from D, so this first entry gets "de"
    // although its data lies behind that of the second.
    dir_entry(v, std::string("AB\nCD      ", 11), 1, 3, 2);
    dir_entry(v, std::string("C\0XYZ      ", 11), 2, 0, 3);
    put(v, "abcde");
    Container c;
    ASSERT_EQ(zov::decode_container(v.data(), v.size(), c), ContainerError::None);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[0].name, "AB");
    EXPECT_EQ(c.entries[0].data, zovtest::bytes("de"));
    EXPECT_EQ(c.entries[1].name, "C");
    EXPECT_EQ(c.entries[1].data, zovtest::bytes("abc"));
}

Bytes two_files() {  // valid: A = "abc", B = "defg"
    // D is 21 bytes of header plus two entries of 20. With 7 data bytes the file has 68.
    Bytes v = header("P", 2, 61);
    dir_entry(v, "A          ", 1, 0, 3);
    dir_entry(v, "B          ", 1, 3, 4);
    put(v, "abcdefg");
    return v;
}

// Patches a 32-bit value at `off`.
Bytes patched(Bytes v, size_t off, int32_t x) {
    // v is a copy, so one good file can serve many cases and calls can be nested. The four bytes
    // at off must already exist, since they are overwritten and not appended.
    Bytes four;
    put32(four, x);
    std::memcpy(v.data() + off, four.data(), 4);
    return v;
}

TEST(ContainerDecode, DamagedFilesAreRefused) {
    const Bytes good = two_files();
    ASSERT_EQ(good.size(), 68u);
    // In a directory entry the position is at +12 and the size at +16; the second entry starts at
    // kDir + 20.
    const size_t kN = 13, kD = 17, kDir = 21;      // offsets for the name "P"
    Bytes no_zero = zovtest::bytes("vkprj_v100");  // magic followed by 590 bytes, no zero byte
    no_zero.resize(600, 'v');
    // Only the magic and its zero are kept from the header. The name's zero then follows 512
    // characters, one more than the longest name accepted in NameReadBeforeFailureIsKept.
    Bytes long_name = header("", 0, 0);
    long_name.resize(11);
    long_name.insert(long_name.end(), 512, 'N');
    long_name.push_back(0);
    long_name.resize(2000, 'z');  // longer than any header, so reading from a file sees a prefix
    Bytes program(128, ' ');
    std::memcpy(program.data() + 53, "N10 G0 X0\n:\x1A", 12);
    Bytes overlap = two_files();  // both files claim the whole data area and more
    // Each entry, at position 0 with size 7, fits the data area by itself. Only the sum of the
    // sizes, 14 against 7 bytes, gives the damage away.
    overlap = patched(patched(overlap, kDir + 12, 0), kDir + 16, 7);
    overlap = patched(patched(overlap, kDir + 20 + 12, 0), kDir + 20 + 16, 7);

    struct Case {
        const char* what;
        Bytes data;
        ContainerError want;
    };
    // A missing zero counts as BadMagic once 512 bytes have gone by without it, but as Incomplete
    // when the file ends first. Bad counts and sizes give Incomplete, bad positions and D give
    // BadPosition. For the second file, size 5 at position 3 ends at 8, one past the 7 data bytes.
    // A huge N times 20 does not fit in 32 bits.
    const Case cases[] = {
        {"empty file", {}, ContainerError::BadMagic},
        {"program file", program, ContainerError::BadMagic},
        {"wrong magic", zovtest::bytes(std::string("vkprj_v101\0P\0", 13)), ContainerError::BadMagic},
        {"magic without zero in 512 bytes", no_zero, ContainerError::BadMagic},
        {"name without zero in 512 bytes", long_name, ContainerError::BadMagic},
        {"cut inside the name", Bytes(good.begin(), good.begin() + 12), ContainerError::Incomplete},
        {"cut inside N and D", Bytes(good.begin(), good.begin() + 18), ContainerError::Incomplete},
        {"cut inside the directory", Bytes(good.begin(), good.begin() + 50), ContainerError::Incomplete},
        {"cut in the last file", Bytes(good.begin(), good.end() - 2), ContainerError::Incomplete},
        {"negative N", patched(good, kN, -1), ContainerError::Incomplete},
        {"huge N", patched(good, kN, INT32_MAX), ContainerError::Incomplete},
        {"negative size", patched(good, kDir + 20 + 16, -4), ContainerError::Incomplete},
        {"size past the end", patched(good, kDir + 20 + 16, 5), ContainerError::Incomplete},
        {"huge size", patched(good, kDir + 16, INT32_MAX), ContainerError::Incomplete},
        {"sizes larger than the data", overlap, ContainerError::Incomplete},
        {"position past the end", patched(good, kDir + 20 + 12, 100), ContainerError::BadPosition},
        {"negative position", patched(good, kDir + 12, -100), ContainerError::BadPosition},
        {"D past the end", patched(good, kD, 1000), ContainerError::BadPosition},
        {"negative D", patched(good, kD, INT32_MIN), ContainerError::BadPosition},
    };
    ScratchDir dir;
    for (const Case& k : cases) {
        // From a file the same way as from memory.
        ASSERT_TRUE(zov::write_file_atomic(dir.file("t.prj"), k.data.data(), k.data.size()));
        Container f;
        // An old entry must be gone after a refused load, so a caller can't take stale programs
        // for those of the new file.
        f.entries.push_back(entry("OLD", 1, {1}));
        EXPECT_EQ(zov::load_container(dir.file("t.prj"), f), k.want) << k.what << " (file)";
        EXPECT_TRUE(f.entries.empty()) << k.what;

        Container c;
        c.projektname = "before";
        c.entries.push_back(entry("OLD", 1, {1}));
        EXPECT_EQ(zov::decode_container(k.data.data(), k.data.size(), c), k.want) << k.what;
        EXPECT_TRUE(c.entries.empty()) << k.what;
        // With a bad magic no name has been read, so the old one stays. The other errors may come
        // after the name was replaced.
        if (k.want == ContainerError::BadMagic) {
            EXPECT_EQ(c.projektname, "before") << k.what;
        }
    }
    // The unpatched file is accepted, so the refusals above come from the damage and not from the
    // base file.
    Container c;
    EXPECT_EQ(zov::decode_container(good.data(), good.size(), c), ContainerError::None);
}

TEST(ContainerDecode, NameReadBeforeFailureIsKept) {
    // N promises three entries but the file ends after D. The name lies before that point and is
    // already stored when decoding fails.
    Bytes v = header("Teil 7", 3, 0);  // directory missing
    Container c;
    EXPECT_EQ(zov::decode_container(v.data(), v.size(), c), ContainerError::Incomplete);
    EXPECT_EQ(c.projektname, "Teil 7");
    // The longest name accepted: 511 characters and the zero fill 512 bytes. D is 20 + 511 = 531,
    // the end of the file, as there are no entries.
    Bytes longest = header(std::string(511, 'n'), 0, 531);
    EXPECT_EQ(zov::decode_container(longest.data(), longest.size(), c), ContainerError::None);
    EXPECT_EQ(c.projektname.size(), 511u);
}

TEST(ContainerFile, SaveLoadAndSaveTwiceIdentical) {
    ScratchDir d;
    Container c;
    c.projektname = "Werkzeug";
    c.entries.push_back(entry("P1", 1, Bytes(300, 0x41)));
    c.entries.push_back(entry("U1", 2, Bytes{0, 0, 0}));
    std::string err;
    ASSERT_TRUE(zov::save_container(d.file("a.prj"), c, &err)) << err;
    Container back;
    ASSERT_EQ(zov::load_container(d.file("a.prj"), back), ContainerError::None);
    ASSERT_TRUE(zov::save_container(d.file("b.prj"), back, &err)) << err;
    Bytes a, b;
    ASSERT_TRUE(zov::read_file(d.file("a.prj"), a));
    ASSERT_TRUE(zov::read_file(d.file("b.prj"), b));
    EXPECT_EQ(a, b);
    // Saving over an existing file must replace it completely and give the same bytes as a new
    // one.
    ASSERT_TRUE(zov::save_container(d.file("a.prj"), back, &err)) << err;
    ASSERT_TRUE(zov::read_file(d.file("a.prj"), b));
    EXPECT_EQ(a, b);
    // back still holds the entries loaded above, so this also shows that a file that can't be
    // opened clears them.
    EXPECT_EQ(zov::load_container(d.file("missing.prj"), back), ContainerError::CannotOpen);
    EXPECT_TRUE(back.entries.empty());
}

TEST(ContainerFile, SavedFileEqualsEncodingForLargeAndSmallFiles) {
    ScratchDir d;
    Container c;
    // Sizes below, exactly at and just above 256 KB, with small and empty ones between them, so
    // that entries of very different length follow each other in one file.
    const size_t sizes[] = {300, 0, 256 * 1024 + 1, 200 * 1024, 100 * 1024, 256 * 1024, 7};
    int k = 0;
    for (size_t n : sizes) {
        Bytes b(n);
        // k shifts the pattern for each entry: F2 starts with 2 and F3 with 3, so data written
        // from the wrong entry shows up in the comparison.
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 31 + k);
        c.entries.push_back(entry("F" + std::to_string(k++), 1, b));
    }
    std::string err;
    ASSERT_TRUE(zov::save_container(d.file("big.prj"), c, &err)) << err;
    Bytes file;
    ASSERT_TRUE(zov::read_file(d.file("big.prj"), file));
    EXPECT_TRUE(file == zov::encode_container(c));
    Container back;
    ASSERT_EQ(zov::load_container(d.file("big.prj"), back), ContainerError::None);
    ASSERT_EQ(back.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_TRUE(back.entries[i].data == c.entries[i].data) << i;
}

TEST(ContainerFile, FailedSavesKeepTheOldFile) {
    ScratchDir d;
    // A file system of 64 KB makes a real write fail for lack of space. Mounting needs rights the
    // test may not have, hence the skip.
    if (!d.mount_tmpfs("64k")) GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    Container c;
    c.entries.push_back(entry("A", 1, zovtest::bytes("abc")));
    ASSERT_TRUE(zov::save_container(d.file("hd.prj"), c));
    Bytes old;
    ASSERT_TRUE(zov::read_file(d.file("hd.prj"), old));

    Container big;
    big.entries.push_back(entry("BIG", 1, Bytes(200 * 1024, 'x')));
    std::string err;
    EXPECT_FALSE(zov::save_container(d.file("hd.prj"), big, &err));  // file system full
    EXPECT_FALSE(err.empty());
    Bytes now;
    ASSERT_TRUE(zov::read_file(d.file("hd.prj"), now));
    EXPECT_EQ(now, old);
    // No partly written or temporary file may stay behind in the directory after the failed save.
    EXPECT_EQ(d.entries(), std::vector<std::string>{"hd.prj"});

    // Only now, because the saves above need a writable file system. If the remount is refused,
    // the checks for the full file system have already run.
    if (!d.remount_readonly()) GTEST_SKIP() << "remounting read-only is not permitted here";
    EXPECT_FALSE(zov::save_container(d.file("hd.prj"), c, &err));
    ASSERT_TRUE(zov::read_file(d.file("hd.prj"), now));
    EXPECT_EQ(now, old);
}

}  // namespace
