// zovdisk log: the revisions of a project file's programs (its history, e.g. of hd.prj).
#include <time.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "cli/common.h"
#include "project/history.h"

using namespace zov;

namespace zovcli {
namespace {

// Prints the stored revisions of a project file as tab-separated lines on stdout. run_log checks
// the arguments, opens the history beside the project file, fetches the revisions into one vector
// and then formats them, with date_of for the time column. Errors found on the way end the command
// before the heading is written, so a failed call leaves stdout empty.
const char* const HELP = N_(
    "Aufruf: zovdisk log PROJEKT.prj [NAME]\n"
    "\n"
    "Zeigt den Verlauf einer Projektdatei (z.B. hd.prj): jede Revision jedes Programmes, die\n"
    "älteste zuerst, mit NAME nur die dieses Programmes. Eine Zeile je Revision, Spalten durch\n"
    "Tabulatoren getrennt (für Skripte unveränderlich):\n"
    "  Revision (NAME@N, NAME@1 ist die erste), Datum, Benutzer, Rechner, Aktion,\n"
    "  Änderung (neu, geändert, gelöscht), Quelle, Bytes (- bei einer Löschung)\n"
    "Der Verlauf liegt im git-Repository PROJEKT.prj.git neben der Datei.\n");

// Converts to local time, so the same revision can show another hour on a machine in another time
// zone. The format is purely numeric and does not change with the language.
std::string date_of(long long t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tm;
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

int run_log(const Args& a) {
    if (a.pos.empty() || a.pos.size() > 2)
        return usage_error(_("log braucht PROJEKT.prj und höchstens einen NAME"), "log");
    const std::string& path = a.pos[0];
    // A history without its project file is enough: the programs of a deleted hd.prj can still be
    // listed. Only when both are absent is the file reported as not found.
    if (!file_stamp(path).exists && !file_stamp(history_dir(path)).exists) {
        msg(path, _("Projektdatei nicht gefunden"));
        return EXIT_FAIL;
    }
    History h;
    std::string err;
    if (!h.open(path, &err)) {
        msg(path, err);
        return EXIT_FAIL;
    }
    std::vector<Revision> revs;
    std::string name;
    if (a.pos.size() == 2) {
        name = a.pos[1];
        if (!h.log(&name, revs, &err)) {
            msg(path, err);
            return EXIT_FAIL;
        }
        if (revs.empty()) {
            // As elsewhere: the name as written first, then upper-cased.
            std::string upper = name;
            // Only the ASCII letters a to z change: "teil1" becomes "TEIL1", while other bytes
            // stay as typed.
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            // Skipped when the name was already upper case, since the same query would come back
            // empty again.
            if (upper != name && !h.log(&upper, revs, &err)) {
                msg(path, err);
                return EXIT_FAIL;
            }
        }
    } else if (!h.log(nullptr, revs, &err)) {
        msg(path, err);
        return EXIT_FAIL;
    }
    // An empty result is an error only when a NAME was asked for. Without one, the heading alone
    // is printed and the command succeeds.
    if (a.pos.size() == 2 && revs.empty()) {
        msg(path, tf(_("\"%s\" hat keinen Verlauf"), printable(name)));
        return EXIT_FAIL;
    }
    std::string out = "Revision\tDatum\tBenutzer\tRechner\tAktion\tÄnderung\tQuelle\tBytes\n";
    for (const Revision& r : revs) {
        out += printable(r.name);
        out += '@';
        out += std::to_string(r.number);
        out += '\t';
        out += date_of(r.time);
        out += '\t';
        out += printable(r.user);
        out += '\t';
        out += printable(r.host);
        out += '\t';
        out += printable(r.action);
        out += '\t';
        out += r.op;
        out += '\t';
        // The dash keeps the column filled when a revision has no source.
        out += r.source.empty() ? std::string("-") : printable(r.source);
        out += '\t';
        out += r.deleted() ? std::string("-") : std::to_string(r.size);
        out += '\n';
        // Long histories go out in pieces of about 64 KiB, so the buffer stays small. The write
        // after the loop sends the rest.
        if (out.size() >= 64 * 1024) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return EXIT_OK;
}

const Register reg({"log", run_log, "", HELP, N_("log PROJEKT.prj [NAME]"),
                    N_("Verlauf einer Projektdatei (Revisionen NAME@N)"), 101});

}  // namespace
}  // namespace zovcli
