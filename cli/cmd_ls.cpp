// zovdisk ls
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

// Reads a whole disk or image and prints one table row per file, then a summary of used and free
// space. run_ls groups the index entries by file, derives each file's units from its group and
// collects all units in one set for the totals. Read problems are reported after the table, so
// whatever could be read is still listed.
const char* const HELP = N_(
    "Aufruf: zovdisk ls DISK [-l]\n"
    "\n"
    "Listet die Dateien der Diskette: Typ (Programm/Unterprogramm), Name, Grösse in Bytes,\n"
    "Anzahl der Indexeinträge und der belegten Einheiten. Die letzte Zeile nennt die Anzahl\n"
    "der Dateien, die belegten und freien Einheiten und die freien Indexeinträge.\n"
    "\n"
    "  -l   zusätzlich die Nummern der belegten Einheiten\n");

int run_ls(const Args& a) {
    if (a.pos.size() != 1) return usage_error(_("ls braucht genau eine DISK"), "ls");
    Disk d;
    if (!d.open(a.pos[0], false) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    // groups[i] belongs to r.disk_files[i]. The loop below stops at the shorter of the two, so
    // neither is indexed past its end.
    auto groups = entries_per_file(r);
    const Geometry* g = geometry(d.typ);
    std::printf("%-14s %-11s %7s %9s %10s\n", "Typ", "Name", "Bytes", "Einträge", "Einheiten");
    // A set, so that a unit claimed by two files counts once in the summary, although each file's
    // row counts it.
    std::set<int> used;
    for (size_t i = 0; i < groups.size() && i < r.disk_files.size(); ++i) {
        const DiskFile& f = r.disk_files[i];
        std::vector<int> units = units_of(groups[i]);
        for (int u : units) used.insert(u);
        // "Einträge" holds one two-byte character, so its column is one byte wider.
        std::printf("%-14s %s %7zu %8zu %10zu", type_word(f.typ), pad_shown(f.name.empty() ? "\\x00" : shown_name(f.name), 11).c_str(), f.data.size(),
                    groups[i].size(), units.size());
        if (a.flag("l")) {
            std::printf("  ");
            for (size_t k = 0; k < units.size(); ++k) std::printf(k ? " %d" : "%d", units[k]);
        }
        std::printf("\n");
    }
    int total_units = g->units();
    // Unit numbers the geometry does not have are left out, as they would lower the free count
    // wrongly. With 100 units and the set {5, 6, 900}, 2 are used and 98 free.
    int used_inside = 0;
    for (int u : used)
        if (g->has_unit(u)) ++used_inside;
    int free_entries = g->index_entries() - static_cast<int>(r.entries.size());
    std::printf("%zu %s, %d Einheiten belegt, %d Einheiten frei, %d Indexeinträge frei (%s)\n",
                r.disk_files.size(), r.disk_files.size() == 1 ? "Datei" : "Dateien", used_inside,
                total_units - used_inside, free_entries, size_word(d.typ));
    // Taken by value because the name is rewritten for display before the text is made.
    for (ReadProblem p : r.problems) {
        p.name = latin1_shown(p.name);
        msg(d.arg, problem_text(p));
    }
    return r.problems.empty() ? EXIT_OK : EXIT_FAIL;
}

const Register reg({"ls", run_ls, "-l", HELP, N_("ls DISK [-l]"), N_("Dateien der Diskette auflisten"), 10});

}  // namespace
}  // namespace zovcli
