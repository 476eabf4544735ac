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
// - Copies are written through a temporary file and a rename, like every image. An image file
//   that is about to be replaced as a whole (a new file renamed over its name) can instead keep
//   its old file as the copy: a second name for it in the folder, made only where nothing else
//   can change that file afterwards (see keep_safety_copy); otherwise the copy is written.
// - The copy is on the medium (its data and its name) before keep_safety_copy reports it kept;
//   removing old copies and flushing the record may follow after that report (`on_kept`).
#include <ctime>
#include <functional>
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
    std::string path;     // Saved: the copy
    int programs = 0;     // index entries in use on the disk
    std::string error;    // Failed: short German reason
    bool linked = false;  // Saved: the copy is the image's old file under a second name
};

// progress(done, total) while the disk is read; false stops the copy (status Cancelled, nothing kept).
SafetyResult make_safety_copy(SectorDevice& src, const std::string& dir, const std::string& drive_label,
                              std::time_t now, int keep = SAFETY_KEEP, const Progress& progress = {});

// The same in two steps, so that the copy can be written while the caller prepares its change:
// the disk read into `image` (status Saved when it is to be kept, else why not; progress and
// cancelling as above), then the copy written and recorded, on the medium when it returns.
SafetyResult read_for_safety_copy(SectorDevice& src, std::vector<unsigned char>& image,
                                  const Progress& progress = {});
//
// `link_from`: an open descriptor of the image file that `image` was read from, under its lock,
// or -1. The copy is then that file itself, given a name in `dir` (no data written), when it is a
// regular file of the user's own with this one name, no other name, no extended attributes (ACLs
// among them), no more permissions than a new copy would get, the size of `image`, on the same
// file system; otherwise the copy is written. The caller must then replace the image by a rename
// and never write that file again.
// `on_kept`, when given, is called once the copy is on the medium (or failed), before old copies
// are removed and the record is flushed; the caller may go on from there.
SafetyResult keep_safety_copy(const std::vector<unsigned char>& image, int programs, const std::string& dir,
                              const std::string& drive_label, std::time_t now, int keep = SAFETY_KEEP,
                              int link_from = -1,
                              const std::function<void(const SafetyResult&)>& on_kept = {});

// The copies in `dir`, newest first (full paths): those of the record, newest made first, then
// other files named like copies (made before the record was kept), by name.
std::vector<std::string> list_safety_copies(const std::string& dir);

// What became of the safety copy, for the status bar or the command line.
Problem safety_problem(const SafetyResult& r);
std::string describe(const SafetyResult& r);

}  // namespace zov
