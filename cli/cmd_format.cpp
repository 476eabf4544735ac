// zovdisk format
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "cli/common.h"
#include "app/fileio.h"
#include "cli/disk.h"
#include "disk/verify.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/stick.h"
#include "project/namerule.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP = N_(
    "Aufruf: zovdisk format DISK --size 720k|1.44m [-f]\n"
    "\n"
    "Macht aus DISK eine leere Zov Diskette der angegebenen Grösse. Gibt es die Datei DISK\n"
    "noch nicht, wird ein Image erstellt. Eine vorhandene Datei, die keine Imagegrösse hat,\n"
    "wird nur mit -f überschrieben.\n");

// Gives the typ used below: 1 for 720k, 2 for 1.44m, 0 for anything else. Letters are lowered by
// hand for A to Z, independent of the locale: "1.44MB" becomes "1.44mb" and gives 2, while "1440"
// without the k gives 0.
int parse_size(const std::string& s) {
    std::string v;
    for (char c : s) v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (v == "720k" || v == "720kb" || v == "720") return 1;
    if (v == "1.44m" || v == "1.44mb" || v == "1.44" || v == "1440k") return 2;
    return 0;
}

// A slot of a raw stick is formatted in place. Its size stays what the stick was prepared for:
// a 720k disk only in a slot whose boot sector says 720k, and no slot changes its size here.
int format_raw_slot(const std::string& arg, int typ) {
    int prepared = 0, slot = 0;
    std::string stick;
    {
        Disk d;
        if (!d.open(arg, false)) return EXIT_FAIL;
        // The pointer is dereferenced untested: this function may only be called for an argument
        // that parse_raw_slot_arg classed as Raw.
        RawSlotDevice& dev = *d.raw_slot();
        unsigned char boot[512];
        // A boot sector that cannot be read counts as 0, not prepared. That blocks a 720k format,
        // which needs exactly 1, but not a 1.44m format, which is refused only for 1.
        prepared = dev.read(0, boot) ? recognise_boot_sector(boot) : 0;
        // Slot number and stick path are copied out because dev belongs to d and ends with this
        // block.
        slot = dev.slot();
        stick = dev.stick();
    }  // the stick is let go before the run opens it for writing
    if (typ == 1 && prepared != 1) {
        msg(arg,
            tf(_("Slot %s ist nicht für 720k Disketten vorbereitet; eine 720k Diskette nur in einem Slot "
                 "eines mit --size 720k vorbereiteten Sticks (zovdisk stick prepare)"),
               fmt_int(slot)));
        return EXIT_FAIL;
    }
    if (typ == 2 && prepared == 1) {
        msg(arg, tf(_("Slot %s ist für 720k Disketten vorbereitet; die Grösse eines Slots ändert nur zovdisk "
                      "stick prepare --force"),
                    fmt_int(slot)));
        return EXIT_FAIL;
    }
    return report_run(arg, format_target(raw_slot_target(stick, slot), write_policy(), typ));
}

int run_format(const Args& a) {
    if (a.pos.size() != 1) return usage_error(_("format braucht genau eine DISK"), "format");
    if (!a.has("size")) return usage_error(_("format braucht --size 720k oder --size 1.44m"), "format");
    int typ = parse_size(a.value("size"));
    if (typ == 0)
        return usage_error(tf(_("Unbekannte Grösse \"%s\", erlaubt sind 720k und 1.44m"), a.value("size")),
                           "format");
    const std::string& arg = a.pos[0];
    std::string stick, err;
    int slot = 0;
    // Raw slots branch off before write_target, since they are formatted through their own target.
    // -f is not handed on to them, so it changes nothing there. The stick and slot filled in here
    // are not used further; format_raw_slot asks the opened device for them.
    switch (parse_raw_slot_arg(arg, stick, slot, &err)) {
        case RawArg::Bad:
            msg(arg, err);
            return EXIT_FAIL;
        case RawArg::Raw:
            return format_raw_slot(arg, typ);
        case RawArg::NotRaw:
            break;
    }
    DiskTarget t;
    if (!write_target(arg, t)) return EXIT_FAIL;
    DiskPolicy policy = write_policy();
    // Only the rule about files of a foreign size is loosened by -f; the rest of the policy stays
    // as write_policy() gives it.
    policy.overwrite_any_file = a.flag("f");
    const OpResult r = format_target(t, policy, typ);
    // Caught before report_run so that the message can name -f, the option that gets past this
    // refusal, together with the size found.
    if (r.status == OpStatus::WrongSize) {
        msg(arg,
            tf(_("Datei ist kein Diskettenimage (%s Bytes); mit -f trotzdem formatieren"), fmt_int(r.size)));
        return EXIT_FAIL;
    }
    return report_run(arg, r);
}

const Register reg({"format", run_format, "--size= -f", HELP, N_("format DISK --size 720k|1.44m"),
                    N_("Leere Zov Diskette bzw. leeres Image erstellen"), 50});

}  // namespace
}  // namespace zovcli
