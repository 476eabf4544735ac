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

const char* const HELP =
    "Aufruf: zovdisk write PROJEKT.prj DISK [--force] [--large]\n"
    "\n"
    "Schreibt alle Dateien der Projektdatei auf die Diskette (wie \"auf Diskette speichern\").\n"
    "Bisherige Dateien der Diskette werden ersetzt. Passt nicht alles darauf, wird nichts\n"
    "geschrieben.\n"
    "\n"
    "  --force   auch schreiben, wenn check Probleme auf der Diskette findet; jedes\n"
    "            Problem wird mit dem genannt, was beim Schreiben daraus wird\n"
    LARGE_HELP;
int run_write(const Args& a) {
    if (a.pos.size() != 2) return usage_error("write braucht PROJEKT.prj und DISK", "write");
    Container c;
    if (!load_project(a.pos[0], c)) return EXIT_FAIL;
    bool ok = true;
    std::vector<WriteFile> list;
    for (const ContainerEntry& e : c.entries) {
        std::string np = name_problem(e.name);
        if (!np.empty()) {
            msg(a.pos[0], "Name \"" + e.name + "\" abgelehnt: " + np);
            ok = false;
        }
        list.push_back(WriteFile{e.name, e.typ, e.data});
    }
    if (!ok) return EXIT_FAIL;
    Disk d;
    if (!d.open(a.pos[1], true)) return EXIT_FAIL;
    if (!d.recognise("Die Diskette ist nicht formatiert!")) return EXIT_FAIL;
    if (!disk_may_be_rewritten(d, nullptr, {}, a.flag("force"), true)) return EXIT_FAIL;
    return rewrite_disk(d, list, a.flag("large"));
}

const Register reg({"write", run_write, "--force --large", HELP, "write PROJEKT.prj DISK",
                    "Projektdatei auf die Diskette schreiben", 90});

}  // namespace
}  // namespace zovcli
