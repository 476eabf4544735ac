/*
 * Checks a finished write by reading the sectors back and naming the programs hit by each bad one.
 * RecordingDevice fills a map from sector number to bytes while writes pass through it;
 * verify_written takes that map, resets the device, drops cached pages and compares sector by
 * sector. On the first mismatch it builds the intended disk in memory and lets sector_owners read
 * the index from there. UncachedImage stands apart: a read-only device that must be loaded before
 * it can be read.
 */
#include "disk/verify.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/reader.h"

namespace zov {

bool RecordingDevice::write(int L, const unsigned char* buf512) {
    if (!inner_.write(L, buf512)) return false;
    // A later write of the same sector replaces its entry, so the comparison counts each sector
    // once.
    std::memcpy(written[L].data(), buf512, 512);
    return true;
}

namespace {

// A memory image of the disk as it should be: formatted bytes with the recorded sectors on top.
MemoryDevice expected_disk(const std::map<int, SectorBytes>& written, int floppy_typ) {
    auto b = written.find(0);
    if (b != written.end()) floppy_typ = recognise_boot_sector(b->second.data());
    const Geometry* g = geometry(floppy_typ);
    const int total = g ? g->total_sectors : MAX_TOTAL_SECTORS;
    MemoryDevice mem(total, EMPTY_BYTE);
    // sector_owners learns the disk type from sector 0, so the image needs a boot sector even when
    // none was recorded; a recorded one is copied over it below.
    if (g) make_boot_sector(mem.sector(0), floppy_typ);
    for (const auto& [L, bytes] : written)
        if (L < total) std::memcpy(mem.sector(L), bytes.data(), 512);
    return mem;
}

}  // namespace

// fdatasync comes first because POSIX_FADV_DONTNEED leaves dirty pages in the cache; offset and
// length 0 cover the whole file.
void drop_cached_pages(const std::string& path) {
    if (path.empty()) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void UncachedImage::Free::operator()(unsigned char* p) const { std::free(p); }

bool UncachedImage::load(int fd, int sectors) {
    buf_.reset();
    sectors_ = 0;
    if (fd < 0 || sectors <= 0) return false;
    // 4096 bytes: the largest logical block a disk has; both image sizes are whole blocks of it.
    constexpr size_t kAlign = 4096;
    const size_t len = static_cast<size_t>(sectors) * SECTOR_SIZE;
    // The sector count must be a multiple of 8: 1440 sectors are 737280 bytes, or 180 blocks,
    // while 1441 are refused.
    if (len % kAlign != 0) return false;
    // Opening through /proc gives a separate open file description, so O_DIRECT does not change
    // how the caller's fd behaves.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const int dfd = ::open(proc.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (dfd < 0) return false;
    void* p = nullptr;
    if (posix_memalign(&p, kAlign, len) != 0) {
        ::close(dfd);
        return false;
    }
    buf_.reset(static_cast<unsigned char*>(p));
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::pread(dfd, buf_.get() + done, len - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Reading may go on only from a block boundary, as the next buffer address and file offset
        // must stay aligned. End of file before len also ends here and fails the load.
        if (n <= 0 || static_cast<size_t>(n) % kAlign != 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(dfd);
    if (done != len) {
        buf_.reset();
        return false;
    }
    sectors_ = sectors;
    return true;
}

bool UncachedImage::read(int L, unsigned char* buf512) {
    // sectors_ is set only after a complete load, so this check also turns away reads while buf_
    // is null.
    if (L < 0 || L >= sectors_) return false;
    std::memcpy(buf512, buf_.get() + static_cast<size_t>(L) * SECTOR_SIZE, SECTOR_SIZE);
    return true;
}

std::map<int, std::vector<std::string>> sector_owners(SectorDevice& disk) {
    std::map<int, std::vector<std::string>> owners;
    unsigned char boot[512];
    if (!disk.read(0, boot)) return owners;
    const int typ = recognise_boot_sector(boot);
    if (!typ) return owners;
    const int32_t* table = index_table(typ);
    for (int m = 0; m < index_length(typ); ++m) owners[table[m]].push_back("Index");
    const ReadResult r = read_disk(disk, typ);
    for (const files& e : r.entries) {
        for (int s = 0; s < UNITS_PER_ENTRY && e.adressen[s]; ++s) {
            int32_t addr[4];
            if (!unit_addresses(e.adressen[s], typ, addr)) continue;
            for (int32_t a : addr) {
                auto& names = owners[a / SECTOR_SIZE];
                if (std::find(names.begin(), names.end(), e.name) == names.end()) names.push_back(e.name);
            }
        }
    }
    return owners;
}

VerifyResult verify_written(SectorDevice& dev, const std::string& path,
                            const std::map<int, SectorBytes>& written, int floppy_typ,
                            const Progress& progress) {
    VerifyResult res;
    dev.reset();
    drop_cached_pages(path);
    std::map<int, std::vector<std::string>> owners;
    bool owners_known = false;
    unsigned char buf[512];
    const int total = static_cast<int>(written.size());
    for (const auto& [L, bytes] : written) {
        // Asked before each read with the count already compared: three sectors give 0, 1 and 2 of
        // 3. Problems found before a stop are kept.
        if (progress && !progress(res.compared, total)) {
            res.cancelled = true;
            break;
        }
        ++res.compared;
        const bool ok = dev.read(L, buf);
        if (ok && std::memcmp(buf, bytes.data(), 512) == 0) continue;
        // Built at most once, and not at all when everything matches. The flag is separate because
        // an empty owner map is a valid result.
        if (!owners_known) {
            MemoryDevice mem = expected_disk(written, floppy_typ);
            owners = sector_owners(mem);
            owners_known = true;
        }
        VerifyProblem p;
        p.sector = L;
        p.unreadable = !ok;
        auto o = owners.find(L);
        if (o != owners.end()) p.programs = o->second;
        res.problems.push_back(std::move(p));
    }
    return res;
}

Problem verify_problem(const VerifyProblem& p) {
    if (p.programs.empty())
        return Problem(p.unreadable ? Msg::VerifyUnreadableNoOwner : Msg::VerifyDiffersNoOwner,
                       {Arg::num(p.sector)});
    return Problem(p.unreadable ? Msg::VerifyUnreadable : Msg::VerifyDiffers,
                   {Arg::num(p.sector), Arg::name_list(p.programs)});
}

std::string describe(const VerifyProblem& p, const NameText& name_text) {
    return message(verify_problem(p), name_text);
}

}  // namespace zov
