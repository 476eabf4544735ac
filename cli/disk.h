#pragma once
// Disks and project files as zovdisk's commands open, read and write them.
//
// - DISK is an image file or a drive ("a:" and "b:" are /dev/fd0 and /dev/fd1). An image is
//   held in memory, changed there and written back through a temporary file and a rename while
//   it is locked, so an image is either entirely old or entirely new. Drives are written in
//   place by the core's writer.
// - Every write is checked first (names, sizes, records, the plan must fit) and read back
//   afterwards; an image is committed only after the read-back matched.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "disk/operations.h"
#include "disk/reader.h"
#include "disk/retry.h"
#include "disk/sector_device.h"
#include "disk/stick.h"
#include "disk/verify.h"
#include "disk/writer.h"
#include "app/fileio.h"
#include "project/container.h"

namespace zovcli {

// Said of a DISK that is neither a regular file nor a block device.
constexpr const char* NOT_A_DISK =
    "ist weder eine Imagedatei noch ein Diskettenlaufwerk (FIFO, Zeichengerät oder Socket)";

// "a:"/"A:" -> /dev/fd0, "b:"/"B:" -> /dev/fd1, "DIR@N" -> the emulator slot image
// DIR/DSKA000N.IMG, anything else as it stands.
std::string disk_path(const std::string& arg);
// false after a message when `arg` names a slot of an existing folder ("FOLDER@N", no file of
// that name) whose number is not 0..999: such an argument never becomes a file of its own.
bool slot_arg_usable(const std::string& arg);
const char* size_word(int typ);  // "720k" or "1.44MB"

// An opened disk: an image file held in memory (changed there and written back atomically
// under an exclusive lock) or a drive reached through the sector access of the core.
class Disk {
  public:
    std::string arg, path;
    int typ = 0;

    Disk() = default;
    Disk(const Disk&) = delete;
    Disk& operator=(const Disk&) = delete;
    ~Disk();

    // Opens DISK; `for_write` takes the image's exclusive lock for the whole command.
    bool open(const std::string& a, bool for_write);
    // Takes the exclusive lock of an image file, as every writer of the program does, so that a
    // disk is never changed by two programs at once. A missing image is not created here
    // (!must_exist): commit() creates it whole or not at all.
    bool lock(bool must_exist);

    bool is_image() const { return static_cast<bool>(mem_); }
    // Size of an image file in bytes; -1 for a drive.
    long long image_size() const { return mem_ ? static_cast<long long>(mem_->bytes.size()) : -1; }
    // Drives are read with retries (a marginal sector often reads on a later pass).
    zov::SectorDevice& dev() {
        return mem_ ? static_cast<zov::SectorDevice&>(*mem_)
               : raw_ ? static_cast<zov::SectorDevice&>(*raw_)
                      : *retry_dev_;
    }
    // A slot of a raw emulator stick (DEVICE@N), written in place like a drive.
    zov::RawSlotDevice* raw_slot() { return raw_.get(); }
    // Sectors of a drive that needed retries (0 for images).
    size_t retried_sectors() const { return retry_dev_ ? retry_dev_->retried.size() : 0; }
    zov::MemoryDevice* memory() { return mem_.get(); }
    void set_memory(std::unique_ptr<zov::MemoryDevice> m) { mem_ = std::move(m); }

    // Recognises the disk by its boot sector; false after a message when it is no Zov disk.
    bool recognise(const char* not_zov = "Dies ist keine bekannte Zov Diskette (Bootsektor nicht erkannt)");
    // Writes a changed image back: temporary file, flush, rename. Drives are already written.
    bool commit();

  private:
    std::unique_ptr<zov::MemoryDevice> mem_;
    std::unique_ptr<zov::PathDevice> path_dev_;
    std::unique_ptr<zov::RetryingDevice> retry_dev_;
    std::unique_ptr<zov::RawSlotDevice> raw_;
    zov::FileLock lock_;
};

// Reads the whole disk. false after a message when the index cannot be read.
bool read_whole(Disk& d, zov::ReadResult& r);
std::string problem_text(const zov::ReadProblem& p);

// The index entries of each file the reader assembled: runs of consecutive same-named entries.
std::vector<std::vector<const files*>> entries_per_file(const zov::ReadResult& r);
std::vector<int> units_of(const std::vector<const files*>& es);

// What every writing command does around its work, as the window does it: a safety copy of a
// disk that holds programs in the program's folder of safety copies ("Sicherungen" in its
// configuration, else the default; the last 50 are kept), verify unless --no-verify, and a
// missing slot image made at the size of the "1.44MB" setting.
zov::DiskPolicy write_policy();

// The DISK of a writing command; false after a message when it is a folder, a FIFO or the like,
// or a drive without a disk.
bool write_target(const std::string& arg, zov::DiskTarget& t);

std::string fit_summary(const zov::WritePlan& plan);
// Where a program enters a project or a file (import, prj put): a line on stderr when a disk
// write would not take it as things are (over 18432 bytes: only with --large; larger than a
// 1.44MB disk holds: never). The command's result does not change.
void note_disk_size(const std::string& where, const std::string& name, size_t length);

// true when a file of `list` is over 18432 bytes: a disk that holds a long program (a run the
// controller or --large wrote) keeps it as a run when it is rewritten.
bool kept_runs(const std::vector<zov::WriteFile>& list);

// How a rewrite treats the problems of the disk. A disk is rewritten only when the core's check
// finds no problem, except problems of files the command removes or replaces by name
// (`dropped`). Each problem is named. With `force` the problems are passed over, each said with
// what becomes of it (`replaces_all`: the command replaces every file of the disk); a boot
// sector that disagrees with the image size, an unreadable boot or index sector are never
// passed over.
struct RewriteRules {
    bool force = false;
    bool replaces_all = false;
    bool large = false;  // --large: files over 18432 bytes are written as runs of entries
    std::set<std::string> dropped;
};

// The files of a rewrite: no name twice, none too big (over 18432 bytes only with `large`), known
// types; false after a message each.
bool files_may_be_written(const std::string& arg, const std::vector<zov::WriteFile>& list, bool large);

// Writes `files` as the disk's new content (write), or the list `edit` makes from the disk as it
// is (put, rm), through the core's operation; messages for what went wrong; the exit status.
int rewrite(const std::string& arg, const zov::DiskTarget& t, const std::vector<zov::WriteFile>* files,
            const zov::EditFiles* edit, RewriteRules& rules);

// The messages of a finished writing run (nothing for success); the exit status.
int report_run(const std::string& arg, const zov::OpResult& r);

// Project files: false after a message naming the file and what is wrong.
bool load_project(const std::string& path, zov::Container& c);
// The message for a project file that cannot be read (nothing for None).
void project_error(const std::string& path, zov::ContainerError e);
bool save_project(const std::string& path, const zov::Container& c);

}  // namespace zovcli
