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

// Deletes files from a disk by writing it again without them. Whether the names exist is known
// only once the disk has been read, so the check sits in the lambda handed to rewrite(), which
// then lists the files to keep. The lambda fills rules.dropped by reference, so rules must live
// until rewrite() returns.
const char* const HELP = N_(
    "Aufruf: zovdisk rm DISK NAME... [--force]\n"
    "\n"
    "Löscht die genannten Dateien und schreibt die Diskette neu. Ist ein Name nicht auf\n"
    "der Diskette, wird nichts geändert.\n"
    "\n"
    "  --force   auch schreiben, wenn check Probleme auf der Diskette findet; jedes\n"
    "            Problem wird mit dem genannt, was beim Schreiben daraus wird\n");
int run_rm(const Args& a) {
    if (a.pos.size() < 2) return usage_error(_("rm braucht eine DISK und mindestens einen NAME"), "rm");
    const std::string& arg = a.pos[0];
    DiskTarget t;
    if (!write_target(arg, t)) return EXIT_FAIL;
    RewriteRules rules;
    rules.force = a.flag("force");
    const EditFiles edit = [&](const ReadResult& r, std::vector<WriteFile>& list) {
        std::set<std::string> present;
        for (const DiskFile& f : r.disk_files) present.insert(f.name);
        // This has to run before the loop below, which relies on rules.dropped. On failure the
        // lambda returns false with no file listed.
        if (!names_to_remove(arg, std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), present,
                             rules.dropped))
            return false;
        std::set<std::string> placed;  // a name that returns keeps its first file (named as a problem)
        // Deletion goes by name, so it takes out every file of that name: A, B, B, C without B
        // leaves A, C.
        for (const DiskFile& f : r.disk_files)
            if (!rules.dropped.count(f.name) && placed.insert(f.name).second)
                list.push_back(WriteFile{f.name, f.typ, f.data});
        return true;
    };
    return rewrite(arg, t, nullptr, &edit, rules);
}

const Register reg({"rm", run_rm, "--force", HELP, N_("rm DISK NAME..."), N_("Dateien von der Diskette löschen"),
                    40});

}  // namespace
}  // namespace zovcli
