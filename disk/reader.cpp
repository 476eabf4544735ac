#include "disk/reader.h"

#include <algorithm>
#include <cstring>

namespace zov {

namespace {

struct Reporter {
    ReadResult& res;
    ReadObserver* obs;
    const Progress& progress;
    int done = 0;
    int total = 0;
    void problem(ReadProblemKind kind, const std::string& name, int value, int entry) {
        res.problems.push_back(ReadProblem{kind, name, value, entry});
        if (obs) obs->problem(res.problems.back());
    }
    // One sector more is done; false when the read is to stop.
    bool step() {
        ++done;
        if (progress && !progress(done, total)) res.cancelled = true;
        return !res.cancelled;
    }
};

// Calls f(slot, unit, j, n) for each sector of entry `e` that holds bytes of its recorded length
// (n of them), and unknown(slot, unit) once for each used slot whose unit is not in the map.
template <typename F, typename G>
void for_each_sector(const files& e, int floppy_typ, F&& f, G&& unknown) {
    const int size = e.groesse * RECORD_SIZE;
    int32_t addr[4];
    for (int s = 0; s < UNITS_PER_ENTRY; ++s) {
        const int unit = e.adressen[s];
        if (unit == 0) break;
        if (!unit_addresses(unit, floppy_typ, addr)) {
            unknown(s, unit);
            continue;
        }
        for (int j = 0; j < 4; ++j) {
            const int off = UNIT_SIZE * s + SECTOR_SIZE * j;
            const int n = off + SECTOR_SIZE <= size ? SECTOR_SIZE : size - off;
            if (n > 0) f(addr[j] / SECTOR_SIZE, n);
        }
    }
}

int data_sectors(const std::vector<files>& entries, int floppy_typ) {
    int count = 0;
    for (const files& e : entries)
        for_each_sector(
            e, floppy_typ, [&](int, int) { ++count; }, [](int, int) {});
    return count;
}

// Appends the bytes of entry `i` to `out`; false when the read was cancelled before the entry
// was complete.
bool assemble_entry(SectorDevice& dev, int floppy_typ, const files& e, int i, Reporter& rep,
                    std::vector<unsigned char>& out) {
    unsigned char buf[SECTOR_SIZE];
    bool going = true, complete = true;
    for_each_sector(
        e, floppy_typ,
        [&](int L, int n) {
            if (!going) {
                complete = false;
                return;
            }
            std::memset(buf, 0, sizeof buf);
            const bool ok = dev.read(L, buf);
            if (rep.obs) rep.obs->data_sector_done(L, ok);
            if (ok) {
                out.insert(out.end(), buf, buf + n);
            } else {
                rep.problem(ReadProblemKind::BadSector, e.name, L, i);
                out.insert(out.end(), static_cast<size_t>(n), MISSING_BYTE);
            }
            going = rep.step();
        },
        // An unknown unit has no place on the disk: it contributes nothing.
        [&](int, int unit) {
            if (going) rep.problem(ReadProblemKind::UnknownUnit, e.name, unit, i);
        });
    return complete;
}

}  // namespace

ReadResult read_disk(SectorDevice& dev, int floppy_typ, ReadObserver* obs, const Progress& progress) {
    ReadResult res;
    Reporter rep{res, obs, progress};
    const int32_t* table = index_table(floppy_typ);
    const int n = index_length(floppy_typ);
    rep.total = n;

    unsigned char sec[SECTOR_SIZE];
    for (int m = 0; m < n; ++m) {
        const int L = table[m];
        if (!dev.read(L, sec)) {
            res.entries.clear();
            rep.problem(ReadProblemKind::BadIndexSector, std::string(), L, -1);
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
        if (m + 1 == n) rep.total = n + data_sectors(res.entries, floppy_typ);
        if (!rep.step()) return res;
    }

    std::vector<unsigned char> data;
    for (size_t i = 0; i < res.entries.size(); ++i) {
        const files& e = res.entries[i];
        if (i == 0 || std::strcmp(e.name, res.entries[i - 1].name) != 0) {
            // A new file: its length is known from the index, so its buffer is made once.
            data.clear();
            size_t total = 0;
            // An entry gives no more than its slots hold, whatever its record count says.
            for (size_t j = i; j < res.entries.size() && std::strcmp(res.entries[j].name, e.name) == 0; ++j)
                total += std::min(static_cast<size_t>(res.entries[j].groesse) * RECORD_SIZE,
                                  static_cast<size_t>(UNITS_PER_ENTRY) * UNIT_SIZE);
            data.reserve(total);
        }
        if (obs) obs->file_started(e.name, static_cast<int>(i));
        if (!assemble_entry(dev, floppy_typ, e, static_cast<int>(i), rep, data)) return res;
        if (i + 1 == res.entries.size() || std::strcmp(e.name, res.entries[i + 1].name) != 0) {
            DiskFile f;
            f.name = e.name;
            f.typ = e.typ;
            f.data = std::move(data);
            data.clear();
            res.disk_files.push_back(std::move(f));
            if (obs) obs->file_done(res.disk_files.back());
        }
        if (res.cancelled) return res;
    }
    res.ok = true;
    return res;
}

Problem read_problem(const ReadProblem& p, bool at_entry) {
    if (p.kind == ReadProblemKind::BadIndexSector)
        return Problem(Msg::ReadBadIndexSector, {Arg::num(p.value)});
    const bool unit = p.kind == ReadProblemKind::UnknownUnit;
    if (at_entry)
        return Problem(unit ? Msg::ReadUnknownUnitAtEntry : Msg::ReadBadSectorAtEntry,
                       {Arg::name(p.name), Arg::num(p.entry + 1), Arg::num(p.value)});
    return Problem(unit ? Msg::ReadUnknownUnit : Msg::ReadBadSector, {Arg::name(p.name), Arg::num(p.value)});
}

}  // namespace zov
