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

const char* const HELP =
    "Aufruf: zovdisk format DISK --size 720k|1.44m [-f]\n"
    "\n"
    "Macht aus DISK eine leere Zov Diskette der angegebenen Grösse. Gibt es die Datei DISK\n"
    "noch nicht, wird ein Image erstellt. Eine vorhandene Datei, die keine Imagegrösse hat,\n"
    "wird nur mit -f überschrieben.\n";

int parse_size(const std::string& s) {
    std::string v;
    for (char c : s) v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (v == "720k" || v == "720kb" || v == "720") return 1;
    if (v == "1.44m" || v == "1.44mb" || v == "1.44" || v == "1440k") return 2;
    return 0;
}

std::string format_error(const FormatResult& r) {
    switch (r.status) {
        case FormatStatus::Ok:
            return "";
        case FormatStatus::BadType:
            return "Unbekannte Diskettengrösse";
        case FormatStatus::BootSectorFailed:
            return "Fehler beim schreiben (1)" + (r.error.empty() ? std::string() : ": " + r.error);
        case FormatStatus::SectorFailed:
            return "Fehler beim schreiben (2) bei Sektor " + fmt_int(r.sector);
        case FormatStatus::Aborted:
            return "Formatieren abgebrochen bei Sektor " + fmt_int(r.sector);
        case FormatStatus::FlushFailed:
            return "Die Daten konnten nicht auf die Diskette geschrieben werden (flush)";
    }
    return "";
}

// A slot of a raw stick is formatted in place. Its size stays what the stick was prepared for:
// a 720k disk only in a slot whose boot sector says 720k, and no slot changes its size here.
int format_raw_slot(Disk& d, int typ) {
    if (!d.open(d.arg, true)) return EXIT_FAIL;
    RawSlotDevice& dev = *d.raw_slot();
    unsigned char boot[512];
    const int prepared = dev.read(0, boot) ? recognise_boot_sector(boot) : 0;
    if (typ == 1 && prepared != 1) {
        msg(d.arg, "Slot " + fmt_int(dev.slot()) +
                       " ist nicht für 720k Disketten vorbereitet; eine 720k Diskette nur in einem Slot eines "
                       "mit --size 720k vorbereiteten Sticks (zovdisk stick prepare)");
        return EXIT_FAIL;
    }
    if (typ == 2 && prepared == 1) {
        msg(d.arg, "Slot " + fmt_int(dev.slot()) +
                       " ist für 720k Disketten vorbereitet; die Grösse eines Slots ändert nur zovdisk stick "
                       "prepare --force");
        return EXIT_FAIL;
    }
    dev.set_floppy_typ(typ);
    RecordingDevice rec(dev);
    FormatResult r = format_disk(rec, typ);
    if (r.status != FormatStatus::Ok) {
        msg(d.arg, format_error(r));
        return EXIT_FAIL;
    }
    d.typ = typ;
    return verify_after_write(d, rec.written) ? EXIT_OK : EXIT_FAIL;
}

int run_format(const Args& a) {
    if (a.pos.size() != 1) return usage_error("format braucht genau eine DISK", "format");
    if (!a.has("size")) return usage_error("format braucht --size 720k oder --size 1.44m", "format");
    int typ = parse_size(a.value("size"));
    if (typ == 0)
        return usage_error("Unbekannte Grösse \"" + a.value("size") + "\", erlaubt sind 720k und 1.44m",
                           "format");
    Disk d;
    d.arg = a.pos[0];
    std::string stick, err;
    int slot = 0;
    switch (parse_raw_slot_arg(d.arg, stick, slot, &err)) {
        case RawArg::Bad:
            msg(d.arg, err);
            return EXIT_FAIL;
        case RawArg::Raw:
            return format_raw_slot(d, typ);
        case RawArg::NotRaw:
            break;
    }
    if (!slot_arg_usable(d.arg)) return EXIT_FAIL;
    d.path = disk_path(d.arg);
    struct stat st;
    bool exists = stat(d.path.c_str(), &st) == 0;
    if (exists && S_ISBLK(st.st_mode)) {
        if (!d.open(d.arg, true)) return EXIT_FAIL;  // says when the drive holds no disk
        RecordingDevice rec(d.dev());
        FormatResult r = format_disk(rec, typ);
        if (r.status != FormatStatus::Ok) {
            d.dev().reset();
            msg(d.arg, format_error(r));
            return EXIT_FAIL;
        }
        d.typ = typ;
        const bool verified = verify_after_write(d, rec.written);
        d.dev().reset();
        return verified ? EXIT_OK : EXIT_FAIL;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        msg(d.arg, "ist ein Verzeichnis, keine Diskette");
        return EXIT_FAIL;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        msg(d.arg, NOT_A_DISK);
        return EXIT_FAIL;
    }
    if (exists && !a.flag("f") && !is_standard_image_size(static_cast<long long>(st.st_size))) {
        msg(d.arg, "Datei ist kein Diskettenimage (" + fmt_int(static_cast<long long>(st.st_size)) +
                       " Bytes); mit -f trotzdem formatieren");
        return EXIT_FAIL;
    }
    // A new image is not created before it is complete: a killed format leaves no file.
    if (!d.lock(false)) return EXIT_FAIL;
    std::unique_ptr<MemoryDevice> m(new MemoryDevice(geometry(typ)->total_sectors, 0));
    RecordingDevice rec(*m);
    FormatResult r = format_disk(rec, typ);
    if (r.status != FormatStatus::Ok) {
        msg(d.arg, format_error(r));
        return EXIT_FAIL;
    }
    d.set_memory(std::move(m));
    if (!d.commit()) return EXIT_FAIL;
    d.typ = typ;
    return verify_after_write(d, rec.written) ? EXIT_OK : EXIT_FAIL;
}

const Register reg({"format", run_format, "--size= -f", HELP, "format DISK --size 720k|1.44m",
                    "Leere Zov Diskette bzw. leeres Image erstellen", 50});

}  // namespace
}  // namespace zovcli
