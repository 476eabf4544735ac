// zovdisk put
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

// Adds files to a disk, or replaces those with the same name, by writing the disk again as a
// whole. The input files are loaded before the disk target is looked at. The merge with the files
// on the disk happens in a lambda handed to rewrite(), because it needs what was read from the
// disk. That lambda uses the input files and rules.dropped by reference, so both have to stay
// alive and unchanged until rewrite() returns.
const char* const HELP = N_(
    "Aufruf: zovdisk put DISK DATEI... [--force] [--large]\n"
    "\n"
    "Fügt Dateien hinzu oder ersetzt gleichnamige. Der Name ist der Dateiname ohne Endung\n"
    "in Grossbuchstaben; er darf 1 bis 11 Zeichen aus A-Z, 0-9 und _ haben. Die Endung\n"
    ".prog ergibt ein Programm, .uprog ein Unterprogramm; andere Endungen werden\n"
    "abgelehnt. Eine Datei darf höchstens 18432 Bytes gross sein (mit --large so gross,\n"
    "wie die Diskette fasst); besteht sie nicht aus ganzen Sätzen zu 128 Bytes, belegt sie\n"
    "ihren letzten Satz ganz (wie im Programm). Danach wird die ganze Diskette neu\n"
    "geschrieben; passt nicht alles darauf, wird nichts geschrieben und gesagt, was wieviel\n"
    "zu gross ist. Vorher wird die Diskette gesichert wie im Programm.\n"
    "\n"
    "  --force   auch schreiben, wenn check Probleme auf der Diskette findet; jedes\n"
    "            Problem wird mit dem genannt, was beim Schreiben daraus wird\n"
    "  --large   Programme über 18432 Bytes schreiben: als Folge von Indexeinträgen ihres\n"
    "            Namens zu je 8 Einheiten (16384 Bytes), der letzte mit dem Rest. Die Steuerung\n"
    "            muss solche Folgen lesen können; erst an der eigenen Maschine ausprobieren.\n");
int run_put(const Args& a) {
    if (a.pos.size() < 2) return usage_error(_("put braucht eine DISK und mindestens eine DATEI"), "put");
    std::vector<InputFile> in;
    const bool large = a.flag("large");
    // The target disk is not known yet at this point, so with --large the limit is
    // disk_capacity(2), whatever disk follows.
    if (!load_input_files(std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), in,
                          large ? disk_capacity(2) : MAX_WRITE_FILE))
        return EXIT_FAIL;
    const std::string& arg = a.pos[0];
    DiskTarget t;
    if (!write_target(arg, t)) return EXIT_FAIL;
    RewriteRules rules;
    rules.force = a.flag("force");
    rules.large = large;
    for (const InputFile& f : in) rules.dropped.insert(f.name);
    const EditFiles edit = [&](const ReadResult& r, std::vector<WriteFile>& list) {
        std::set<std::string> placed;
        for (const DiskFile& f : r.disk_files) {
            // A name keeps its first place only (a later file of a name that returns is named as a problem).
            if (!placed.insert(f.name).second) continue;
            // A file that is not being replaced is carried over with its own type and data, in
            // disk order.
            if (!rules.dropped.count(f.name)) {
                list.push_back(WriteFile{f.name, f.typ, f.data});
                continue;
            }
            // The new file takes the place of the old one: with A, B, C on the disk and a new B,
            // the list becomes A, new B, C.
            for (const InputFile& n : in)
                if (n.name == f.name) list.push_back(WriteFile{n.name, n.typ, n.data});
        }
        // Names the disk did not have go to the end. This needs the complete placed set, so it can
        // only run after the loop above.
        for (const InputFile& n : in)
            if (!placed.count(n.name)) list.push_back(WriteFile{n.name, n.typ, n.data});
        // kept_runs() looks at the merged list, so this check cannot come before the merge.
        return files_may_be_written(arg, list, large || kept_runs(list));
    };
    return rewrite(arg, t, nullptr, &edit, rules);
}

const Register reg({"put", run_put, "--force --large", HELP, N_("put DISK DATEI..."),
                    N_(".prog/.uprog Dateien auf die Diskette schreiben"), 30});

}  // namespace
}  // namespace zovcli
