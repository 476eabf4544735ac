#pragma once
// Raw emulator sticks: a USB stick without a file system, as floppy emulators with their
// original firmware use it, or a regular file holding a copy of such a stick.
//
// - Slot N is the disk image at byte N x 1,572,864 (1.5 MiB) of the stick; it is 1,474,560
//   bytes long. A stick holds 100 or 1000 slots (the firmware's setting); a slot counts only
//   when it lies wholly on the stick, and at most 1000 are used.
// - A slot is read and written through RawSlotDevice: one handle on the stick, every access
//   offset by the slot's start and refused past the slot's end, so nothing outside the slot is
//   ever read or written.
// - A slot holds a 720 KB disk only when the stick was prepared for it: its boot sector says
//   720 KB (stick prepare --size 720k writes that). Such a slot uses its first 737,280 bytes;
//   a 720 KB disk is never put into a slot whose boot sector says otherwise.
// - Recognising a raw stick: a block device or regular file that is not a standard image size,
//   holds at least one whole slot, and whose slot 0 (or one of the first 100 slots) has a Zov
//   boot sector. An unprepared stick is only taken when the user names a slot (DEVICE@N) or
//   prepares it.
// - An image-file stick (a folder with DSKA000N.IMG) is disk/emulator.h; both kinds are listed
//   with the same SlotInfo.
#include <string>
#include <vector>

#include "disk/emulator.h"
#include "disk/progress.h"
#include "disk/sector_device.h"

namespace zov {

constexpr long long RAW_SLOT_STRIDE = 1572864;  // 1.5 MiB from one slot to the next
constexpr long long RAW_SLOT_BYTES = 1474560;   // a 1.44 MB disk
constexpr int RAW_MAX_SLOTS = MAX_SLOT + 1;     // 1000
constexpr int RAW_SCAN_SLOTS = 100;             // slots looked at to recognise a stick

// Whole slots in `size` bytes, at most 1000.
int raw_slot_count(long long size);
// Byte offset of slot N.
inline long long raw_slot_offset(int slot) { return static_cast<long long>(slot) * RAW_SLOT_STRIDE; }

// Size in bytes of a regular file or block device; -1 with errno in `*err` when it cannot be had.
long long stick_size(const std::string& path, int* err = nullptr);

enum class RawArg {
    NotRaw,  // no "@N" ending, or what stands before "@" is no file or block device (a folder: FOLDER@N)
    Raw,     // DEVICE@N of an existing regular file or block device, N 0..999
    Bad,     // DEVICE exists but N is no slot number; `err` says why
};
// Splits "DEVICE@N". An argument that names an existing file as a whole is no slot argument.
RawArg parse_raw_slot_arg(const std::string& arg, std::string& device, int& slot, std::string* err = nullptr);

// Why a stick cannot be opened, from the errno of the attempt (German; EISDIR and ENODEV say
// what the path is instead).
Problem stick_open_problem(int e);
std::string stick_open_reason(int e);

// True when `path` is a raw stick by the rule above.
bool looks_like_raw_stick(const std::string& path);

// One slot of a raw stick as a sector device. Files are locked exclusively (flock), block
// devices opened with O_EXCL, both without waiting.
class RawSlotDevice : public SectorDevice {
  public:
    RawSlotDevice() = default;
    ~RawSlotDevice() override;
    RawSlotDevice(const RawSlotDevice&) = delete;
    RawSlotDevice& operator=(const RawSlotDevice&) = delete;

    // Opens slot `slot` of `stick`; false with a German reason in `err` (and errno in `*error_no`)
    // when the stick cannot be opened, is busy or ends before the slot does.
    bool open(const std::string& stick, int slot, bool write, std::string* err = nullptr,
              int* error_no = nullptr);
    // Moves the open handle to slot `slot` (size 1.44 MB); false when the stick ends before it.
    bool select(int slot, std::string* err = nullptr);
    // The slot's disk size: 1 keeps accesses within the first 737,280 bytes, 2 the whole slot.
    void set_floppy_typ(int typ) { sectors_ = typ == 1 ? 1440 : 2880; }
    int sectors() const { return sectors_; }
    const std::string& stick() const { return stick_; }
    int slot() const { return slot_; }

    bool read(int L, unsigned char* buf512) override;
    bool write(int L, const unsigned char* buf512) override;
    bool read_run(int first, int count, unsigned char* buf) override;
    bool write_run(int first, int count, const unsigned char* buf) override;
    // The written data reach the stick (fdatasync: a slot never changes the stick's size, so
    // the data need no journal commit of the file's times).
    bool flush() override;
    // Forgets what the system caches of sectors first..first+count-1 of the slot (and of nothing
    // else), so that the next read of them comes from the stick.
    void drop_cached(int first, int count);

  private:
    bool in_slot(int first, int count) const {
        return fd_ >= 0 && first >= 0 && count >= 0 && first + count <= sectors_;
    }
    off_t offset(int L) const {
        return static_cast<off_t>(raw_slot_offset(slot_) + static_cast<long long>(L) * 512);
    }
    std::string stick_;
    int slot_ = -1;
    int fd_ = -1;
    long long size_ = -1;
    bool write_ = false;
    int sectors_ = 2880;
};

// Reads only the boot and index sectors of `dev`; every other sector reads as zero bytes. Enough
// to list a disk's programs with their sizes without reading their data. The index sectors are
// fetched together in one access on their first use (the few data sectors between them come
// along and are not used); sector by sector when that access fails.
class IndexOnlyDevice : public SectorDevice {
  public:
    IndexOnlyDevice(SectorDevice& dev, int floppy_typ);
    bool read(int L, unsigned char* buf512) override;
    bool write(int, const unsigned char*) override { return false; }
    bool flush() override { return false; }

  private:
    SectorDevice& dev_;
    std::vector<bool> wanted_;
    int first_ = 0, last_ = -1;  // the index sectors' span
    int fetched_ = 0;            // 0 not yet, 1 in `span_`, -1 the span failed: one by one
    std::vector<unsigned char> span_;
};

// Every whole slot of a raw stick (at most `max_slots`), each listed from its boot and index
// sectors. `err` says why nothing could be listed (the list is then empty).
std::vector<SlotInfo> list_raw_slots(const std::string& stick, std::string* err = nullptr,
                                     int max_slots = RAW_MAX_SLOTS);

// Why a disk of the other size cannot go into a raw stick's slot whose boot sector says
// `prepared_typ` (1: prepared for 720 KB; anything else: for 1.44 MB or not prepared).
std::string slot_size_text(int prepared_typ);

// The numbers missing between slot 0 and the highest numbered image of a folder's list.
std::vector<int> slot_gaps(const std::vector<SlotInfo>& slots);

// ---- preparing a stick ------------------------------------------------------------------------

enum class PrepareAction {
    Made,         // a formatted empty image was written into the slot
    KeptFull,     // the slot holds programs and stays as it is
    KeptEmpty,    // an empty Zov disk of the wanted size is there already
    Refused,      // something else is there; overwritten only with force
    Overwritten,  // something else was there and was replaced (force)
    Failed,       // the slot could not be written (`error`)
};

struct PrepareSlot {
    int slot = 0;
    PrepareAction action = PrepareAction::Made;
    Problem what;       // what was there for Refused/Overwritten/KeptFull (SlotPrograms, SlotNoZovDisk, ...)
    std::string error;  // Failed
};

struct PrepareResult {
    bool ok = false;    // every slot made or kept, and the configuration file settled
    std::string error;  // the stick as a whole could not be prepared
    std::vector<PrepareSlot> slots;
    bool cfg_written = false;  // FF.CFG was made
    bool cfg_ok = true;        // an existing FF.CFG already selects numbered images
    std::string cfg_line;      // the line FF.CFG needs ("nav-mode = indexed")
    std::vector<int> gaps;     // folder: numbers missing below its highest slot image afterwards
    bool cancelled = false;    // the progress callback said stop; slots after the last listed are untouched
};

// Neighbouring slots with the same outcome, as one report line says them ("Slot 0 bis 999").
struct PrepareRun {
    int first = 0, last = 0;
    PrepareAction action = PrepareAction::Made;
    Problem what;
    std::string error;
};
std::vector<PrepareRun> prepare_runs(const std::vector<PrepareSlot>& slots);

constexpr const char* FF_CFG_NAME = "FF.CFG";
constexpr const char* FF_CFG_LINE = "nav-mode = indexed";

// Slots 0..count-1 of an image-file stick. count 1..1000, floppy_typ 1 or 2. `progress` gets the
// slots done of `count`; false stops before the next slot is written (each slot is whole).
PrepareResult prepare_folder_stick(const std::string& dir, int count, int floppy_typ, bool force,
                                   const Progress& progress = {});
// Slots 0..count-1 of a raw stick; the stick must hold them all.
PrepareResult prepare_raw_stick(const std::string& stick, int count, int floppy_typ, bool force,
                                const Progress& progress = {});

// "--slots" as the user gives it: decimal digits, 1..1000. false with a German reason.
bool parse_slot_count(const std::string& text, int& count, std::string* err = nullptr);

}  // namespace zov
