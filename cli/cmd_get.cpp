// zovdisk get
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

const char* const HELP = N_(
    "Aufruf: zovdisk get DISK [NAME...] [-o VERZEICHNIS] [-f]\n"
    "\n"
    "Schreibt jede genannte Datei (ohne NAME alle Dateien) als NAME.prog (Programm) oder\n"
    "NAME.uprog (Unterprogramm) in das Verzeichnis, Byte für Byte wie auf der Diskette.\n"
    "Kleinbuchstaben im NAME werden zu Grossbuchstaben.\n"
    "\n"
    "  -o VERZEICHNIS   Zielverzeichnis (Vorgabe: das aktuelle Verzeichnis)\n"
    "  -f               vorhandene Dateien überschreiben\n");

// The results point into fs and copy no data, so fs must stay alive and unchanged until the files
// are written. In run_get the ReadResult lives to the end of the function.
std::vector<OutFile> out_files(const std::vector<DiskFile>& fs) {
    std::vector<OutFile> out;
    for (const DiskFile& f : fs) out.push_back(OutFile{f.name, f.typ, &f.data});
    return out;
}

int run_get(const Args& a) {
    if (a.pos.empty()) return usage_error(_("get braucht eine DISK"), "get");
    Disk d;
    if (!d.open(a.pos[0], false) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    // The whole disk is read even when one name is asked for; the choice by name is left to
    // extract_files.
    if (!read_whole(d, r)) return EXIT_FAIL;
    std::vector<std::string> names(a.pos.begin() + 1, a.pos.end());
    int rc = extract_files(d.arg, out_files(r.disk_files), names, a.value("o"), a.flag("f"));
    // Files with unreadable parts were written with spaces in their place: say so.
    if (rc == EXIT_OK && !r.problems.empty()) {
        // Both spellings are kept: "welle" puts in "welle" and "WELLE", so a problem in WELLE is
        // found, and so is one in a name that has small letters on the disk.
        std::set<std::string> wanted;
        for (const std::string& n : names) {
            std::string u = n;
            upper_ascii(u);
            wanted.insert(n);
            wanted.insert(u);
        }
        for (const ReadProblem& p : r.problems)
            if (names.empty() || wanted.count(p.name)) {
                // The file stays written, but the status turns to failure. The loop goes on, so
                // further damaged files are named too.
                msg(d.arg, tf(_("%s (mit Leerzeichen gefüllt)"), problem_text(p)));
                rc = EXIT_FAIL;
            }
    }
    return rc;
}

const Register reg({"get", run_get, "-o= -f", HELP, N_("get DISK [NAME...] [-o VERZ] [-f]"),
                    N_("Dateien als NAME.prog / NAME.uprog auslesen"), 20});

}  // namespace
}  // namespace zovcli
