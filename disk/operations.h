#pragma once
// Disk operations: every run that changes a disk, for the window and for zovdisk alike.
//
// - A DiskTarget names where the run goes: drive A:/B:, a USB floppy drive, an image file or a
//   slot of an emulator stick (FOLDER@N). A DiskPolicy says what a run does around its work:
//   read retries on drives, the safety copy, verify after write, how a missing slot image is
//   made. Both front ends fill the policy from the same settings.
// - Drives are written in place through a device of the run's own, flushed before success.
//   Image files and slot images are held in memory while they change and replaced as a whole
//   (temporary file, flush, rename) under the image's lock; a missing slot image is made in
//   memory, so a run that fails or is cancelled leaves the slot as it was (no new image).
// - Each writing operation checks once (the disk's layout, the plan), asks its observer where a
//   user may decide, keeps the safety copy, writes, replaces the image, verifies and returns a
//   structured result with a status and the details; no text is made here.
// - Progress goes through one callback with the phase (safety copy, write, verify); false
//   cancels the run at its next safe point in every phase. A run cancelled during the safety
//   copy has changed nothing.
// - A program file that is not whole 128-byte records is written with its record count rounded
//   up (the writer's rule); it reads back followed by zero bytes up to its last record.
// - A file over 18432 bytes is written as a run of entries when the policy asks for large
//   programs; put and rm (update_disk) also keep a long program the disk already holds as a run.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disk/check.h"
#include "disk/imaging.h"
#include "disk/safety.h"
#include "disk/sector_device.h"
#include "disk/verify.h"
#include "disk/writer.h"

namespace zov {

enum class TargetKind {
    Drive,     // /dev/fd0, /dev/fd1
    UsbDrive,  // a USB floppy drive's block device
    Image,     // an image file
    Slot,      // an emulator stick's slot image FOLDER/DSKA000N.IMG
    RawSlot,   // slot N of a raw emulator stick (a block device or a file holding its copy)
};

struct DiskTarget {
    TargetKind kind = TargetKind::Image;
    std::string path;    // the device or the image file (for a slot: its image file)
    std::string folder;  // Slot: the stick's folder
    int slot = -1;       // Slot: its number

    // Written in place like a drive (a raw stick's slot too).
    bool is_drive() const {
        return kind == TargetKind::Drive || kind == TargetKind::UsbDrive || kind == TargetKind::RawSlot;
    }
    // The name of the disk in safety copy names: "a", "b", "slotN", else the file's base name.
    std::string label() const;
};

DiskTarget drive_target(char letter);  // 'a' -> /dev/fd0, 'b' -> /dev/fd1
DiskTarget usb_drive_target(const std::string& device);
DiskTarget image_target(const std::string& path);
DiskTarget slot_target(const std::string& folder, int slot);
DiskTarget raw_slot_target(const std::string& stick, int slot);
// A DISK of the command line: "a:"/"b:", DEVICE@N of a raw stick, FOLDER@N (when no file of that
// name exists), a block device, or an image file.
DiskTarget parse_disk_arg(const std::string& arg);

// The size a new disk or slot image gets from the "1.44MB" setting: "x" is 1.44 MB, anything
// else (also no setting) 720 KB.
int format_typ_from_setting(const std::string& value);

struct DiskPolicy {
    bool verify = true;      // read every written sector back from the medium
    std::string safety_dir;  // empty: no safety copy
    int safety_keep = SAFETY_KEEP;
    int new_slot_typ = 2;            // a missing slot image is made formatted at this size
    bool overwrite_any_file = true;  // format: a file that has no image size is formatted anyway
    bool large = false;              // files over 18432 bytes are written as runs of entries
    std::time_t now = 0;             // time stamp of the safety copy (0: the current time)
};

enum class OpPhase { Safety, Write, Verify };

// What a run tells and asks; every method has a default.
struct OpObserver {
    virtual ~OpObserver() = default;
    // Steps done of total in a phase; false cancels the run.
    virtual bool progress(OpPhase /*phase*/, int /*done*/, int /*total*/) { return true; }
    // The disk has problems a write may pass over: true writes anyway.
    virtual bool accept_problems(const std::vector<DiskProblem>& /*problems*/) { return false; }
    // Everything is checked and nothing written yet: false stops the run (nothing changed).
    virtual bool before_safety_copy() { return true; }
    // The safety copy is kept; the writing of a disk of `floppy_typ` starts now.
    virtual void writing(int /*floppy_typ*/) {}
    // The writer's events of a project write.
    virtual WriteObserver* write_events() { return nullptr; }
};

enum class OpStatus {
    Ok,
    Cancelled,         // the user stopped the run (see `phase`)
    NoDisk,            // the target cannot be opened (`error_no`, `error`)
    WriteProtected,    // a write-protected disk, a read-only image (`error_no`)
    WrongSize,         // an image without a standard size (`size`)
    NotFormatted,      // no Zov disk where one is needed
    DoesNotFit,        // `plan.not_fitting`; nothing written
    DiskProblems,      // `blocking` problems, or `passable` ones not accepted; nothing written
    Declined,          // before_safety_copy() said no; nothing written
    SafetyCopyFailed,  // `safety`; nothing written
    WriteFailed,       // see `write`, `format` or `image`
    CommitFailed,      // the image could not be replaced (`error`); the old one stays
    VerifyFailed,      // `verify.problems`
    SlotSize,  // a raw stick's slot was prepared for another disk size (`prepared_typ`); nothing written
};

struct OpResult {
    OpStatus status = OpStatus::Ok;
    OpPhase phase = OpPhase::Write;  // where a run was cancelled
    int floppy_typ = 0;
    int prepared_typ = 0;  // SlotSize: the size the slot's boot sector says (0: none)
    int error_no = 0;
    std::string error;  // short German reason from the system, where one was given
    long long size = -1;
    WritePlan plan;
    std::vector<std::string> not_fitting;  // DoesNotFit: the names of the files that found no room
    std::vector<DiskProblem> blocking, passable;
    SafetyResult safety{SafetyStatus::Empty, "", 0, ""};
    WriteResult write;
    FormatResult format;
    ImageResult image;
    bool verified = false;
    VerifyResult verify;
    bool ok() const { return status == OpStatus::Ok; }
};

// Writes `files` as the disk's whole new content ("auf Diskette speichern", zovdisk write, put,
// rm). `check_data`: also check the data sectors (put and rm keep the other files; a write that
// replaces every file needs only the boot sector, size and index).
OpResult write_project(const DiskTarget& t, const DiskPolicy& p, const std::vector<WriteFile>& files,
                       OpObserver* obs = nullptr, bool check_data = false);

// Changes the files of the disk (zovdisk put, rm): `edit` gets the disk as it was read under the
// image's lock and makes the new list (false: nothing is written, status Declined). The disk's
// problems of every kind are checked (with the read the edit saw).
struct ReadResult;
using EditFiles = std::function<bool(const ReadResult& disk, std::vector<WriteFile>& files)>;
OpResult update_disk(const DiskTarget& t, const DiskPolicy& p, const EditFiles& edit,
                     OpObserver* obs = nullptr);

// Formats the target at floppy type 1 or 2. A missing image file is made. A raw stick's slot keeps
// the size it was prepared for: a 720 KB disk only in a slot whose boot sector says 720 KB, and a
// 1.44 MB disk never in such a slot (status SlotSize); writing an image keeps the same rule.
OpResult format_target(const DiskTarget& t, const DiskPolicy& p, int floppy_typ, OpObserver* obs = nullptr);

// Writes the image file `image` onto the target.
OpResult write_image_to(const DiskTarget& t, const DiskPolicy& p, const std::string& image,
                        OpObserver* obs = nullptr);

// Opens the target to read: drives get read retries. nullptr with `status` and the errno set.
// A raw stick's slot is opened alone, read-only, at the size its boot sector says; `error` gets a
// German reason when it cannot be (the stick is missing, busy, too short for the slot, a FIFO).
std::unique_ptr<SectorDevice> open_for_reading(const DiskTarget& t, OpStatus* status = nullptr,
                                               int* error_no = nullptr, long long* size = nullptr,
                                               std::string* error = nullptr);

}  // namespace zov
