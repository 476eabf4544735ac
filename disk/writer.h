#pragma once
// Writing a list of files onto a Zov disk.
//
// Units are handed out from the first data unit on, in the files' order, each file taking
// consecutive units; entries are packed into the index without holes, sixteen per index sector.
// - Without `large`, a file longer than 18432 bytes is skipped (reported) and takes no entry.
// - A file of up to 16384 bytes takes one entry; a longer one a run of consecutive entries of the
//   same name, 8 units (16384 bytes, 128 records) each, the last with the rest and its own record
//   count. The reader joins them again. Without `large` such runs have at most two entries
//   (16385..18432 bytes); with `large` a file of any size is written so, as far as the disk holds it.
// - Record count = length / 128 rounded up: a file whose length is not a multiple of 128 (a
//   document added to a project keeps no fill) reads back whole, followed by zero bytes up to
//   the end of its last record; program files always are whole records and read back unchanged.
// - Bytes of the last sector beyond the end of the file are written as 0x00.
// - Unit numbers above 255 use encode_unit's two-byte encoding (layout.h).
// Nothing is written unless every file (except the skipped ones) fits: data units and index
// entries. Writing order: for each index sector, the data sectors of its entries, then the index
// sector itself; every index sector of the table is written (unused entries 0xE5). A failed data
// sector is reported and writing goes on; a failed index sector stops the run. The device is
// flushed before success is reported.
// Progress: one step per sector written (data and index). When the callback returns false the
// run stops before the next file: the files written so far keep their entries, every later
// entry and index sector is written empty, so the disk reads back as exactly those files
// (never an old entry pointing at units that now hold new data).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/messages.h"
#include "disk/layout.h"
#include "disk/progress.h"
#include "disk/sector_device.h"

namespace zov {

constexpr size_t MAX_WRITE_FILE = 18432;     // larger files are skipped unless `large` is asked for
constexpr unsigned char SECTOR_FILL = 0x00;  // bytes of the last sector beyond the file's end

struct WriteFile {
    std::string name;  // at most 11 characters are stored
    char typ = 1;
    std::vector<unsigned char> data;
};

struct PlannedEntry {
    int file = 0;       // index into the input list
    int index_pos = 0;  // position m in the index table
    int slot = 0;       // entry 0..15 within that index sector
    int records = 0;
    int units[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    size_t offset = 0;  // first byte of the file held by this entry
    size_t length = 0;  // bytes of the file held by this entry
    bool last_of_file = true;
};

// What a file that does not fit needed, and what was left when its turn came.
struct Shortfall {
    int file = 0;          // index into the input list
    int units = 0;         // units the file needs
    int entries = 0;       // index entries the file needs
    int units_left = 0;    // units still free when its turn came
    int entries_left = 0;  // index entries still free when its turn came
};

struct WritePlan {
    int floppy_typ = 0;
    bool large = false;
    std::vector<PlannedEntry> entries;
    std::vector<int> too_big;           // files over 18432 bytes without `large`: skipped
    std::vector<int> not_fitting;       // files for which units or index entries run out
    std::vector<Shortfall> shortfalls;  // one per not_fitting file, same order
    int units_used = 0;
    int units_needed = 0;    // units all files but the skipped ones need together
    int entries_needed = 0;  // index entries all files but the skipped ones need together
    int units_free = 0;      // data units of the disk
    int entries_free = 0;    // index entries of the disk
    bool fits() const { return not_fitting.empty(); }
    // How many units and index entries are missing for everything to fit (0 when it fits).
    int units_short() const { return units_needed > units_free ? units_needed - units_free : 0; }
    int entries_short() const { return entries_needed > entries_free ? entries_needed - entries_free : 0; }
};

// Allocation without touching any disk. A file that does not fit is listed and the following
// files are tried with the space that is left. floppy_typ must be 1 or 2 (else an empty plan).
// `large`: files over 18432 bytes are planned as runs instead of being skipped.
WritePlan plan_write(const std::vector<WriteFile>& files, int floppy_typ, bool large = false);
// The same from the files' lengths alone.
WritePlan plan_lengths(const std::vector<size_t>& lengths, int floppy_typ, bool large = false);

// Whether the plan's files fit and how full the disk gets, e.g. "passt, 67 % von 704512 Bytes
// belegt" or "passt nicht, es fehlen 12 Einheiten (24576 Bytes)"; skipped programs are named.
Problem capacity_problem(const WritePlan& plan);
std::string capacity_text(const WritePlan& plan);

// Units and index entries a file of `length` bytes takes (0 bytes: one entry, no unit).
int units_for(size_t length);
int entries_for(size_t length);

// Bytes a disk of `floppy_typ` holds in its data units (704512 for 720k, 1409024 for 1.44MB).
size_t disk_capacity(int floppy_typ);

// What a disk write does with one program of `length` bytes, judged without a disk.
enum class SizeFit {
    Fits,           // written as it is
    NeedsLarge,     // over 18432 bytes: skipped unless large programs are written
    TooBigForDisk,  // larger than the data units of a 1.44MB disk: never written
};
SizeFit size_fit(size_t length, bool large);

// One German sentence for a file that does not fit, e.g. "BIG braucht 200 Einheiten (409600
// Bytes), frei sind noch 150: es fehlen 50 Einheiten (102400 Bytes)". Names are bytes as stored.
Problem shortfall_problem(const std::vector<WriteFile>& files, const Shortfall& s);
// The same with the name and length given.
Problem shortfall_problem(const std::string& name, size_t length, const Shortfall& s);
std::string shortfall_text(const std::vector<WriteFile>& files, const Shortfall& s,
                           const NameText& name_text = {});
std::string shortfall_text(const std::string& name, size_t length, const Shortfall& s);

enum class WriteStatus {
    Ok,
    NotFormatted,       // floppy_typ not 1 or 2: nothing written
    DoesNotFit,         // nothing written; see not_fitting
    DataSectorsFailed,  // everything tried; failed_data_sectors > 0
    IndexSectorFailed,  // stopped at failed_index_sector; later index sectors not written
    FlushFailed,        // all writes returned, but the medium did not confirm them
    Cancelled,          // stopped on request; `files_written` files are on the disk, the rest not
};

struct WriteResult {
    WriteStatus status = WriteStatus::Ok;
    int failed_data_sectors = 0;
    int failed_index_sector = -1;          // linear sector
    std::vector<std::string> skipped;      // names of files over 18432 bytes
    std::vector<std::string> not_fitting;  // names of files that did not fit
    int files_written = 0;                 // files whose every entry was written
    int sectors = 0;                       // sectors the run writes in all (data and index)
};

// Structured events in writing order; every method has an empty default.
struct WriteObserver {
    virtual ~WriteObserver() = default;
    virtual void index_begin(int /*m*/, int /*L*/) {}
    // Before the first written file that follows it (or in the index sector where it would go).
    virtual void file_skipped(const std::string& /*name*/, size_t /*length*/) {}
    // One data sector at byte address `address` was written (ok) or failed.
    virtual void data_sector(int32_t /*address*/, bool /*ok*/) {}
    // After the last entry of a file; `length` is the file's whole length in bytes.
    virtual void file_done(const std::string& /*name*/, size_t /*length*/) {}
    virtual void index_written(int /*m*/, int /*L*/, bool /*ok*/) {}
};

WriteResult write_disk(SectorDevice& dev, int floppy_typ, const std::vector<WriteFile>& files,
                       WriteObserver* obs = nullptr, const Progress& progress = {}, bool large = false);

// Sectors a run of `plan` writes: the data sectors of its entries and every index sector.
int planned_sectors(const WritePlan& plan);

}  // namespace zov
