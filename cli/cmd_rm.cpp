// zovdisk rm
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
    "Aufruf: zovdisk rm DISK NAME... [--force]\n"
    "\n"
    "Löscht die genannten Dateien und schreibt die Diskette neu. Ist ein Name nicht auf\n"
    "der Diskette, wird nichts geändert.\n"
    "\n"
    "  --force   auch schreiben, wenn check Probleme auf der Diskette findet; jedes\n"
    "            Problem wird mit dem genannt, was beim Schreiben daraus wird\n";
int run_rm(const Args& a) {
    if (a.pos.size() < 2) return usage_error("rm braucht eine DISK und mindestens einen NAME", "rm");
    Disk d;
    if (!d.open(a.pos[0], true) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    std::set<std::string> present, gone;
    for (const DiskFile& f : r.disk_files) present.insert(f.name);
    bool ok = names_to_remove(d.arg, std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), present, gone);
    if (!ok || !disk_may_be_rewritten(d, &r, gone, a.flag("force"))) return EXIT_FAIL;
    std::vector<WriteFile> list;
    std::set<std::string> placed;  // a name that returns keeps its first file (named above)
    for (const DiskFile& f : r.disk_files)
        if (!gone.count(f.name) && placed.insert(f.name).second)
            list.push_back(WriteFile{f.name, f.typ, f.data});
    return rewrite_disk(d, list, kept_runs(list));
}

const Register reg({"rm", run_rm, "--force", HELP, "rm DISK NAME...", "Dateien von der Diskette löschen",
                    40});

}  // namespace
}  // namespace zovcli
