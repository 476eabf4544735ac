#include "disk/safety.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"
#include "app/strutil.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/reader.h"

namespace zov {

namespace {

bool mkdirs(const std::string& dir) {
    if (dir.empty()) return false;
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (cur.empty()) continue;
        if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "YYYY-MM-DD_HH-MM-SS_" followed by anything and ".img".
bool is_copy_name(const std::string& n) {
    static const char shape[] = "dddd-dd-dd_dd-dd-dd_";
    if (n.size() < sizeof shape - 1 + 4 || n.compare(n.size() - 4, 4, ".img") != 0) return false;
    for (size_t i = 0; i < sizeof shape - 1; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(n[i])) != 0;
        if (shape[i] == 'd' ? !digit : n[i] != shape[i]) return false;
    }
    return true;
}

std::string label_part(const std::string& label) {
    std::string out;
    for (char c : label) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    if (out.empty()) out = "laufwerk";
    return out.substr(0, 40);
}

std::vector<std::string> copy_names(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (is_copy_name(e->d_name)) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string default_safety_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return base + "/zovfloppy/sicherung";
}

SafetyResult make_safety_copy(SectorDevice& src, const std::string& dir, const std::string& drive_label,
                              std::time_t now, int keep, const Progress& progress) {
    SafetyResult res;
    unsigned char sec[SECTOR_SIZE];
    if (!src.read(0, sec)) {
        res.status = SafetyStatus::Unreadable;
        return res;
    }
    const Geometry* g = geometry(recognise_boot_sector(sec));
    if (!g) {
        res.status = SafetyStatus::NotZov;
        return res;
    }
    // The index and the copy are one pass for the progress: the index first, then every sector.
    const int total = g->total_sectors;
    bool stop = false;
    const ReadResult r = read_disk(src, g->floppy_typ, nullptr, [&](int, int) {
        if (progress && !progress(0, total)) stop = true;
        return !stop;
    });
    if (stop) {
        res.status = SafetyStatus::Cancelled;
        return res;
    }
    if (!r.ok) {
        res.status = SafetyStatus::Unreadable;
        return res;
    }
    res.programs = static_cast<int>(r.entries.size());
    if (r.entries.empty()) {
        res.status = SafetyStatus::Empty;
        return res;
    }
    std::vector<unsigned char> image(static_cast<size_t>(g->total_sectors) * SECTOR_SIZE);
    unsigned char marker[SECTOR_SIZE];
    make_unreadable_marker(marker);
    for (int L = 0; L < g->total_sectors; ++L) {
        if (progress && !progress(L, total)) {
            res.status = SafetyStatus::Cancelled;
            return res;
        }
        unsigned char* dst = image.data() + static_cast<size_t>(L) * SECTOR_SIZE;
        if (!src.read(L, dst)) std::memcpy(dst, marker, SECTOR_SIZE);
    }
    if (!mkdirs(dir)) {
        res.status = SafetyStatus::Failed;
        res.error = "Der Ordner für Sicherungen kann nicht angelegt werden: " + dir;
        return res;
    }
    char stamp[32];
    std::tm tmv{};
    localtime_r(&now, &tmv);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S_", &tmv);
    const std::string stem = join_path(dir, stamp + label_part(drive_label));
    std::string path = stem + ".img";
    struct stat st;
    for (int n = 2; stat(path.c_str(), &st) == 0; ++n) path = stem + "-" + std::to_string(n) + ".img";
    if (!write_file_atomic(path, image.data(), image.size(), &res.error)) {
        res.status = SafetyStatus::Failed;
        return res;
    }
    res.status = SafetyStatus::Saved;
    res.path = path;
    std::vector<std::string> names = copy_names(dir);
    for (size_t i = 0; keep > 0 && names.size() - i > static_cast<size_t>(keep); ++i)
        ::unlink(join_path(dir, names[i]).c_str());
    return res;
}

std::vector<std::string> list_safety_copies(const std::string& dir) {
    std::vector<std::string> names = copy_names(dir);
    std::vector<std::string> out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) out.push_back(join_path(dir, *it));
    return out;
}

std::string describe(const SafetyResult& r) {
    switch (r.status) {
        case SafetyStatus::Saved:
            return "Sicherung gespeichert: " + r.path;
        case SafetyStatus::Empty:
            return "Keine Sicherung: die Diskette enthält keine Programme.";
        case SafetyStatus::NotZov:
            return "Keine Sicherung: keine Zov-Diskette.";
        case SafetyStatus::Unreadable:
            return "Keine Sicherung: die Diskette kann nicht gelesen werden.";
        case SafetyStatus::Cancelled:
            return "Keine Sicherung: abgebrochen.";
        case SafetyStatus::Failed:
            break;
    }
    return "Sicherung fehlgeschlagen: " + r.error;
}

}  // namespace zov
