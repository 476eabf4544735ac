#include "disk/sector_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"
#include "disk/layout.h"

namespace zov {

bool SectorDevice::read_run(int first, int count, unsigned char* buf) {
    for (int i = 0; i < count; ++i)
        if (!read(first + i, buf + static_cast<size_t>(i) * SECTOR_SIZE)) return false;
    return true;
}

bool SectorDevice::write_run(int first, int count, const unsigned char* buf) {
    for (int i = 0; i < count; ++i)
        if (!write(first + i, buf + static_cast<size_t>(i) * SECTOR_SIZE)) return false;
    return true;
}

bool is_write_protected_error(int err) { return err == EROFS || err == EACCES || err == EPERM; }

int open_disk_path(const std::string& path, bool write, int* err) {
    int e = 0;
    int& out = err ? *err : e;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        out = errno;
        return -1;
    }
    int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    const bool block = S_ISBLK(st.st_mode);
    if (block) flags |= O_EXCL;  // exclusive open of a block device (fails while in use)
    int fd;
    if (S_ISREG(st.st_mode) && write) {
        // An image file to write: a read-only file or file system is told as such; otherwise
        // locked by the rule of every writer (the path must still name the locked file),
        // without waiting for another program.
        if (::access(path.c_str(), W_OK) != 0 && is_write_protected_error(errno)) {
            out = errno;
            return -1;
        }
        FileLock lk;
        if (lk.lock(path, nullptr, 0) != FileLock::Result::Locked) {
            out = EBUSY;
            return -1;
        }
        fd = lk.take();
    } else {
        do fd = ::open(path.c_str(), flags);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            out = errno;
            return -1;
        }
        if (!block && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            out = errno;
            ::close(fd);
            return -1;
        }
    }
    out = 0;
    return fd;
}

PathDevice::PathDevice(std::string path) : path_(std::move(path)) {}

PathDevice::~PathDevice() { reset(); }

bool PathDevice::open(bool write) {
    if (fd_ >= 0 && (write_ || !write)) return true;
    // A read-only handle that is to write: the lock is given up and taken again with the new
    // handle (two handles of one process would lock each other out).
    reset();
    fd_ = open_disk_path(path_, write, &err_);
    write_ = write && fd_ >= 0;
    return fd_ >= 0;
}

bool PathDevice::read(int L, unsigned char* buf512) {
    if (L < 0 || !open(false)) return false;
    return read_fully(fd_, buf512, SECTOR_SIZE, static_cast<off_t>(L) * SECTOR_SIZE);
}

bool PathDevice::read_run(int first, int count, unsigned char* buf) {
    if (first < 0 || count < 0 || !open(false)) return false;
    return read_fully(fd_, buf, static_cast<size_t>(count) * SECTOR_SIZE,
                      static_cast<off_t>(first) * SECTOR_SIZE);
}

bool PathDevice::write(int L, const unsigned char* buf512) {
    if (L < 0 || !open(true)) return false;
    return write_fully(fd_, buf512, SECTOR_SIZE, static_cast<off_t>(L) * SECTOR_SIZE);
}

bool PathDevice::flush() { return open(false) && fsync(fd_) == 0; }

void PathDevice::reset() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
    write_ = false;
}

bool MemoryDevice::read(int L, unsigned char* buf512) {
    if (L < 0 || fail_read.count(L)) return false;
    const size_t off = static_cast<size_t>(L) * 512;
    if (off + 512 > bytes.size()) return false;
    std::memcpy(buf512, bytes.data() + off, 512);
    ++reads;
    return true;
}

bool MemoryDevice::write(int L, const unsigned char* buf512) {
    if (L < 0 || fail_write.count(L)) return false;
    const size_t off = static_cast<size_t>(L) * 512;
    if (off + 512 > bytes.size()) {
        if (!allow_grow) return false;
        bytes.resize(off + 512, 0);
    }
    std::memcpy(bytes.data() + off, buf512, 512);
    ++writes;
    return true;
}

bool MemoryDevice::flush() {
    if (fail_flush) return false;
    ++flushes;
    return true;
}

}  // namespace zov
