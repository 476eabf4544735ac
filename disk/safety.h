#pragma once
// Safety copies: before a command overwrites a disk or image that holds Zov programs, the whole
// disk is kept as an image file in a folder of its own.
//
// - Only a disk that holds programs is kept: an empty Zov disk, a disk that is not a Zov disk and
//   a disk whose boot sector or index cannot be read leave nothing (the status says which).
// - The copy is the disk sector by sector (1440 or 2880 sectors as its boot sector says); a data
//   sector that cannot be read is kept as the image maker's "DEFEKTER SEKTOR" marker.
// - Names are "YYYY-MM-DD_HH-MM-SS_<drive>.img" (local time), so they sort by age; only files of
//   that form are ever removed, oldest first, so that at most `keep` remain.
// - Copies are written through a temporary file and a rename, like every image.
#include <ctime>
#include <string>
#include <vector>

#include "disk/progress.h"
#include "disk/sector_device.h"

namespace zov {

constexpr int SAFETY_KEEP = 50;

// $XDG_DATA_HOME/zovfloppy/sicherung, else ~/.local/share/zovfloppy/sicherung.
std::string default_safety_dir();

enum class SafetyStatus { Saved, Empty, NotZov, Unreadable, Failed, Cancelled };

struct SafetyResult {
    SafetyStatus status = SafetyStatus::Failed;
    std::string path;   // Saved: the copy
    int programs = 0;   // index entries in use on the disk
    std::string error;  // Failed: short German reason
};

// progress(done, total) while the disk is read; false stops the copy (status Cancelled, nothing kept).
SafetyResult make_safety_copy(SectorDevice& src, const std::string& dir, const std::string& drive_label,
                              std::time_t now, int keep = SAFETY_KEEP, const Progress& progress = {});

// The copies in `dir`, newest first (full paths).
std::vector<std::string> list_safety_copies(const std::string& dir);

// German text for the status bar or the command line.
std::string describe(const SafetyResult& r);

}  // namespace zov
