// zovdisk slots
#include <cstdio>
#include <sys/stat.h>

#include "cli/common.h"
#include "cli/disk.h"
#include "disk/emulator.h"
#include "disk/stick.h"
#include "editor/printpages.h"

using namespace zov;

namespace zovcli {
namespace {

// Lists the slots of a USB stick for a floppy emulator and the programs on each. stick_slots()
// fills the slot list and reports through raw whether the stick has no file system; that decides
// the layout of the table, some of the wording and whether gaps are looked for. With --list,
// list_index() prints an index by program from the same slot list, and the tables are skipped.
const char* const HELP = N_(
    "Aufruf: zovdisk slots ORDNER|STICK [--list]\n"
    "\n"
    "Listet die Slots eines USB-Sticks für einen Diskettenemulator, je mit Art, Grösse und\n"
    "den Dateien, die die Diskette enthält (\"leer\", \"keine Zov-Diskette\"):\n"
    "  ORDNER  ein Stick mit Dateisystem: die Images DSKA0000.IMG bis DSKA0999.IMG und weitere\n"
    "          *.img-Dateien (Slot \"-\"). Fehlende Nummern (Lücken) werden genannt: der\n"
    "          Emulator zeigt die Images nach einer Lücke nicht mehr an.\n"
    "  STICK   ein Stick ohne Dateisystem (Gerät, z. B. /dev/disk/by-id/usb-...) oder eine\n"
    "          Datei mit seiner Kopie: Slot N liegt bei Byte N x 1572864.\n"
    "Ein Slot wird bei den anderen Befehlen als ORDNER@N bzw. STICK@N angegeben, z. B.\n"
    "zovdisk ls /media/stick@3 oder zovdisk write auftrag.prj /dev/sdb@3.\n"
    "\n"
    "  --list  Slot-Verzeichnis: welches Programm auf welchem Slot liegt (für die Beschriftung).\n");

// The first test that matches decides the text, so their order matters: a special kind, not
// readable, no floppy type, no programs, and only then the number of files. The last two lines can
// call size_word() because a slot with floppy_typ 0 has already returned.
std::string content_of(const SlotInfo& s, bool raw) {
    if (!s.kind.empty()) return tf(_("kein Diskettenimage (%s)"), s.kind);
    if (!s.readable)
        return raw ? std::string(_("nicht lesbar"))
                   : tf(_("kein Diskettenimage (%s Bytes)"), fmt_int(s.size));
    if (!s.floppy_typ) return raw ? _("keine Zov-Diskette") : _("keine Zov Diskette");
    if (s.programs.empty()) return tf(_("%s, leer"), size_word(s.floppy_typ));
    return tf(zov::trn("%s, %s Datei", "%s, %s Dateien", s.programs.size()), size_word(s.floppy_typ),
              fmt_int(static_cast<long long>(s.programs.size())));
}

// Prints one row per program, so a slot with three programs gives three rows with the same slot
// number. Slots without programs are left out and not counted in used either, so the closing line
// tells how many slots hold something, not how many the stick has.
int list_index(const std::string& stick, const std::vector<SlotInfo>& slots) {
    std::fputs(tf(_("Slot-Verzeichnis %s\n"), printable(stick)).c_str(), stdout);
    std::printf("%4s  %-11s  %-13s %7s\n", "Slot", "Name", "Typ", "Bytes");
    size_t programs = 0, used = 0;
    for (const SlotInfo& s : slots) {
        if (s.programs.empty()) continue;
        ++used;
        // A negative slot belongs to an image outside the numbering. Its file name stands in the
        // slot column instead, since this table has no other column that would say where the
        // program is.
        const std::string slot = s.slot >= 0 ? std::to_string(s.slot) : printable(s.file);
        for (const SlotProgram& p : s.programs) {
            // The name is padded by pad_shown() and not by a printf width, because printf counts
            // bytes and would shift the columns after a name with multi-byte characters.
            std::printf("%4s  %s  %-13s %7zu\n", slot.c_str(), pad_shown(shown_name(p.name), 11).c_str(),
                        type_word(p.typ), p.size);
            ++programs;
        }
    }
    // TRANSLATORS: the end of the slot index: how many programs on how many slots.
    std::fputs(tf(_("%s auf %s\n"), tf(zov::trn("%s Programm", "%s Programme", programs), programs),
                  tf(zov::trn("%s Slot", "%s Slots", used), used))
                   .c_str(),
               stdout);
    // stdout may be buffered, so an error such as a full disk can show up only at the flush.
    // Testing ferror() too catches a write that failed earlier, so a list that was cut short does
    // not end with success.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_OK : EXIT_FAIL;
}

int run_slots(const Args& a) {
    if (a.pos.size() != 1) return usage_error(_("slots braucht genau einen ORDNER oder STICK"), "slots");
    const std::string& dir = a.pos[0];
    std::vector<SlotInfo> slots;
    bool raw = false;
    if (!stick_slots(dir, slots, &raw)) return EXIT_FAIL;
    // Comes before the split by raw because the index has the same form for both kinds of stick.
    if (a.flag("list")) return list_index(dir, slots);
    if (raw) {
        // TRANSLATORS: column heads; "Art" and "Grösse" start at the columns of the rows below.
        std::fputs(_("Slot  Art       Grösse  Inhalt\n"), stdout);
        for (const SlotInfo& s : slots) {
            // The size column shows "-" when no floppy type was found, so size_word() is not asked
            // about type 0.
            std::printf("%4d  %s %-7s %s\n", s.slot, pad_shown(_("Roh-Slot"), 9).c_str(),
                        s.floppy_typ ? size_word(s.floppy_typ) : "-", content_of(s, true).c_str());
            for (const SlotProgram& p : s.programs)
                std::printf("        %-14s %s %7zu\n", type_word(p.typ), pad_shown(shown_name(p.name), 11).c_str(),
                            p.size);
        }
        std::fputs(tf(zov::trn("%s Slots", "%s Slots", slots.size()), slots.size()).c_str(), stdout);
        std::fputs("\n", stdout);
    } else {
        std::printf("%4s  %s %s\n", "Slot", pad_shown(_("Datei"), 14).c_str(), _("Inhalt"));
        for (const SlotInfo& s : slots) {
            // Here a plain "-" is enough for an image without a number, as the next column shows
            // its file name.
            const std::string slot = s.slot >= 0 ? std::to_string(s.slot) : "-";
            std::printf("%4s  %-14s %s\n", slot.c_str(), printable(s.file).c_str(), content_of(s, false).c_str());
            for (const SlotProgram& p : s.programs)
                std::printf("        %-14s %s %7zu\n", type_word(p.typ), pad_shown(shown_name(p.name), 11).c_str(),
                            p.size);
        }
        std::fputs(tf(zov::trn("%s Image", "%s Images", slots.size()), slots.size()).c_str(), stdout);
        std::fputs("\n", stdout);
        // Only the numbered images in a folder can leave a gap: with slots 0, 1 and 3, slot 2 is
        // missing. On a raw stick a slot is just a position in bytes.
        const std::vector<int> gaps = slot_gaps(slots);
        if (!gaps.empty())
            std::fputs(
                tf(_("Lücke: es fehlen die Slots %s; der Emulator zeigt die Images nach der ersten Lücke "
                     "nicht an (zovdisk stick prepare füllt sie)\n"),
                   number_ranges(gaps))
                    .c_str(),
                stdout);
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_OK : EXIT_FAIL;
}

const Register reg({"slots", run_slots, "--list", HELP, N_("slots ORDNER|STICK [--list]"),
                    N_("Slots eines Emulator-USB-Sticks auflisten"), 92});

}  // namespace
}  // namespace zovcli
