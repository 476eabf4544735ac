#include "disk/safety.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"
#include "app/i18n_mark.h"
#include "app/strutil.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/stick.h"

namespace zov {

namespace {

bool mkdirs(const std::string& dir) {
    if (dir.empty()) return false;
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (cur.empty()) continue;
        if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "YYYY-MM-DD_HH-MM-SS_" followed by anything and ".img".
bool is_copy_name(const std::string& n) {
    static const char shape[] = "dddd-dd-dd_dd-dd-dd_";
    if (n.size() < sizeof shape - 1 + 4 || n.compare(n.size() - 4, 4, ".img") != 0) return false;
    for (size_t i = 0; i < sizeof shape - 1; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(n[i])) != 0;
        if (shape[i] == 'd' ? !digit : n[i] != shape[i]) return false;
    }
    return true;
}

std::string label_part(const std::string& label) {
    std::string out;
    for (char c : label) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    if (out.empty()) out = "laufwerk";
    return out.substr(0, 40);
}

// The record of the copies the program made, oldest first: one line each,
// "<device> <inode> <size> <mtime in ns> <name>". Lines that do not have this form are left out.
const char kRecord[] = ".zovfloppy-sicherungen";

struct Made {
    std::string name;
    FileStamp stamp;
};

std::vector<Made> parse_record(const std::string& text) {
    std::vector<Made> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        unsigned long long dev = 0, ino = 0;
        long long size = 0, mtime = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%llu %llu %lld %lld %n", &dev, &ino, &size, &mtime, &used) != 4 ||
            used <= 0)
            continue;
        Made m;
        m.name = line.substr(static_cast<size_t>(used));
        if (!is_copy_name(m.name) || m.name.find('/') != std::string::npos) continue;
        m.stamp.exists = true;
        m.stamp.dev = dev;
        m.stamp.ino = ino;
        m.stamp.size = size;
        m.stamp.mtime_ns = mtime;
        out.push_back(std::move(m));
    }
    return out;
}

std::string record_text(const std::vector<Made>& made) {
    std::string out;
    for (const Made& m : made)
        out += std::to_string(m.stamp.dev) + " " + std::to_string(m.stamp.ino) + " " +
               std::to_string(m.stamp.size) + " " + std::to_string(m.stamp.mtime_ns) + " " + m.name + "\n";
    return out;
}

// Whether the file `name` in `dir` is still the copy the record names (not removed, not replaced,
// not changed since).
bool still_made(const std::string& dir, const Made& m) {
    struct stat st;
    if (lstat(join_path(dir, m.name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const long long mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return m.stamp.exists && static_cast<unsigned long long>(st.st_dev) == m.stamp.dev &&
           static_cast<unsigned long long>(st.st_ino) == m.stamp.ino && st.st_size == m.stamp.size &&
           mtime_ns == m.stamp.mtime_ns;
}

// The record, opened (made when missing) and locked; -1 when it cannot be (a link or anything but
// a regular file there, no permission, held by another program for longer than the lock wait).
int open_record(const std::string& dir) {
    const int fd = ::open(join_path(dir, kRecord).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    for (int waited = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; waited += 10) {
        if (errno != EWOULDBLOCK || waited >= kLockWaitMs) {
            ::close(fd);
            return -1;
        }
        ::usleep(10 * 1000);
    }
    return fd;
}

std::string read_all(int fd) {
    std::string text;
    char buf[8192];
    ssize_t n;
    off_t at = 0;
    // A record of a few thousand lines at most; more than 4 MB is no record of this program.
    while (text.size() < (4u << 20) && (n = ::pread(fd, buf, sizeof buf, at)) > 0) {
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

// Replaces the record's text; its flush is left to the caller.
bool write_all(int fd, const std::string& text) {
    // Written over the old text, then cut to its length: the file keeps its blocks.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return false;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);  // on its way while the copy is flushed
    return true;
}

std::vector<std::string> copy_names(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (is_copy_name(e->d_name)) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string default_safety_dir() { return zov::user_data_dir("sicherung"); }

SafetyResult read_for_safety_copy(SectorDevice& src, std::vector<unsigned char>& image,
                                  const Progress& progress) {
    SafetyResult res;
    image.clear();
    unsigned char sec[SECTOR_SIZE];
    if (!src.read(0, sec)) {
        res.status = SafetyStatus::Unreadable;
        return res;
    }
    const Geometry* g = geometry(recognise_boot_sector(sec));
    if (!g) {
        res.status = SafetyStatus::NotZov;
        return res;
    }
    // The index and the copy are one pass for the progress: the index first, then every sector.
    // The index alone tells whether the disk holds programs; its data sectors are read once,
    // by the copy.
    const int total = g->total_sectors;
    bool stop = false;
    IndexOnlyDevice index(src, g->floppy_typ);
    const ReadResult r = read_disk(index, g->floppy_typ, nullptr, [&](int, int) {
        if (progress && !progress(0, total)) stop = true;
        return !stop;
    });
    if (stop) {
        res.status = SafetyStatus::Cancelled;
        return res;
    }
    if (!r.ok) {
        res.status = SafetyStatus::Unreadable;
        return res;
    }
    res.programs = static_cast<int>(r.entries.size());
    if (r.entries.empty()) {
        res.status = SafetyStatus::Empty;
        return res;
    }
    image.resize(static_cast<size_t>(g->total_sectors) * SECTOR_SIZE);
    unsigned char marker[SECTOR_SIZE];
    make_unreadable_marker(marker);
    for (int L = 0; L < g->total_sectors; ++L) {
        if (progress && !progress(L, total)) {
            image.clear();
            res.status = SafetyStatus::Cancelled;
            return res;
        }
        unsigned char* dst = image.data() + static_cast<size_t>(L) * SECTOR_SIZE;
        if (!src.read(L, dst)) std::memcpy(dst, marker, SECTOR_SIZE);
    }
    res.status = SafetyStatus::Saved;  // to be kept: keep_safety_copy() writes it
    return res;
}

SafetyResult keep_safety_copy(const std::vector<unsigned char>& image, int programs, const std::string& dir,
                              const std::string& drive_label, std::time_t now, int keep) {
    SafetyResult res;
    res.programs = programs;
    if (!mkdirs(dir)) {
        res.status = SafetyStatus::Failed;
        res.error = _("Der Ordner für Sicherungen kann nicht angelegt werden: ") + dir;
        return res;
    }
    char stamp[32];
    std::tm tmv{};
    localtime_r(&now, &tmv);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S_", &tmv);
    // The name is chosen, the copy written and the record updated under the record's lock, so
    // two programs making copies at once neither take one name nor lose each other's entries.
    const int rec = open_record(dir);
    const std::string base = stamp + label_part(drive_label);
    std::string name = base + ".img";
    struct stat st;
    for (int n = 2; lstat(join_path(dir, name).c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n) + ".img";
    const std::string path = join_path(dir, name);
    AtomicFileWriter w;
    if (!w.open(path, &res.error) || !w.append(image.data(), image.size(), &res.error)) {
        if (rec >= 0) ::close(rec);
        res.status = SafetyStatus::Failed;
        return res;
    }
    w.start_writeback();
    // The record is brought up to date while the copy is on its way to the medium, so that the
    // flushes of the copy and its folder make both durable at once. Copies that are gone or were
    // replaced are no longer the program's; of the rest the oldest made beyond `keep` are removed
    // once the new copy has its name (the one just made is the newest and always stays). A
    // record that names a copy which never arrived (a crash in between) is harmless: such lines
    // are left out the next time.
    const std::string old_record = rec >= 0 ? read_all(rec) : std::string();
    std::vector<Made> made;
    size_t drop = 0;
    if (rec >= 0) {
        for (Made& m : parse_record(old_record))
            if (m.name != name && still_made(dir, m)) made.push_back(std::move(m));
        Made fresh;
        fresh.name = name;
        fresh.stamp = w.pending_stamp();
        if (fresh.stamp.exists) made.push_back(std::move(fresh));
        const size_t limit = static_cast<size_t>(keep > 0 ? keep : 1);
        drop = keep > 0 && made.size() > limit ? made.size() - limit : 0;
        write_all(rec, record_text(std::vector<Made>(made.begin() + static_cast<long>(drop), made.end())));
    }
    if (!w.commit(&res.error)) {
        if (rec >= 0) {
            write_all(rec, old_record);
            ::fsync(rec);
            ::close(rec);
        }
        res.status = SafetyStatus::Failed;
        return res;
    }
    res.status = SafetyStatus::Saved;
    res.path = path;
    if (rec < 0) return res;  // without the record nothing is removed
    for (size_t i = 0; i < drop; ++i) ::unlink(join_path(dir, made[i].name).c_str());
    ::fsync(rec);
    ::close(rec);
    return res;
}

SafetyResult make_safety_copy(SectorDevice& src, const std::string& dir, const std::string& drive_label,
                              std::time_t now, int keep, const Progress& progress) {
    std::vector<unsigned char> image;
    const SafetyResult r = read_for_safety_copy(src, image, progress);
    if (r.status != SafetyStatus::Saved) return r;
    return keep_safety_copy(image, r.programs, dir, drive_label, now, keep);
}

std::vector<std::string> list_safety_copies(const std::string& dir) {
    std::vector<std::string> out;
    std::vector<std::string> recorded;
    const int fd = ::open(join_path(dir, kRecord).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const std::vector<Made> made = parse_record(read_all(fd));
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                if (still_made(dir, *it)) recorded.push_back(it->name);
        }
        ::close(fd);
    }
    for (const std::string& n : recorded) out.push_back(join_path(dir, n));
    std::vector<std::string> names = copy_names(dir);
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (std::find(recorded.begin(), recorded.end(), *it) == recorded.end())
            out.push_back(join_path(dir, *it));
    return out;
}

Problem safety_problem(const SafetyResult& r) {
    switch (r.status) {
        case SafetyStatus::Saved:
            return Problem(Msg::SafetySaved, {Arg::words(r.path)});
        case SafetyStatus::Empty:
            return Problem(Msg::SafetyEmpty);
        case SafetyStatus::NotZov:
            return Problem(Msg::SafetyNotZov);
        case SafetyStatus::Unreadable:
            return Problem(Msg::SafetyUnreadable);
        case SafetyStatus::Cancelled:
            return Problem(Msg::SafetyCancelled);
        case SafetyStatus::Failed:
            break;
    }
    return Problem(Msg::SafetyFailed, {Arg::words(r.error)});
}

std::string describe(const SafetyResult& r) { return message(safety_problem(r)); }

}  // namespace zov
