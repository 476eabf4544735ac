// Address map, index tables, sector numbering, recognition and index entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "disk/layout.h"

using namespace zov;

namespace {

// One row of the map: the byte offsets of a unit's four sectors, in the order its data fills them.
struct MapRow {
    int typ, unit;
    int32_t addr[4];
};

// Pins chosen rows, among them the last unit of both types, in the tables themselves and through
// unit_addresses, so a shifted row or a wrong table choice is caught. Unit 13 shows that the four
// offsets need not rise: 63488 is followed by 56320.
TEST(DiskLayout, ReferenceRowsOfTheAddressMap) {
    const MapRow rows[] = {
        {2, 10, {56832, 58880, 60928, 62976}},          {2, 13, {63488, 56320, 67072, 69120}},
        {2, 697, {1464320, 1457152, 1467904, 1469952}}, {1, 5, {31744, 28160, 29696, 31232}},
        {1, 348, {728064, 729600, 731136, 733696}},
    };
    for (const MapRow& r : rows) {
        const int32_t* table = r.typ == 2 ? adresses_1_44_mb[r.unit] : adresses_720k[r.unit];
        int32_t got[4] = {0, 0, 0, 0};
        ASSERT_TRUE(unit_addresses(r.unit, r.typ, got)) << r.typ << "/" << r.unit;
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(table[j], r.addr[j]) << "typ " << r.typ << " unit " << r.unit << " j " << j;
            EXPECT_EQ(got[j], r.addr[j]);
        }
    }
    // Rows below the first data unit hold -1.
    for (int u = 0; u < 10; ++u)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(adresses_1_44_mb[u][j], -1);
    // On the small disk the data units begin at 5, on the large one at 10, so fewer rows are
    // blank.
    for (int u = 0; u < 5; ++u)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(adresses_720k[u][j], -1);
}

// The order of these lists is part of the format, not just their content: entries are numbered
// along them, so entry 16 of a 1.44MB disk is in sector 81, the second of the list, and not in 78.
// The closing -1 ends a walk over the table.
TEST(DiskLayout, IndexTables) {
    const int32_t i144[13] = {77, 81, 85, 89, 75, 79, 83, 87, 73, 78, 82, 86, -1};
    const int32_t i720[14] = {38, 41, 44, 37, 40, 43, 36, 39, 42, 47, 50, 53, 46, -1};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(index_1_44_mb[i], i144[i]) << i;
    for (int i = 0; i < 14; ++i) EXPECT_EQ(index_720k[i], i720[i]) << i;
    EXPECT_EQ(index_table(1), index_720k);
    EXPECT_EQ(index_table(2), index_1_44_mb);
    // An unknown type gets the 1.44MB table here, whereas geometry returns null and unit_addresses
    // refuses it.
    EXPECT_EQ(index_table(0), index_1_44_mb);
}

TEST(DiskLayout, UnitAddressBounds) {
    struct Case {
        int unit, typ;
        bool ok;
    };
    // Both sides of both limits, 10 to 697 and 5 to 348, then types that do not exist and a
    // negative unit.
    const Case cases[] = {{9, 2, false},  {10, 2, true},   {697, 2, true}, {698, 2, false},
                          {4, 1, false},  {5, 1, true},    {348, 1, true}, {349, 1, false},
                          {10, 0, false}, {100, 0, false}, {5, 3, false},  {-1, 2, false}};
    for (const Case& c : cases) {
        // 7 is not a multiple of 512 and so cannot be a real address; a write on refusal would
        // show.
        int32_t out[4] = {7, 7, 7, 7};
        EXPECT_EQ(unit_addresses(c.unit, c.typ, out), c.ok) << c.unit << "/" << c.typ;
        if (!c.ok) {
            for (int j = 0; j < 4; ++j) EXPECT_EQ(out[j], 7) << "out-parameters must stay untouched";
        }
    }
}

// Every data unit maps to distinct sectors of the data area, none of them reserved or index.
TEST(DiskLayout, AddressMapIsAPermutationOfTheDataArea) {
    // Walks the whole map of a type and collects the sectors in a set. An overlap here would let
    // one file overwrite another or the index.
    for (int typ = 1; typ <= 2; ++typ) {
        const Geometry* g = geometry(typ);
        ASSERT_NE(g, nullptr);
        const int reserved = 4 * g->sectors_per_track;  // tracks 0..3
        std::set<int> index;
        // Stops at the closing -1.
        for (const int32_t* p = index_table(typ); *p > 0; ++p) index.insert(*p);
        EXPECT_EQ(static_cast<int>(index.size()), g->index_sectors);
        std::set<int> seen;
        for (int u = g->first_unit; u <= g->last_unit; ++u) {
            int32_t a[4];
            ASSERT_TRUE(unit_addresses(u, typ, a));
            for (int j = 0; j < 4; ++j) {
                ASSERT_EQ(a[j] % 512, 0);
                const int L = a[j] / 512;
                EXPECT_GE(L, reserved) << "unit " << u;
                EXPECT_LT(L, g->total_sectors) << "unit " << u;
                EXPECT_EQ(index.count(L), 0u) << "unit " << u << " hits index sector " << L;
                // insert reports false in second when the sector was there already.
                EXPECT_TRUE(seen.insert(L).second) << "sector " << L << " used twice";
            }
        }
        for (int L : index) EXPECT_GE(L, reserved);
        // 688 units of four sectors make 2752 on the large disk, 344 units make 1376 on the small
        // one.
        EXPECT_EQ(static_cast<int>(seen.size()), 4 * (g->last_unit - g->first_unit + 1));
    }
}

TEST(DiskLayout, Geometry) {
    const Geometry* a = geometry(1);
    const Geometry* b = geometry(2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->total_sectors * 512L, a->image_size);
    EXPECT_EQ(b->total_sectors * 512L, b->image_size);
    EXPECT_EQ(a->media, 0xF9);
    EXPECT_EQ(b->media, 0xF0);
    // Types other than 1 and 2 give null, so a caller with an unchecked type has to test the
    // pointer.
    EXPECT_EQ(geometry(0), nullptr);
    EXPECT_EQ(geometry(3), nullptr);
}

// The conversion takes no type and counts 18 sectors a track and two heads. Sector 71 is cylinder
// 71 / 36 = 1, head 1 and sector 17 + 1 = 18, as sectors count from 1. Sector 1439 therefore falls
// on cylinder 39.
TEST(DiskLayout, LinearSectorAndTriple) {
    struct Case {
        int L;
        // The order is cylinder, sector, head, the same as the arguments of chs_to_linear.
        uint16_t c, s, h;
    };
    const Case cases[] = {{0, 0, 1, 0},  {17, 0, 18, 0},    {18, 0, 1, 1},    {71, 1, 18, 1},
                          {72, 2, 1, 0}, {1439, 39, 18, 1}, {2879, 79, 18, 1}};
    for (const Case& c : cases) {
        const CHS t = linear_to_chs(c.L);
        EXPECT_EQ(t.cylinder, c.c) << c.L;
        EXPECT_EQ(t.sector, c.s) << c.L;
        EXPECT_EQ(t.head, c.h) << c.L;
        EXPECT_EQ(chs_to_linear(c.c, c.s, c.h), c.L);
    }
    for (int L = 0; L < 2880; ++L) {
        const CHS t = linear_to_chs(L);
        ASSERT_EQ(chs_to_linear(t.cylinder, t.sector, t.head), L);
    }
}

// Bytes 3 to 5 must read ZOV in capitals; then media 0xF9 means type 1 and the other values tried,
// 0x00 included, mean type 2.
TEST(DiskLayout, BootSectorRecognition) {
    struct Case {
        const char* name;
        unsigned char media;
        int expect;
    };
    const Case cases[] = {{"ZOV     ", 0xF9, 1}, {"ZOV     ", 0xF0, 2}, {"ZOV     ", 0x00, 2},
                          {"ZOVxxxxx", 0xF9, 1},  // bytes 6..10 are not looked at
                          {"ZOX     ", 0xF9, 0}, {"zov     ", 0xF0, 0}, {"\xE5\xE5\xE5     ", 0xF0, 0}};
    for (const Case& c : cases) {
        unsigned char sec[512];
        // Filler in the remaining bytes shows that recognition does not depend on them.
        std::memset(sec, 0xE5, sizeof sec);
        std::memcpy(sec + 3, c.name, 8);
        sec[21] = c.media;
        EXPECT_EQ(recognise_boot_sector(sec), c.expect) << c.name << " " << int(c.media);
    }
}

// A name ends at the first space that follows another character, so what comes after an inner
// space is dropped: "A B" becomes "A". Two different raw names can thus decode to the same one.
TEST(DiskLayout, NameRule) {
    struct Case {
        // Eleven name bytes and the closing NUL of the literal.
        const char raw[12];
        const char* expect;
    };
    const Case cases[] = {
        {"AB         ", "AB"},          {"A B        ", "A"},
        {"           ", "           "},                         // eleven spaces stay eleven spaces
        {"  AB C     ", "  AB"},                                // leading spaces stay
        {"ABCDEFGHIJK", "ABCDEFGHIJK"}, {"X\0YZ       ", "X"},  // the name ends at a NUL
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_name(reinterpret_cast<const unsigned char*>(c.raw)), c.expect);
}

// Builds an entry byte by byte, without encode_entry, so that an error made alike in both
// directions cannot hide.
TEST(DiskLayout, EntryDecoding) {
    unsigned char e[32];
    std::memset(e, 0, sizeof e);
    e[0] = 2;
    std::memcpy(e + 1, "TEIL1      ", 11);
    // Bytes 12 and 13 get values other than zero to show that they do not leak into the name or
    // the record count.
    e[12] = 0x77;  // not read
    e[13] = 0x88;
    e[14] = 2;  // record count 2 * 10 + 3 = 23 (ten, not 256)
    e[15] = 3;
    e[16] = 5;  // slot 0: 5 + 10 * 1 = 15
    e[17] = 1;
    e[18] = 200;  // slot 1: 200
    e[20] = 247;  // slot 2: 247 + 10 * 45 = 697
    e[21] = 45;
    files f;
    decode_entry(e, f);
    EXPECT_EQ(f.typ, 2);
    EXPECT_STREQ(f.name, "TEIL1");
    EXPECT_EQ(f.groesse, 23);
    // Slots left at zero decode to 0, which marks them as empty.
    const uint16_t units[8] = {15, 200, 697, 0, 0, 0, 0, 0};
    for (int s = 0; s < 8; ++s) EXPECT_EQ(f.adressen[s], units[s]) << s;
}

TEST(DiskLayout, EntryEncoding) {
    // 255 is the last unit that fits the low byte alone and 256 the first that needs the high
    // byte.
    const int units[8] = {10, 255, 256, 697, 0, 0, 0, 0};
    unsigned char e[32];
    encode_entry(e, 1, "LANGERNAME123", 128, units);  // cut to 11 characters
    EXPECT_EQ(e[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e + 1), 11), "LANGERNAME1");
    EXPECT_EQ(e[12], 0);
    EXPECT_EQ(e[13], 0);
    EXPECT_EQ(e[14], 0);
    // 128 records, a full entry, still fit the low byte, so the byte before it stays 0.
    EXPECT_EQ(e[15], 128);
    EXPECT_EQ(e[16], 10);
    EXPECT_EQ(e[17], 0);
    EXPECT_EQ(e[18], 255);
    EXPECT_EQ(e[19], 0);
    files f;
    decode_entry(e, f);
    EXPECT_STREQ(f.name, "LANGERNAME1");
    EXPECT_EQ(f.groesse, 128);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(f.adressen[s], units[s]) << s;

    // Short names are filled with spaces to eleven characters, and a record count of 0 is kept
    // although units are given.
    encode_entry(e, 2, "AB", 0, units);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e + 1), 11), "AB         ");
    decode_entry(e, f);
    EXPECT_STREQ(f.name, "AB");
    EXPECT_EQ(f.groesse, 0);
}

// The high byte counts tens, so many units could be written in several ways. This fixes the one
// used: up to 255 the high byte is 0, above that it is the smallest that brings the low byte to
// 255 or less.
TEST(DiskLayout, UnitEncodingRoundTrip) {
    for (int u = 0; u <= MAX_ENCODABLE; ++u) {
        unsigned char b0 = 0, b1 = 0;
        encode_unit(u, b0, b1);
        ASSERT_EQ(decode_unit(b0, b1), u) << u;
        if (u <= 255) {
            ASSERT_EQ(b0, u);
            ASSERT_EQ(b1, 0);
        }
    }
    // Through whole entries, for every unit of both maps.
    for (int typ = 1; typ <= 2; ++typ) {
        const Geometry* g = geometry(typ);
        for (int u = g->first_unit; u <= g->last_unit; u += 8) {
            int units[8];
            // Keeps the last group within the map. 688 and 344 units divide evenly by 8, so the
            // limit takes effect only if a range changes.
            for (int s = 0; s < 8; ++s) units[s] = std::min(u + s, g->last_unit);
            unsigned char e[32];
            encode_entry(e, 1, "X", 7, units);
            files f;
            decode_entry(e, f);
            for (int s = 0; s < 8; ++s) ASSERT_EQ(f.adressen[s], units[s]);
        }
    }
    unsigned char b0, b1;
    // (697 - 255) / 10 rounds up to 45, and 697 - 450 leaves 247.
    encode_unit(697, b0, b1);
    EXPECT_EQ(b0, 247);
    EXPECT_EQ(b1, 45);
    // One above the limit already takes a whole ten: 256 - 10 = 246.
    encode_unit(256, b0, b1);
    EXPECT_EQ(b0, 246);
    EXPECT_EQ(b1, 1);
}

}  // namespace
