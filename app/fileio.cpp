#include "app/fileio.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zov {

namespace {

void set_err(std::string* err, const std::string& what, int errnum) {
    if (err) *err = what + ": " + io_reason(errnum);
}

// Directory part of a path ("." when there is none).
std::string dir_of(const std::string& path) {
    std::string::size_type p = path.rfind('/');
    if (p == std::string::npos) return ".";
    if (p == 0) return "/";
    return path.substr(0, p);
}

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

}  // namespace

std::string io_reason(int errnum) {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT:
            return "kein Platz mehr auf dem Datenträger";
        case EACCES:
        case EPERM:
            return "keine Berechtigung";
        case EROFS:
            return "Datenträger ist schreibgeschützt";
        case ENOENT:
            return "Datei oder Verzeichnis nicht gefunden";
        case ENOTDIR:
            return "ein Teil des Pfades ist kein Verzeichnis";
        case EISDIR:
            return "ist ein Verzeichnis";
        case ENAMETOOLONG:
            return "Pfad ist zu lang";
        case EIO:
            return "Ein-/Ausgabefehler";
        case EBUSY:
            return "Gerät oder Datei ist belegt";
        default:
            return std::string("Fehler ") + std::to_string(errnum) + " (" + std::strerror(errnum) + ")";
    }
}

bool read_file(const std::string& path, std::vector<unsigned char>& out, std::string* err) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        set_err(err, "Datei konnte nicht geöffnet werden", errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        set_err(err, "Datei konnte nicht gelesen werden", EISDIR);
        return false;
    }
    size_t have = 0;
    size_t cap = (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
                     ? static_cast<size_t>(st.st_size) + 1  // +1 so the end is seen without growing
                     : 65536;
    out.resize(cap);
    for (;;) {
        if (have == out.size()) out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            out.clear();
            set_err(err, "Datei konnte nicht gelesen werden", e);
            return false;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(have);
    return true;
}

long long file_size(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

bool write_file_atomic(const std::string& path, const void* data, size_t len, std::string* err) {
    AtomicFileWriter w;
    if (!w.open(path, err)) return false;
    if (!w.append(data, len, err)) return false;
    return w.commit(err);
}

AtomicFileWriter::~AtomicFileWriter() { abort(); }

bool AtomicFileWriter::open(const std::string& path, std::string* err) {
    abort();
    if (path.empty()) {
        set_err(err, "Datei konnte nicht angelegt werden", ENOENT);
        return false;
    }
    target_ = resolve_target(path);
    std::string dir = dir_of(target_);
    std::string base = target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
    temp_ = (dir == "/" ? std::string("/") : dir + "/") + "." + base + ".tmpXXXXXX";
    std::vector<char> tmpl(temp_.begin(), temp_.end());
    tmpl.push_back('\0');
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        temp_.clear();
        set_err(err, "Datei konnte nicht angelegt werden", e);
        return false;
    }
    temp_.assign(tmpl.data());
    fd_ = fd;
    written_ = 0;
    if (fchmod(fd_, target_mode(target_)) != 0) {
        // Not fatal: the file is still written, only with the temporary file's private mode.
    }
    return true;
}

bool AtomicFileWriter::append(const void* data, size_t len, std::string* err) {
    if (fd_ < 0) {
        set_err(err, "Datei ist nicht geöffnet", EBADF);
        return false;
    }
    int e = 0;
    if (!write_all(fd_, static_cast<const unsigned char*>(data), len, e)) {
        abort();
        set_err(err, "Datei konnte nicht geschrieben werden", e);
        return false;
    }
    written_ += len;
    return true;
}

bool AtomicFileWriter::commit(std::string* err) {
    if (fd_ < 0) {
        set_err(err, "Datei ist nicht geöffnet", EBADF);
        return false;
    }
    if (::fsync(fd_) != 0) {
        int e = errno;
        abort();
        set_err(err, "Datei konnte nicht geschrieben werden", e);
        return false;
    }
    if (::close(fd_) != 0) {
        int e = errno;
        fd_ = -1;
        abort();
        set_err(err, "Datei konnte nicht geschrieben werden", e);
        return false;
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        int e = errno;
        abort();
        set_err(err, "Datei konnte nicht ersetzt werden", e);
        return false;
    }
    temp_.clear();
    sync_dir(dir_of(target_));
    return true;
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
