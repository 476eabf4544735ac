#include "disk/imaging.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/FloppyDisk.h"

namespace zov {

namespace {

bool write_all(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Sector device on a file descriptor this module holds itself (the locked image being formatted).
class FdDevice : public SectorDevice {
  public:
    explicit FdDevice(int fd) : fd_(fd) {}
    bool read(int L, unsigned char* buf) override {
        return L >= 0 && pread(fd_, buf, 512, static_cast<off_t>(L) * 512) == 512;
    }
    bool write(int L, const unsigned char* buf) override {
        if (L < 0) return false;
        size_t done = 0;
        while (done < 512) {
            const ssize_t w =
                pwrite(fd_, buf + done, 512 - done, static_cast<off_t>(L) * 512 + static_cast<off_t>(done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += static_cast<size_t>(w);
        }
        return true;
    }
    bool flush() override { return fsync(fd_) == 0; }

  private:
    int fd_;
};

// True when the sector access handle holds the file `st` describes.
bool handle_holds(const struct stat& st) {
    if (!CFloppyDisk::IsFloppyOpen()) return false;
    struct stat h;
    return fstat(CFloppyDisk::hFloppyDisk, &h) == 0 && h.st_dev == st.st_dev && h.st_ino == st.st_ino;
}

std::string dir_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file written beside its target and renamed over it only when complete.
class TempImage {
  public:
    bool open(const std::string& target, std::string& err) {
        target_ = target;
        struct stat st;
        if (stat(target.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) {
                err = "Das Ziel ist keine normale Datei.";
                return false;
            }
            mode_ = st.st_mode & 07777;
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            mode_ = 0666 & ~mask;
        }
        std::string tmpl = dir_of(target) + "/." + base_of(target) + ".XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back(0);
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) {
            err = std::string("Die Datei kann nicht angelegt werden: ") + std::strerror(errno);
            return false;
        }
        tmp_ = name.data();
        return true;
    }
    bool append(const unsigned char* p, size_t n) { return write_all(fd_, p, n); }
    // fsync, rename over the target, fsync the directory.
    bool commit(std::string& err) {
        if (fchmod(fd_, mode_) != 0 || fsync(fd_) != 0) {
            err = std::string("Das Image kann nicht geschrieben werden: ") + std::strerror(errno);
            return false;
        }
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 || rename(tmp_.c_str(), target_.c_str()) != 0) {
            err = std::string("Das Image kann nicht geschrieben werden: ") + std::strerror(errno);
            return false;
        }
        tmp_.clear();
        const int dfd = ::open(dir_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
        return true;
    }
    ~TempImage() {
        if (fd_ >= 0) close(fd_);
        if (!tmp_.empty()) unlink(tmp_.c_str());
    }

  private:
    std::string target_, tmp_;
    int fd_ = -1;
    mode_t mode_ = 0644;
};

}  // namespace

void make_boot_sector(unsigned char out[512], int floppy_typ) {
    std::memset(out, EMPTY_BYTE, 512);
    std::memcpy(out + 3, "ZOV     ", 8);
    const Geometry* g = geometry(floppy_typ);
    out[21] = g ? g->media : 0xF0;
}

FormatResult format_disk(SectorDevice& dev, int floppy_typ, const Progress& progress) {
    FormatResult res;
    const Geometry* g = geometry(floppy_typ);
    if (!g) {
        res.status = FormatStatus::BadType;
        return res;
    }
    const int n = g->total_sectors;
    unsigned char buf[SECTOR_SIZE];
    make_boot_sector(buf, floppy_typ);
    if (!dev.write(0, buf)) {
        res.status = FormatStatus::BootSectorFailed;
        res.sector = 0;
        return res;
    }
    std::memset(buf, EMPTY_BYTE, sizeof buf);
    for (int L = 1; L < n; ++L) {
        if (progress && !progress(L, n)) {
            res.status = FormatStatus::Aborted;
            res.sector = L;
            dev.flush();
            return res;
        }
        if (!dev.write(L, buf)) {
            res.status = FormatStatus::SectorFailed;
            res.sector = L;
            dev.flush();
            return res;
        }
    }
    if (!dev.flush()) res.status = FormatStatus::FlushFailed;
    return res;
}

FormatResult format_image_file(const std::string& path, int floppy_typ, const Progress& progress) {
    FormatResult res;
    if (!geometry(floppy_typ)) {
        res.status = FormatStatus::BadType;
        return res;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (handle_holds(st)) CFloppyDisk::CloseFloppyDisk();
        if (!S_ISREG(st.st_mode)) {  // a drive: format the medium in place
            PathDevice dev(path);
            return format_disk(dev, floppy_typ, progress);
        }
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        res.status = FormatStatus::BootSectorFailed;
        res.sector = 0;
        res.error = std::string("Die Datei kann nicht geöffnet werden: ") + std::strerror(errno);
        return res;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        res.status = FormatStatus::BootSectorFailed;
        res.sector = 0;
        res.error = "Die Datei wird von einem anderen Programm benutzt.";
        return res;
    }
    if (ftruncate(fd, 0) != 0) {
        res.status = FormatStatus::BootSectorFailed;
        res.sector = 0;
        res.error = std::string("Die Datei kann nicht geleert werden: ") + std::strerror(errno);
        close(fd);
        return res;
    }
    FdDevice dev(fd);
    res = format_disk(dev, floppy_typ, progress);
    if (close(fd) != 0 && res.status == FormatStatus::Ok) res.status = FormatStatus::FlushFailed;
    return res;
}

void make_unreadable_marker(unsigned char out[512]) {
    for (int i = 0; i < 512; i += 16) std::memcpy(out + i, UNREADABLE_PATTERN, 16);
}

bool is_standard_image_size(long long size) { return size == 737280 || size == 1474560; }

ImageResult make_image(SectorDevice& src, const std::string& target, const Progress& progress) {
    ImageResult res;
    TempImage tmp;
    if (!tmp.open(target, res.error)) {
        res.status = ImageStatus::CannotCreateTarget;
        return res;
    }
    unsigned char buf[SECTOR_SIZE];
    unsigned char marker[SECTOR_SIZE];
    make_unreadable_marker(marker);

    const bool boot_ok = src.read(0, buf);
    const int typ = boot_ok ? recognise_boot_sector(buf) : 0;
    const int known = typ ? geometry(typ)->total_sectors : 0;  // 0: size found by reading
    const int limit = known ? known : 2880;
    int readable = 0;
    for (int L = 0; L < limit; ++L) {
        const bool ok = L == 0 ? boot_ok : src.read(L, buf);
        if (!ok && !known && L == 1440) break;  // the end of a 720 KB disk
        if (ok)
            ++readable;
        else
            res.unreadable.push_back(L);
        if (progress && !progress(L + 1, IMAGE_PROGRESS_MAX)) {
            res.status = ImageStatus::Aborted;
            res.sector = L;
            return res;  // the temp file goes, the target stays as it was
        }
        if (!tmp.append(ok ? buf : marker, SECTOR_SIZE)) {
            res.status = ImageStatus::TargetWriteFailed;
            res.error = std::string("Das Image kann nicht geschrieben werden: ") + std::strerror(errno);
            return res;
        }
        ++res.sectors;
    }
    if (readable == 0) {
        res.status = ImageStatus::SourceUnreadable;
        res.unreadable.clear();
        res.sectors = 0;
        return res;
    }
    struct stat before;
    const bool target_existed = stat(target.c_str(), &before) == 0;
    const bool held = target_existed && handle_holds(before);
    // An image that another program holds for its sector access is not replaced: that program
    // would go on writing into the replaced file, and its changes would be lost.
    int lock_fd = -1;
    if (target_existed && !held && S_ISREG(before.st_mode)) {
        lock_fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (lock_fd >= 0 && flock(lock_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(lock_fd);
            res.status = ImageStatus::TargetWriteFailed;
            res.error = "Das Image wird von einem anderen Programm benutzt.";
            return res;
        }
    }
    const bool committed = tmp.commit(res.error);
    if (lock_fd >= 0) close(lock_fd);
    if (!committed) {
        res.status = ImageStatus::TargetWriteFailed;
        return res;
    }
    // The sector access handle still points at the replaced file: let the next access reopen.
    if (held) CFloppyDisk::CloseFloppyDisk();
    return res;
}

ImageResult make_image_from_path(const std::string& source_path, const std::string& target,
                                 const Progress& progress) {
    struct stat st;
    if (stat(source_path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && !is_standard_image_size(st.st_size))) {
        ImageResult res;
        res.status = ImageStatus::WrongSize;
        res.size = stat(source_path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        return res;
    }
    PathDevice dev(source_path);
    return make_image(dev, target, progress);
}

ImageResult write_image_bytes(const std::vector<unsigned char>& image, SectorDevice& dst,
                              const Progress& progress) {
    ImageResult res;
    res.size = static_cast<long long>(image.size());
    if (!is_standard_image_size(res.size)) {
        res.status = ImageStatus::WrongSize;
        return res;
    }
    const int n = static_cast<int>(image.size() / SECTOR_SIZE);
    for (int L = 0; L < n; ++L) {
        if (progress && !progress(L + 1, n)) {
            res.status = ImageStatus::Aborted;
            res.sector = L;
            dst.flush();
            return res;
        }
        if (!dst.write(L, image.data() + static_cast<size_t>(L) * SECTOR_SIZE)) {
            res.status = ImageStatus::SectorWriteFailed;
            res.sector = L;
            dst.flush();
            return res;
        }
        ++res.sectors;
    }
    if (!dst.flush()) res.status = ImageStatus::FlushFailed;
    return res;
}

ImageResult write_image(const std::string& image_path, SectorDevice& dst, const Progress& progress) {
    ImageResult res;
    const int fd = ::open(image_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !is_standard_image_size(st.st_size)) {
        res.status = ImageStatus::WrongSize;
        res.size = fd >= 0 && fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        if (fd >= 0) close(fd);
        return res;
    }
    std::vector<unsigned char> image(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < image.size()) {
        const ssize_t r = ::read(fd, image.data() + done, image.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    close(fd);
    if (done != image.size()) {  // the file changed under us
        res.status = ImageStatus::WrongSize;
        res.size = static_cast<long long>(done);
        return res;
    }
    return write_image_bytes(image, dst, progress);
}

}  // namespace zov
