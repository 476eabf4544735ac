// zovdisk read
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "cli/common.h"
#include "app/fileio.h"
#include "cli/disk.h"
#include "disk/check.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "project/namerule.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP =
    "Aufruf: zovdisk read DISK PROJEKT.prj [-f]\n"
    "\n"
    "Liest die Diskette ein und speichert alle Dateien als Projektdatei\n"
    "(wie \"Diskette einlesen\" und \"Diskette als Projekt speichern\").\n"
    "\n"
    "  -f   eine vorhandene PROJEKT.prj ersetzen (ein symbolischer Link wird selbst ersetzt)\n";

int run_read(const Args& a) {
    if (a.pos.size() != 2) return usage_error("read braucht DISK und PROJEKT.prj", "read");
    // Refused before the disk is read: an existing project (the HD store, perhaps) is only
    // replaced with -f.
    struct stat st;
    if (lstat(a.pos[1].c_str(), &st) == 0 && !a.flag("f")) {
        msg(a.pos[1], "Datei ist schon vorhanden (-f ersetzt sie)");
        return EXIT_FAIL;
    }
    Disk d;
    if (!d.open(a.pos[0], false) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    Container c;
    int rc = EXIT_OK;
    for (const DiskFile& f : r.disk_files) {
        // A name the project file cannot hold would come back as another name (or none).
        // An empty name is what is left of one that begins with a zero byte on the disk.
        if (f.name.empty() || !container_name_storable(f.name)) {
            msg(d.arg,
                "Datei \"" + latin1_shown(f.name) +
                    "\" kann nicht in der Projektdatei gespeichert werden (leerer Name, Leerzeichen oder "
                    "Zeilenumbruch im Namen); sie wird nicht übernommen");
            rc = EXIT_FAIL;
            continue;
        }
        // A name that returns replaces the earlier file, as adding it to a store does.
        for (size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i].name == f.name) {
                msg(d.arg, "Datei " + latin1_shown(f.name) + " kommt mehrfach vor; die spätere ersetzt die frühere");
                c.entries.erase(c.entries.begin() + static_cast<long>(i));
                rc = EXIT_FAIL;
                break;
            }
        c.entries.push_back(ContainerEntry{f.name, f.typ, f.data});
    }
    for (const ReadProblem& p : r.problems) {
        msg(d.arg, problem_text(p) + " (mit Leerzeichen gefüllt)");
        rc = EXIT_FAIL;
    }
    // Long programs come as runs of entries; said, so that the disk is known to need a
    // controller that reads them, and a broken run is named.
    const DiskCheck chk = check_disk(d.dev(), d.image_size(), &r);
    if (!chk.runs.empty()) {
        std::vector<DiskRun> runs = chk.runs;
        for (DiskRun& run : runs) run.name = latin1_shown(run.name);
        msg(d.arg, "Hinweis: " + disk_runs_text(runs));
        for (DiskProblem p : chk.problems)
            if (p.kind == DiskProblemKind::RunPartNotWhole || p.kind == DiskProblemKind::RunNotAdjacent) {
                p.name = latin1_shown(p.name);
                msg(d.arg, disk_problem_text(p));
            }
    }
    if (!write_output(a.pos[1], a.flag("f"), [&](const std::string& target) { return save_project(target, c); }))
        return EXIT_FAIL;
    return rc;
}

const Register reg({"read", run_read, "-f", HELP, "read DISK PROJEKT.prj [-f]",
                    "Diskette in eine Projektdatei einlesen", 80});

}  // namespace
}  // namespace zovcli
