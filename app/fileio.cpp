#include "app/fileio.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "app/strutil.h"

namespace zov {

namespace {

void set_err(std::string* err, Msg what, int errnum) {
    if (err) *err = message(Problem(what, {Arg::nested(io_problem(errnum))}));
}

void set_err(std::string* err, Msg what) {
    if (err) *err = message(Problem(what));
}

// Directory part of a path ("." when there is none).
// Writes go to the file a symbolic link points to, so the link itself survives the rename.
std::string resolve_target(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf)) return buf;
    }
    return path;
}

// Mode for a new file: that of the file it replaces, else the usual 0666 less the umask.
mode_t target_mode(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, const unsigned char* p, size_t len, int& errnum) {
    while (len > 0) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            errnum = errno;
            return false;
        }
        if (n == 0) {  // no progress: treat as a full medium
            errnum = ENOSPC;
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

void sync_dir(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);  // some file systems refuse fsync on directories; the rename is done anyway
        ::close(dfd);
    }
}

void sleep_ms(int ms) {
    struct timespec ts {
        ms / 1000, static_cast<long>(ms % 1000) * 1000000L
    };
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

long long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Test hook: ZOV_TEST_PAUSES="open=MS,commit=MS" slows a writer between opening and locking the
// target and between writing the new file and renaming it, so the tests can order two writers.
int test_pause(const char* what) {
    const char* env = std::getenv("ZOV_TEST_PAUSES");
    if (!env) return 0;
    const std::string s = env, key = std::string(what) + "=";
    const std::string::size_type p = s.find(key);
    if (p == std::string::npos) return 0;
    return std::atoi(s.c_str() + p + key.size());
}

void pause_for(const char* what) {
    const int ms = test_pause(what);
    if (ms > 0) sleep_ms(ms);
}

FileStamp stamp_from(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.dev = static_cast<unsigned long long>(st.st_dev);
    s.ino = static_cast<unsigned long long>(st.st_ino);
    s.size = static_cast<long long>(st.st_size);
    s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctime_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

// A free name for a hidden file beside `target`.
std::string temp_name(const std::string& dir, const std::string& base) {
    static unsigned counter = 0;
    return (dir == "/" ? std::string("/") : dir + "/") + "." + base + ".tmp" + std::to_string(getpid()) +
           "_" + std::to_string(++counter) + "_" + std::to_string(now_ms() % 100000);
}

}  // namespace

FileStamp file_stamp(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return FileStamp{};
    return stamp_from(st);
}

FileStamp file_stamp(int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return FileStamp{};
    return stamp_from(st);
}

FileLock::Result FileLock::lock(const std::string& path, std::string* err, int wait_ms) {
    release();
    busy_ = false;
    const long long deadline = now_ms() + (wait_ms > 0 ? wait_ms : 0);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            const int e = errno;
            if (e == ENOENT) return Result::Missing;
            if (e == EACCES || e == EPERM)
                set_err(err, Msg::FileNotWritable, e);
            else
                set_err(err, Msg::FileCannotOpen, e);
            return Result::Failed;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            set_err(err, Msg::FileNotRegular);
            return Result::Failed;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        pause_for("open");
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            const int e = errno;
            if (e == EINTR) continue;
            if (e != EWOULDBLOCK || now_ms() >= deadline) {
                ::close(fd);
                if (e == EWOULDBLOCK) {
                    busy_ = true;
                    set_err(err, Msg::FileBusy);
                } else {
                    set_err(err, Msg::FileCannotLock, e);
                }
                return Result::Failed;
            }
            sleep_ms(2);
        }
        // The lock counts only when the path still names the locked file: another writer may
        // have renamed a new file over it between our open and our lock.
        struct stat now;
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            fd_ = fd;
            stamp_ = stamp_from(now);
            return Result::Locked;
        }
        ::close(fd);
    }
    busy_ = true;
    set_err(err, Msg::FileBusy);
    return Result::Failed;
}

int FileLock::take() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileLock::adopt(int fd) {
    release();
    fd_ = fd;
    stamp_ = file_stamp(fd);
}

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
}

Problem io_problem(int errnum) {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT:
            return Problem(Msg::IoNoSpace);
        case EACCES:
        case EPERM:
            return Problem(Msg::IoNoPermission);
        case EROFS:
            return Problem(Msg::IoReadOnlyMedium);
        case ENOENT:
            return Problem(Msg::IoNotFound);
        case ENOTDIR:
            return Problem(Msg::IoNotADirectory);
        case EISDIR:
            return Problem(Msg::IoIsADirectory);
        case ENAMETOOLONG:
            return Problem(Msg::IoNameTooLong);
        case EIO:
            return Problem(Msg::IoInputOutput);
        case EBUSY:
            return Problem(Msg::IoBusy);
        default:
            return Problem(Msg::IoOther, {Arg::num(errnum), Arg::words(std::strerror(errnum))});
    }
}

std::string io_reason(int errnum) { return message(io_problem(errnum)); }

bool read_file(const std::string& path, std::vector<unsigned char>& out, std::string* err, size_t max_bytes) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        set_err(err, Msg::FileCouldNotOpen, errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        set_err(err, Msg::FileCouldNotRead, e);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        set_err(err, Msg::FileCouldNotRead, EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        set_err(err, Msg::FileNotRegularKind);
        return false;
    }
    const unsigned long long size = static_cast<unsigned long long>(st.st_size);
    if (size > max_bytes) {
        ::close(fd);
        if (err)
            *err = message(Problem(Msg::FileTooBig, {Arg::num(static_cast<long long>(size)),
                                                     Arg::num(static_cast<long long>(max_bytes))}));
        return false;
    }
    // A file that grows while it is read is read up to one byte past the limit, then refused.
    size_t have = 0;
    out.resize(static_cast<size_t>(size) + 1);  // +1 so the end is seen without growing
    for (;;) {
        const ssize_t n = read_upto(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            out.clear();
            set_err(err, Msg::FileCouldNotRead, e);
            return false;
        }
        have += static_cast<size_t>(n);
        if (have < out.size()) break;  // its end
        if (out.size() > max_bytes) {
            ::close(fd);
            out.clear();
            set_err(err, Msg::FileGrows);
            return false;
        }
        out.resize(std::min(out.size() * 2, max_bytes + 1));
    }
    ::close(fd);
    out.resize(have);
    return true;
}

bool read_fully(int fd, unsigned char* buf, size_t len, off_t off) {
    size_t done = 0;
    while (done < len) {
        const ssize_t n = pread(fd, buf + done, len - done, off + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // error, or at/past the end of an image
        done += static_cast<size_t>(n);
    }
    return true;
}

bool write_fully(int fd, const unsigned char* buf, size_t len, off_t off) {
    size_t done = 0;
    while (done < len) {
        const ssize_t n = pwrite(fd, buf + done, len - done, off + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

ssize_t read_upto(int fd, void* buf, size_t len) {
    size_t have = 0;
    while (have < len) {
        const ssize_t n = ::read(fd, static_cast<unsigned char*>(buf) + have, len - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(have);
}

long long file_size(const std::string& path) {
    // O_NONBLOCK: opening a FIFO does not wait for its writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    long long size = -1;
    if (fstat(fd, &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            size = st.st_size;
        } else if (!S_ISDIR(st.st_mode)) {
            off_t end = lseek(fd, 0, SEEK_END);
            if (end >= 0) size = end;
        }
    }
    ::close(fd);
    return size;
}

SaveIfResult replace_if_unchanged(const std::string& path, const FileStamp& expected,
                                  const std::function<bool(FileLock&)>& write, std::string* err) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        FileLock lk;
        const FileLock::Result r = lk.lock(path, err);
        if (r == FileLock::Result::Failed) return SaveIfResult::Failed;
        const FileStamp now = r == FileLock::Result::Locked ? lk.stamp() : FileStamp{};
        if (now.exists && now != expected) return SaveIfResult::Changed;
        if (write(lk)) return SaveIfResult::Saved;
        if (r == FileLock::Result::Missing && file_stamp(path).exists) {
            // Another program created the file between our look and our write.
            if (expected.exists) continue;
            return SaveIfResult::Changed;
        }
        return SaveIfResult::Failed;
    }
    set_err(err, Msg::FileBusy);
    return SaveIfResult::Failed;
}

SaveIfResult write_file_if_unchanged(const std::string& path, const void* data, size_t len,
                                     const FileStamp& expected, FileStamp* written, std::string* err) {
    return replace_if_unchanged(
        path, expected,
        [&](FileLock& lk) {
            AtomicFileWriter w;
            if (!w.open(path, err) || !w.append(data, len, err) || !w.commit(err, &lk)) return false;
            if (written) *written = w.stamp();
            return true;
        },
        err);
}

bool write_file_atomic(const std::string& path, const void* data, size_t len, std::string* err) {
    AtomicFileWriter w;
    if (!w.open(path, err)) return false;
    if (!w.append(data, len, err)) return false;
    return w.commit(err);
}

AtomicFileWriter::~AtomicFileWriter() { abort(); }

bool AtomicFileWriter::open(const std::string& path, std::string* err) {
    abort();
    raced_ = false;
    if (path.empty()) {
        set_err(err, Msg::FileCouldNotCreate, ENOENT);
        return false;
    }
    target_ = resolve_target(path);
    const std::string dir = dir_name(target_);
    const mode_t mode = target_mode(target_);
    // An unnamed file first: a crash or a kill before the commit leaves nothing behind.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0 && ::access("/proc/self/fd", X_OK) != 0) {
        ::close(fd);  // it could not be given a name without /proc
        fd = -1;
    }
    if (fd >= 0) {
        temp_.clear();
        // The umask took bits from the mode at creation: the file takes the mode of the one it
        // replaces whole (a group that may write the old file may write the new one).
        ::fchmod(fd, mode);
    } else {
        const std::string base =
            target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
        temp_ = (dir == "/" ? std::string("/") : dir + "/") + "." + base + ".tmpXXXXXX";
        std::vector<char> tmpl(temp_.begin(), temp_.end());
        tmpl.push_back('\0');
        fd = mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) {
            int e = errno;
            temp_.clear();
            set_err(err, Msg::FileCouldNotCreate, e);
            return false;
        }
        temp_.assign(tmpl.data());
        if (fchmod(fd, mode) != 0) {
            // Not fatal: the file is still written, only with the temporary file's private mode.
        }
    }
    fd_ = fd;
    written_ = 0;
    flushed_ = false;
    return true;
}

bool AtomicFileWriter::append(const void* data, size_t len, std::string* err) {
    if (fd_ < 0) {
        set_err(err, Msg::FileNotOpen, EBADF);
        return false;
    }
    int e = 0;
    if (!write_all(fd_, static_cast<const unsigned char*>(data), len, e)) {
        abort();
        set_err(err, Msg::FileCouldNotWrite, e);
        return false;
    }
    flushed_ = false;
    written_ += len;
    return true;
}

namespace {

// Gives the unnamed file `fd` the name `name`; fails with EEXIST when the name is taken.
int link_unnamed(int fd, const std::string& name) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

}  // namespace

void test_pause_point(const char* what) { pause_for(what); }

bool AtomicFileWriter::flush(std::string* err) {
    if (fd_ < 0) {
        set_err(err, Msg::FileNotOpen, EBADF);
        return false;
    }
    if (::fsync(fd_) != 0) {
        int e = errno;
        abort();
        set_err(err, Msg::FileCouldNotWrite, e);
        return false;
    }
    flushed_ = true;
    return true;
}

void AtomicFileWriter::start_writeback() {
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: the flush still follows
}

FileStamp AtomicFileWriter::pending_stamp() const { return fd_ >= 0 ? file_stamp(fd_) : FileStamp{}; }

bool AtomicFileWriter::commit(std::string* err, FileLock* held, int* keep_fd) {
    raced_ = false;
    busy_ = false;
    if (!flushed_ && !flush(err)) return false;  // flushed already when nothing came since
    pause_for("commit");
    if (keep_fd && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        abort();
        set_err(err, Msg::FileCannotLock, e);
        return false;
    }
    FileLock own;
    FileLock* lock = held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!held) {
            std::string lerr;
            if (own.lock(target_, &lerr) == FileLock::Result::Failed) {
                busy_ = own.busy();
                abort();
                if (err) *err = lerr;
                return false;
            }
            lock = &own;
        }
        int e = 0;
        if (lock->held()) {
            // Replace: the new file gets a hidden name first (an unnamed one has none), then the rename.
            std::string from = temp_;
            if (from.empty()) {
                const std::string base =
                    target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
                for (int n = 0; n < 100; ++n) {
                    from = temp_name(dir_name(target_), base);
                    e = link_unnamed(fd_, from);
                    if (e != EEXIST) break;
                }
                if (e == 0) temp_ = from;
            }
            if (e == 0 && ::rename(from.c_str(), target_.c_str()) != 0) e = errno;
            if (e == 0) temp_.clear();
        } else {
            // Create: a link never replaces a file that another writer created meanwhile.
            if (temp_.empty()) {
                e = link_unnamed(fd_, target_);
            } else {
                e = ::link(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
                if (e == EPERM || e == ENOSYS || e == EOPNOTSUPP) {  // no hard links here
                    e = ::rename(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
                    if (e == 0) temp_.clear();
                }
                if (e == 0 && !temp_.empty()) {
                    ::unlink(temp_.c_str());
                    temp_.clear();
                }
            }
            if (e == EEXIST) {
                if (held) {
                    raced_ = true;
                    abort();
                    set_err(err, Msg::FileCreatedMeanwhile);
                    return false;
                }
                continue;  // lock the other writer's file and replace it
            }
        }
        if (e != 0) {
            abort();
            set_err(err, Msg::FileCouldNotReplace, e);
            return false;
        }
        stamp_ = file_stamp(fd_);
        if (keep_fd) {
            *keep_fd = fd_;
            fd_ = -1;
        } else {
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) {
                // The data were flushed by fsync above; a late close error changes nothing on disk.
            }
        }
        sync_dir(dir_name(target_));
        return true;
    }
    abort();
    set_err(err, Msg::FileCouldNotReplace, EBUSY);
    return false;
}

void AtomicFileWriter::abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    written_ = 0;
}

}  // namespace zov
