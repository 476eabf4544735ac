/*
 * Gives a writing command one recorded device over two kinds of storage: a slot image in memory,
 * or a drive or image file reached by path. A command opens the session, may take a safety copy,
 * writes through the recorder, then calls finish() and last verify(). For a slot the order
 * matters, since verify() reads the file that finish() has replaced.
 */
#include "disk/disk_session.h"

#include "app/fileio.h"
#include "disk/FloppyDisk.h"
#include "disk/imaging.h"
#include "disk/layout.h"

namespace zov {

bool DiskSession::open(const std::string& path, bool slot, int create_typ, std::string* err) {
    path_ = path;
    if (slot) {
        slot_.reset(new SlotImage);
        if (!slot_->load(path, create_typ, err)) return false;
        rec_.reset(new RecordingDevice(slot_->device()));
    } else {
        // The drive is not probed here; open() returns true for any path.
        dev_.reset(new PathDevice(path));
        rec_.reset(new RecordingDevice(*dev_));
    }
    return true;
}

SectorDevice& DiskSession::current() {
    if (slot_) return slot_->device();
    return *dev_;
}

SafetyResult DiskSession::safety_copy(const std::string& dir, const std::string& drive_label,
                                      std::time_t now) {
    // An image that load() has just made holds nothing of the user's, so no copy is made.
    if (slot_ && slot_->created()) return SafetyResult{SafetyStatus::Empty, "", 0, ""};
    return make_safety_copy(current(), dir, drive_label, now);
}

// Formats a blank disk in memory and takes over its record of written sectors, replacing anything
// recorded before. An unknown type leaves the record as it was.
void DiskSession::expect_formatted(int floppy_typ) {
    const Geometry* g = geometry(floppy_typ);
    if (!g) return;
    MemoryDevice blank(g->total_sectors, 0);
    RecordingDevice rec(blank);
    format_disk(rec, floppy_typ);
    rec_->written = std::move(rec.written);
}

bool DiskSession::finish(std::string* err) {
    if (!slot_) return true;
    // The sector access may hold the old slot image open; it must see the new one next time.
    CFloppyDisk::ResetDisk(path_.c_str());
    return slot_->commit(err);
}

VerifyResult DiskSession::verify(int floppy_typ) {
    if (slot_) {
        // The replaced file, read from the medium.
        drop_cached_pages(path_);
        MemoryDevice file;
        // After a failed read the device is emptied, so partly read bytes are not compared.
        if (!read_file(path_, file.bytes)) file.bytes.clear();
        return verify_written(file, "", rec_->written, floppy_typ);
    }
    return verify_written(*dev_, path_, rec_->written, floppy_typ);
}

}  // namespace zov
