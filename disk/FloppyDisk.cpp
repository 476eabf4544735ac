#include "disk/FloppyDisk.h"

#include "app/fileio.h"
#include "disk/layout.h"
#include "disk/sector_device.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int CFloppyDisk::hFloppyDisk = -1;
std::string CFloppyDisk::hFloppyPath;
BOOL CFloppyDisk::hFloppyWrite = FALSE;
int CFloppyDisk::lastOpenError = 0;

namespace {

off_t sector_offset(uint16_t cylinder, uint16_t sector, uint16_t head) {
    return static_cast<off_t>(zov::chs_offset(cylinder, sector, head));
}

}  // namespace

int CFloppyDisk::OpenFloppyDisk(const char* path, BOOL write) {
    if (!path) return -1;
    if (hFloppyDisk >= 0 && hFloppyPath == path && (hFloppyWrite || !write)) return hFloppyDisk;
    // Another path, or a read-only handle that is to write: the lock is given up and taken
    // again with the new handle (two handles of one process would lock each other out).
    CloseFloppyDisk();

    int err = 0;
    const int fd = zov::open_disk_path(path, write != FALSE, &err);
    if (fd < 0) {
        lastOpenError = err;
        return -1;
    }
    lastOpenError = 0;
    hFloppyDisk = fd;
    hFloppyPath = path;
    hFloppyWrite = write ? TRUE : FALSE;
    return fd;
}

BOOL CFloppyDisk::IsWriteProtectedError(int err) { return zov::is_write_protected_error(err) ? TRUE : FALSE; }

void CFloppyDisk::CloseFloppyDisk() {
    if (hFloppyDisk >= 0) close(hFloppyDisk);  // closing releases the lock
    hFloppyDisk = -1;
    hFloppyPath.clear();
    hFloppyWrite = FALSE;
}

BOOL CFloppyDisk::IsFloppyOpen() { return hFloppyDisk >= 0 ? TRUE : FALSE; }

int CFloppyDisk::FlushFloppyDisk() {
    if (hFloppyDisk < 0) return 1;
    return fsync(hFloppyDisk) == 0 ? 0 : 1;
}

int CFloppyDisk::ReadFloppyDisk(void* buffer, uint16_t cylinder, uint16_t sector, uint16_t head,
                                const char* path) {
    return ReadFloppyDiskNT2K(buffer, cylinder, sector, head, path);
}

int CFloppyDisk::WriteFloppyDisk(const void* buffer, uint16_t cylinder, uint16_t sector, uint16_t head,
                                 const char* path) {
    return WriteFloppyDiskNT2K(buffer, cylinder, sector, head, path);
}

void CFloppyDisk::ResetDisk(const char* path) { ResetDiskNT2K(path); }

int CFloppyDisk::ReadFloppyDiskNT2K(void* buffer, uint16_t cylinder, uint16_t sector, uint16_t head,
                                    const char* path) {
    if (!buffer || sector == 0) return 1;
    const int fd = OpenFloppyDisk(path);
    if (fd < 0) return 1;
    const off_t off = sector_offset(cylinder, sector, head);
    return zov::read_fully(fd, static_cast<unsigned char*>(buffer), 512, off) ? 0
                                                                              : 1;  // error, or past the end
}

int CFloppyDisk::WriteFloppyDiskNT2K(const void* buffer, uint16_t cylinder, uint16_t sector, uint16_t head,
                                     const char* path) {
    if (!buffer || sector == 0) return 1;
    const int fd = OpenFloppyDisk(path, TRUE);
    if (fd < 0) return 1;
    const off_t off = sector_offset(cylinder, sector, head);
    return zov::write_fully(fd, static_cast<const unsigned char*>(buffer), 512, off) ? 0 : 1;
}

// Dropping the handle is the whole reset for drives and images: the next access opens the path
// anew, and the exclusive lock is released meanwhile.
void CFloppyDisk::ResetDiskNT2K(const char* /*path*/) { CloseFloppyDisk(); }
