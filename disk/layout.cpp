/*
 * Computes where data lives on the two disk sizes and translates between disk bytes and program
 * values. One formula walks the data tracks in a fixed interleaved sector order; the index takes
 * the first positions of that sequence and the four-sector units are counted along the same
 * sequence. The results are laid down as constant tables, which the two Geometry records and
 * unit_addresses hand out by floppy type, 1 for 720k and 2 for 1.44MB. The remaining functions
 * convert sector numbers, recognise the boot sector and pack or unpack 32-byte directory entries.
 * Nothing here does input or output or keeps changing state.
 */
#include "disk/layout.h"

#include <cstring>

namespace {

// Order in which the sectors of every data track are used (sector numbers counted from 1).
constexpr int order18[18] = {6, 10, 14, 18, 4, 8, 12, 16, 2, 7, 11, 15, 1, 5, 9, 13, 17, 3};
// Both orders must stay permutations of 1..n. A repeated number would give two positions the same
// sector, and changing the order would make existing disks unreadable.
constexpr int order9[9] = {3, 6, 9, 2, 5, 8, 1, 4, 7};

// Tracks count each disk side separately, from 0. Tracks 0 to 3 stay outside the sequence, so on
// 18 sectors per track it starts no lower than byte 4 * 18 * 512 = 36864.
constexpr int FIRST_DATA_TRACK = 4;

// Byte address of position p of the data sequence on a disk with n sectors per track.
constexpr int32_t sequence_address(int n, int p) {
    // For n = 18 and p = 20 the track is 4 + 1 = 5 and the order gives sector 14, so the address
    // is (5 * 18 + 14 - 1) * 512 = 52736. Any n other than 18 uses the 9-sector order.
    const int track = FIRST_DATA_TRACK + p / n;
    const int sector = (n == 18 ? order18[p % 18] : order9[p % 9]);
    return (track * n + sector - 1) * 512;
}

// Byte address j of unit u; -1 below the first data unit.
constexpr int32_t map_address(int n, int first_unit, int u, int j) {
    // Unit u covers positions 4u to 4u + 3, counted from the start of the sequence and not from
    // the first data unit. The low units would overlap the index sectors, so they get -1 in place
    // of an address.
    return u < first_unit ? -1 : sequence_address(n, 4 * u + j);
}

// Gives a linear sector number, not a byte address as in the unit tables. On 18 sectors per track
// entry 0 is sector 77. At m == count it returns -1, which ends the table.
constexpr int32_t index_sector(int n, int count, int m) {
    return m < count ? sequence_address(n, m) / 512 : -1;
}

}  // namespace

// One table row with the four addresses of unit u. The macros below repeat it 10 and 100 times, so
// the tables are built from constant expressions and do not depend on the order of static
// initialisation.
#define ZOV_R1(n, f, u)                                                                  \
    {                                                                                    \
        map_address(n, f, (u), 0), map_address(n, f, (u), 1), map_address(n, f, (u), 2), \
            map_address(n, f, (u), 3)                                                    \
    }
#define ZOV_R10(n, f, u)                                                                            \
    ZOV_R1(n, f, (u)), ZOV_R1(n, f, (u) + 1), ZOV_R1(n, f, (u) + 2), ZOV_R1(n, f, (u) + 3),         \
        ZOV_R1(n, f, (u) + 4), ZOV_R1(n, f, (u) + 5), ZOV_R1(n, f, (u) + 6), ZOV_R1(n, f, (u) + 7), \
        ZOV_R1(n, f, (u) + 8), ZOV_R1(n, f, (u) + 9)
// When changing a table, count the rows: one too many fails to compile, but a missing one is
// silently filled with zeros, and address 0 is the boot sector.
#define ZOV_R100(n, f, u)                                                                                   \
    ZOV_R10(n, f, (u)), ZOV_R10(n, f, (u) + 10), ZOV_R10(n, f, (u) + 20), ZOV_R10(n, f, (u) + 30),          \
        ZOV_R10(n, f, (u) + 40), ZOV_R10(n, f, (u) + 50), ZOV_R10(n, f, (u) + 60), ZOV_R10(n, f, (u) + 70), \
        ZOV_R10(n, f, (u) + 80), ZOV_R10(n, f, (u) + 90)

using zov::FIRST_UNIT_1_44_MB;
using zov::FIRST_UNIT_720K;
using zov::INDEX_SECTORS_1_44_MB;
using zov::INDEX_SECTORS_720K;
constexpr int F144 = FIRST_UNIT_1_44_MB, F720 = FIRST_UNIT_720K;

// Units 0..last: 6 x 100 + 9 x 10 + 8 rows (the array's size checks the count).
const int32_t adresses_1_44_mb[zov::LAST_UNIT_1_44_MB + 1][4] = {
    ZOV_R100(18, F144, 0),   ZOV_R100(18, F144, 100), ZOV_R100(18, F144, 200), ZOV_R100(18, F144, 300),
    ZOV_R100(18, F144, 400), ZOV_R100(18, F144, 500), ZOV_R10(18, F144, 600),  ZOV_R10(18, F144, 610),
    ZOV_R10(18, F144, 620),  ZOV_R10(18, F144, 630),  ZOV_R10(18, F144, 640),  ZOV_R10(18, F144, 650),
    ZOV_R10(18, F144, 660),  ZOV_R10(18, F144, 670),  ZOV_R10(18, F144, 680),  ZOV_R1(18, F144, 690),
    ZOV_R1(18, F144, 691),   ZOV_R1(18, F144, 692),   ZOV_R1(18, F144, 693),   ZOV_R1(18, F144, 694),
    ZOV_R1(18, F144, 695),   ZOV_R1(18, F144, 696),   ZOV_R1(18, F144, 697)};

// Units 0..last: 3 x 100 + 4 x 10 + 9 rows.
const int32_t adresses_720k[zov::LAST_UNIT_720K + 1][4] = {
    ZOV_R100(9, F720, 0),  ZOV_R100(9, F720, 100), ZOV_R100(9, F720, 200), ZOV_R10(9, F720, 300),
    ZOV_R10(9, F720, 310), ZOV_R10(9, F720, 320),  ZOV_R10(9, F720, 330),  ZOV_R1(9, F720, 340),
    ZOV_R1(9, F720, 341),  ZOV_R1(9, F720, 342),   ZOV_R1(9, F720, 343),   ZOV_R1(9, F720, 344),
    ZOV_R1(9, F720, 345),  ZOV_R1(9, F720, 346),   ZOV_R1(9, F720, 347),   ZOV_R1(9, F720, 348)};

#undef ZOV_R1
#undef ZOV_R10
#undef ZOV_R100

// One slot longer than the number of index sectors, to hold the closing -1.
const int32_t index_1_44_mb[INDEX_SECTORS_1_44_MB + 1] = {
    index_sector(18, INDEX_SECTORS_1_44_MB, 0),  index_sector(18, INDEX_SECTORS_1_44_MB, 1),
    index_sector(18, INDEX_SECTORS_1_44_MB, 2),  index_sector(18, INDEX_SECTORS_1_44_MB, 3),
    index_sector(18, INDEX_SECTORS_1_44_MB, 4),  index_sector(18, INDEX_SECTORS_1_44_MB, 5),
    index_sector(18, INDEX_SECTORS_1_44_MB, 6),  index_sector(18, INDEX_SECTORS_1_44_MB, 7),
    index_sector(18, INDEX_SECTORS_1_44_MB, 8),  index_sector(18, INDEX_SECTORS_1_44_MB, 9),
    index_sector(18, INDEX_SECTORS_1_44_MB, 10), index_sector(18, INDEX_SECTORS_1_44_MB, 11),
    index_sector(18, INDEX_SECTORS_1_44_MB, 12)};

const int32_t index_720k[INDEX_SECTORS_720K + 1] = {
    index_sector(9, INDEX_SECTORS_720K, 0),  index_sector(9, INDEX_SECTORS_720K, 1),
    index_sector(9, INDEX_SECTORS_720K, 2),  index_sector(9, INDEX_SECTORS_720K, 3),
    index_sector(9, INDEX_SECTORS_720K, 4),  index_sector(9, INDEX_SECTORS_720K, 5),
    index_sector(9, INDEX_SECTORS_720K, 6),  index_sector(9, INDEX_SECTORS_720K, 7),
    index_sector(9, INDEX_SECTORS_720K, 8),  index_sector(9, INDEX_SECTORS_720K, 9),
    index_sector(9, INDEX_SECTORS_720K, 10), index_sector(9, INDEX_SECTORS_720K, 11),
    index_sector(9, INDEX_SECTORS_720K, 12), index_sector(9, INDEX_SECTORS_720K, 13)};

namespace zov {

namespace {
// The values are matched to the fields of Geometry by position, so both records must follow any
// change in the order of its members.
const Geometry geo720 = {1,
                         SECTORS_PER_TRACK_720K,
                         TOTAL_SECTORS_720K,
                         INDEX_SECTORS_720K,
                         FIRST_UNIT_720K,
                         LAST_UNIT_720K,
                         MEDIA_720K,
                         static_cast<long>(TOTAL_SECTORS_720K) * SECTOR_SIZE,
                         index_720k,
                         "720k"};
const Geometry geo144 = {2,
                         SECTORS_PER_TRACK_1_44_MB,
                         TOTAL_SECTORS_1_44_MB,
                         INDEX_SECTORS_1_44_MB,
                         FIRST_UNIT_1_44_MB,
                         LAST_UNIT_1_44_MB,
                         MEDIA_1_44_MB,
                         static_cast<long>(TOTAL_SECTORS_1_44_MB) * SECTOR_SIZE,
                         index_1_44_mb,
                         "1.44MB"};
}  // namespace

// The records are static, so the pointer stays valid and must not be freed. Any other type gives
// null, including the 0 that recognise_boot_sector returns for a foreign disk.
const Geometry* geometry(int floppy_typ) {
    if (floppy_typ == 1) return &geo720;
    if (floppy_typ == 2) return &geo144;
    return nullptr;
}

const Geometry* geometry_for_size(long long bytes) {
    if (bytes == geo720.image_size) return &geo720;
    if (bytes == geo144.image_size) return &geo144;
    return nullptr;
}

const char* size_name(int floppy_typ) {
    const Geometry* g = geometry(floppy_typ);
    return g ? g->name : "";
}

int Geometry::index_entries() const { return index_sectors * ENTRIES_PER_SECTOR; }

// On false, out is left as it was. The has_unit test must come before the table access, because
// the unit number is used directly as the row index.
bool unit_addresses(int unit, int floppy_typ, int32_t out[4]) {
    const Geometry* g = geometry(floppy_typ);
    if (!g || !g->has_unit(unit)) return false;
    const int32_t* row = floppy_typ == 1 ? adresses_720k[unit] : adresses_1_44_mb[unit];
    for (int j = 0; j < 4; ++j) out[j] = row[j];
    return true;
}

// Unlike geometry(), this and index_length treat every type other than 1 as 1.44MB, so neither can
// meet a null record.
const int32_t* index_table(int floppy_typ) { return geometry(floppy_typ == 1 ? 1 : 2)->index; }

int index_length(int floppy_typ) { return geometry(floppy_typ == 1 ? 1 : 2)->index_sectors; }

// Cylinder and head count from 0, sector from 1. No floppy type is asked for: both disk sizes are
// converted with the same sectors per track, which need not match the disk's own track length.
// chs_to_linear is the inverse.
CHS linear_to_chs(int L) {
    CHS c;
    c.cylinder = static_cast<uint16_t>(L / (CHS_SECTORS_PER_TRACK * HEADS));
    c.head = static_cast<uint16_t>((L / CHS_SECTORS_PER_TRACK) % HEADS);
    c.sector = static_cast<uint16_t>(L % CHS_SECTORS_PER_TRACK + 1);
    return c;
}

int chs_to_linear(uint16_t cylinder, uint16_t sector, uint16_t head) {
    // Sector 1 on cylinder 0, head 0 gives 0. A sector number of 0 would give -1 there, as the
    // range is not checked.
    return (cylinder * HEADS + head) * CHS_SECTORS_PER_TRACK + sector - 1;
}

long long chs_offset(uint16_t cylinder, uint16_t sector, uint16_t head) {
    return static_cast<long long>(chs_to_linear(cylinder, sector, head)) * SECTOR_SIZE;
}

int recognise_boot_sector(const unsigned char sec[512]) {
    if (sec[3] != 'Z' || sec[4] != 'O' || sec[5] != 'V') return 0;
    // Any media byte other than the 720k one counts as 1.44MB, so 0 is returned only when the
    // letters are missing.
    return sec[21] == MEDIA_720K ? 1 : 2;
}

// Stops at a zero byte or at the first space after a visible character, so "AB CD" gives "AB".
// Leading spaces are kept, and a field of 11 spaces comes back whole.
std::string decode_name(const unsigned char raw[11]) {
    std::string name;
    bool seen_non_space = false;
    for (int i = 0; i < 11 && raw[i] != 0; ++i) {
        if (raw[i] == ' ' && seen_non_space) break;
        if (raw[i] != ' ') seen_non_space = true;
        name.push_back(static_cast<char>(raw[i]));
    }
    return name;
}

void decode_entry(const unsigned char e[32], files& out) {
    std::memset(&out, 0, sizeof out);
    out.typ = static_cast<char>(e[0]);
    const std::string name = decode_name(e + 1);
    std::memcpy(out.name, name.data(), name.size());
    // The name can fill all 11 bytes, so out.name needs room for 12.
    out.name[name.size()] = 0;
    // The record count has its high part first, the reverse of the unit slots below, hence the
    // swapped arguments.
    out.groesse = static_cast<uint16_t>(decode_unit(e[15], e[14]));
    for (int s = 0; s < 8; ++s)
        out.adressen[s] = static_cast<uint16_t>(decode_unit(e[16 + 2 * s], e[17 + 2 * s]));
    out.id = 0;
}

// The name is cut at 11 characters or at a zero byte and padded with spaces. All eight units are
// read, so the caller must fill the unused ones too.
void encode_entry(unsigned char e[32], char typ, const std::string& name, int records, const int units[8]) {
    std::memset(e, 0, 32);
    e[0] = static_cast<unsigned char>(typ);
    size_t n = 0;
    while (n < name.size() && n < 11 && name[n] != 0) ++n;
    for (size_t i = 0; i < 11; ++i) e[1 + i] = i < n ? static_cast<unsigned char>(name[i]) : ' ';
    // bytes 12 and 13 stay 0; the record count uses the same two-byte rule as the unit slots
    // (high part in byte 14, low part in byte 15).
    encode_unit(records, e[15], e[14]);
    for (int s = 0; s < 8; ++s) encode_unit(units[s], e[16 + 2 * s], e[17 + 2 * s]);
}

int decode_unit(unsigned char b0, unsigned char b1) { return b0 + 10 * b1; }

// Uses the smallest high part that lets the rest fit in a byte. 255 gives b0 = 255, b1 = 0; 256
// gives 246 and 1; 300 gives 250 and 5, read back as 250 + 10 * 5. Values out of range are clamped
// without notice, so callers that must not lose a number check it first.
void encode_unit(int unit, unsigned char& b0, unsigned char& b1) {
    if (unit < 0) unit = 0;
    if (unit > MAX_ENCODABLE) unit = MAX_ENCODABLE;
    int high = unit <= 255 ? 0 : (unit - 255 + 9) / 10;
    b1 = static_cast<unsigned char>(high);
    b0 = static_cast<unsigned char>(unit - 10 * high);
}

}  // namespace zov
