#pragma once
// Zov disk layout: geometry of both disk sizes, the address map of the data area, the index
// sectors, linear sector <-> cylinder/sector/head, boot sector recognition and the 32-byte
// index entries.
//
// Floppy type codes: 0 = not a Zov disk (or boot sector unreadable), 1 = 720 KB, 2 = 1.44 MB.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zov {

// The numbers of both disk sizes; everything else (the geometry, the address maps, the index
// tables) is made from these. No other file states a disk's size: it asks its Geometry.
constexpr int FIRST_UNIT_720K = 5, LAST_UNIT_720K = 348, INDEX_SECTORS_720K = 13;
constexpr int FIRST_UNIT_1_44_MB = 10, LAST_UNIT_1_44_MB = 697, INDEX_SECTORS_1_44_MB = 12;
constexpr int SECTOR_SIZE = 512;
constexpr int CYLINDERS = 80, HEADS = 2;  // both sizes
constexpr int SECTORS_PER_TRACK_720K = 9, SECTORS_PER_TRACK_1_44_MB = 18;
constexpr int TOTAL_SECTORS_720K = CYLINDERS * HEADS * SECTORS_PER_TRACK_720K;        // 1440
constexpr int TOTAL_SECTORS_1_44_MB = CYLINDERS * HEADS * SECTORS_PER_TRACK_1_44_MB;  // 2880
// The most sectors any Zov disk has: the bound of every sector loop that does not know the size yet.
constexpr int MAX_TOTAL_SECTORS = TOTAL_SECTORS_1_44_MB;
constexpr unsigned char MEDIA_720K = 0xF9, MEDIA_1_44_MB = 0xF0;

struct Geometry {
    int floppy_typ;         // 1 or 2
    int sectors_per_track;  // 9 or 18
    int total_sectors;      // 1440 or 2880
    int index_sectors;      // length of the index table
    int first_unit;         // first data unit
    int last_unit;          // last data unit
    unsigned char media;    // boot sector byte 21: 0xF9 or 0xF0
    long image_size;        // 737280 or 1474560
    const int32_t* index;   // linear sectors of the index sectors in index order (index_sectors)
    const char* name;       // "720k" or "1.44MB", as the settings and messages name the size

    int units() const { return last_unit - first_unit + 1; }
    int index_entries() const;  // index_sectors x ENTRIES_PER_SECTOR
    bool has_unit(int u) const { return u >= first_unit && u <= last_unit; }
};

// Geometry of floppy type 1 or 2; nullptr for any other value.
const Geometry* geometry(int floppy_typ);
// Geometry of a disk or image of `bytes` bytes; nullptr for any other size.
const Geometry* geometry_for_size(long long bytes);
// "720k" or "1.44MB" for floppy type 1 or 2, "" for any other value.
const char* size_name(int floppy_typ);

constexpr int UNIT_SIZE = 2048;  // one allocation unit: four sectors
constexpr int ENTRY_SIZE = 32;
constexpr int ENTRIES_PER_SECTOR = 16;
constexpr int UNITS_PER_ENTRY = 8;  // 16384 bytes per index entry
constexpr int RECORD_SIZE = 128;
constexpr unsigned char EMPTY_BYTE = 0xE5;  // empty index entries and formatted sectors
constexpr int MAX_INDEX_ENTRIES = 256;      // size of the decoded index table

}  // namespace zov

// Address map: one row of four byte addresses per unit number; rows below the first data unit
// hold -1. Index tables: linear sector numbers of the index sectors in index order, ended by -1.
// All four are constant-initialised from the data-sequence rule at compile time.
extern const int32_t adresses_1_44_mb[zov::LAST_UNIT_1_44_MB + 1][4];
extern const int32_t adresses_720k[zov::LAST_UNIT_720K + 1][4];
extern const int32_t index_1_44_mb[zov::INDEX_SECTORS_1_44_MB + 1];
extern const int32_t index_720k[zov::INDEX_SECTORS_720K + 1];

// One decoded index entry.
struct files {
    char typ;              // file type byte (1 program, 2 subprogram)
    char name[12];         // up to 11 characters and a terminating NUL
    uint16_t groesse;      // record count (length / 128)
    uint16_t adressen[8];  // unit numbers of slots 0..7, 0 = empty slot
    int32_t id;            // not used by the floppy code
};

namespace zov {

// Four byte addresses of `unit` on a disk of `floppy_typ` (its first_unit..last_unit).
// Returns false and leaves `out` untouched for any other unit or type.
bool unit_addresses(int unit, int floppy_typ, int32_t out[4]);

// Index table of a floppy type: index_720k for 1, index_1_44_mb for anything else (also 0), and
// its length (the -1 that ends the table not counted). Loops run to the length.
const int32_t* index_table(int floppy_typ);
int index_length(int floppy_typ);

struct CHS {
    uint16_t cylinder, sector, head;
};
// 18 sectors per track for both disk sizes; the triple only carries L to the sector access.
constexpr int CHS_SECTORS_PER_TRACK = SECTORS_PER_TRACK_1_44_MB;
CHS linear_to_chs(int L);
int chs_to_linear(uint16_t cylinder, uint16_t sector, uint16_t head);
// Byte offset of the sector a triple names on a drive or image: L x 512.
long long chs_offset(uint16_t cylinder, uint16_t sector, uint16_t head);

// 0 without "ZOV" at bytes 3..5; 1 when byte 21 is 0xF9; 2 for any other media byte.
int recognise_boot_sector(const unsigned char sec[512]);

// The name as the index keeps it: the 11 bytes up to the first NUL, cut at the first space that
// follows a non-space character (leading spaces stay; 11 spaces stay 11 spaces).
std::string decode_name(const unsigned char raw[11]);

// Decodes one 32-byte entry (type, name, record count, eight unit slots; id set to 0). Does not
// judge the type byte: the caller decides whether the entry is used (type 1 or 2).
void decode_entry(const unsigned char e[32], files& out);

// Builds one 32-byte entry: type, name (cut to 11 bytes, filled with spaces), bytes 12/13 zero,
// record count in bytes 14/15 and units[0..7] in the slots (0 = empty), both with encode_unit.
void encode_entry(unsigned char e[32], char typ, const std::string& name, int records, const int units[8]);

// Two-byte numbers of the index ("ten, not 256"): value = b0 + 10 * b1.
int decode_unit(unsigned char b0, unsigned char b1);

// Encoding used for unit numbers and record counts:
//   0..255          b0 = value, b1 = 0
//   256..2805       b1 = the smallest second byte that brings b0 down to 255 or less,
//                   i.e. b1 = ceil((value - 255) / 10), b0 = value - 10 * b1 (so b0 is 246..255)
// decode_unit(encode_unit(v)) == v for every v in 0..2805 (all units of both disk sizes).
// Values outside 0..2805 are clamped into that range.
void encode_unit(int unit, unsigned char& b0, unsigned char& b1);
constexpr int MAX_ENCODABLE = 255 + 10 * 255;

}  // namespace zov
