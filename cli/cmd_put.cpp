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

const char* const HELP =
    "Aufruf: zovdisk put DISK DATEI... [--force] [--large]\n"
    "\n"
    "Fügt Dateien hinzu oder ersetzt gleichnamige. Der Name ist der Dateiname ohne Endung\n"
    "in Grossbuchstaben; er darf 1 bis 11 Zeichen aus A-Z, 0-9 und _ haben. Die Endung\n"
    ".prog ergibt ein Programm, .uprog ein Unterprogramm; andere Endungen werden\n"
    "abgelehnt. Eine Datei darf höchstens 18432 Bytes gross sein (mit --large so gross,\n"
    "wie die Diskette fasst) und muss aus ganzen Sätzen zu 128 Bytes bestehen. Danach wird\n"
    "die ganze Diskette neu geschrieben; passt nicht alles darauf, wird nichts geschrieben\n"
    "und gesagt, was wieviel zu gross ist.\n"
    "\n"
    "  --force   auch schreiben, wenn check Probleme auf der Diskette findet; jedes\n"
    "            Problem wird mit dem genannt, was beim Schreiben daraus wird\n"
    LARGE_HELP;
int run_put(const Args& a) {
    if (a.pos.size() < 2) return usage_error("put braucht eine DISK und mindestens eine DATEI", "put");
    std::vector<InputFile> in;
    const bool large = a.flag("large");
    if (!load_input_files(std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), in,
                          large ? disk_capacity(2) : MAX_WRITE_FILE))
        return EXIT_FAIL;
    Disk d;
    if (!d.open(a.pos[0], true) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    std::set<std::string> replaced;
    for (const InputFile& f : in) replaced.insert(f.name);
    if (!disk_may_be_rewritten(d, &r, replaced, a.flag("force"))) return EXIT_FAIL;
    std::vector<WriteFile> list;
    std::set<std::string> placed;
    for (const DiskFile& f : r.disk_files) {
        // A name keeps its first place only (a later file of a name that returns was named above).
        if (!placed.insert(f.name).second) continue;
        if (!replaced.count(f.name)) {
            list.push_back(WriteFile{f.name, f.typ, f.data});
            continue;
        }
        for (const InputFile& n : in)
            if (n.name == f.name) list.push_back(WriteFile{n.name, n.typ, n.data});
    }
    for (const InputFile& n : in)
        if (!placed.count(n.name)) list.push_back(WriteFile{n.name, n.typ, n.data});
    // A long program the disk already holds is written back in the form it came in.
    return rewrite_disk(d, list, large || kept_runs(list));
}

const Register reg({"put", run_put, "--force --large", HELP, "put DISK DATEI...",
                    ".prog/.uprog Dateien auf die Diskette schreiben", 30});

}  // namespace
}  // namespace zovcli
