#pragma once
// Reading a whole Zov disk: the index into a table of entries, then every file assembled from
// the sectors its allocation units name.
//
// - Index sectors are read in index order, every one of them; entries whose type is neither 1 nor
//   2 are passed over (they do not end the index).
// - Consecutive used entries with the same name (byte for byte) form one file: the later entry's
//   data follows the earlier one's; the file takes the type of the run's last entry.
// - A run of any length is joined (a program of 1 MB is 64 entries); each entry gives at most
//   what its eight slots hold (16384 bytes), whatever its record count says, so a file's buffer
//   is bounded by the disk's index, never by a record count.
// - Each entry contributes record count x 128 bytes from its slots, slot 0 first; a slot holding 0
//   ends the entry's slots. A sector contributes 512 bytes, or the rest of the entry's length for
//   the last one; sectors beyond the length are not read.
// - A unit that is not in the address map is reported and contributes no bytes: the file is
//   stored shorter (with type 0 nothing resolves, so every file is empty), never padded with
//   bytes that look like program text.
// - A data sector that cannot be read is reported and its bytes are filled with spaces (0x20),
//   so the file keeps its recorded length and every later byte keeps its offset.
// - An unreadable index sector ends the read with a failure: no entries, no files.
// - Progress: one step per sector read (index sectors first, then data sectors; the total grows
//   once the index is known). When the callback returns false the read stops after that sector
//   with `cancelled` set; the files completed so far are in the result.
#include <string>
#include <vector>

#include "app/messages.h"
#include "disk/layout.h"
#include "disk/progress.h"
#include "disk/sector_device.h"

namespace zov {

constexpr unsigned char MISSING_BYTE = 0x20;  // fill for bytes that could not be read

struct DiskFile {
    std::string name;
    char typ = 1;  // type byte of the run's last entry
    std::vector<unsigned char> data;
};

enum class ReadProblemKind {
    UnknownUnit,     // `value` = the unit number that is not in the address map
    BadSector,       // `value` = linear sector of a data sector that could not be read
    BadIndexSector,  // `value` = linear sector of the index sector; the read has ended
};

struct ReadProblem {
    ReadProblemKind kind;
    std::string name;  // the file concerned (empty for BadIndexSector)
    int value;
    int entry = -1;  // index into ReadResult::entries of the entry concerned (-1 for BadIndexSector)
};

// A problem as a message ("Datei BOHRUNG: Sektor 77 kann nicht gelesen werden"); `at_entry` names
// the entry as well, as the window lists them ("Datei "BOHRUNG", Eintrag 2: Sektor 77 defekt").
Problem read_problem(const ReadProblem& p, bool at_entry = false);

struct ReadResult {
    bool ok = false;                    // false for an unreadable index sector or a cancelled read
    bool cancelled = false;             // the progress callback asked the read to stop
    std::vector<files> entries;         // decoded used entries in index order (at most 256)
    std::vector<DiskFile> disk_files;   // assembled files in index order
    std::vector<ReadProblem> problems;  // in the order they happened
};

// Live reports while a disk is read; every method has an empty default.
struct ReadObserver {
    virtual ~ReadObserver() = default;
    // Index sector m (0-based) of n was read (L its linear sector); a good moment to repaint.
    virtual void index_sector_done(int /*m*/, int /*n*/, int /*L*/) {}
    // Entry i (index into ReadResult::entries) of the file `name` is being assembled.
    virtual void file_started(const std::string& /*name*/, int /*entry*/) {}
    // A data sector was read (ok) or could not be read.
    virtual void data_sector_done(int /*L*/, bool /*ok*/) {}
    // Each problem as it happens (also stored in ReadResult::problems).
    virtual void problem(const ReadProblem& /*p*/) {}
    // A file is complete (its last entry assembled), before the next entry is read.
    virtual void file_done(const DiskFile& /*f*/) {}
};

// floppy_typ 1 reads the 720 KB index; 2 and 0 (not recognised) read the 1.44 MB index. With
// type 0 no unit is in the address map, so every used slot is reported.
ReadResult read_disk(SectorDevice& dev, int floppy_typ, ReadObserver* obs = nullptr,
                     const Progress& progress = {});

}  // namespace zov
