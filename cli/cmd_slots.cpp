// zovdisk slots
#include <cstdio>
#include <sys/stat.h>

#include "cli/common.h"
#include "cli/disk.h"
#include "disk/emulator.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP =
    "Aufruf: zovdisk slots ORDNER\n"
    "\n"
    "Listet die Diskettenimages eines USB-Sticks für einen Diskettenemulator: die Slots\n"
    "DSKA0000.IMG bis DSKA0999.IMG und weitere *.img-Dateien (Slot \"-\"), je mit Grösse und\n"
    "den Dateien, die das Image enthält. Images, die keine Zov Disketten sind, werden so\n"
    "gekennzeichnet. Ein Slot wird bei den anderen Befehlen als ORDNER@N angegeben, z. B.\n"
    "zovdisk ls /media/stick@3 oder zovdisk write auftrag.prj /media/stick@3.\n";

int run_slots(const Args& a) {
    if (a.pos.size() != 1) return usage_error("slots braucht genau einen ORDNER", "slots");
    const std::string& dir = a.pos[0];
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        msg(dir, "ist kein Ordner");
        return EXIT_FAIL;
    }
    const std::vector<SlotInfo> slots = list_slots(dir);
    std::printf("%4s  %-14s %s\n", "Slot", "Datei", "Inhalt");
    for (const SlotInfo& s : slots) {
        std::string content;
        if (!s.kind.empty())
            content = "kein Diskettenimage (" + s.kind + ")";
        else if (!s.readable)
            content = "kein Diskettenimage (" + fmt_int(s.size) + " Bytes)";
        else if (!s.floppy_typ)
            content = "keine Zov Diskette";
        else
            content = std::string(size_word(s.floppy_typ)) + ", " +
                      (s.programs.empty() ? std::string("leer")
                                          : fmt_int(static_cast<long long>(s.programs.size())) +
                                                (s.programs.size() == 1 ? " Datei" : " Dateien"));
        const std::string slot = s.slot >= 0 ? std::to_string(s.slot) : "-";
        std::printf("%4s  %-14s %s\n", slot.c_str(), printable(s.file).c_str(), content.c_str());
        for (const SlotProgram& p : s.programs)
            std::printf("        %-14s %s %7zu\n", type_word(p.typ), pad_shown(shown_name(p.name), 11).c_str(), p.size);
    }
    std::printf("%zu %s\n", slots.size(), slots.size() == 1 ? "Image" : "Images");
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_OK : EXIT_FAIL;
}

const Register reg({"slots", run_slots, "", HELP, "slots ORDNER",
                    "Images eines Emulator-USB-Sticks auflisten", 92});

}  // namespace
}  // namespace zovcli
