/*
 * Writes the open document's unsaved state to a recovery folder and finds the states left by
 * windows that ended without cleaning up. A RecoverySession takes its lock in start, stores an
 * encoded record with keep, and removes both files in end. find_orphans tries the lock belonging
 * to each record: a refused lock means a running window, a granted one yields an Orphan that holds
 * the open descriptor. That Orphan must go through release, discard or set_aside, because its own
 * destruction does not close the descriptor. Files are removed before their lock is let go, so
 * another window cannot claim a record halfway through its removal.
 */
#include "app/strutil.h"
#include "editor/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "app/fileio.h"

namespace zov {

namespace {

const char kMagic[] = "zovrecover1\n";

// Takes a length so that decode_record can hash just the bytes in front of the end field, the same
// stretch encode_record hashed before appending it.
std::uint64_t fnv1a(const std::string& s, size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(s[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The length counts bytes, so a value may itself hold line feeds, colons or zero bytes: a text of
// "G0", line feed, "M30" is stored as "text 6:" followed by those six bytes and a closing line
// feed.
void field(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += ' ';
    out += std::to_string(value.size());
    out += ':';
    out += value;
    out += '\n';
}

void field(std::string& out, const char* key, std::int64_t value) { field(out, key, std::to_string(value)); }

// Reads "key len:value\n" at `pos`; false at anything else.
bool next_field(const std::string& s, size_t& pos, std::string& key, std::string& value) {
    const size_t sp = s.find(' ', pos);
    if (sp == std::string::npos || sp - pos > 16) return false;
    key = s.substr(pos, sp - pos);
    size_t at = sp + 1;
    size_t len = 0, digits = 0;
    // Twelve digits at most keep len from overflowing a 64-bit size_t; a thirteenth is then found
    // where the ':' should be and the field is refused.
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && digits < 12) {
        len = len * 10 + static_cast<size_t>(s[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0 || at >= s.size() || s[at] != ':') return false;
    ++at;
    // The order of the tests matters: len is known to fit before it is subtracted, and a byte is
    // known to remain before it is compared. pos moves only after all of them pass.
    if (len > s.size() - at || s.size() - at - len < 1 || s[at + len] != '\n') return false;
    value = s.substr(at, len);
    pos = at + len + 1;
    return true;
}

bool to_int(const std::string& v, std::int64_t& out) {
    // Twenty characters are enough for the longest 64-bit value, -9223372036854775808.
    if (v.empty() || v.size() > 20) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise count as a failure here.
    errno = 0;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    if (errno != 0 || !end || *end != 0) return false;
    out = n;
    return true;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string encode_record(const RecoveryRecord& r) {
    std::string out = kMagic;
    field(out, "filetyp", r.filetyp);
    field(out, "filename", r.filename);
    field(out, "dateiname", r.dateiname);
    field(out, "project", r.project);
    field(out, "typ", r.typ);
    field(out, "saved_at", r.saved_at);
    field(out, "stamp_exists", r.stamp_exists ? 1 : 0);
    for (int i = 0; i < 5; ++i) field(out, "stamp", r.stamp[i]);
    field(out, "bin", r.bin);
    field(out, "text", r.text);
    char sum[32];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(fnv1a(out, out.size())));
    field(out, "end", std::string(sum));
    return out;
}

bool decode_record(const std::string& s, RecoveryRecord& r) {
    const size_t m = sizeof kMagic - 1;
    if (s.size() < m || s.compare(0, m, kMagic) != 0) return false;
    // Fields gather in a local record, so the caller's r keeps its contents when decoding fails.
    RecoveryRecord out;
    size_t pos = m;
    int stamps = 0;
    // One bit for each of the ten field names, 1 to 512, which add up to 0x3FF. The stamp bit is
    // set by the first stamp already, hence the separate count of five.
    unsigned seen = 0;
    std::string key, value;
    while (pos < s.size()) {
        const size_t start = pos;
        if (!next_field(s, pos, key, value)) return false;
        std::int64_t n = 0;
        if (key == "end") {
            char sum[32];
            std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(fnv1a(s, start)));
            // The checksum is the last field, and every field came before it.
            return value == sum && pos == s.size() && seen == 0x3FF && stamps == 5 && (r = out, true);
        }
        if (key == "filename") {
            out.filename = value, seen |= 1;
        } else if (key == "dateiname") {
            out.dateiname = value, seen |= 2;
        } else if (key == "project") {
            out.project = value, seen |= 4;
        } else if (key == "bin") {
            out.bin = value, seen |= 8;
        } else if (key == "text") {
            out.text = value, seen |= 16;
        } else if (to_int(value, n)) {
            // A number out of range, a sixth stamp or an unknown name matches no branch and
            // refuses the whole record.
            if (key == "filetyp" && n >= 0 && n <= 4)
                out.filetyp = static_cast<int>(n), seen |= 32;
            else if (key == "typ" && n >= 0 && n <= 2)
                out.typ = static_cast<int>(n), seen |= 64;
            else if (key == "saved_at")
                out.saved_at = n, seen |= 128;
            else if (key == "stamp_exists")
                out.stamp_exists = n != 0, seen |= 256;
            else if (key == "stamp" && stamps < 5)
                out.stamp[stamps++] = n, seen |= 512;
            else
                return false;
        } else {
            return false;
        }
    }
    // The fields ran out without an end field, as when a record was cut off between two of them.
    return false;
}

std::string default_recovery_dir() { return zov::user_data_dir("wiederherstellung"); }

// ---- a window's session --------------------------------------------------------------------

RecoverySession::~RecoverySession() {
    // Only the lock goes; the files stay. A session destroyed without end() therefore leaves its
    // record to be found by find_orphans.
    if (lockfd_ >= 0) ::close(lockfd_);
}

static bool make_dirs(const std::string& dir) {
    // Makes each leading part in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 skips the
    // root slash.
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at != dir.size() && dir[at] != '/') continue;
        const std::string part = dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // mkdir also reports EEXIST for a plain file, so the result has to be checked for being a
    // folder.
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RecoverySession::start(const std::string& dir, std::string* err) {
    // Stored before anything can fail, because keep uses it to try start again.
    dir_ = dir;
    if (!make_dirs(dir)) {
        if (err) *err = io_reason(errno);
        return false;
    }
    std::random_device rd;
    char id[64];
    // Process ids are reused; the random part makes it unlikely that a new window gets the file
    // names of a crashed one and overwrites its record.
    std::snprintf(id, sizeof id, "%ld-%08x", static_cast<long>(::getpid()), rd());
    id_ = id;
    const std::string lock = dir_ + "/" + id_ + ".lock";
    // Without O_CLOEXEC a program started from this window would inherit the descriptor and could
    // hold the lock after the window is gone.
    lockfd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockfd_ < 0) {
        if (err) *err = io_reason(errno);
        return false;
    }
    if (::flock(lockfd_, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may change it.
        if (err) *err = io_reason(errno);
        ::close(lockfd_);
        lockfd_ = -1;
        return false;
    }
    return true;
}

bool RecoverySession::keep(const RecoveryRecord& r, std::string* err) {
    if (lockfd_ < 0) {
        // The folder could not be used at the start; it may be usable now.
        if (dir_.empty() || !start(dir_, err)) return false;
    }
    const std::string bytes = encode_record(r);
    if (!write_file_atomic(dir_ + "/" + id_ + ".rec", bytes.data(), bytes.size(), err)) return false;
    // A failed write leaves kept_ as it was, so drop still removes a record kept earlier.
    kept_ = true;
    return true;
}

void RecoverySession::drop() {
    if (!kept_ || id_.empty()) return;
    ::unlink((dir_ + "/" + id_ + ".rec").c_str());
    kept_ = false;
}

// The lock is closed last, after both files are gone. A later keep would start a new session with
// a new id, since dir_ remains set.
void RecoverySession::end() {
    drop();
    if (lockfd_ >= 0) {
        ::unlink((dir_ + "/" + id_ + ".lock").c_str());
        ::close(lockfd_);
        lockfd_ = -1;
    }
}

// ---- records of windows that are gone ------------------------------------------------------

std::vector<Orphan> find_orphans(const std::string& dir) {
    std::vector<Orphan> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    // Names are collected before any is handled, because the loop below may create lock files in
    // the folder being read.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() > 4 && n[0] != '.' && ends_with(n, ".rec")) names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        Orphan o;
        o.path = dir + "/" + n;
        o.lockpath = dir + "/" + n.substr(0, n.size() - 4) + ".lock";
        // A missing lock file: its window is gone (a clean end removes both files together).
        o.lockfd = ::open(o.lockpath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (o.lockfd < 0) continue;
        // flock belongs to the open file, not the process, so this window's own running session is
        // refused here too.
        if (::flock(o.lockfd, LOCK_EX | LOCK_NB) != 0) {
            ::close(o.lockfd);  // a running window's record
            continue;
        }
        std::vector<unsigned char> bytes;
        if (!read_file(o.path, bytes, nullptr, kMaxRecord)) {
            struct stat st;
            if (::lstat(o.path.c_str(), &st) != 0) {
                release(o);  // gone meanwhile
                continue;
            }
            o.damaged = true;
        } else {
            // A record that fails to decode keeps its default saved_at of 0 and so sorts behind
            // those with a real time.
            o.damaged = !decode_record(std::string(bytes.begin(), bytes.end()), o.record);
        }
        out.push_back(std::move(o));
    }
    // Records kept in the same second stay in name order, thanks to the sort above and a stable
    // one here.
    std::stable_sort(out.begin(), out.end(),
                     [](const Orphan& a, const Orphan& b) { return a.record.saved_at > b.record.saved_at; });
    return out;
}

void release(Orphan& o) {
    if (o.lockfd >= 0) ::close(o.lockfd);
    // Makes a second release do nothing, rather than close a descriptor number that may since
    // belong to another file.
    o.lockfd = -1;
}

void discard(Orphan& o) {
    ::unlink(o.path.c_str());
    ::unlink(o.lockpath.c_str());
    release(o);
}

std::string set_aside(Orphan& o) {
    const std::string aside = o.path + ".defekt";
    // On failure the record keeps its name and is found again at a later start. After a rename its
    // name no longer ends in ".rec", so find_orphans passes it over.
    if (::rename(o.path.c_str(), aside.c_str()) != 0) {
        release(o);
        return std::string();
    }
    ::unlink(o.lockpath.c_str());
    release(o);
    return aside;
}

}  // namespace zov
