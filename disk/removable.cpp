/*
 * Finds removable block devices by reading sysfs and sorts them into floppy drives and raw
 * emulator sticks. Both public scans share scan_removable, which fills a RemovableDrive from the
 * attribute files, picks a path for it and then asks the scan's own predicate whether to keep it.
 * no_medium_message works apart from the scans: it opens the device itself to learn whether a
 * medium is there.
 */
#include "disk/removable.h"

#include "app/i18n_mark.h"
#include "disk/layout.h"

#include <algorithm>
#include <functional>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/stick.h"

namespace zov {

namespace {

// A file that cannot be opened yields an empty string, so a missing attribute and an empty one
// look alike to scan_removable. Both ends are trimmed because SCSI vendor and model fields are
// padded with spaces.
std::string first_line(const std::string& path) {
    std::ifstream f(path);
    std::string s;
    std::getline(f, s);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}

bool names_floppy(const std::string& text) {
    std::string u;
    for (char c : text) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* w : {"FLOPPY", "FDD", "FDU", "UFI"})
        if (u.find(w) != std::string::npos) return true;
    return false;
}

// The by-id link under <dev>/disk/by-id that points at <dev>/<name>, if any.
std::string by_id_link(const std::string& dev_root, const std::string& name) {
    const std::string dir = dev_root + "/disk/by-id";
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string link = dir + "/" + e->d_name;
            char target[PATH_MAX];
            // readlink adds no terminator, so one byte is held back for it. Entries that are no
            // links, such as "." and "..", fail here and are skipped.
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = 0;
            std::string t = target;
            const size_t slash = t.rfind('/');
            // The whole last component is compared: "../../sdb" matches "sdb", while a partition's
            // link to "../../sdb1" does not.
            if ((slash == std::string::npos ? t : t.substr(slash + 1)) != name) continue;
            if (found.empty() || link < found) found = link;  // the same drive every time
        }
        closedir(d);
    }
    return found;
}

}  // namespace

std::string RemovableDrive::label() const {
    std::string s = vendor;
    if (!model.empty()) s += (s.empty() ? "" : " ") + model;
    if (s.empty()) s = _("USB-Diskettenlaufwerk");
    return s + " (" + name + ")";
}

namespace {

// The removable block devices below `sys_root` (the drives A:/B:, fd0/fd1, left out), as far as
// sysfs describes them, that `keep` accepts; sorted by name.
std::vector<RemovableDrive> scan_removable(const std::string& sys_root, const std::string& dev_root,
                                           const std::function<bool(const RemovableDrive&)>& keep) {
    std::vector<RemovableDrive> out;
    const std::string block = sys_root + "/block";
    DIR* d = opendir(block.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name.compare(0, 2, "fd") == 0) continue;
        const std::string base = block + "/" + name;
        if (first_line(base + "/removable") != "1") continue;
        RemovableDrive r;
        r.name = name;
        // sysfs gives the size in units of 512 bytes: 2880 becomes 1474560. A missing or empty
        // attribute reads as 0, the same as no medium.
        r.bytes = std::atoll(first_line(base + "/size").c_str()) * 512;
        r.vendor = first_line(base + "/device/vendor");
        r.model = first_line(base + "/device/model");
        r.path = by_id_link(dev_root, name);
        if (r.path.empty()) r.path = dev_root + "/" + name;
        // The filter runs last because scan_raw_sticks needs r.path to look at the content.
        if (keep(r)) out.push_back(std::move(r));
    }
    closedir(d);
    std::sort(out.begin(), out.end(),
              [](const RemovableDrive& a, const RemovableDrive& b) { return a.name < b.name; });
    return out;
}

}  // namespace

std::vector<RemovableDrive> scan_floppy_drives(const std::string& sys_root, const std::string& dev_root) {
    // A nonzero size without a geometry is refused even when the model says FDD.
    return scan_removable(sys_root, dev_root, [](const RemovableDrive& r) {
        // A drive with a disk has a disk's size; an empty one says in its name what it is.
        return zov::geometry_for_size(r.bytes) != nullptr ||
               (r.bytes == 0 && names_floppy(r.vendor + " " + r.model));
    });
}

std::vector<RemovableDrive> scan_raw_sticks(const std::string& sys_root, const std::string& dev_root) {
    return scan_removable(sys_root, dev_root, [](const RemovableDrive& r) {
        // Only the content tells a stick of an emulator from any other USB stick.
        return raw_slot_count(r.bytes) != 0 && r.bytes != zov::geometry(2)->image_size &&
               looks_like_raw_stick(r.path);
    });
}

std::string no_medium_message(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return "";
    // O_NONBLOCK lets some drivers open a drive that has no medium, so emptiness can show up
    // either as ENOMEDIUM here or as size 0 from the ioctl below. Other open errors and a failing
    // ioctl count as not empty and give no message.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    bool empty = false;
    if (fd < 0) {
        empty = errno == ENOMEDIUM;
    } else {
        unsigned long long bytes = 0;
        empty = ioctl(fd, BLKGETSIZE64, &bytes) == 0 && bytes == 0;
        ::close(fd);
    }
    if (!empty) return "";
    std::string text = _("Keine Diskette im Laufwerk %s.");
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

}  // namespace zov
