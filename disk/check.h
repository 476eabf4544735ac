#pragma once
// Checking a whole Zov disk: the boot sector against the image size, every index entry and the
// data sectors, reported as a list of problems with kinds, never as text built while checking.
//
// - The boot sector must be readable and say "ZOV"; otherwise that is the only problem.
// - An image file whose size is not the size the boot sector names (a 720k image whose boot
//   sector says 1.44MB) is a problem of its own: the index and units would be read and written
//   in the other layout's places. Its entries are still checked, in the boot sector's layout.
// - Index sectors are read in index order; used entries (type 1 or 2) are checked one by one:
//   the name rule, each unit inside the address map, no unit after an empty slot (the reader
//   stops there), no unit used twice, a record count the entry's units can hold.
// - Files: consecutive same-named entries form one file (a run: how a program over 16384 bytes
//   is kept) and must agree in type; a name that returns after another file makes two files of
//   one name. Every entry of a run but the last must be a whole piece (8 units, 128 records),
//   else the parts would not join at the places the controller expects; the entries of a run must
//   stand next to each other in the index (no empty entry between them). Runs are listed
//   (`runs`) whether or not they are sound.
// - Data sectors are read through the reader; a sector that cannot be read is a problem.
// - Problems come in index order (then the data sectors in file order).
#include <string>
#include <vector>

#include "app/messages.h"
#include "disk/sector_device.h"

namespace zov {

enum class DiskProblemKind {
    BootSectorUnreadable,   // sector 0 cannot be read (the only problem)
    NotZovDisk,             // no "ZOV" in the boot sector (the only problem)
    SizeDisagrees,          // `size` bytes of image, the boot sector names `expected_size`
    IndexSectorUnreadable,  // `index_sector`
    BadName,                // the name breaks the name rule
    UnitOutsideMap,         // `unit` is not in the address map (`first_unit`..`last_unit`)
    UnitAfterGap,           // `unit` in `slot` follows an empty slot and is not read
    UnitUsedTwice,          // `unit` also used by the entry `other_*`
    TooManyRecords,         // `records` do not fit into `units` units (at most `max_records`)
    TypeChangesInRun,       // continues the previous entry's file with another type
    NameTwice,              // a second file of this name; the first is at `other_*`
    DataSectorUnreadable,   // data sector `sector` of the file `name`
    RunPartNotWhole,        // not the run's last entry, but only `records` records in `units` units
    RunNotAdjacent,         // continues the file of the previous used entry across `units` empty entries
};

// A file kept in more than one index entry.
struct DiskRun {
    std::string name;
    int entries = 0;
    long long bytes = 0;  // the records of all its entries x 128
};

struct DiskProblem {
    DiskProblemKind kind = DiskProblemKind::NotZovDisk;
    int index_sector = -1;  // linear sector of the entry's index sector (-1: none)
    int entry = -1;         // entry 0..15 within that sector (-1: none)
    int unit = 0;           // the unit concerned (0: none)
    std::string name;       // the entry's or file's name
    // Details of some kinds:
    int slot = -1;
    int sector = -1;
    int records = 0, units = 0, max_records = 0;
    int first_unit = 0, last_unit = 0;
    int other_index_sector = -1, other_entry = -1;
    std::string other_name;
    long long size = -1, expected_size = -1;
};

struct DiskCheck {
    int floppy_typ = 0;     // from the boot sector; 0 when it is unreadable or no Zov disk
    size_t file_count = 0;  // files the reader assembled
    std::vector<DiskProblem> problems;
    std::vector<DiskRun> runs;  // files in more than one entry, in index order
    bool ok() const { return problems.empty(); }
};

// Checks the disk on `dev`. `image_size` is the size of an image file in bytes, -1 for a drive
// (then the size is not checked).
// `already_read`: the reader's result of this disk when the caller has it (its data sector
// problems are taken over instead of reading every data sector again).
struct ReadResult;
DiskCheck check_disk(SectorDevice& dev, long long image_size = -1, const ReadResult* already_read = nullptr);

// The boot sector, the image size and the index only, without reading the data sectors: for a
// write that replaces every file of the disk, where the old files' sectors no longer matter.
// `file_count` stays 0.
DiskCheck check_disk_layout(SectorDevice& dev, long long image_size = -1);

// Problems no rewrite may get past, not even when the user insists: the disk would be written in
// the wrong layout or over an index that cannot be read.
bool blocks_rewrite(const DiskProblem& p);

// true when an image of `image_size` bytes (-1: a drive, unknown) has the size the boot sector's
// floppy type names.
bool image_size_agrees(int floppy_typ, long long image_size);

// "1 Datei in mehreren Indexeinträgen (lange Programme): BIG (4 Einträge)"; empty without runs.
Problem disk_runs_problem(const std::vector<DiskRun>& runs);
std::string disk_runs_text(const std::vector<DiskRun>& runs, const NameText& name_text = {});

// A problem as a message, e.g. "Sektor 77, Eintrag 0 (A): Einheit 698 liegt ausserhalb der
// Adresstabelle (10..697)"; the names go in through `name_text`.
Problem disk_problem(const DiskProblem& p);
std::string disk_problem_text(const DiskProblem& p, const NameText& name_text = {});

}  // namespace zov
