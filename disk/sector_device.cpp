#include "disk/sector_device.h"

#include <cstring>

#include "disk/FloppyDisk.h"
#include "disk/layout.h"

namespace zov {

PathDevice::PathDevice(std::string path) : path_(std::move(path)) {}

bool PathDevice::read(int L, unsigned char* buf512) {
    if (L < 0) return false;
    const CHS c = linear_to_chs(L);
    return CFloppyDisk::ReadFloppyDisk(buf512, c.cylinder, c.sector, c.head, path_.c_str()) == 0;
}

bool PathDevice::write(int L, const unsigned char* buf512) {
    if (L < 0) return false;
    const CHS c = linear_to_chs(L);
    return CFloppyDisk::WriteFloppyDisk(buf512, c.cylinder, c.sector, c.head, path_.c_str()) == 0;
}

bool PathDevice::flush() {
    if (CFloppyDisk::OpenFloppyDisk(path_.c_str()) < 0) return false;
    return CFloppyDisk::FlushFloppyDisk() == 0;
}

void PathDevice::reset() { CFloppyDisk::ResetDisk(path_.c_str()); }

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
