// zovdisk import
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/fileio.h"
#include "app/strutil.h"
#include "cli/common.h"
#include "cli/disk.h"
#include "editor/textimport.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP = N_(
    "Aufruf: zovdisk import DATEI... [-t prog|uprog] [-o VERZEICHNIS] [-f] [--vorlage VORLAGE]\n"
    "\n"
    "Macht aus Textdateien ohne Programmkopf (.nc, .txt, .mpf aus einem CAM-System)\n"
    "Programmdateien NAME.prog bzw. NAME.uprog. Der Programmkopf kommt aus der Vorlage wie\n"
    "bei \"Neu\" im Programm; der Text bleibt Byte für Byte, nur die Zeilenenden (CR LF, LF,\n"
    "CR) werden zu LF. UTF-8 wird nach Latin-1 umgesetzt; eine Datei mit Zeichen, die es in\n"
    "Latin-1 nicht gibt, wird abgelehnt und die Zeile genannt. NAME ist der Dateiname ohne\n"
    "Endung in Grossbuchstaben, Ä Ö Ü ß werden zu AE OE UE SS, andere Zeichen als A-Z, 0-9\n"
    "und _ zu _, höchstens 11 Zeichen. Ist eine Datei nicht lesbar, wird keine geschrieben.\n"
    "Textdateien über 64 MB werden abgelehnt.\n"
    "\n"
    "  -t prog|uprog    Programm (Vorgabe) oder Unterprogramm\n"
    "  -o VERZEICHNIS   Zielverzeichnis (Vorgabe: das aktuelle Verzeichnis)\n"
    "  -f               vorhandene Dateien überschreiben\n"
    "  --vorlage DATEI  Vorlage für den Programmkopf (Vorgabe: die in den Einstellungen\n"
    "                   des Programmes gewählte Vorlage, sonst new.prog / new.uprog im\n"
    "                   aktuellen Verzeichnis, sonst die mitgelieferte)\n");

// A negative size means there is no such file; an empty file, size 0, does exist.
bool exists(const std::string& path) { return file_size(path) >= 0; }

// The template as "Neu" in the program finds it: the configured file, else new.prog /
// new.uprog in the working directory, else the one installed with the program.
std::string template_path(char typ) {
    const std::string key = typ == 1 ? "NewProgramm" : "NewUProgramm";
    const std::string def = typ == 1 ? "new.prog" : "new.uprog";
    std::string configured;
    // Returned without an existence test: a configured template that is gone makes the import fail
    // with its name instead of quietly using a different header.
    if (config_value(key, configured)) return configured;
    if (exists(def)) return def;
    char exe[4096];
    // readlink writes no terminating zero, so the string below is built from the length n. On
    // failure n is negative and this directory is left out.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::vector<std::string> dirs;
    // For a program at /usr/bin/zovdisk this gives /usr/bin/../share/zovfloppy, so a moved
    // installation still finds its own data. It is searched ahead of the directories set at build
    // time.
    if (n > 0) dirs.push_back(join_path(dir_name(std::string(exe, static_cast<size_t>(n))), "../share/zovfloppy"));
#ifdef ZOV_INSTALL_DATADIR
    dirs.push_back(ZOV_INSTALL_DATADIR);
#endif
#ifdef ZOV_SOURCE_DATADIR
    dirs.push_back(ZOV_SOURCE_DATADIR);
#endif
    for (const std::string& d : dirs)
        if (exists(join_path(d, def))) return join_path(d, def);
    // Nothing was found: the bare name goes back, so that the caller's read fails and its message
    // shows which file was wanted.
    return def;
}

int run_import(const Args& a) {
    if (a.pos.empty()) return usage_error(_("import braucht mindestens eine DATEI"), "import");
    char typ = 1;
    if (a.has("t")) {
        const std::string t = a.value("t");
        if (t == "uprog")
            typ = 2;
        else if (t != "prog")
            return usage_error(tf(_("-t erwartet prog oder uprog, nicht \"%s\""), printable(t)), "import");
    }
    // template_path runs only without --vorlage, so a file named there is never replaced by a
    // fallback.
    const std::string templ_path = a.has("vorlage") ? a.value("vorlage") : template_path(typ);
    // Only the template's header is used, and only that is read.
    std::vector<unsigned char> templ;
    std::string err;
    if (!read_template_header(templ_path, typ, templ, &err)) {
        msg(templ_path, _("Vorlage kann nicht gelesen werden") + reason(err));
        return EXIT_FAIL;
    }

    // Every file is read and converted before anything is written.
    std::vector<std::vector<unsigned char>> made(a.pos.size());
    // Entries point into `made`, which has its full size from the start. Growing it in the loop
    // could move its elements and leave these pointers dangling.
    std::vector<OutFile> out;
    bool ok = true;
    for (size_t i = 0; i < a.pos.size(); ++i) {
        const std::string& path = a.pos[i];
        ImportedText t = import_file(path);
        if (!t.ok) {
            msg(path, t.error);
            ok = false;
            // A bad text file does not stop the loop, so one run names all of them. A failure in
            // program_from_template below is reported against the template and ends the run at
            // once.
            continue;
        }
        if (!program_from_template(templ, typ, t.text, made[i], &err)) {
            msg(templ_path, err);
            return EXIT_FAIL;
        }
        out.push_back(OutFile{suggest_store_name(path), typ, &made[i]});
        note_disk_size(path, out.back().name, made[i].size());
    }
    // With three files of which the second is bad, the other two are converted but nothing is
    // written.
    if (!ok) return EXIT_FAIL;
    // The empty name list selects all files, as in get without NAME.
    const int rc = extract_files("import", out, {}, a.value("o"), a.flag("f"));
    // out[i] belongs to a.pos[i] only because a skipped file has already ended the run above;
    // otherwise the two indexes would drift apart.
    if (rc == EXIT_OK)
        for (size_t i = 0; i < out.size(); ++i)
            std::printf("%s -> %s%s\n", printable(a.pos[i]).c_str(), out[i].name.c_str(), extension_of(typ));
    return rc;
}

// In the option list "=" marks an option that takes a value, read with value(); -f has none and is
// read with flag().
const Register reg({"import", run_import, "-t= -o= -f --vorlage=", HELP,
                    N_("import DATEI... [-t prog|uprog] [-o VERZ]"), N_("Textdateien ohne Kopf zu Programmen machen"),
                    100});

}  // namespace
}  // namespace zovcli
