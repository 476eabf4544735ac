#include "disk/operations.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "app/fileio.h"
#include "app/strutil.h"
#include "disk/emulator.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/retry.h"
#include "disk/stick.h"

namespace zov {

std::string DiskTarget::label() const {
    if (kind == TargetKind::Drive) return path == "/dev/fd1" ? "b" : "a";
    if (kind == TargetKind::Slot || kind == TargetKind::RawSlot) return "slot" + std::to_string(slot);
    return base_name(path);
}

namespace {

DiskTarget target(TargetKind kind, std::string path, std::string folder = "", int slot = -1) {
    DiskTarget t;
    t.kind = kind;
    t.path = std::move(path);
    t.folder = std::move(folder);
    t.slot = slot;
    return t;
}

}  // namespace

DiskTarget drive_target(char letter) {
    return target(TargetKind::Drive, letter == 'b' || letter == 'B' ? "/dev/fd1" : "/dev/fd0");
}

DiskTarget usb_drive_target(const std::string& device) { return target(TargetKind::UsbDrive, device); }

DiskTarget image_target(const std::string& path) { return target(TargetKind::Image, path); }

DiskTarget slot_target(const std::string& folder, int slot) {
    return target(TargetKind::Slot, slot_image_path(folder, slot), folder, slot);
}

DiskTarget raw_slot_target(const std::string& stick, int slot) {
    return target(TargetKind::RawSlot, stick, "", slot);
}

DiskTarget parse_disk_arg(const std::string& arg) {
    if (arg == "a:" || arg == "A:") return drive_target('a');
    if (arg == "b:" || arg == "B:") return drive_target('b');
    std::string stick;
    int raw_slot = 0;
    if (parse_raw_slot_arg(arg, stick, raw_slot) == RawArg::Raw) return raw_slot_target(stick, raw_slot);
    struct stat st;
    const bool exists = stat(arg.c_str(), &st) == 0;
    std::string dir;
    int slot = 0;
    if (!exists && parse_slot_arg(arg, dir, slot)) return slot_target(dir, slot);
    if (exists && S_ISBLK(st.st_mode)) return usb_drive_target(arg);
    return image_target(arg);
}

int format_typ_from_setting(const std::string& value) { return value == "x" ? 2 : 1; }

namespace {

// The safety copy of a run. It is read on the caller's thread (its progress and cancelling
// belong to the front end); where the disk changes only at the end of the run (an image replaced
// as a whole, a raw stick's slot written back at once), it is kept on a thread of its own while
// the run prepares the change, and the run waits until the copy is on the medium before the disk
// itself changes: a copy that cannot be kept still stops the run with nothing changed. Removing
// old copies and flushing the copies' record go on meanwhile.
class SafetyCopy {
  public:
    SafetyCopy() = default;
    SafetyCopy(const SafetyCopy&) = delete;
    SafetyCopy& operator=(const SafetyCopy&) = delete;
    ~SafetyCopy() {
        if (thread_.joinable()) thread_.join();
    }

    // `link_from`: the image file's locked descriptor when its old file may be kept as the copy
    // (the image is then replaced by a rename), else -1.
    void start(std::vector<unsigned char> image, int programs, const std::string& dir,
               const std::string& label, std::time_t now, int keep, int link_from) {
        image_ = std::move(image);
        started_ = true;
        // A descriptor of the thread's own: the run may close its lock before the thread ends.
        const int fd = link_from >= 0 ? ::fcntl(link_from, F_DUPFD_CLOEXEC, 0) : -1;
        thread_ = std::thread([this, programs, dir, label, now, keep, fd] {
            keep_safety_copy(image_, programs, dir, label, now, keep, fd, [this](const SafetyResult& r) {
                std::lock_guard<std::mutex> g(mutex_);
                result_ = r;
                kept_ = true;
                done_.notify_all();
            });
            if (fd >= 0) ::close(fd);
        });
    }
    // Waits until the copy is on the medium; false when it could not be kept.
    bool wait() {
        if (!started_) return true;
        std::unique_lock<std::mutex> g(mutex_);
        done_.wait(g, [this] { return kept_; });
        return result_.status != SafetyStatus::Failed;
    }
    // Waits and puts the copy's result into `r`; false (status SafetyCopyFailed) when it failed.
    // True at once when no copy is on its way.
    bool settle(OpResult& r) {
        if (!started_) return true;
        const bool ok = wait();
        r.safety = result_;
        if (!ok) r.status = OpStatus::SafetyCopyFailed;
        return ok;
    }
    bool started() const { return started_; }

  private:
    std::vector<unsigned char> image_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool kept_ = false;
    SafetyResult result_{SafetyStatus::Saved, "", 0, ""};
    bool started_ = false;
};

// A raw stick's slot while a run changes it: read once as a whole, changed in memory, and written
// back when the run flushes, in runs of consecutive changed sectors (data sectors first, then the
// index sectors, the order in which the writer puts them down), followed by one flush of the
// stick. Every access still goes through the slot's device, so nothing outside the slot is
// written; a run stopped before it flushes has changed nothing.
class StagedSlot : public SectorDevice {
  public:
    StagedSlot(RawSlotDevice& raw, SafetyCopy& safety)
        : raw_(raw), safety_(safety), mem_(raw.sectors()), dirty_(mem_.bytes.size() / 512) {}
    // The slot's sectors in one read; false when that fails (a stick with bad sectors is then
    // used sector by sector, as a drive is).
    bool load() { return raw_.read_run(0, raw_.sectors(), mem_.bytes.data()); }
    bool read(int L, unsigned char* buf512) override { return L < raw_.sectors() && mem_.read(L, buf512); }
    bool write(int L, const unsigned char* buf512) override {
        if (L < 0 || L >= raw_.sectors() || !mem_.write(L, buf512)) return false;
        dirty_[static_cast<size_t>(L)] = true;
        return true;
    }
    bool flush() override {
        // Nothing reaches the stick before its safety copy is on the medium.
        if (!safety_.wait()) return false;
        unsigned char boot[SECTOR_SIZE];
        std::vector<bool> index(dirty_.size(), false);
        if (mem_.read(0, boot))
            if (const Geometry* g = geometry(recognise_boot_sector(boot)))
                for (int m = 0; m < g->index_sectors; ++m)
                    if (g->index[m] >= 0 && static_cast<size_t>(g->index[m]) < index.size())
                        index[static_cast<size_t>(g->index[m])] = true;
        const bool ok = write_out(index, false) & write_out(index, true);
        return raw_.flush() && ok;
    }

  private:
    // Writes the changed sectors that are (or are not) index sectors, consecutive ones together;
    // a run that fails is tried sector by sector, so every sector that can be written is.
    bool write_out(const std::vector<bool>& index, bool index_sectors) {
        bool ok = true;
        const int n = static_cast<int>(dirty_.size());
        for (int L = 0; L < n;) {
            if (!dirty_[static_cast<size_t>(L)] || index[static_cast<size_t>(L)] != index_sectors) {
                ++L;
                continue;
            }
            int end = L;
            while (end < n && dirty_[static_cast<size_t>(end)] &&
                   index[static_cast<size_t>(end)] == index_sectors)
                ++end;
            if (!raw_.write_run(L, end - L, mem_.sector(L)))
                for (int i = L; i < end; ++i) ok = raw_.write(i, mem_.sector(i)) && ok;
            for (int i = L; i < end; ++i) dirty_[static_cast<size_t>(i)] = false;
            L = end;
        }
        return ok;
    }

    RawSlotDevice& raw_;
    SafetyCopy& safety_;
    MemoryDevice mem_;
    std::vector<bool> dirty_;
};

// The disk a writing run works on: a drive through a device of its own, or an image file held in
// memory under its lock and replaced as a whole at the end.
class Medium {
  public:
    // `create_typ`: a missing slot image (any missing image when `create_any`) is made formatted
    // at this size in memory; 0: the image must exist. `any_size`: an image file of another size
    // is taken as empty (formatting overwrites it).
    bool open(const DiskTarget& t, int create_typ, bool create_any, bool any_size, OpResult& r) {
        target_ = t;
        if (t.kind == TargetKind::RawSlot) {
            raw_.reset(new RawSlotDevice());
            if (!raw_->open(t.path, t.slot, true, &r.error, &r.error_no)) {
                r.status = is_write_protected_error(r.error_no) ? OpStatus::WriteProtected : OpStatus::NoDisk;
                return false;
            }
            staged_.reset(new StagedSlot(*raw_, safety_));
            if (!staged_->load()) staged_.reset();
            rec_.reset(staged_ ? new RecordingDevice(*staged_) : new RecordingDevice(*raw_));
            return true;
        }
        if (t.is_drive()) {
            drive_.reset(new PathDevice(t.path));
            if (!drive_->open(true)) {
                r.error_no = drive_->last_error();
                r.status = is_write_protected_error(r.error_no) ? OpStatus::WriteProtected : OpStatus::NoDisk;
                r.error = io_reason(r.error_no);
                return false;
            }
            rec_.reset(new RecordingDevice(*drive_));
            return true;
        }
        struct stat st;
        if (stat(t.path.c_str(), &st) != 0) {
            const int e = errno;
            if (e != ENOENT || !(create_any || t.kind == TargetKind::Slot) || !create_typ) {
                r.status = OpStatus::NoDisk;
                r.error_no = e;
                r.error = io_reason(e);
                return false;
            }
            // The folder must be there; the image is made only when the run succeeds.
            const std::string dir = t.kind == TargetKind::Slot ? t.folder : dir_name(t.path);
            struct stat ds;
            if (stat(dir.empty() ? "." : dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) {
                r.status = OpStatus::NoDisk;
                r.error_no = ENOENT;
                r.error = message(Problem(Msg::FolderMissing, {Arg::name(dir)}));
                return false;
            }
            if (access(dir.empty() ? "." : dir.c_str(), W_OK) != 0) {
                r.error_no = errno;
                r.status = is_write_protected_error(r.error_no) ? OpStatus::WriteProtected : OpStatus::NoDisk;
                r.error = io_reason(r.error_no);
                return false;
            }
            if (lock_.lock(t.path, &r.error) == FileLock::Result::Locked) {
                // Another writer made it meanwhile: take that one as it is.
                return load(t, any_size, r);
            }
            created_ = true;
            mem_ = MemoryDevice(geometry(create_typ)->total_sectors, EMPTY_BYTE);
            format_disk(mem_, create_typ);
            rec_.reset(new RecordingDevice(mem_));
            return true;
        }
        if (!S_ISREG(st.st_mode)) {
            r.status = OpStatus::NoDisk;
            r.error_no = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
            r.error = io_reason(r.error_no);
            return false;
        }
        if (access(t.path.c_str(), W_OK) != 0 && is_write_protected_error(errno)) {
            r.error_no = errno;
            r.status = OpStatus::WriteProtected;
            r.error = io_reason(r.error_no);
            return false;
        }
        switch (lock_.lock(t.path, &r.error)) {
            case FileLock::Result::Locked:
                break;
            case FileLock::Result::Missing:
                r.status = OpStatus::NoDisk;
                r.error_no = ENOENT;
                r.error = io_reason(ENOENT);
                return false;
            case FileLock::Result::Failed:
                r.status = OpStatus::NoDisk;
                r.error_no = lock_.busy() ? EBUSY : EIO;
                return false;
        }
        return load(t, any_size, r);
    }

    // The disk as it is now.
    SectorDevice& current() {
        if (staged_) return *staged_;
        if (raw_) return *raw_;
        return drive_ ? static_cast<SectorDevice&>(*drive_) : mem_;
    }
    // A raw stick's slot prepared for 720 KB disks is used in its first 737,280 bytes only.
    void set_floppy_typ(int typ) {
        if (raw_) raw_->set_floppy_typ(typ);
    }
    // Writes through here are recorded for the verify.
    RecordingDevice& device() { return *rec_; }
    bool created() const { return created_; }
    bool in_memory() const { return !drive_ && !raw_; }
    // The disk changes only at the end of the run (commit or the slot's write-back).
    bool changes_at_end() const { return in_memory() || staged_; }
    SafetyCopy& safety() { return safety_; }
    long long image_size() const {
        return !in_memory() ? -1 : wrong_size_ >= 0 ? wrong_size_ : static_cast<long long>(mem_.bytes.size());
    }
    // Formatting starts from nothing: the memory image becomes an empty disk of `typ`.
    void start_empty(int typ) {
        mem_ = MemoryDevice(geometry(typ)->total_sectors, 0);
        wrong_size_ = -1;
    }

    // The image file as it was, open and locked, where it may stay as the safety copy (it is
    // replaced by a rename, never written again); -1 for a drive, a stick or a new image.
    int old_file() const { return in_memory() && !created_ && wrong_size_ < 0 ? lock_.fd() : -1; }

    // Replaces the image file; drives are written already. The new file is written and flushed
    // while the safety copy is being kept, and takes the image's name once the copy is on the
    // medium.
    bool commit(OpResult& r) {
        if (!in_memory()) return true;
        AtomicFileWriter w;
        int fd = -1;
        const bool written = w.open(target_.path, &r.error) &&
                             w.append(mem_.bytes.data(), mem_.bytes.size(), &r.error) && w.flush(&r.error);
        if (!safety_.settle(r)) return false;
        if (!written || !w.commit(&r.error, &lock_, &fd)) {
            r.status = OpStatus::CommitFailed;
            drop_linked_copy(r);
            return false;
        }
        lock_.adopt(fd);
        created_ = false;
        return true;
    }

    // Reads back every written sector from the medium.
    VerifyResult verify(int typ, const Progress& progress) {
        if (raw_) return verify_slot(typ, progress);
        if (drive_) return verify_written(*drive_, target_.path, rec_->written, typ, progress);
        // The new file, read from the medium: past the cache where the file system allows it,
        // else after asking the system to drop its cached pages.
        UncachedImage direct;
        if (direct.load(lock_.fd(), static_cast<int>(mem_.bytes.size() / SECTOR_SIZE)))
            return verify_written(direct, "", rec_->written, typ, progress);
        drop_cached_pages(target_.path);
        MemoryDevice file;
        if (!read_file(target_.path, file.bytes)) file.bytes.clear();
        return verify_written(file, "", rec_->written, typ, progress);
    }

    void close() {
        if (drive_) drive_->reset();
    }

  private:
    // A safety copy that is the image's old file is given up when the image stays as it was
    // (nothing changed, nothing to restore), so that the image keeps no second name.
    void drop_linked_copy(OpResult& r) {
        if (!r.safety.linked || r.safety.path.empty()) return;
        const FileStamp copy = file_stamp(r.safety.path), image = file_stamp(lock_.fd());
        if (copy.same_file(image)) ::unlink(r.safety.path.c_str());
        r.safety = SafetyResult{SafetyStatus::Cancelled, "", r.safety.programs, ""};
    }

    // The written sectors of a raw stick's slot, read back from the stick itself (its cached
    // copies of them are dropped first) in one read of their span; one by one when that fails.
    VerifyResult verify_slot(int typ, const Progress& progress) {
        const std::map<int, SectorBytes>& w = rec_->written;
        if (w.empty()) return verify_written(*raw_, "", w, typ, progress);
        const int first = w.begin()->first, count = w.rbegin()->first - first + 1;
        raw_->drop_cached(first, count);
        MemoryDevice back(raw_->sectors());
        if (!raw_->read_run(first, count, back.sector(first)))
            return verify_written(*raw_, "", w, typ, progress);
        return verify_written(back, "", w, typ, progress);
    }

    bool load(const DiskTarget& t, bool any_size, OpResult& r) {
        struct stat st;
        if (fstat(lock_.fd(), &st) != 0) {
            r.status = OpStatus::NoDisk;
            r.error_no = errno;
            return false;
        }
        r.size = static_cast<long long>(st.st_size);
        if (!geometry_for_size(r.size)) {
            if (!any_size) {
                r.status = OpStatus::WrongSize;
                return false;
            }
            wrong_size_ = r.size;
            // Only its first sector is looked at (for the safety copy: no Zov disk).
            mem_ = MemoryDevice(1, 0);
            if (pread(lock_.fd(), mem_.bytes.data(), SECTOR_SIZE, 0) != SECTOR_SIZE) mem_ = MemoryDevice();
            rec_.reset(new RecordingDevice(mem_));
            return true;
        }
        if (!read_file(t.path, mem_.bytes, &r.error, static_cast<size_t>(st.st_size)) ||
            !geometry_for_size(static_cast<long long>(mem_.bytes.size()))) {
            r.status = OpStatus::NoDisk;
            r.error_no = EIO;
            return false;
        }
        rec_.reset(new RecordingDevice(mem_));
        return true;
    }

    DiskTarget target_;
    std::unique_ptr<PathDevice> drive_;
    SafetyCopy safety_;  // declared before the slot that waits for it, so it outlives it
    std::unique_ptr<RawSlotDevice> raw_;
    std::unique_ptr<StagedSlot> staged_;
    MemoryDevice mem_;
    std::unique_ptr<RecordingDevice> rec_;
    FileLock lock_;
    bool created_ = false;
    long long wrong_size_ = -1;
};

Progress phase_progress(OpObserver* obs, OpPhase phase, bool* cancelled) {
    if (!obs) return {};
    return [obs, phase, cancelled](int done, int total) {
        if (obs->progress(phase, done, total)) return true;
        *cancelled = true;
        return false;
    };
}

int boot_typ(SectorDevice& dev) {
    unsigned char sec[SECTOR_SIZE];
    if (!dev.read(0, sec)) return 0;
    return recognise_boot_sector(sec);
}

// A raw stick's slot takes a disk of `typ` only when it was prepared for that size (a 720 KB disk
// only where the boot sector says 720 KB; a slot without a Zov disk takes 1.44 MB). false with
// status SlotSize otherwise.
bool slot_size_fits(Medium& m, const DiskTarget& t, int typ, OpResult& r) {
    if (t.kind != TargetKind::RawSlot) return true;
    r.prepared_typ = boot_typ(m.current());
    if ((typ == 1) == (r.prepared_typ == 1)) return true;
    r.status = OpStatus::SlotSize;
    return false;
}

// The safety copy before a write; false when the run must not go on (`r` says why). Where the
// disk changes only at the end of the run, the copy is written meanwhile (SafetyCopy).
bool take_safety_copy(Medium& m, const DiskTarget& t, const DiskPolicy& p, OpObserver* obs, OpResult& r) {
    if (p.safety_dir.empty() || m.created()) return true;
    bool cancelled = false;
    std::vector<unsigned char> image;
    r.safety = read_for_safety_copy(m.current(), image, phase_progress(obs, OpPhase::Safety, &cancelled));
    if (r.safety.status == SafetyStatus::Cancelled) {
        r.status = OpStatus::Cancelled;
        r.phase = OpPhase::Safety;
        return false;
    }
    if (r.safety.status != SafetyStatus::Saved) return true;  // nothing to keep
    const std::time_t now = p.now ? p.now : std::time(nullptr);
    if (m.changes_at_end()) {
        m.safety().start(std::move(image), r.safety.programs, p.safety_dir, t.label(), now, p.safety_keep,
                         m.old_file());
        return true;
    }
    r.safety = keep_safety_copy(image, r.safety.programs, p.safety_dir, t.label(), now, p.safety_keep);
    if (r.safety.status == SafetyStatus::Failed) {
        r.status = OpStatus::SafetyCopyFailed;
        return false;
    }
    return true;
}

// Settles the safety copy once the writing is done; false when it failed (the disk is as it was).
// An image file that is about to be replaced waits for it in its commit instead, so that the new
// file is written meanwhile.
bool settle_safety(Medium& m, OpResult& r, bool commits) {
    if (commits && m.in_memory()) return true;
    return m.safety().settle(r);
}

// Replaces the image and reads the written sectors back; sets `r` on failure.
void finish(Medium& m, const DiskPolicy& p, OpObserver* obs, int typ, OpResult& r) {
    if (!m.commit(r)) return;
    if (!p.verify) return;
    bool cancelled = false;
    r.verify = m.verify(typ, phase_progress(obs, OpPhase::Verify, &cancelled));
    r.verified = !r.verify.cancelled;
    if (r.verify.cancelled) {
        r.status = OpStatus::Cancelled;
        r.phase = OpPhase::Verify;
    } else if (!r.verify.ok()) {
        r.status = OpStatus::VerifyFailed;
    }
}

}  // namespace

namespace {

OpResult run_write(const DiskTarget& t, const DiskPolicy& p, std::vector<WriteFile> files,
                   const EditFiles* edit, OpObserver* obs, bool check_data) {
    OpResult r;
    Medium m;
    if (!m.open(t, p.new_slot_typ, false, false, r)) return r;
    r.floppy_typ = boot_typ(m.current());
    if (r.floppy_typ == 0) {
        r.status = OpStatus::NotFormatted;
        return r;
    }
    m.set_floppy_typ(r.floppy_typ);
    // The disk's problems: never written in another layout or over an unreadable index; others
    // only when the observer accepts them.
    DiskCheck c;
    if (edit) {
        const ReadResult disk = read_disk(m.current(), r.floppy_typ);
        c = check_disk(m.current(), m.image_size(), &disk);
        for (const DiskProblem& pr : c.problems) (blocks_rewrite(pr) ? r.blocking : r.passable).push_back(pr);
        if (r.blocking.empty() && !(*edit)(disk, files)) {
            r.status = OpStatus::Declined;
            return r;
        }
    } else {
        c = check_data ? check_disk(m.current(), m.image_size())
                       : check_disk_layout(m.current(), m.image_size());
        for (const DiskProblem& pr : c.problems) (blocks_rewrite(pr) ? r.blocking : r.passable).push_back(pr);
    }
    if (!r.blocking.empty()) {
        r.status = OpStatus::DiskProblems;
        return r;
    }
    // A long program the disk already holds is written back in the form it came in.
    bool large = p.large;
    for (const WriteFile& f : files) large = large || (edit && f.data.size() > MAX_WRITE_FILE);
    r.plan = plan_write(files, r.floppy_typ, large);
    if (!r.plan.fits()) {
        for (int i : r.plan.not_fitting) r.not_fitting.push_back(files[static_cast<size_t>(i)].name);
        r.status = OpStatus::DoesNotFit;
        return r;
    }
    if (!r.passable.empty() && !(obs && obs->accept_problems(r.passable))) {
        r.status = OpStatus::DiskProblems;
        return r;
    }
    if (obs && !obs->before_safety_copy()) {
        r.status = OpStatus::Declined;
        return r;
    }
    if (!take_safety_copy(m, t, p, obs, r)) return r;
    if (obs) obs->writing(r.floppy_typ);
    bool cancelled = false;
    r.write = write_disk(m.device(), r.floppy_typ, files, obs ? obs->write_events() : nullptr,
                         phase_progress(obs, OpPhase::Write, &cancelled), large);
    const bool commits = r.write.status == WriteStatus::Ok ||
                         (r.write.status == WriteStatus::Cancelled && t.kind != TargetKind::Slot);
    if (!settle_safety(m, r, commits)) return r;
    switch (r.write.status) {
        case WriteStatus::Ok:
            finish(m, p, obs, r.floppy_typ, r);
            break;
        case WriteStatus::Cancelled:
            // The files written so far are the disk's content, on an image file as on a drive;
            // a slot keeps its image as it was.
            r.status = OpStatus::Cancelled;
            r.phase = OpPhase::Write;
            if (m.in_memory() && t.kind != TargetKind::Slot && !m.commit(r)) return r;
            break;
        default:
            // A drive is written in place; an image or slot keeps what it was.
            r.status = OpStatus::WriteFailed;
            if (!m.in_memory()) {
                OpResult v;
                finish(m, p, obs, r.floppy_typ, v);
                r.verify = v.verify;
                r.verified = v.verified;
            }
            break;
    }
    m.close();
    return r;
}

}  // namespace

OpResult write_project(const DiskTarget& t, const DiskPolicy& p, const std::vector<WriteFile>& files,
                       OpObserver* obs, bool check_data) {
    return run_write(t, p, files, nullptr, obs, check_data);
}

OpResult update_disk(const DiskTarget& t, const DiskPolicy& p, const EditFiles& edit, OpObserver* obs) {
    return run_write(t, p, {}, &edit, obs, true);
}

OpResult format_target(const DiskTarget& t, const DiskPolicy& p, int floppy_typ, OpObserver* obs) {
    OpResult r;
    r.floppy_typ = floppy_typ;
    if (!geometry(floppy_typ)) {
        r.status = OpStatus::WriteFailed;
        r.format.status = FormatStatus::BadType;
        return r;
    }
    Medium m;
    if (!m.open(t, floppy_typ, true, p.overwrite_any_file, r)) return r;
    if (!slot_size_fits(m, t, floppy_typ, r)) return r;
    m.set_floppy_typ(floppy_typ);
    if (obs && !obs->before_safety_copy()) {
        r.status = OpStatus::Declined;
        return r;
    }
    if (!take_safety_copy(m, t, p, obs, r)) return r;
    if (m.in_memory()) m.start_empty(floppy_typ);
    if (obs) obs->writing(r.floppy_typ);
    bool cancelled = false;
    r.format = format_disk(m.device(), floppy_typ, phase_progress(obs, OpPhase::Write, &cancelled));
    if (!settle_safety(m, r, r.format.status == FormatStatus::Ok)) return r;
    if (r.format.status == FormatStatus::Aborted) {
        r.status = OpStatus::Cancelled;  // an image keeps what it was
    } else if (r.format.status != FormatStatus::Ok) {
        r.status = OpStatus::WriteFailed;
    } else {
        finish(m, p, obs, floppy_typ, r);
    }
    m.close();
    return r;
}

OpResult write_image_to(const DiskTarget& t, const DiskPolicy& p, const std::string& image, OpObserver* obs) {
    OpResult r;
    std::vector<unsigned char> bytes;
    r.size = file_size(image);
    const Geometry* g = geometry_for_size(r.size);
    if (!g) {
        r.status = OpStatus::WrongSize;
        r.image.status = ImageStatus::WrongSize;
        r.image.size = r.size;
        return r;
    }
    if (!read_file(image, bytes, &r.image.error, static_cast<size_t>(r.size)) ||
        !geometry_for_size(static_cast<long long>(bytes.size()))) {
        r.status = OpStatus::WriteFailed;
        r.image.status = ImageStatus::CannotCreateTarget;
        return r;
    }
    r.floppy_typ = g->floppy_typ;
    Medium m;
    if (!m.open(t, g->floppy_typ, false, true, r)) return r;
    if (!slot_size_fits(m, t, g->floppy_typ, r)) return r;
    m.set_floppy_typ(g->floppy_typ);
    if (obs && !obs->before_safety_copy()) {
        r.status = OpStatus::Declined;
        return r;
    }
    if (!take_safety_copy(m, t, p, obs, r)) return r;
    if (m.in_memory()) m.start_empty(g->floppy_typ);
    if (obs) obs->writing(r.floppy_typ);
    bool cancelled = false;
    r.image = write_image_bytes(bytes, m.device(), phase_progress(obs, OpPhase::Write, &cancelled));
    if (!settle_safety(m, r, r.image.status == ImageStatus::Ok)) return r;
    if (r.image.status == ImageStatus::Aborted) {
        r.status = OpStatus::Cancelled;
    } else if (r.image.status != ImageStatus::Ok) {
        r.status = OpStatus::WriteFailed;
    } else {
        finish(m, p, obs, g->floppy_typ, r);
    }
    m.close();
    return r;
}

std::unique_ptr<SectorDevice> open_for_reading(const DiskTarget& t, OpStatus* status, int* error_no,
                                               long long* size, std::string* error) {
    struct Reading : SectorDevice {
        explicit Reading(const std::string& path, bool retry) : dev(path), retrying(dev), retry(retry) {}
        bool read(int L, unsigned char* buf512) override {
            return retry ? retrying.read(L, buf512) : dev.read(L, buf512);
        }
        bool write(int, const unsigned char*) override { return false; }
        bool flush() override { return dev.flush(); }
        void reset() override { dev.reset(); }
        PathDevice dev;
        RetryingDevice retrying;
        bool retry;
    };
    if (t.kind == TargetKind::RawSlot) {
        // The slot alone, read-only, at the size its boot sector says.
        std::unique_ptr<RawSlotDevice> raw(new RawSlotDevice());
        if (size) *size = -1;
        if (!raw->open(t.path, t.slot, false, error, error_no)) {
            if (status) *status = OpStatus::NoDisk;
            return nullptr;
        }
        raw->set_floppy_typ(boot_typ(*raw) == 1 ? 1 : 2);
        if (status) *status = OpStatus::Ok;
        return raw;
    }
    std::unique_ptr<Reading> r(new Reading(t.path, t.is_drive()));
    if (size) *size = t.is_drive() ? -1 : file_size(t.path);
    if (!r->dev.open(false)) {
        if (status) *status = OpStatus::NoDisk;
        if (error_no) *error_no = r->dev.last_error();
        return nullptr;
    }
    if (status) *status = OpStatus::Ok;
    return r;
}

}  // namespace zov
