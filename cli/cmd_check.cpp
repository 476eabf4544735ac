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
#include "disk/check.h"
#include "disk/layout.h"
#include "project/namerule.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP = N_(
    "Aufruf: zovdisk check DISK\n"
    "\n"
    "Erkennt die Diskette und prüft den Index: jede Einheit in der Adresstabelle, keine\n"
    "Einheit doppelt belegt, Satzanzahl passend zu den Einheiten, Namen nach der Namensregel,\n"
    "gleichnamige Einträge, lesbare Sektoren, Folgen von Einträgen langer Programme\n"
    "(jeder Eintrag vor dem letzten 8 Einheiten und 128 Sätze, keine Lücke dazwischen).\n"
    "Jedes Problem wird in einer Zeile ausgegeben; hält die Diskette Programme in mehreren\n"
    "Einträgen, nennt eine Zeile sie. Rückgabewert 1, wenn es ein Problem gibt.\n");

// Prints the core's check of the disk: one line per problem, then the summary.
int run_check(const Args& a) {
    // Exactly one DISK is accepted; a second argument is refused rather than ignored.
    if (a.pos.size() != 1) return usage_error(_("check braucht genau eine DISK"), "check");
    Disk d;
    if (!d.open(a.pos[0], false)) return EXIT_FAIL;
    // The disk is not put through recognise() first, as get does: an unrecognised disk is itself a
    // result here and comes back as floppy_typ 0.
    const DiskCheck c = check_disk(d.dev(), d.image_size());
    for (const DiskProblem& p : c.problems)
        std::printf("%s\n", printable(disk_problem_text(p, latin1_shown)).c_str());
    // Long programs are kept as runs of entries; the controller must be able to read them.
    if (!c.runs.empty()) std::printf("%s\n", printable(disk_runs_text(c.runs, latin1_shown)).c_str());
    // Tested before ok() because an unrecognised disk has no size for size_word to name; the line
    // is therefore fixed text without size or file count.
    if (c.floppy_typ == 0)
        std::fputs(_("1 Problem gefunden\n"), stdout);
    else if (c.ok())
        std::fputs(tf(zov::trn("Zov Diskette %s, %s Datei: keine Probleme gefunden\n",
                               "Zov Diskette %s, %s Dateien: keine Probleme gefunden\n", c.file_count),
                      size_word(c.floppy_typ), c.file_count)
                       .c_str(),
                   stdout);
    else
        std::fputs(tf(zov::trn("Zov Diskette %s: %s Problem gefunden\n",
                               "Zov Diskette %s: %s Probleme gefunden\n", c.problems.size()),
                      size_word(c.floppy_typ), c.problems.size())
                       .c_str(),
                   stdout);
    // The status follows ok(), not the lines printed: the line about long programs is information
    // and does not add to the problem count, which is problems.size().
    return c.ok() ? EXIT_OK : EXIT_FAIL;
}

// run_check is reached only through this object. The empty third field is the option list: check
// takes none, while format, for instance, gives "--size= -f".
const Register reg({"check", run_check, "", HELP, N_("check DISK"), N_("Diskette und Index prüfen"), 70});

}  // namespace
}  // namespace zovcli
