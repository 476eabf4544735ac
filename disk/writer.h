#pragma once
// Writing a list of files onto a Zov disk.
//
// Units are handed out from the first data unit on, in the files' order, each file taking
// consecutive units; entries are packed into the index without holes, sixteen per index sector.
// - A file longer than 18432 bytes is skipped (reported) and takes no entry.
// - A file of up to 16384 bytes takes one entry; one of 16385..18432 bytes takes two consecutive
//   entries of the same name: the first with units 1..8 and 128 records, the second with the
//   remaining units and its own record count. The reader joins them again.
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

#include "disk/layout.h"
#include "disk/progress.h"
#include "disk/sector_device.h"

namespace zov {

constexpr size_t MAX_WRITE_FILE = 18432;     // larger files are skipped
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

struct WritePlan {
    int floppy_typ = 0;
    std::vector<PlannedEntry> entries;
    std::vector<int> too_big;      // files over 18432 bytes: skipped
    std::vector<int> not_fitting;  // files for which units or index entries run out
    int units_used = 0;
    bool fits() const { return not_fitting.empty(); }
};

// Allocation without touching any disk. A file that does not fit is listed and the following
// files are tried with the space that is left. floppy_typ must be 1 or 2 (else an empty plan).
WritePlan plan_write(const std::vector<WriteFile>& files, int floppy_typ);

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
                       WriteObserver* obs = nullptr, const Progress& progress = {});

// Sectors a run of `plan` writes: the data sectors of its entries and every index sector.
int planned_sectors(const WritePlan& plan);

}  // namespace zov
