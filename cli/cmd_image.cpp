// zovdisk image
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

const char* const HELP = N_(
    "Aufruf: zovdisk image DISK AUSGABE [-f]\n"
    "\n"
    "Kopiert die ganze Diskette (oder ein Image) in die Imagedatei AUSGABE. Nicht lesbare\n"
    "Sektoren werden mit dem Text \"DEFEKTER SEKTOR\" gefüllt und gemeldet (Rückgabewert 1).\n"
    "\n"
    "  -f   eine vorhandene AUSGABE ersetzen (ein symbolischer Link wird selbst ersetzt)\n");

int run_image(const Args& a) {
    if (a.pos.size() != 2) return usage_error(_("image braucht DISK und AUSGABE"), "image");
    Disk d;
    // Refused before the disk is read: an existing file is only replaced with -f.
    struct stat st;
    // lstat looks at the link itself, so a symbolic link counts as existing even if its target is
    // gone.
    if (lstat(a.pos[1].c_str(), &st) == 0 && !a.flag("f")) {
        msg(a.pos[1], _("Datei ist schon vorhanden (-f ersetzt sie)"));
        return EXIT_FAIL;
    }
    if (!d.open(a.pos[0], false)) return EXIT_FAIL;
    ImageResult r;
    // Preset because write_output may fail before it calls the lambda; r would then never be
    // assigned by make_image.
    r.status = ImageStatus::Ok;
    bool written = write_output(a.pos[1], a.flag("f"), [&](const std::string& target) {
        // The image goes to the path write_output hands in, not directly to AUSGABE. Returning
        // false tells it that the content is not complete.
        r = make_image(d.dev(), target);
        return r.status == ImageStatus::Ok;
    });
    if (!written && r.status == ImageStatus::Ok) return EXIT_FAIL;
    // Faults of the source are reported against DISK, whatever remains against AUSGABE.
    switch (r.status) {
        case ImageStatus::Ok:
            break;
        case ImageStatus::SourceUnreadable:
            msg(d.arg, _("Kein Sektor der Diskette kann gelesen werden"));
            return EXIT_FAIL;
        case ImageStatus::WrongSize:
            msg(d.arg, tf(_("Das Image hat keine Standardgrösse (720k, 1.44MB), Grösse: %s Bytes"),
                          fmt_int(r.size)));
            return EXIT_FAIL;
        default:
            msg(a.pos[1], _("Image kann nicht geschrieben werden") +
                              (r.error.empty() ? std::string() : ": " + r.error));
            return EXIT_FAIL;
    }
    // Unreadable sectors do not discard the image. With two of them the file is kept, two lines
    // are printed and the status is EXIT_FAIL.
    for (int L : r.unreadable)
        msg(d.arg, tf(_("Sektor %s kann nicht gelesen werden (im Image als DEFEKTER SEKTOR)"), fmt_int(L)));
    return r.unreadable.empty() ? EXIT_OK : EXIT_FAIL;
}

const Register reg({"image", run_image, "-f", HELP, N_("image DISK AUSGABE [-f]"),
                    N_("Ganze Diskette in eine Imagedatei kopieren"), 60});

}  // namespace
}  // namespace zovcli
