// zovdisk stick prepare
#include <cstdio>
#include <sys/stat.h>

#include "app/fileio.h"
#include "cli/common.h"
#include "cli/disk.h"
#include "disk/imaging.h"
#include "disk/stick.h"

using namespace zov;

namespace zovcli {
namespace {

// Fills slots 0 to N-1 of an emulator stick with empty formatted disks and reports what became of
// them. run_prepare() checks the options, tells a folder from a raw stick by the file type and
// leaves the writing to prepare_folder_stick() or prepare_raw_stick(). Both return the same result
// type, so one loop can count and print the outcomes, grouped into runs of slots. After that the
// two kinds part again: a raw stick that failed ends early, while a folder also gets its notes on
// FF.CFG and on gaps.
const char* const HELP = N_(
    "Aufruf: zovdisk stick prepare ORDNER|STICK --slots N [--size 720k|1.44m] [--force]\n"
    "\n"
    "Richtet einen USB-Stick für einen Diskettenemulator ein: die Slots 0 bis N-1 erhalten je\n"
    "eine leere, formatierte Zov Diskette (Standard 1.44m), ohne Lücken in der Nummerierung.\n"
    "  ORDNER  ein Stick mit Dateisystem: DSKA0000.IMG bis DSKA<N-1>.IMG und, wenn keine da\n"
    "          ist, die Datei FF.CFG mit \"nav-mode = indexed\" (nummerierte Images). Eine\n"
    "          vorhandene FF.CFG bleibt unverändert; fehlt ihr die Zeile, wird sie genannt.\n"
    "  STICK   ein Stick ohne Dateisystem (Gerät oder Datei mit seiner Kopie): Slot N bei\n"
    "          Byte N x 1572864. Mit --size 720k nutzt jeder Slot nur seine ersten 737280\n"
    "          Bytes; nur so vorbereitete Slots nehmen 720k Disketten auf.\n"
    "Slots mit Programmen bleiben immer erhalten; leere Zov Disketten der gewünschten Grösse\n"
    "ebenso. Alles andere (auch eine Zov Diskette der anderen Grösse) wird nur mit --force\n"
    "überschrieben; ohne --force wird dann auf einem STICK gar nichts geschrieben.\n"
    "N: 1 bis 1000.\n");

// Returns 1 for 720k, 2 for 1.44m and 0 for a word it does not know, which the caller must treat
// as an error. Only A to Z are lowered, independent of the locale: "1.44MB" becomes "1.44mb" and
// gives 2.
int parse_size_word(const std::string& s) {
    std::string v;
    for (char c : s) v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (v == "720k" || v == "720kb" || v == "720") return 1;
    if (v == "1.44m" || v == "1.44mb" || v == "1.44" || v == "1440k") return 2;
    return 0;
}

int run_prepare(const Args& a) {
    if (a.pos.size() != 1)
        return usage_error(_("stick prepare braucht genau einen ORDNER oder STICK"), "stick");
    if (!a.has("slots")) return usage_error(_("stick prepare braucht --slots N"), "stick");
    // typ starts as 2, so 1.44m is used when --size is not given.
    int count = 0, typ = 2;
    std::string err;
    if (!parse_slot_count(a.value("slots"), count, &err)) return usage_error(err, "stick");
    // The assignment runs only when --size is present. An unknown word sets typ to 0, and the
    // return keeps that from reaching the prepare functions.
    if (a.has("size") && (typ = parse_size_word(a.value("size"))) == 0)
        return usage_error(
            tf(_("Unbekannte Grösse \"%s\", erlaubt sind 720k und 1.44m"), printable(a.value("size"))),
            "stick");
    const std::string& where = a.pos[0];
    const bool force = a.flag("force");
    struct stat st;
    // stat() follows symbolic links, so a path below /dev/disk/by-id is judged by the device it
    // points to.
    if (stat(where.c_str(), &st) != 0) {
        msg(where, tf(_("ist weder ein Ordner noch ein Stick (%s)"), io_reason(errno)));
        return EXIT_FAIL;
    }
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        msg(where, _("ist weder ein Ordner noch ein Stick (FIFO, Zeichengerät oder Socket)"));
        return EXIT_FAIL;
    }
    // A regular file may be the copy of a stick or the image of a single disk, and the size
    // decides. Without this test an image named by mistake would be handled as a stick and could
    // be overwritten with --force.
    if (!folder && S_ISREG(st.st_mode) && is_standard_image_size(static_cast<long long>(st.st_size))) {
        msg(where,
            _("ist ein Diskettenimage, kein Stick; ein Stick fasst mehrere Slots zu je 1572864 Bytes"));
        return EXIT_FAIL;
    }
    const PrepareResult r =
        folder ? prepare_folder_stick(where, count, typ, force) : prepare_raw_stick(where, count, typ, force);
    // An error without any slot outcomes leaves nothing to count, so the command ends here. If
    // there are outcomes, they are reported first, and for a folder the error follows further
    // down.
    if (!r.error.empty() && r.slots.empty()) {
        msg(where, r.error);
        return EXIT_FAIL;
    }
    // made covers new and overwritten slots, kept the empty and the full ones that stayed. Refused
    // and failed slots are in neither, so the two sums can be less than N.
    int made = 0, kept = 0;
    bool failed = false;
    // Runs of neighbouring slots with the same outcome are said once ("Slot 0 bis 999: ...").
    for (const PrepareRun& s : prepare_runs(r.slots)) {
        // Both ends belong to the run: slots 0 to 999 give 1000, and a single slot gives 1.
        const int n = s.last - s.first + 1;
        const std::string slot = n > 1 ? tf(_("Slot %s bis %s"), s.first, s.last) : tf(_("Slot %s"), s.first);
        switch (s.action) {
            case PrepareAction::Made:
                made += n;
                break;
            case PrepareAction::KeptEmpty:
                kept += n;
                break;
            case PrepareAction::KeptFull:
                kept += n;
                std::fputs(tf(_("%s: %s, bleibt erhalten\n"), slot, s.what).c_str(), stdout);
                break;
            case PrepareAction::Overwritten:
                made += n;
                std::fputs(tf(_("%s: %s, mit --force überschrieben\n"), slot, printable(s.what)).c_str(),
                           stdout);
                break;
            case PrepareAction::Refused:
                msg(where, tf(_("%s: %s; wird nur mit --force überschrieben"), slot, printable(s.what)));
                break;
            case PrepareAction::Failed:
                failed = true;
                msg(where, tf(_("%s kann nicht geschrieben werden: %s"), slot, s.error));
                break;
        }
    }
    // Without a failed slot, a raw stick that is not ok was refused as a whole, hence the second
    // message. A folder goes on to the summary, since its slots are separate files and some may
    // have been made.
    if (!r.ok && !folder) {
        msg(where, failed ? _("Der Stick ist nur bis zum genannten Fehler vorbereitet")
                          : _("Der Stick wurde nicht verändert"));
        return EXIT_FAIL;
    }
    // TRANSLATORS: "3 Slots vorbereitet, 1 vorhandener blieb": slots made, slots that were kept.
    std::fputs(tf(_("%s vorbereitet, %s\n"), tf(zov::trn("%s Slot", "%s Slots", made), made),
                  tf(zov::trn("%s vorhandener blieb", "%s vorhandene blieben", kept), kept))
                   .c_str(),
               stdout);
    if (folder) {
        // There are three cases: the file was just created, it exists without the needed line, or
        // it exists and is fine, which prints nothing.
        if (r.cfg_written)
            std::fputs(tf(_("%s angelegt: %s\n"), FF_CFG_NAME, FF_CFG_LINE).c_str(), stdout);
        else if (!r.cfg_ok)
            std::fputs(tf(_("%s ist vorhanden und bleibt unverändert; für nummerierte Images braucht sie die "
                            "Zeile: %s\n"),
                          FF_CFG_NAME, FF_CFG_LINE)
                           .c_str(),
                       stdout);
        if (!r.error.empty()) msg(where, r.error);
        if (!r.gaps.empty()) {
            std::string t;
            for (int g : r.gaps) t += (t.empty() ? "" : ", ") + std::to_string(g);
            msg(where,
                tf(_("Lücke: es fehlen die Slots %s; der Emulator zeigt die Images danach nicht an"), t));
        }
    }
    std::fflush(stdout);
    // A folder can get here with r.ok false, so the summary may be printed and the command still
    // fail.
    return r.ok ? EXIT_OK : EXIT_FAIL;
}

// stick has no handler of its own; the work is done by the prepare entry in the table, which also
// declares the options.
const Register reg({"stick",
                    nullptr,
                    "",
                    HELP,
                    N_("stick prepare ORDNER|STICK --slots N"),
                    N_("Emulator-USB-Stick mit leeren Slots einrichten"),
                    93,
                    {
                        {"prepare", run_prepare, "--slots= --size= --force", HELP, "", "", 0},
                    }});

}  // namespace
}  // namespace zovcli
