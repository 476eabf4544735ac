// zovdisk drives
#include <cstdio>
#include <sys/stat.h>

#include "cli/common.h"
#include "disk/layout.h"
#include "disk/removable.h"
#include "disk/stick.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP = N_(
    "Aufruf: zovdisk drives\n"
    "\n"
    "Listet die Diskettenlaufwerke: a: und b: (/dev/fd0, /dev/fd1), wenn es sie gibt, und\n"
    "USB-Diskettenlaufwerke (wechselbare Laufwerke mit 720k oder 1.44MB, oder ohne\n"
    "Diskette, wenn sie sich als Diskettenlaufwerk ausweisen), mit ihrem festen Namen unter\n"
    "/dev/disk/by-id. Jeder angezeigte Pfad kann als DISK angegeben werden. Zugriff haben\n"
    "root und die Mitglieder der Gruppen floppy (/dev/fd*) bzw. disk (/dev/sd*).\n"
    "Sticks von Diskettenemulatoren ohne Dateisystem (ein Slot mit einer Zov Diskette unter\n"
    "den ersten 100) erscheinen als GERÄT@N mit der Zahl ihrer Slots.\n");

// A size that matches no known geometry gives a null pointer; the fixed text replaces it, so the
// result can go straight to printf.
const char* size_text(long long bytes) {
    if (const zov::Geometry* g = zov::geometry_for_size(bytes)) return g->name;
    return "keine Diskette";
}

// Three sources fill the same three columns: the fixed floppy nodes, the removable drives and the
// raw sticks. n counts rows across them all, so the "none found" line appears only if all three
// gave nothing, and that is still a success.
int run_drives(const Args& a) {
    if (!a.pos.empty()) return usage_error(_("drives nimmt keine Argumente"), "drives");
    std::printf("%-56s %-15s %s\n", "DISK", "Diskette", "Laufwerk");
    int n = 0;
    for (const char* fd : {"/dev/fd0", "/dev/fd1"}) {
        struct stat st;
        // Only the node is looked at, the drive is not opened. A missing path or one that is no
        // block device is skipped, and the disk column stays blank.
        if (stat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) continue;
        // Index 7 is the digit in "/dev/fd0", so '0' gives a: and '1' gives b:.
        std::printf("%-56s %-15s %s\n", fd[7] == '0' ? "a:" : "b:", "", fd);
        ++n;
    }
    for (const RemovableDrive& d : scan_floppy_drives()) {
        std::printf("%-56s %-15s %s\n", printable(d.path).c_str(), size_text(d.bytes),
                    printable(d.label()).c_str());
        ++n;
    }
    for (const RemovableDrive& d : scan_raw_sticks()) {
        const std::string slots = std::to_string(raw_slot_count(d.bytes)) + " Slots";
        // The N is printed as a letter, for the user to replace with a slot number.
        std::printf("%-56s %-15s %s\n", (printable(d.path) + "@N").c_str(), slots.c_str(),
                    ("Emulator-Stick " + printable(d.label())).c_str());
        ++n;
    }
    if (n == 0) std::fputs(_("(kein Diskettenlaufwerk gefunden)\n"), stdout);
    // stdout is buffered, so a full disk may show only at the flush; ferror also catches an
    // earlier printf that failed.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_OK : EXIT_FAIL;
}

const Register reg({"drives", run_drives, "", HELP, N_("drives"), N_("Diskettenlaufwerke (auch USB) auflisten"), 93});

}  // namespace
}  // namespace zovcli
