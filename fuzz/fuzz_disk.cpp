// Reading a whole disk from an arbitrary image of either size, with and without a recognised
// boot sector, with unreadable sectors. Whatever is read can be written onto a fresh disk and
// reads back the same; the check of any disk agrees with the reader, and the check of a disk the
// writer made finds no problem beyond the names it was given.
//
// The input describes an image compactly (a whole image per input would make the fuzzer slow):
//   byte 0     bit 0: 0 = 720 KB image, 1 = 1.44 MB image
//              bits 1-2: boot sector: 0 = Zov boot sector of the image's size,
//                        1 = the next 512 input bytes, 2 = unreadable, 3 = formatted (no "ZOV")
//   bytes 1-4  sectors whose reads fail: 0 = none, 1..14 = index sector (n - 1),
//              other values = a sector of data unit (value - 15) counted from the first one
//   byte 5     number of index sectors that follow (at most the disk's count)
//   then       those index sectors in index order, then the data units from the first one on;
//              everything not given stays 0xE5 as on a formatted disk.
#include "fuzz/fuzz_check.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disk/check.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/sector_device.h"
#include "disk/writer.h"
#include "project/namerule.h"

namespace {

// A formatted-looking device of `sectors` sectors with no faults.
void blank(zov::MemoryDevice& d, int sectors) {
    d.bytes.assign(static_cast<size_t>(sectors) * 512, zov::EMPTY_BYTE);
    d.fail_read.clear();
    d.fail_write.clear();
}

struct Counter : zov::ReadObserver {
    int total = 0;
    int problems = 0;
    int index_done = 0;
    void index_sector_done(int m, int n, int L) override {
        check(m == index_done && m < n && L > 0 && L < total);
        ++index_done;
    }
    void data_sector_done(int L, bool) override { check(L >= 0 && L < total); }
    void problem(const zov::ReadProblem&) override { ++problems; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const int image_typ = (data[0] & 1) ? 2 : 1;
    const int boot_mode = (data[0] >> 1) & 3;
    const zov::Geometry* g = zov::geometry(image_typ);
    // The devices are kept between runs: allocating two images per run costs more than the read.
    static zov::MemoryDevice images[3];
    zov::MemoryDevice& dev = images[image_typ];
    blank(dev, g->total_sectors);

    size_t at = 6;
    switch (boot_mode) {
        case 0:
            zov::make_boot_sector(dev.sector(0), image_typ);
            break;
        case 1: {
            const size_t n = size - at < 512 ? size - at : 512;
            std::memcpy(dev.sector(0), data + at, n);
            at += n;
            break;
        }
        case 2:
            dev.fail_read.insert(0);
            break;
        default:
            break;
    }

    const int32_t* index = zov::index_table(image_typ);
    const int nindex = zov::index_length(image_typ);
    const int given = data[5] < nindex ? data[5] : nindex;
    for (int m = 0; m < given && at < size; ++m) {
        const size_t n = size - at < 512 ? size - at : 512;
        std::memcpy(dev.sector(index[m]), data + at, n);
        at += n;
    }
    for (int unit = g->first_unit; unit <= g->last_unit && at < size; ++unit) {
        int32_t a[4];
        check(zov::unit_addresses(unit, image_typ, a));
        for (int j = 0; j < 4 && at < size; ++j) {
            const size_t n = size - at < 512 ? size - at : 512;
            std::memcpy(dev.bytes.data() + a[j], data + at, n);
            at += n;
        }
    }
    for (int i = 1; i <= 4; ++i) {
        const int v = data[i];
        if (v == 0) continue;
        if (v <= 14) {
            if (v - 1 < nindex) dev.fail_read.insert(index[v - 1]);
            continue;
        }
        int32_t a[4];
        if (zov::unit_addresses(g->first_unit + v - 15, image_typ, a)) dev.fail_read.insert(a[v & 3] / 512);
    }

    // Recognition as the program does it: an unreadable boot sector counts as "not a Zov disk".
    unsigned char boot[512];
    const int typ = dev.read(0, boot) ? zov::recognise_boot_sector(boot) : 0;
    check(typ >= 0 && typ <= 2);

    Counter obs;
    obs.total = g->total_sectors;
    const zov::ReadResult r = zov::read_disk(dev, typ, &obs);
    check(static_cast<int>(r.problems.size()) == obs.problems);
    check(r.entries.size() <= static_cast<size_t>(zov::MAX_INDEX_ENTRIES));
    if (!r.ok) {
        check(r.entries.empty() && r.disk_files.empty() && !r.problems.empty());
        check(r.problems.back().kind == zov::ReadProblemKind::BadIndexSector);
        return 0;
    }
    // Every file keeps the length its entries record (bounded by their slots).
    size_t expect = 0;
    size_t file = 0;
    for (size_t i = 0; i < r.entries.size(); ++i) {
        const files& e = r.entries[i];
        check(e.typ == 1 || e.typ == 2);
        // Each slot holds up to 2048 bytes of the recorded length; a unit that is not in the
        // address map has no place on the disk and contributes nothing.
        const size_t want = static_cast<size_t>(e.groesse) * 128;
        for (int s = 0; s < 8 && e.adressen[s] != 0; ++s) {
            const size_t off = static_cast<size_t>(s) * 2048;
            int32_t a[4];
            if (want > off && zov::unit_addresses(e.adressen[s], typ, a))
                expect += want - off < 2048 ? want - off : 2048;
        }
        if (i + 1 == r.entries.size() || std::strcmp(e.name, r.entries[i + 1].name) != 0) {
            check(file < r.disk_files.size());
            check(r.disk_files[file].data.size() == expect);
            check(r.disk_files[file].name == e.name);
            ++file;
            expect = 0;
        }
    }
    check(file == r.disk_files.size());

    // The check of any disk names only places that exist, and its data sector problems are the
    // reader's.
    const zov::DiskCheck c = zov::check_disk(dev, static_cast<long long>(dev.bytes.size()));
    check(c.floppy_typ == typ);
    size_t bad_sectors = 0, read_bad_sectors = 0;
    for (const zov::DiskProblem& p : c.problems) {
        if (p.kind == zov::DiskProblemKind::DataSectorUnreadable) ++bad_sectors;
        if (p.entry >= 0) check(p.entry < zov::ENTRIES_PER_SECTOR && p.index_sector > 0);
    }
    for (const zov::ReadProblem& p : r.problems)
        if (p.kind == zov::ReadProblemKind::BadSector) ++read_bad_sectors;
    check(bad_sectors == read_bad_sectors);
    if (typ == 0) return 0;

    // Writing what was read onto a fresh disk of the same type and reading it again.
    std::vector<zov::WriteFile> out;
    bool plain = true;
    for (const zov::DiskFile& f : r.disk_files) {
        zov::WriteFile w;
        w.name = f.name;
        w.typ = f.typ;
        w.data = f.data;
        // An all-space name is stored as eleven spaces and comes back as such.
        if (f.name.find_first_not_of(' ') == std::string::npos || f.data.size() > zov::MAX_WRITE_FILE)
            plain = false;
        out.push_back(std::move(w));
    }
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].name == out[i - 1].name) plain = false;  // would be joined on reading
    static zov::MemoryDevice fresh_disks[3];
    zov::MemoryDevice& fresh = fresh_disks[typ];
    blank(fresh, zov::geometry(typ)->total_sectors);
    zov::make_boot_sector(fresh.sector(0), typ);
    const zov::WriteResult w = zov::write_disk(fresh, typ, out);
    if (!plain || w.status == zov::WriteStatus::DoesNotFit) return 0;
    check(w.status == zov::WriteStatus::Ok);
    const zov::ReadResult again = zov::read_disk(fresh, typ);
    check(again.ok && again.problems.empty());
    check(again.disk_files.size() == r.disk_files.size());
    for (size_t i = 0; i < again.disk_files.size(); ++i) {
        check(again.disk_files[i].name == r.disk_files[i].name);
        check(again.disk_files[i].typ == r.disk_files[i].typ);
        check(again.disk_files[i].data == r.disk_files[i].data);
    }
    // A disk the writer made has no problems, apart from the names it was given: a name against
    // the rule, or one name for two files.
    const zov::DiskCheck written = zov::check_disk(fresh, static_cast<long long>(fresh.bytes.size()));
    check(written.floppy_typ == typ && written.file_count == out.size());
    for (const zov::DiskProblem& p : written.problems) {
        if (p.kind == zov::DiskProblemKind::BadName) {
            check(!zov::name_problem(p.name).empty());
            continue;
        }
        check(p.kind == zov::DiskProblemKind::NameTwice);
        size_t same = 0;
        for (const zov::WriteFile& f : out) same += f.name == p.name;
        check(same > 1);
    }
    return 0;
}
