// zovdisk write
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

// Replaces the files on a disk with those of a project file. The project is loaded and its entries
// are checked before the disk target is looked at, so a bad project is reported first. The full
// list is known in advance, unlike in put and rm, so rewrite() gets the list itself and no edit
// function.
const char* const HELP = N_(
    "Aufruf: zovdisk write PROJEKT.prj DISK [--force] [--large]\n"
    "\n"
    "Schreibt alle Dateien der Projektdatei auf die Diskette (wie \"auf Diskette speichern\").\n"
    "Bisherige Dateien der Diskette werden ersetzt. Passt nicht alles darauf, wird nichts\n"
    "geschrieben.\n"
    "\n"
    "  --force   auch schreiben, wenn check Probleme auf der Diskette findet; jedes\n"
    "            Problem wird mit dem genannt, was beim Schreiben daraus wird\n"
    "  --large   Programme über 18432 Bytes schreiben: als Folge von Indexeinträgen ihres\n"
    "            Namens zu je 8 Einheiten (16384 Bytes), der letzte mit dem Rest. Die Steuerung\n"
    "            muss solche Folgen lesen können; erst an der eigenen Maschine ausprobieren.\n");
int run_write(const Args& a) {
    if (a.pos.size() != 2) return usage_error(_("write braucht PROJEKT.prj und DISK"), "write");
    Container c;
    if (!load_project(a.pos[0], c)) return EXIT_FAIL;
    bool ok = true;
    std::vector<WriteFile> list;
    // A bad name does not end the loop, so one run reports every rejected entry; ok then stops the
    // command below.
    for (const ContainerEntry& e : c.entries) {
        std::string np = name_problem(e.name);
        if (!np.empty()) {
            msg(a.pos[0], tf(_("Name \"%s\" abgelehnt: %s"), e.name, np));
            ok = false;
        }
        list.push_back(WriteFile{e.name, e.typ, e.data});
    }
    // After a rejected name the second check is skipped, as the list will not be written anyway.
    if (!ok || !files_may_be_written(a.pos[1], list, a.flag("large"))) return EXIT_FAIL;
    DiskTarget t;
    if (!write_target(a.pos[1], t)) return EXIT_FAIL;
    RewriteRules rules;
    rules.force = a.flag("force");
    // No single names go into rules.dropped here; this flag stands for the whole old content.
    rules.replaces_all = true;
    rules.large = a.flag("large");
    // list is passed by address, so it must stay in place until rewrite() returns.
    return rewrite(a.pos[1], t, &list, nullptr, rules);
}

const Register reg({"write", run_write, "--force --large", HELP, N_("write PROJEKT.prj DISK"),
                    N_("Projektdatei auf die Diskette schreiben"), 90});

}  // namespace
}  // namespace zovcli
