#pragma once
// Safety copies: before a command overwrites a disk or image that holds Zov programs, the whole
// disk is kept as an image file in a folder of its own.
//
// - Only a disk that holds programs is kept: an empty Zov disk, a disk that is not a Zov disk and
//   a disk whose boot sector or index cannot be read leave nothing (the status says which).
// - The copy is the disk sector by sector (1440 or 2880 sectors as its boot sector says); a data
//   sector that cannot be read is kept as the image maker's "DEFEKTER SEKTOR" marker.
// - Names are "YYYY-MM-DD_HH-MM-SS_<drive>.img" (local time). The folder keeps a record of the
//   copies the program made (".zovfloppy-sicherungen": name, device, inode, size and time of each,
//   oldest first, updated under a lock). Only the oldest recorded copies beyond the last `keep`
//   are removed, and only while the file there is still the one recorded: the copy just made is
//   never removed, a wrong clock (names dated in the future) does not matter, and a file the
//   program did not make (an image the user named like a copy, a copy replaced by another file)
//   is never touched. Without a readable record nothing is removed.
// - Copies are written through a temporary file and a rename, like every image.
#include <ctime>
#include <string>
#include <vector>

#include "app/messages.h"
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

// The same in two steps, so that the copy can be written while the caller prepares its change:
// the disk read into `image` (status Saved when it is to be kept, else why not; progress and
// cancelling as above), then the copy written and recorded, on the medium when it returns.
SafetyResult read_for_safety_copy(SectorDevice& src, std::vector<unsigned char>& image,
                                  const Progress& progress = {});
SafetyResult keep_safety_copy(const std::vector<unsigned char>& image, int programs, const std::string& dir,
                              const std::string& drive_label, std::time_t now, int keep = SAFETY_KEEP);

// The copies in `dir`, newest first (full paths): those of the record, newest made first, then
// other files named like copies (made before the record was kept), by name.
std::vector<std::string> list_safety_copies(const std::string& dir);

// What became of the safety copy, for the status bar or the command line.
Problem safety_problem(const SafetyResult& r);
std::string describe(const SafetyResult& r);

}  // namespace zov
