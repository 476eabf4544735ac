// zovdisk check
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "cli/common.h"
#include "app/fileio.h"
#include "cli/disk.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "project/namerule.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP =
    "Aufruf: zovdisk check DISK\n"
    "\n"
    "Erkennt die Diskette und prüft den Index: jede Einheit in der Adresstabelle, keine\n"
    "Einheit doppelt belegt, Satzanzahl passend zu den Einheiten, Namen nach der Namensregel,\n"
    "gleichnamige Einträge, lesbare Sektoren. Jedes Problem wird in einer Zeile ausgegeben;\n"
    "Rückgabewert 1, wenn es eines gibt.\n";

// Checks the index entry by entry, in index order, naming the index sector and entry of each
// problem. Data sectors are checked through the reader.
int run_check(const Args& a) {
    if (a.pos.size() != 1) return usage_error("check braucht genau eine DISK", "check");
    Disk d;
    if (!d.open(a.pos[0], false)) return EXIT_FAIL;
    unsigned char boot[512];
    if (!d.dev().read(0, boot)) {
        std::printf("Sektor 0 (Bootsektor) kann nicht gelesen werden\n1 Problem gefunden\n");
        return EXIT_FAIL;
    }
    d.typ = recognise_boot_sector(boot);
    if (d.typ == 0) {
        std::printf("Bootsektor: keine Zov Diskette (\"ZOV\" fehlt)\n1 Problem gefunden\n");
        return EXIT_FAIL;
    }
    const Geometry* g = geometry(d.typ);
    std::vector<std::string> problems;
    auto problem = [&](const std::string& where, const std::string& text) {
        problems.push_back(where + ": " + text);
    };

    std::map<int, std::string> unit_owner;
    struct Seen {
        files e;
        std::string where;
    };
    std::vector<Seen> used;
    const int32_t* table = index_table(d.typ);
    for (int m = 0; table[m] > 0; ++m) {
        unsigned char sec[512];
        if (!d.dev().read(table[m], sec)) {
            problem("Indexsektor " + fmt_int(table[m]), "kann nicht gelesen werden");
            continue;
        }
        for (int k = 0; k < ENTRIES_PER_SECTOR; ++k) {
            const unsigned char* raw = sec + ENTRY_SIZE * k;
            if (raw[0] != 1 && raw[0] != 2) continue;
            files e;
            decode_entry(raw, e);
            std::string where =
                "Sektor " + fmt_int(table[m]) + ", Eintrag " + fmt_int(k) + " (" + e.name + ")";
            std::string np = name_problem(e.name);
            if (!np.empty()) problem(where, "Name abgelehnt: " + np);
            int slots = 0;
            bool gap = false;
            for (int s = 0; s < UNITS_PER_ENTRY; ++s) {
                int u = e.adressen[s];
                if (u == 0) {
                    gap = true;
                    continue;
                }
                if (gap) {
                    problem(where, "Einheit " + fmt_int(u) + " in Platz " + fmt_int(s) +
                                       " folgt auf einen leeren Platz und wird nicht gelesen");
                    continue;
                }
                ++slots;
                int32_t addr[4];
                if (!unit_addresses(u, d.typ, addr))
                    problem(where, "Einheit " + fmt_int(u) + " liegt ausserhalb der Adresstabelle (" +
                                       fmt_int(g->first_unit) + ".." + fmt_int(g->last_unit) + ")");
                auto it = unit_owner.find(u);
                if (it != unit_owner.end())
                    problem(where, "Einheit " + fmt_int(u) + " wird doppelt benutzt, auch von " + it->second);
                else
                    unit_owner[u] = where;
            }
            long long need = static_cast<long long>(e.groesse) * RECORD_SIZE;
            if (need > static_cast<long long>(slots) * UNIT_SIZE)
                problem(where, "Satzanzahl " + fmt_int(e.groesse) + " ist zu gross für " + fmt_int(slots) +
                                   " Einheiten (höchstens " + fmt_int(slots * UNIT_SIZE / RECORD_SIZE) + ")");
            used.push_back(Seen{e, where});
        }
    }
    // Same-named entries: consecutive ones form one file and must agree in type; a name that
    // returns after another file makes two files of one name.
    std::map<std::string, size_t> first_file;
    for (size_t i = 0; i < used.size(); ++i) {
        const files& e = used[i].e;
        bool continues = i > 0 && std::strcmp(e.name, used[i - 1].e.name) == 0;
        if (continues) {
            if (e.typ != used[i - 1].e.typ)
                problem(used[i].where, "gehört zur Datei des vorigen Eintrags, hat aber einen anderen Typ");
            continue;
        }
        auto it = first_file.find(e.name);
        if (it != first_file.end())
            problem(used[i].where,
                    std::string("Name kommt mehrfach vor, zuerst bei ") + used[it->second].where);
        else
            first_file[e.name] = i;
    }
    // Data sectors, read through the reader; units outside the map are already named above.
    ReadResult r = read_disk(d.dev(), d.typ);
    for (const ReadProblem& p : r.problems)
        if (p.kind == ReadProblemKind::BadSector)
            problem("Datei " + p.name, "Sektor " + fmt_int(p.value) + " kann nicht gelesen werden");

    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    if (problems.empty())
        std::printf("Zov Diskette %s, %zu %s: keine Probleme gefunden\n", size_word(d.typ),
                    r.disk_files.size(), r.disk_files.size() == 1 ? "Datei" : "Dateien");
    else
        std::printf("Zov Diskette %s: %zu %s gefunden\n", size_word(d.typ), problems.size(),
                    problems.size() == 1 ? "Problem" : "Probleme");
    return problems.empty() ? EXIT_OK : EXIT_FAIL;
}

const Register reg({"check", run_check, "", HELP, "check DISK", "Diskette und Index prüfen", 70});

}  // namespace
}  // namespace zovcli
