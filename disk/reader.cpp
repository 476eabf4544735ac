#include "disk/reader.h"

#include <cstring>

namespace zov {

namespace {

struct Reporter {
    ReadResult& res;
    ReadObserver* obs;
    void problem(ReadProblemKind kind, const std::string& name, int value) {
        res.problems.push_back(ReadProblem{kind, name, value});
        if (obs) obs->problem(res.problems.back());
    }
};

// Appends the bytes of one entry to `out`.
void assemble_entry(SectorDevice& dev, int floppy_typ, const files& e, Reporter& rep,
                    std::vector<unsigned char>& out) {
    const int size = e.groesse * RECORD_SIZE;
    unsigned char buf[SECTOR_SIZE];
    for (int s = 0; s < UNITS_PER_ENTRY; ++s) {
        const int unit = e.adressen[s];
        if (unit == 0) break;
        int32_t addr[4];
        const bool known = unit_addresses(unit, floppy_typ, addr);
        if (!known) rep.problem(ReadProblemKind::UnknownUnit, e.name, unit);
        for (int j = 0; j < 4; ++j) {
            const int off = UNIT_SIZE * s + SECTOR_SIZE * j;
            const int n = off + SECTOR_SIZE <= size ? SECTOR_SIZE : size - off;
            if (n <= 0) continue;
            if (!known) {
                out.insert(out.end(), static_cast<size_t>(n), MISSING_BYTE);
                continue;
            }
            const int L = addr[j] / SECTOR_SIZE;
            std::memset(buf, 0, sizeof buf);
            const bool ok = dev.read(L, buf);
            if (rep.obs) rep.obs->data_sector_done(L, ok);
            if (ok) {
                out.insert(out.end(), buf, buf + n);
            } else {
                rep.problem(ReadProblemKind::BadSector, e.name, L);
                out.insert(out.end(), static_cast<size_t>(n), MISSING_BYTE);
            }
        }
    }
}

}  // namespace

ReadResult read_disk(SectorDevice& dev, int floppy_typ, ReadObserver* obs) {
    ReadResult res;
    Reporter rep{res, obs};
    const int32_t* table = index_table(floppy_typ);
    int n = 0;
    while (table[n] > 0) ++n;

    unsigned char sec[SECTOR_SIZE];
    for (int m = 0; m < n; ++m) {
        const int L = table[m];
        if (!dev.read(L, sec)) {
            res.entries.clear();
            rep.problem(ReadProblemKind::BadIndexSector, std::string(), L);
            res.ok = false;
            return res;
        }
        for (int k = 0; k < ENTRIES_PER_SECTOR; ++k) {
            const unsigned char* e = sec + ENTRY_SIZE * k;
            if (e[0] != 1 && e[0] != 2) continue;  // empty or unknown entry: passed over
            if (res.entries.size() >= static_cast<size_t>(MAX_INDEX_ENTRIES)) break;
            files f;
            decode_entry(e, f);
            res.entries.push_back(f);
        }
        if (obs) obs->index_sector_done(m, n, L);
    }

    std::vector<unsigned char> data;
    for (size_t i = 0; i < res.entries.size(); ++i) {
        const files& e = res.entries[i];
        if (i == 0 || std::strcmp(e.name, res.entries[i - 1].name) != 0) {
            // A new file: its length is known from the index, so its buffer is made once.
            data.clear();
            size_t total = 0;
            for (size_t j = i; j < res.entries.size() && std::strcmp(res.entries[j].name, e.name) == 0; ++j)
                total += static_cast<size_t>(res.entries[j].groesse) * RECORD_SIZE;
            data.reserve(total);
        }
        if (obs) obs->file_started(e.name, static_cast<int>(i));
        assemble_entry(dev, floppy_typ, e, rep, data);
        if (i + 1 == res.entries.size() || std::strcmp(e.name, res.entries[i + 1].name) != 0) {
            DiskFile f;
            f.name = e.name;
            f.typ = e.typ;
            f.data = std::move(data);
            data.clear();
            res.disk_files.push_back(std::move(f));
            if (obs) obs->file_done(res.disk_files.back());
        }
    }
    res.ok = true;
    return res;
}

}  // namespace zov
