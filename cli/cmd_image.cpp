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

const char* const HELP =
    "Aufruf: zovdisk image DISK AUSGABE\n"
    "\n"
    "Kopiert die ganze Diskette (oder ein Image) in die Imagedatei AUSGABE. Nicht lesbare\n"
    "Sektoren werden mit dem Text \"DEFEKTER SEKTOR\" gefüllt und gemeldet (Rückgabewert 1).\n";

int run_image(const Args& a) {
    if (a.pos.size() != 2) return usage_error("image braucht DISK und AUSGABE", "image");
    Disk d;
    if (!d.open(a.pos[0], false)) return EXIT_FAIL;
    ImageResult r = make_image(d.dev(), a.pos[1]);
    switch (r.status) {
        case ImageStatus::Ok:
            break;
        case ImageStatus::SourceUnreadable:
            msg(d.arg, "Kein Sektor der Diskette kann gelesen werden");
            return EXIT_FAIL;
        case ImageStatus::WrongSize:
            msg(d.arg,
                "Das Image hat keine Standardgrösse (720k, 1.44MB), Grösse: " + fmt_int(r.size) + " Bytes");
            return EXIT_FAIL;
        default:
            msg(a.pos[1],
                "Image kann nicht geschrieben werden" + (r.error.empty() ? std::string() : ": " + r.error));
            return EXIT_FAIL;
    }
    for (int L : r.unreadable)
        msg(d.arg, "Sektor " + fmt_int(L) + " kann nicht gelesen werden (im Image als DEFEKTER SEKTOR)");
    return r.unreadable.empty() ? EXIT_OK : EXIT_FAIL;
}

const Register reg({"image", run_image, "", HELP, "image DISK AUSGABE",
                    "Ganze Diskette in eine Imagedatei kopieren", 60});

}  // namespace
}  // namespace zovcli
