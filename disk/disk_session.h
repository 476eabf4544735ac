#pragma once
// One writing command's access to a disk ("auf Diskette speichern", "Formatieren", "Image
// schreiben"), with what every such command does around the write:
//
// - A safety copy of the disk as it was, when it holds Zov programs (disk/safety.h).
// - Drives and image files are written in place through the sector access; the image of an
//   emulator slot is held in memory and replaced as a whole at the end (temporary file, flush,
//   rename, flush the folder), made formatted first when the slot holds none.
// - Every written sector is recorded, so that verify() can read it back from the medium.
#include <ctime>
#include <memory>
#include <string>

#include "disk/emulator.h"
#include "disk/safety.h"
#include "disk/sector_device.h"
#include "disk/verify.h"

namespace zov {

class DiskSession {
  public:
    // `path` is the drive or image; `slot` true when it is an emulator slot image, which is made
    // formatted with `create_typ` (1 or 2) when missing. false with a German reason in `err`.
    bool open(const std::string& path, bool slot, int create_typ, std::string* err = nullptr);
    // The disk as it is now (before any write through device()).
    SectorDevice& current();
    // Writes through here are recorded.
    SectorDevice& device() { return *rec_; }
    SafetyResult safety_copy(const std::string& dir, const std::string& drive_label, std::time_t now);
    // The disk was formatted through another handle: verify() then compares every sector with a
    // freshly formatted disk of `floppy_typ`.
    void expect_formatted(int floppy_typ);
    // Slot images: replaces the file. Drives and images: nothing left to do.
    bool finish(std::string* err = nullptr);
    // Reads back every written sector; `floppy_typ` names the programs in the report.
    VerifyResult verify(int floppy_typ);
    bool slot() const { return static_cast<bool>(slot_); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::unique_ptr<SlotImage> slot_;
    std::unique_ptr<PathDevice> dev_;
    std::unique_ptr<RecordingDevice> rec_;
};

}  // namespace zov
