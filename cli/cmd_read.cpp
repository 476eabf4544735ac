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
#include "project/review.h"
#include "project/store.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP = N_(
    "Aufruf: zovdisk read DISK PROJEKT.prj [-f] [--review HD.prj]\n"
    "        zovdisk read DISK --review HD.prj\n"
    "\n"
    "Liest die Diskette ein und speichert alle Dateien als Projektdatei\n"
    "(wie \"Diskette einlesen\" und \"Diskette als Projekt speichern\").\n"
    "\n"
    "  -f   eine vorhandene PROJEKT.prj ersetzen (ein symbolischer Link wird selbst ersetzt)\n"
    "--review HD.prj gleicht danach jedes Programm der Diskette mit dem HD-Speicher ab, eine\n"
    "Zeile je Programm, durch Tabulator getrennt: NAME und gleich, verschieden oder neu (nicht\n"
    "im HD-Speicher); dann die Programme des HD-Speichers, die nicht auf der Diskette sind\n"
    "(nicht auf der Diskette). Der HD-Speicher bleibt unverändert.\n");

// The disk's programs against the HD store, one line each.
int print_review(const std::string& hd_path, const Container& disk) {
    Store hd;
    const ContainerError e = hd.open(hd_path, true);
    if (e != ContainerError::None && file_stamp(hd_path).exists) {
        project_error(hd_path, e);
        return EXIT_FAIL;
    }
    std::vector<ReviewProgram> progs;
    for (const ContainerEntry& c : disk.entries) progs.push_back(ReviewProgram{c.name, c.typ, &c.data});
    std::vector<ReviewRow> rows;
    std::string err;
    if (!review_disk(progs, hd, rows, &err)) {
        msg(hd_path, err);
        return EXIT_FAIL;
    }
    std::string out;
    for (const ReviewRow& r : rows) out += printable(r.name) + "\t" + review_word(r.kind) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return EXIT_OK;
}

int run_read(const Args& a) {
    const bool review = a.has("review");
    if (a.pos.size() != 2 && !(review && a.pos.size() == 1))
        return usage_error(_("read braucht DISK und PROJEKT.prj"), "read");
    // Refused before the disk is read: an existing project (the HD store, perhaps) is only
    // replaced with -f.
    struct stat st;
    if (a.pos.size() == 2 && lstat(a.pos[1].c_str(), &st) == 0 && !a.flag("f")) {
        msg(a.pos[1], _("Datei ist schon vorhanden (-f ersetzt sie)"));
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
            msg(d.arg, tf(_("Datei \"%s\" kann nicht in der Projektdatei gespeichert werden (leerer Name, "
                            "Leerzeichen oder Zeilenumbruch im Namen); sie wird nicht übernommen"),
                          latin1_shown(f.name)));
            rc = EXIT_FAIL;
            continue;
        }
        // A name that returns replaces the earlier file, as adding it to a store does.
        for (size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i].name == f.name) {
                msg(d.arg, tf(_("Datei %s kommt mehrfach vor; die spätere ersetzt die frühere"),
                              latin1_shown(f.name)));
                c.entries.erase(c.entries.begin() + static_cast<long>(i));
                rc = EXIT_FAIL;
                break;
            }
        c.entries.push_back(ContainerEntry{f.name, f.typ, f.data});
    }
    for (const ReadProblem& p : r.problems) {
        msg(d.arg, tf(_("%s (mit Leerzeichen gefüllt)"), problem_text(p)));
        rc = EXIT_FAIL;
    }
    // Long programs come as runs of entries; said, so that the disk is known to need a
    // controller that reads them, and a broken run is named.
    const DiskCheck chk = check_disk(d.dev(), d.image_size(), &r);
    if (!chk.runs.empty()) {
        msg(d.arg, tf(_("Hinweis: %s"), disk_runs_text(chk.runs, latin1_shown)));
        for (const DiskProblem& p : chk.problems)
            if (p.kind == DiskProblemKind::RunPartNotWhole || p.kind == DiskProblemKind::RunNotAdjacent)
                msg(d.arg, disk_problem_text(p, latin1_shown));
    }
    if (a.pos.size() == 2 && !write_output(a.pos[1], a.flag("f"), [&](const std::string& target) {
            return save_project(target, c);
        }))
        return EXIT_FAIL;
    if (review && print_review(a.value("review"), c) != EXIT_OK) return EXIT_FAIL;
    return rc;
}

const Register reg({"read", run_read, "-f --review=", HELP, N_("read DISK PROJEKT.prj [-f]"),
                    N_("Diskette in eine Projektdatei einlesen"), 80});

}  // namespace
}  // namespace zovcli
