/*
 * Checks a disk in stages that build on each other. The boot sector yields the floppy type, which
 * selects the index table and the geometry; one pass over the index judges entries singly and
 * collects the used ones, and a second pass compares neighbours in that collection to find runs
 * and repeated names. Unreadable data sectors come last, from the reader's result. Findings are
 * kept as kinds with numbers, and only the functions at the end turn them into messages.
 */
#include "disk/check.h"

#include <cstring>
#include <map>

#include "disk/layout.h"
#include "disk/reader.h"
#include "project/namerule.h"

namespace zov {

namespace {

// Fills only the fields shared by the kinds; callers add details such as unit or slot afterwards.
// Problems of the disk as a whole pass -1 for sector and entry.
DiskProblem at(DiskProblemKind kind, int sector, int entry, const std::string& name) {
    DiskProblem p;
    p.kind = kind;
    p.index_sector = sector;
    p.entry = entry;
    p.name = name;
    return p;
}

// The first entry that claimed a unit, kept so that a later claim can name it.
struct Owner {
    int sector, entry;
    std::string name;
};

// "720k" or "1.44MB" for the image size of a disk size, "" for any other size.
std::string size_name(long long bytes) {
    // An unknown size gives "", which disk_problem uses to choose between its two size messages.
    const Geometry* g = geometry_for_size(bytes);
    return g ? g->name : "";
}

}  // namespace

DiskCheck check_disk_layout(SectorDevice& dev, long long image_size) {
    // A non-null but empty result keeps check_disk from calling read_disk, so no data sector is
    // read or reported.
    const ReadResult nothing_read;
    return check_disk(dev, image_size, &nothing_read);
}

bool blocks_rewrite(const DiskProblem& p) {
    // A new kind does not block a rewrite until it is listed here.
    return p.kind == DiskProblemKind::SizeDisagrees || p.kind == DiskProblemKind::BootSectorUnreadable ||
           p.kind == DiskProblemKind::NotZovDisk || p.kind == DiskProblemKind::IndexSectorUnreadable;
}

bool image_size_agrees(int floppy_typ, long long image_size) {
    const Geometry* g = geometry(floppy_typ);
    // A negative size passes before the geometry is looked at; with a real size, a type without
    // geometry counts as disagreeing.
    return image_size < 0 || (g && image_size == g->image_size);
}

DiskCheck check_disk(SectorDevice& dev, long long image_size, const ReadResult* already_read) {
    DiskCheck c;
    unsigned char sec[SECTOR_SIZE];
    if (!dev.read(0, sec)) {
        c.problems.push_back(at(DiskProblemKind::BootSectorUnreadable, -1, -1, ""));
        // Without a floppy type there is no index table to follow, so the check ends here with
        // floppy_typ still 0.
        return c;
    }
    const int typ = recognise_boot_sector(sec);
    if (typ == 0) {
        c.problems.push_back(at(DiskProblemKind::NotZovDisk, -1, -1, ""));
        return c;
    }
    c.floppy_typ = typ;
    const Geometry* g = geometry(typ);
    if (!image_size_agrees(typ, image_size)) {
        DiskProblem p = at(DiskProblemKind::SizeDisagrees, -1, -1, "");
        p.size = image_size;
        p.expected_size = g->image_size;
        c.problems.push_back(p);
    }

    // Entries one by one, in index order.
    struct Used {
        files e;
        int sector, entry;
        // Counts by place in the index table, not by sector number, so the last entry of one index
        // sector (15) and the first of the next (16) are neighbours.
        int pos;    // place in the whole index (index sector x 16 + entry)
        int slots;  // units in use before the first empty slot
    };
    std::vector<Used> used;
    std::map<int, Owner> unit_owner;
    const int32_t* table = index_table(typ);
    for (int m = 0; m < index_length(typ); ++m) {
        const int L = table[m];
        if (!dev.read(L, sec)) {
            c.problems.push_back(at(DiskProblemKind::IndexSectorUnreadable, L, -1, ""));
            // The entries of this sector are left out, but later positions still count its 16
            // places because they derive from m.
            continue;
        }
        for (int k = 0; k < ENTRIES_PER_SECTOR; ++k) {
            const unsigned char* raw = sec + ENTRY_SIZE * k;
            if (raw[0] != 1 && raw[0] != 2) continue;
            files e;
            decode_entry(raw, e);
            const std::string name = e.name;
            if (!name_rule(name).empty()) c.problems.push_back(at(DiskProblemKind::BadName, L, k, name));
            int slots = 0;
            bool gap = false;
            for (int s = 0; s < UNITS_PER_ENTRY; ++s) {
                const int u = e.adressen[s];
                // Units after the first empty slot are reported but neither counted nor given an
                // owner. With 10, 11, 0, 12 the entry has 2 slots, and unit 12 is reported at slot
                // 3.
                if (u == 0) {
                    gap = true;
                    continue;
                }
                if (gap) {
                    DiskProblem p = at(DiskProblemKind::UnitAfterGap, L, k, name);
                    p.unit = u;
                    p.slot = s;
                    c.problems.push_back(p);
                    continue;
                }
                // A unit outside the map still counts here and still gets an owner below, so the
                // capacity and double-use checks include it.
                ++slots;
                if (!g->has_unit(u)) {
                    DiskProblem p = at(DiskProblemKind::UnitOutsideMap, L, k, name);
                    p.unit = u;
                    p.slot = s;
                    p.first_unit = g->first_unit;
                    p.last_unit = g->last_unit;
                    c.problems.push_back(p);
                }
                auto it = unit_owner.find(u);
                // The first owner stays recorded, so a third use is also reported against the
                // first. An entry listing one unit twice is reported with itself as the other.
                if (it != unit_owner.end()) {
                    DiskProblem p = at(DiskProblemKind::UnitUsedTwice, L, k, name);
                    p.unit = u;
                    p.slot = s;
                    p.other_index_sector = it->second.sector;
                    p.other_entry = it->second.entry;
                    p.other_name = it->second.name;
                    c.problems.push_back(p);
                } else {
                    unit_owner[u] = Owner{L, k, name};
                }
            }
            // Compared in bytes: 40 records need 5120, two units hold 4096, so the entry is
            // reported with max_records 32.
            const long long need = static_cast<long long>(e.groesse) * RECORD_SIZE;
            if (need > static_cast<long long>(slots) * UNIT_SIZE) {
                DiskProblem p = at(DiskProblemKind::TooManyRecords, L, k, name);
                p.records = e.groesse;
                p.units = slots;
                p.max_records = slots * UNIT_SIZE / RECORD_SIZE;
                c.problems.push_back(p);
            }
            used.push_back(Used{e, L, k, m * ENTRIES_PER_SECTOR + k, slots});
        }
    }

    // Same-named entries: consecutive ones form one file and must agree in type; a name that
    // returns after another file makes two files of one name.
    std::map<std::string, size_t> first_file;
    for (size_t i = 0; i < used.size(); ++i) {
        const files& e = used[i].e;
        // Neighbours are taken from the used entries, so an empty index entry between two parts
        // does not split a run. For A, A, B, A the first two form a run and the last A is a second
        // file of that name.
        const bool continues = i > 0 && std::strcmp(e.name, used[i - 1].e.name) == 0;
        const bool continued = i + 1 < used.size() && std::strcmp(e.name, used[i + 1].e.name) == 0;
        // Both conditions are needed: 100 records in 8 units leave a part short even though its
        // slots are full.
        if (continued &&
            (e.groesse != UNITS_PER_ENTRY * UNIT_SIZE / RECORD_SIZE || used[i].slots != UNITS_PER_ENTRY)) {
            DiskProblem p = at(DiskProblemKind::RunPartNotWhole, used[i].sector, used[i].entry, e.name);
            p.records = e.groesse;
            p.units = used[i].slots;
            c.problems.push_back(p);
        }
        if (continues) {
            // The run exists already: the previous entry saw this one as its continuation and
            // either added the run or was itself part of it.
            DiskRun& run = c.runs.back();
            ++run.entries;
            run.bytes += static_cast<long long>(e.groesse) * RECORD_SIZE;
            if (used[i].pos != used[i - 1].pos + 1) {
                DiskProblem p = at(DiskProblemKind::RunNotAdjacent, used[i].sector, used[i].entry, e.name);
                // Here units holds the number of index places skipped: positions 5 and 8 give 2.
                p.units = used[i].pos - used[i - 1].pos - 1;
                c.problems.push_back(p);
            }
            // Compared with the part just before, so types 1, 2, 2 give one problem, at the second
            // part.
            if (e.typ != used[i - 1].e.typ)
                c.problems.push_back(
                    at(DiskProblemKind::TypeChangesInRun, used[i].sector, used[i].entry, e.name));
            // Later parts must not reach the name lookup below, or each would be reported as a
            // second file of its own name.
            continue;
        }
        // Only a file with a following part becomes a run; its byte count starts with this entry
        // and grows as parts are added.
        if (continued) c.runs.push_back(DiskRun{e.name, 1, static_cast<long long>(e.groesse) * RECORD_SIZE});
        auto it = first_file.find(e.name);
        if (it != first_file.end()) {
            DiskProblem p = at(DiskProblemKind::NameTwice, used[i].sector, used[i].entry, e.name);
            p.other_index_sector = used[it->second].sector;
            p.other_entry = used[it->second].entry;
            p.other_name = used[it->second].e.name;
            c.problems.push_back(p);
        } else {
            // Stores the index into used of the file's first entry; further files of the name are
            // reported against that one.
            first_file[e.name] = i;
        }
    }

    // Data sectors, read through the reader; units outside the map are already named above.
    ReadResult own;
    // The whole disk is read only when the caller brought no result.
    if (!already_read) own = read_disk(dev, typ);
    const ReadResult& r = already_read ? *already_read : own;
    c.file_count = r.disk_files.size();
    for (const ReadProblem& rp : r.problems) {
        if (rp.kind != ReadProblemKind::BadSector) continue;
        DiskProblem p = at(DiskProblemKind::DataSectorUnreadable, -1, -1, rp.name);
        p.sector = rp.value;
        c.problems.push_back(p);
    }
    return c;
}

Problem disk_problem(const DiskProblem& p) {
    // Puts index sector, entry and name in front of the kind's own arguments. Inside this function
    // it hides the file-level helper of the same name.
    const auto at = [&p](Msg code, std::vector<Arg> more = {}) {
        std::vector<Arg> args{Arg::num(p.index_sector), Arg::num(p.entry), Arg::name(p.name)};
        for (Arg& a : more) args.push_back(std::move(a));
        return Problem(code, std::move(args));
    };
    const auto other = [&p]() {
        return std::vector<Arg>{Arg::num(p.other_index_sector), Arg::num(p.other_entry),
                                Arg::name(p.other_name)};
    };
    switch (p.kind) {
        case DiskProblemKind::BootSectorUnreadable:
            return Problem(Msg::CheckBootUnreadable);
        case DiskProblemKind::NotZovDisk:
            return Problem(Msg::CheckNotZovDisk);
        case DiskProblemKind::SizeDisagrees: {
            const std::string has = size_name(p.size);
            std::vector<Arg> args{Arg::words(size_name(p.expected_size)), Arg::num(p.expected_size),
                                  Arg::num(p.size)};
            // An image size matching no known disk size has no name to show, so this message gets
            // only the byte count.
            if (has.empty()) return Problem(Msg::CheckSizeDisagreesOdd, std::move(args));
            args.push_back(Arg::words(has));
            return Problem(Msg::CheckSizeDisagrees, std::move(args));
        }
        case DiskProblemKind::IndexSectorUnreadable:
            return Problem(Msg::CheckIndexUnreadable, {Arg::num(p.index_sector)});
        case DiskProblemKind::BadName:
            // The reason is not stored in the problem; the name rule is applied again to the kept
            // name.
            return at(Msg::CheckBadName, {Arg::nested(name_rule(p.name))});
        case DiskProblemKind::UnitOutsideMap:
            return at(Msg::CheckUnitOutsideMap,
                      {Arg::num(p.unit), Arg::num(p.first_unit), Arg::num(p.last_unit)});
        case DiskProblemKind::UnitAfterGap:
            return at(Msg::CheckUnitAfterGap, {Arg::num(p.unit), Arg::num(p.slot)});
        case DiskProblemKind::UnitUsedTwice: {
            std::vector<Arg> more{Arg::num(p.unit)};
            for (Arg& a : other()) more.push_back(std::move(a));
            return at(Msg::CheckUnitUsedTwice, std::move(more));
        }
        case DiskProblemKind::TooManyRecords:
            return at(Msg::CheckTooManyRecords,
                      {Arg::num(p.records), Arg::num(p.units), Arg::num(p.max_records)});
        case DiskProblemKind::TypeChangesInRun:
            return at(Msg::CheckTypeChangesInRun);
        case DiskProblemKind::NameTwice:
            return at(Msg::CheckNameTwice, other());
        case DiskProblemKind::DataSectorUnreadable:
            return Problem(Msg::CheckDataSectorUnreadable, {Arg::name(p.name), Arg::num(p.sector)});
        case DiskProblemKind::RunPartNotWhole:
            return at(Msg::CheckRunPartNotWhole, {Arg::num(p.records), Arg::num(p.units)});
        case DiskProblemKind::RunNotAdjacent:
            return at(Msg::CheckRunNotAdjacent, {Arg::num(p.units)});
    }
    // Reached only by a kind without a case above, which yields an empty problem.
    return Problem();
}

std::string disk_problem_text(const DiskProblem& p, const NameText& name_text) {
    return message(disk_problem(p), name_text);
}

Problem disk_runs_problem(const std::vector<DiskRun>& runs) {
    if (runs.empty()) return Problem();
    std::vector<Problem> each;
    for (const DiskRun& r : runs)
        each.push_back(Problem(Msg::CheckRun, {Arg::name(r.name), Arg::num(r.entries)}));
    // The leading number counts files, while each nested item carries its own entry count: one
    // program in 4 entries gives 1 and 4.
    return Problem(Msg::CheckRuns,
                   {Arg::num(static_cast<long long>(runs.size())), Arg::nested_list(std::move(each))});
}

std::string disk_runs_text(const std::vector<DiskRun>& runs, const NameText& name_text) {
    return message(disk_runs_problem(runs), name_text);
}

}  // namespace zov
