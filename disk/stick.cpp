#include "disk/stick.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"
#include "app/strutil.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/reader.h"

namespace zov {

int raw_slot_count(long long size) {
    if (size < RAW_SLOT_BYTES) return 0;
    const long long n = (size - RAW_SLOT_BYTES) / RAW_SLOT_STRIDE + 1;
    return static_cast<int>(std::min<long long>(n, RAW_MAX_SLOTS));
}

long long stick_size(const std::string& path, int* err) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (err) *err = errno;
        return -1;
    }
    if (S_ISREG(st.st_mode)) return static_cast<long long>(st.st_size);
    if (!S_ISBLK(st.st_mode)) {
        if (err) *err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (err) *err = errno;
        return -1;
    }
    unsigned long long bytes = 0;
    const bool ok = ioctl(fd, BLKGETSIZE64, &bytes) == 0;
    const int e = errno;
    ::close(fd);
    if (!ok) {
        if (err) *err = e;
        return -1;
    }
    return static_cast<long long>(bytes);
}

RawArg parse_raw_slot_arg(const std::string& arg, std::string& device, int& slot, std::string* err) {
    struct stat st;
    const size_t at = arg.rfind('@');
    if (at == std::string::npos || at == 0 || lstat(arg.c_str(), &st) == 0) return RawArg::NotRaw;
    const std::string dev = arg.substr(0, at);
    // stat, not lstat: /dev/disk/by-id names are links to the device.
    if (stat(dev.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return RawArg::NotRaw;
    int n = 0;
    if (!parse_slot_number(arg.substr(at + 1), n, err)) return RawArg::Bad;
    device = dev;
    slot = n;
    return RawArg::Raw;
}

namespace {

// Opens a stick: read-only or read-write, exclusively, without waiting. -1 with errno set.
int open_stick(const std::string& path, bool write) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        errno = ENODEV;
        return -1;
    }
    // O_NONBLOCK: a FIFO put in place between stat and open must not make us wait.
    int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (S_ISBLK(st.st_mode)) flags |= O_EXCL;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return -1;
    struct stat now;
    if (fstat(fd, &now) != 0 || !(S_ISREG(now.st_mode) || S_ISBLK(now.st_mode))) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    // A write-protected block device may open for writing and refuse every write: asked first.
    int ro = 0;
    if (write && S_ISBLK(now.st_mode) && ioctl(fd, BLKROGET, &ro) == 0 && ro) {
        ::close(fd);
        errno = EROFS;
        return -1;
    }
    if (S_ISREG(now.st_mode) && flock(fd, (write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

Problem stick_open_problem(int e) {
    switch (e) {
        case EBUSY:
            return Problem(Msg::StickBusy);
        case EISDIR:
            return Problem(Msg::StickIsFolder);
        case ENODEV:
            return Problem(Msg::StickNotStick);
        case EROFS:
        case EACCES:
        case EPERM:
            return Problem(Msg::StickWriteProtected, {Arg::nested(io_problem(e))});
        default:
            return Problem(Msg::StickCannotOpen, {Arg::nested(io_problem(e))});
    }
}

std::string stick_open_reason(int e) { return message(stick_open_problem(e)); }

RawSlotDevice::~RawSlotDevice() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawSlotDevice::open(const std::string& stick, int slot, bool write, std::string* err, int* error_no) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    stick_ = stick;
    slot_ = slot;
    write_ = write;
    auto fail = [&](int e, const std::string& text) {
        if (err) *err = text;
        if (error_no) *error_no = e;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    };
    if (slot < 0 || slot > MAX_SLOT)
        return fail(EINVAL,
                    message(Problem(Msg::SlotNumberOutOfRange, {Arg::num(slot), Arg::num(MAX_SLOT)})));
    fd_ = open_stick(stick, write);
    if (fd_ < 0) {
        const int e = errno;
        return fail(e, stick_open_reason(e));
    }
    struct stat st;
    size_ = -1;
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        size_ = static_cast<long long>(st.st_size);
    } else {
        unsigned long long bytes = 0;
        if (ioctl(fd_, BLKGETSIZE64, &bytes) == 0) size_ = static_cast<long long>(bytes);
    }
    if (!select(slot, err)) return fail(ENOSPC, err ? *err : std::string());
    return true;
}

bool RawSlotDevice::select(int slot, std::string* err) {
    const long long end = raw_slot_offset(slot) + RAW_SLOT_BYTES;
    if (slot < 0 || slot > MAX_SLOT || size_ < end) {
        if (err)
            *err =
                message(Problem(Msg::StickTooShortForSlot, {Arg::num(slot), Arg::num(size_ < 0 ? 0 : size_),
                                                            Arg::num(end), Arg::num(raw_slot_count(size_))}));
        return false;
    }
    slot_ = slot;
    sectors_ = 2880;
    return true;
}

bool RawSlotDevice::read(int L, unsigned char* buf512) { return read_run(L, 1, buf512); }

bool RawSlotDevice::write(int L, const unsigned char* buf512) { return write_run(L, 1, buf512); }

bool RawSlotDevice::read_run(int first, int count, unsigned char* buf) {
    if (!in_slot(first, count)) return false;
    return read_fully(fd_, buf, static_cast<size_t>(count) * SECTOR_SIZE, offset(first));
}

bool RawSlotDevice::write_run(int first, int count, const unsigned char* buf) {
    if (!write_ || !in_slot(first, count)) return false;
    return write_fully(fd_, buf, static_cast<size_t>(count) * SECTOR_SIZE, offset(first));
}

bool RawSlotDevice::flush() { return fd_ >= 0 && (!write_ || fdatasync(fd_) == 0); }

void RawSlotDevice::drop_cached(int first, int count) {
    if (!in_slot(first, count) || count == 0) return;
    // Whole pages of 4096 bytes (8 sectors): a slot starts on one and its used part ends on one.
    const int from = first / 8 * 8, to = std::min(sectors_, (first + count + 7) / 8 * 8);
    const off_t len = static_cast<off_t>(to - from) * SECTOR_SIZE;
    if (write_)
        sync_file_range(fd_, offset(from), len,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    posix_fadvise(fd_, offset(from), len, POSIX_FADV_DONTNEED);
}

IndexOnlyDevice::IndexOnlyDevice(SectorDevice& dev, int floppy_typ) : dev_(dev), wanted_(2880, false) {
    wanted_[0] = true;
    const int32_t* idx = index_table(floppy_typ);
    first_ = 2880;
    for (int i = 0; i < index_length(floppy_typ); ++i)
        if (idx[i] > 0 && idx[i] < 2880) {
            wanted_[static_cast<size_t>(idx[i])] = true;
            first_ = std::min(first_, static_cast<int>(idx[i]));
            last_ = std::max(last_, static_cast<int>(idx[i]));
        }
}

bool IndexOnlyDevice::read(int L, unsigned char* buf512) {
    if (L < 0 || L >= static_cast<int>(wanted_.size())) return false;
    if (!wanted_[static_cast<size_t>(L)]) {
        std::memset(buf512, 0, SECTOR_SIZE);
        return true;
    }
    if (L == 0) return dev_.read(0, buf512);
    if (fetched_ == 0) {
        span_.resize(static_cast<size_t>(last_ - first_ + 1) * SECTOR_SIZE);
        fetched_ = dev_.read_run(first_, last_ - first_ + 1, span_.data()) ? 1 : -1;
    }
    if (fetched_ < 0) return dev_.read(L, buf512);
    std::memcpy(buf512, span_.data() + static_cast<size_t>(L - first_) * SECTOR_SIZE, SECTOR_SIZE);
    return true;
}

namespace {

// Boot and index of one slot into `info` (readable, floppy_typ, programs).
void list_slot(RawSlotDevice& dev, SlotInfo& info) {
    unsigned char boot[SECTOR_SIZE];
    dev.set_floppy_typ(2);
    if (!dev.read(0, boot)) return;
    info.readable = true;
    info.floppy_typ = recognise_boot_sector(boot);
    if (!info.floppy_typ) return;
    dev.set_floppy_typ(info.floppy_typ);
    info.size = geometry(info.floppy_typ)->image_size;
    IndexOnlyDevice index(dev, info.floppy_typ);
    const ReadResult r = read_disk(index, info.floppy_typ);
    for (const DiskFile& f : r.disk_files) info.programs.push_back(SlotProgram{f.name, f.typ, f.data.size()});
}

}  // namespace

std::vector<SlotInfo> list_raw_slots(const std::string& stick, std::string* err, int max_slots) {
    std::vector<SlotInfo> out;
    RawSlotDevice dev;
    if (!dev.open(stick, 0, false, err)) return out;
    const int count = std::min(max_slots, raw_slot_count(stick_size(stick)));
    for (int s = 0; s < count; ++s) {
        SlotInfo info;
        info.slot = s;
        info.file = message(Problem(Msg::SlotName, {Arg::num(s)}));
        info.size = RAW_SLOT_BYTES;
        // The same handle serves every slot: only the offset changes.
        if (dev.select(s)) list_slot(dev, info);
        out.push_back(std::move(info));
    }
    return out;
}

bool looks_like_raw_stick(const std::string& path) {
    const long long size = stick_size(path);
    if (size < 0 || is_standard_image_size(size)) return false;
    const int count = std::min(raw_slot_count(size), RAW_SCAN_SLOTS);
    if (count == 0) return false;
    RawSlotDevice dev;
    if (!dev.open(path, 0, false)) return false;
    for (int s = 0; s < count; ++s) {
        if (!dev.select(s)) return false;
        unsigned char boot[SECTOR_SIZE];
        if (dev.read(0, boot) && recognise_boot_sector(boot)) return true;
    }
    return false;
}

std::vector<int> slot_gaps(const std::vector<SlotInfo>& slots) {
    std::vector<bool> present(RAW_MAX_SLOTS, false);
    int highest = -1;
    for (const SlotInfo& s : slots)
        if (s.slot >= 0 && s.slot < RAW_MAX_SLOTS) {
            present[static_cast<size_t>(s.slot)] = true;
            highest = std::max(highest, s.slot);
        }
    std::vector<int> gaps;
    for (int n = 0; n < highest; ++n)
        if (!present[static_cast<size_t>(n)]) gaps.push_back(n);
    return gaps;
}

bool parse_slot_count(const std::string& text, int& count, std::string* err) {
    long n = 0;
    bool ok = !text.empty() && text.size() <= 4;
    for (char c : text) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        n = n * 10 + (c - '0');
    }
    if (!ok || n < 1 || n > RAW_MAX_SLOTS) {
        if (err) *err = message(Problem(Msg::SlotCountInvalid, {Arg::words(text), Arg::num(RAW_MAX_SLOTS)}));
        return false;
    }
    count = static_cast<int>(n);
    return true;
}

namespace {

// A formatted empty disk of `floppy_typ` in memory.
bool empty_disk(int floppy_typ, MemoryDevice& mem) {
    const Geometry* g = geometry(floppy_typ);
    if (!g) return false;
    mem = MemoryDevice(g->total_sectors, EMPTY_BYTE);
    return format_disk(mem, floppy_typ).status == FormatStatus::Ok;
}

// What stands in a slot, from its SlotInfo: decides Kept/Refused before anything is written.
// true when the slot may be (re)written; `ps` gets the action and what was there otherwise.
bool may_write(const SlotInfo& s, int floppy_typ, bool force, PrepareSlot& ps) {
    if (s.floppy_typ && !s.programs.empty()) {
        ps.action = PrepareAction::KeptFull;
        ps.what = Problem(Msg::SlotPrograms, {Arg::num(static_cast<long long>(s.programs.size()))});
        return false;
    }
    if (s.floppy_typ == floppy_typ) {
        ps.action = PrepareAction::KeptEmpty;
        return false;
    }
    ps.what = s.floppy_typ      ? Problem(Msg::SlotEmptyDisk, {Arg::words(size_name(s.floppy_typ))})
              : !s.kind.empty() ? s.kind
              : s.readable      ? Problem(Msg::SlotNoZovDisk)
                                : Problem(Msg::SlotNoImage, {Arg::num(s.size)});
    ps.action = force ? PrepareAction::Overwritten : PrepareAction::Refused;
    return force;
}

}  // namespace

std::vector<PrepareRun> prepare_runs(const std::vector<PrepareSlot>& slots) {
    std::vector<PrepareRun> runs;
    for (const PrepareSlot& s : slots) {
        if (!runs.empty()) {
            PrepareRun& r = runs.back();
            if (r.action == s.action && r.what == s.what && r.error == s.error && s.slot == r.last + 1) {
                r.last = s.slot;
                continue;
            }
        }
        runs.push_back({s.slot, s.slot, s.action, s.what, s.error});
    }
    return runs;
}

std::string slot_size_text(int prepared_typ) {
    return message(Problem(prepared_typ == 1 ? Msg::SlotPrepared720k : Msg::SlotNotPrepared720k));
}

PrepareResult prepare_folder_stick(const std::string& dir, int count, int floppy_typ, bool force,
                                   const Progress& progress) {
    PrepareResult res;
    res.cfg_line = FF_CFG_LINE;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        res.error = message(Problem(Msg::StickFolderMissing, {Arg::name(dir)}));
        return res;
    }
    MemoryDevice empty;
    if (count < 1 || count > RAW_MAX_SLOTS || !empty_disk(floppy_typ, empty)) {
        res.error = message(Problem(Msg::PrepareBadArguments));
        return res;
    }
    const std::vector<SlotInfo> before = list_slots(dir);
    bool ok = true;
    for (int n = 0; n < count; ++n) {
        if (progress && !progress(n, count)) {
            res.cancelled = true;
            ok = false;
            break;
        }
        PrepareSlot ps;
        ps.slot = n;
        const std::string path = slot_image_path(dir, n);
        // The slot's file may be spelt in another case (dska0003.img): the listing finds it.
        const SlotInfo* found = nullptr;
        for (const SlotInfo& s : before)
            if (s.slot == n) found = &s;
        bool write = true;
        std::string target = path;
        if (found) {
            target = join_path(dir, found->file);
            // Links, FIFOs and folders are never written through or replaced.
            write = may_write(*found, floppy_typ, force && found->kind.empty(), ps);
            if (!found->kind.empty() && ps.action == PrepareAction::Refused) ps.what = found->kind;
        }
        if (write) {
            std::string err;
            if (!write_file_atomic(target, empty.bytes.data(), empty.bytes.size(), &err)) {
                ps.action = PrepareAction::Failed;
                ps.error = err;
            }
        }
        if (ps.action == PrepareAction::Refused || ps.action == PrepareAction::Failed) ok = false;
        res.slots.push_back(ps);
        if (ps.action == PrepareAction::Failed) break;  // a full stick takes no further slot either
    }
    // The configuration file: made when missing, else only read.
    const std::string cfg = join_path(dir, FF_CFG_NAME);
    if (lstat(cfg.c_str(), &st) != 0) {
        const std::string text = std::string(FF_CFG_LINE) + "\n";
        std::string err;
        if (write_file_atomic(cfg, text.data(), text.size(), &err)) {
            res.cfg_written = true;
        } else {
            res.cfg_ok = false;
            if (res.error.empty())
                res.error =
                    message(Problem(Msg::ConfigCannotWrite, {Arg::name(FF_CFG_NAME), Arg::words(err)}));
            ok = false;
        }
    } else {
        std::vector<unsigned char> bytes;
        res.cfg_ok = false;
        if (S_ISREG(st.st_mode) && st.st_size < 1 << 20 && read_file(cfg, bytes)) {
            std::string line;
            bytes.push_back('\n');
            for (unsigned char c : bytes) {
                if (c != '\n' && c != '\r') {
                    line += static_cast<char>(c);
                    continue;
                }
                std::string key, val;
                const size_t eq = line.find('=');
                const size_t hash = line.find('#');
                if (eq != std::string::npos && (hash == std::string::npos || hash > eq)) {
                    for (char k : line.substr(0, eq))
                        if (k != ' ' && k != '\t') key += k;
                    for (char v :
                         line.substr(eq + 1, hash == std::string::npos ? std::string::npos : hash - eq - 1))
                        if (v != ' ' && v != '\t') val += v;
                    if (key == "nav-mode") res.cfg_ok = val == "indexed";
                }
                line.clear();
            }
        }
    }
    res.gaps = slot_gaps(list_slots(dir));
    res.ok = ok;
    return res;
}

PrepareResult prepare_raw_stick(const std::string& stick, int count, int floppy_typ, bool force,
                                const Progress& progress) {
    PrepareResult res;
    MemoryDevice empty;
    if (count < 1 || count > RAW_MAX_SLOTS || !empty_disk(floppy_typ, empty)) {
        res.error = message(Problem(Msg::PrepareBadArguments));
        return res;
    }
    int e = 0;
    const long long size = stick_size(stick, &e);
    if (size < 0) {
        res.error = stick_open_reason(e);
        return res;
    }
    if (raw_slot_count(size) < count) {
        res.error = message(
            Problem(Msg::StickTooSmall, {Arg::num(raw_slot_count(size)), Arg::num(size), Arg::num(count),
                                         Arg::num(raw_slot_offset(count - 1) + RAW_SLOT_BYTES)}));
        return res;
    }
    // Decided for every slot before the first one is written: a refusal leaves the stick as it was.
    const std::vector<SlotInfo> before = list_raw_slots(stick, &res.error, count);
    if (static_cast<int>(before.size()) < count) {
        if (res.error.empty()) res.error = message(Problem(Msg::StickUnreadable));
        return res;
    }
    bool refused = false;
    std::vector<bool> write(static_cast<size_t>(count), false);
    for (int n = 0; n < count; ++n) {
        PrepareSlot ps;
        ps.slot = n;
        write[static_cast<size_t>(n)] = may_write(before[static_cast<size_t>(n)], floppy_typ, force, ps);
        if (ps.action == PrepareAction::Refused) refused = true;
        res.slots.push_back(ps);
    }
    if (!refused) {
        RawSlotDevice dev;
        bool opened = false;
        for (int n = 0; n < count; ++n) {
            if (progress && !progress(n, count)) {
                // The slots not reached yet keep what they had: listed no further.
                res.cancelled = true;
                res.slots.resize(static_cast<size_t>(n));
                break;
            }
            if (!write[static_cast<size_t>(n)]) continue;
            PrepareSlot& ps = res.slots[static_cast<size_t>(n)];
            if (!(opened ? dev.select(n, &ps.error) : (opened = dev.open(stick, n, true, &ps.error)))) {
                ps.action = PrepareAction::Failed;
                break;
            }
            dev.set_floppy_typ(floppy_typ);
            for (int L = 0; L < empty.sectors(); ++L)
                if (!dev.write(L, empty.sector(L))) {
                    ps.action = PrepareAction::Failed;
                    ps.error = message(
                        Problem(Msg::StickWriteFailedAt, {Arg::num(L), Arg::nested(io_problem(errno))}));
                    break;
                }
            if (ps.action != PrepareAction::Failed && !dev.flush()) {
                ps.action = PrepareAction::Failed;
                ps.error = message(Problem(Msg::StickFlushFailed));
            }
            if (ps.action == PrepareAction::Failed) break;
        }
    }
    res.ok = !refused && !res.cancelled;
    for (const PrepareSlot& ps : res.slots)
        if (ps.action == PrepareAction::Failed) res.ok = false;
    return res;
}

}  // namespace zov
