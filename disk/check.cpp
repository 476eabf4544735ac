#include "disk/check.h"

#include <cstring>
#include <map>

#include "disk/layout.h"
#include "disk/reader.h"
#include "project/namerule.h"

namespace zov {

namespace {

DiskProblem at(DiskProblemKind kind, int sector, int entry, const std::string& name) {
    DiskProblem p;
    p.kind = kind;
    p.index_sector = sector;
    p.entry = entry;
    p.name = name;
    return p;
}

struct Owner {
    int sector, entry;
    std::string name;
};

std::string where(int sector, int entry, const std::string& name) {
    return "Sektor " + std::to_string(sector) + ", Eintrag " + std::to_string(entry) + " (" + name + ")";
}

// "720k" or "1.44MB" for the image size of a disk size, "" for any other size.
std::string size_name(long long bytes) {
    for (int typ = 1; typ <= 2; ++typ)
        if (geometry(typ)->image_size == bytes) return typ == 1 ? "720k" : "1.44MB";
    return "";
}

}  // namespace

DiskCheck check_disk_layout(SectorDevice& dev, long long image_size) {
    const ReadResult nothing_read;
    return check_disk(dev, image_size, &nothing_read);
}

bool blocks_rewrite(const DiskProblem& p) {
    return p.kind == DiskProblemKind::SizeDisagrees || p.kind == DiskProblemKind::BootSectorUnreadable ||
           p.kind == DiskProblemKind::NotZovDisk || p.kind == DiskProblemKind::IndexSectorUnreadable;
}

bool image_size_agrees(int floppy_typ, long long image_size) {
    const Geometry* g = geometry(floppy_typ);
    return image_size < 0 || (g && image_size == g->image_size);
}

DiskCheck check_disk(SectorDevice& dev, long long image_size, const ReadResult* already_read) {
    DiskCheck c;
    unsigned char sec[SECTOR_SIZE];
    if (!dev.read(0, sec)) {
        c.problems.push_back(at(DiskProblemKind::BootSectorUnreadable, -1, -1, ""));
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
            continue;
        }
        for (int k = 0; k < ENTRIES_PER_SECTOR; ++k) {
            const unsigned char* raw = sec + ENTRY_SIZE * k;
            if (raw[0] != 1 && raw[0] != 2) continue;
            files e;
            decode_entry(raw, e);
            const std::string name = e.name;
            const std::string np = name_problem(name);
            if (!np.empty()) {
                DiskProblem p = at(DiskProblemKind::BadName, L, k, name);
                p.text = np;
                c.problems.push_back(p);
            }
            int slots = 0;
            bool gap = false;
            for (int s = 0; s < UNITS_PER_ENTRY; ++s) {
                const int u = e.adressen[s];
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
        const bool continues = i > 0 && std::strcmp(e.name, used[i - 1].e.name) == 0;
        const bool continued = i + 1 < used.size() && std::strcmp(e.name, used[i + 1].e.name) == 0;
        if (continued && (e.groesse != UNITS_PER_ENTRY * UNIT_SIZE / RECORD_SIZE || used[i].slots != UNITS_PER_ENTRY)) {
            DiskProblem p = at(DiskProblemKind::RunPartNotWhole, used[i].sector, used[i].entry, e.name);
            p.records = e.groesse;
            p.units = used[i].slots;
            c.problems.push_back(p);
        }
        if (continues) {
            DiskRun& run = c.runs.back();
            ++run.entries;
            run.bytes += static_cast<long long>(e.groesse) * RECORD_SIZE;
            if (used[i].pos != used[i - 1].pos + 1) {
                DiskProblem p = at(DiskProblemKind::RunNotAdjacent, used[i].sector, used[i].entry, e.name);
                p.units = used[i].pos - used[i - 1].pos - 1;
                c.problems.push_back(p);
            }
            if (e.typ != used[i - 1].e.typ)
                c.problems.push_back(
                    at(DiskProblemKind::TypeChangesInRun, used[i].sector, used[i].entry, e.name));
            continue;
        }
        if (continued) c.runs.push_back(DiskRun{e.name, 1, static_cast<long long>(e.groesse) * RECORD_SIZE});
        auto it = first_file.find(e.name);
        if (it != first_file.end()) {
            DiskProblem p = at(DiskProblemKind::NameTwice, used[i].sector, used[i].entry, e.name);
            p.other_index_sector = used[it->second].sector;
            p.other_entry = used[it->second].entry;
            p.other_name = used[it->second].e.name;
            c.problems.push_back(p);
        } else {
            first_file[e.name] = i;
        }
    }

    // Data sectors, read through the reader; units outside the map are already named above.
    ReadResult own;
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

std::string disk_problem_text(const DiskProblem& p) {
    const std::string w = where(p.index_sector, p.entry, p.name);
    const std::string other = where(p.other_index_sector, p.other_entry, p.other_name);
    const std::string unit = "Einheit " + std::to_string(p.unit);
    switch (p.kind) {
        case DiskProblemKind::BootSectorUnreadable:
            return "Sektor 0 (Bootsektor) kann nicht gelesen werden";
        case DiskProblemKind::NotZovDisk:
            return "Bootsektor: keine Zov Diskette (\"ZOV\" fehlt)";
        case DiskProblemKind::SizeDisagrees: {
            const std::string has = size_name(p.size);
            return "Bootsektor: die Diskette ist als " + size_name(p.expected_size) + " formatiert (" +
                   std::to_string(p.expected_size) + " Bytes), das Image hat aber " + std::to_string(p.size) +
                   " Bytes" + (has.empty() ? has : " (" + has + ")");
        }
        case DiskProblemKind::IndexSectorUnreadable:
            return "Indexsektor " + std::to_string(p.index_sector) + ": kann nicht gelesen werden";
        case DiskProblemKind::BadName:
            return w + ": Name abgelehnt: " + p.text;
        case DiskProblemKind::UnitOutsideMap:
            return w + ": " + unit + " liegt ausserhalb der Adresstabelle (" + std::to_string(p.first_unit) +
                   ".." + std::to_string(p.last_unit) + ")";
        case DiskProblemKind::UnitAfterGap:
            return w + ": " + unit + " in Platz " + std::to_string(p.slot) +
                   " folgt auf einen leeren Platz und wird nicht gelesen";
        case DiskProblemKind::UnitUsedTwice:
            return w + ": " + unit + " wird doppelt benutzt, auch von " + other;
        case DiskProblemKind::TooManyRecords:
            return w + ": Satzanzahl " + std::to_string(p.records) + " ist zu gross für " +
                   std::to_string(p.units) + " Einheiten (höchstens " + std::to_string(p.max_records) + ")";
        case DiskProblemKind::TypeChangesInRun:
            return w + ": gehört zur Datei des vorigen Eintrags, hat aber einen anderen Typ";
        case DiskProblemKind::NameTwice:
            return w + ": Name kommt mehrfach vor, zuerst bei " + other;
        case DiskProblemKind::DataSectorUnreadable:
            return "Datei " + p.name + ": Sektor " + std::to_string(p.sector) + " kann nicht gelesen werden";
        case DiskProblemKind::RunPartNotWhole:
            return w + ": ist nicht der letzte Eintrag der Datei, hält aber nur " + std::to_string(p.records) +
                   " Sätze in " + std::to_string(p.units) +
                   " Einheiten (ein Eintrag vor einem weiteren hält 128 Sätze in 8 Einheiten)";
        case DiskProblemKind::RunNotAdjacent:
            return w + ": setzt die Datei des vorigen Eintrags fort, aber " + std::to_string(p.units) +
                   (p.units == 1 ? " leerer Eintrag liegt" : " leere Einträge liegen") + " dazwischen";
    }
    return "";
}

std::string disk_runs_text(const std::vector<DiskRun>& runs) {
    if (runs.empty()) return "";
    std::string t = std::to_string(runs.size()) +
                    (runs.size() == 1 ? " Datei in mehreren Indexeinträgen" : " Dateien in mehreren Indexeinträgen") +
                    " (lange Programme): ";
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i) t += ", ";
        t += runs[i].name + " (" + std::to_string(runs[i].entries) + " Einträge)";
    }
    return t;
}

}  // namespace zov
