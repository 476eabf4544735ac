#include "disk/imaging.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"
#include "disk/FloppyDisk.h"

namespace zov {

namespace {

// True when the sector access handle holds the file `st` describes.
bool handle_holds(const struct stat& st) {
    if (!CFloppyDisk::IsFloppyOpen()) return false;
    struct stat h;
    return fstat(CFloppyDisk::hFloppyDisk, &h) == 0 && h.st_dev == st.st_dev && h.st_ino == st.st_ino;
}

}  // namespace

void make_boot_sector(unsigned char out[512], int floppy_typ) {
    std::memset(out, EMPTY_BYTE, 512);
    std::memcpy(out + 3, "ZOV     ", 8);
    const Geometry* g = geometry(floppy_typ);
    out[21] = g ? g->media : MEDIA_1_44_MB;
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
    // An image file is formatted in memory and then replaces the file whole (or creates it), under
    // the file's lock: a cancelled or failed format leaves the file as it was, and a killed one
    // leaves no empty file behind.
    MemoryDevice m(geometry(floppy_typ)->total_sectors, 0);
    res = format_disk(m, floppy_typ, progress);
    if (res.status != FormatStatus::Ok) return res;
    std::string err;
    AtomicFileWriter w;
    if (!w.open(path, &err) || !w.append(m.bytes.data(), m.bytes.size(), &err) || !w.commit(&err)) {
        res.status = FormatStatus::BootSectorFailed;
        res.sector = 0;
        res.error = message(Problem(Msg::ImageFileWriteFailed, {Arg::words(err)}));
    }
    return res;
}

void make_unreadable_marker(unsigned char out[512]) {
    for (int i = 0; i < 512; i += 16) std::memcpy(out + i, UNREADABLE_PATTERN, 16);
}

bool is_standard_image_size(long long size) { return geometry_for_size(size) != nullptr; }

ImageResult make_image(SectorDevice& src, const std::string& target, const Progress& progress) {
    ImageResult res;
    struct stat target_st;
    if (stat(target.c_str(), &target_st) == 0 && !S_ISREG(target_st.st_mode)) {
        res.error = message(Problem(Msg::ImageTargetNotRegular));
        res.status = ImageStatus::CannotCreateTarget;
        return res;
    }
    AtomicFileWriter tmp;
    std::string err;
    if (!tmp.open(target, &err)) {
        res.error = message(Problem(Msg::ImageFileCreateFailed, {Arg::words(err)}));
        res.status = ImageStatus::CannotCreateTarget;
        return res;
    }
    unsigned char buf[SECTOR_SIZE];
    unsigned char marker[SECTOR_SIZE];
    make_unreadable_marker(marker);

    const bool boot_ok = src.read(0, buf);
    const int typ = boot_ok ? recognise_boot_sector(buf) : 0;
    const int known = typ ? geometry(typ)->total_sectors : 0;  // 0: size found by reading
    const int limit = known ? known : MAX_TOTAL_SECTORS;
    int readable = 0;
    for (int L = 0; L < limit; ++L) {
        const bool ok = L == 0 ? boot_ok : src.read(L, buf);
        if (!ok && !known && L == geometry(1)->total_sectors) break;  // the end of a 720 KB disk
        if (ok)
            ++readable;
        else
            res.unreadable.push_back(L);
        if (progress && !progress(L + 1, IMAGE_PROGRESS_MAX)) {
            res.status = ImageStatus::Aborted;
            res.sector = L;
            return res;  // the temp file goes, the target stays as it was
        }
        if (!tmp.append(ok ? buf : marker, SECTOR_SIZE, &err)) {
            res.status = ImageStatus::TargetWriteFailed;
            res.error = message(Problem(Msg::ImageWriteFailed, {Arg::words(err)}));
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
    // The image file that the sector access or the source device holds is let go first: it would
    // go on writing into the replaced file, and its lock would refuse the rename. The device
    // opens the file at the path again on its next access. Any other program's lock on the
    // target is waited for (busy: refused).
    struct stat before;
    if (stat(target.c_str(), &before) == 0) {
        if (handle_holds(before)) CFloppyDisk::CloseFloppyDisk();
        struct stat own;
        if (PathDevice* pd = dynamic_cast<PathDevice*>(&src))
            if (stat(pd->path().c_str(), &own) == 0 && own.st_dev == before.st_dev &&
                own.st_ino == before.st_ino)
                pd->reset();
    }
    if (!tmp.commit(&err)) {
        res.status = ImageStatus::TargetWriteFailed;
        res.error =
            message(tmp.busy() ? Problem(Msg::ImageBusy) : Problem(Msg::ImageWriteFailed, {Arg::words(err)}));
        return res;
    }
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
    int open_err = 0;
    const int fd = open_disk_path(source_path, false, &open_err);  // not while another program holds it
    if (fd >= 0) ::close(fd);
    if (S_ISREG(st.st_mode) && fd >= 0) {
        // An image file is read whole first, so it can also be its own target.
        MemoryDevice mem;
        std::string err;
        if (!read_file(source_path, mem.bytes, &err, static_cast<size_t>(st.st_size))) {
            ImageResult res;
            res.status = ImageStatus::SourceUnreadable;
            return res;
        }
        return make_image(mem, target, progress);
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
    const ssize_t got = read_upto(fd, image.data(), image.size());
    const size_t done = got < 0 ? 0 : static_cast<size_t>(got);
    close(fd);
    if (done != image.size()) {  // the file changed under us
        res.status = ImageStatus::WrongSize;
        res.size = static_cast<long long>(done);
        return res;
    }
    return write_image_bytes(image, dst, progress);
}

}  // namespace zov
