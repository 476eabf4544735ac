/*
 * Maps slot numbers to image file names and back, lists the images in a folder with their
 * programs, and makes, loads and replaces single slot images. The listing collects names first and
 * then inspects each file. SlotImage keeps the whole image in memory between load() and commit(),
 * so changes to its device reach the stick only with the commit. New images come from one helper
 * that formats in memory, shared by ensure_slot_image() and load().
 */
#include "disk/emulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

#include "app/fileio.h"
#include "app/strutil.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/reader.h"

namespace zov {

// Slots 0..999 need 12 characters and the terminator, which fit the 16 bytes. The width pads but
// does not cut.
std::string slot_file_name(int slot) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "DSKA%04d.IMG", slot);
    return buf;
}

std::string slot_image_path(const std::string& dir, int slot) { return join_path(dir, slot_file_name(slot)); }

// `slot` is set only on success. Leading zeros add nothing: "0003" runs through 0, 0, 0, 3 and
// gives 3.
bool parse_slot_number(const std::string& text, int& slot, std::string* err) {
    long n = 0;
    bool ok = !text.empty();
    for (char c : text) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        n = n * 10 + (c - '0');
        // Checked after each digit, so a long row of digits stops early and cannot overflow `n`:
        // "99999" ends at 9999.
        if (n > MAX_SLOT) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        if (err) *err = message(Problem(Msg::SlotNumberInvalid, {Arg::words(text), Arg::num(MAX_SLOT)}));
        return false;
    }
    slot = static_cast<int>(n);
    return true;
}

bool parse_slot_arg(const std::string& arg, std::string& dir, int& slot) {
    // The last "@" splits, so a folder name may hold one itself: "/mnt/a@b@12" gives "/mnt/a@b"
    // and slot 12. Both outputs stay untouched on failure.
    const size_t at = arg.rfind('@');
    if (at == std::string::npos || at == 0) return false;
    int n = 0;
    if (!parse_slot_number(arg.substr(at + 1), n)) return false;
    dir = arg.substr(0, at);
    slot = n;
    return true;
}

namespace {

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper() is undefined for negative char values,
    // such as bytes of accented letters.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Slot number of an indexed-mode name, else -1.
int slot_of(const std::string& name) {
    const std::string u = upper(name);
    if (u.size() != 12 || u.compare(0, 4, "DSKA") != 0 || u.compare(8, 4, ".IMG") != 0) return -1;
    int n = 0;
    for (int i = 4; i < 8; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(u[i]))) return -1;
        n = n * 10 + (u[i] - '0');
    }
    // Four digits can exceed the slot range: "DSKA1000.IMG" gives -1 and is listed with the other
    // images.
    return n <= MAX_SLOT ? n : -1;
}

bool is_img(const std::string& name) {
    // A file named just ".img" has no name before the ending and does not count.
    return name.size() > 4 && upper(name.substr(name.size() - 4)) == ".IMG";
}

// Fills `info` as far as the file allows and returns early otherwise; the fields not reached keep
// their defaults, so a bad image still appears in the list.
void read_slot(const std::string& path, SlotInfo& info) {
    std::vector<unsigned char> bytes;
    struct stat st;
    // Named, never opened: a FIFO would make the listing wait, a link may point anywhere.
    if (lstat(path.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode)) {
        info.kind = Problem(S_ISLNK(st.st_mode)    ? Msg::SlotKindLink
                            : S_ISFIFO(st.st_mode) ? Msg::SlotKindFifo
                            : S_ISDIR(st.st_mode)  ? Msg::SlotKindFolder
                            : S_ISSOCK(st.st_mode) ? Msg::SlotKindSocket
                                                   : Msg::SlotKindDevice);
        return;
    }
    // Set before the size test, so an image of an odd size is listed with its size but as not
    // readable. A read that yields another length than lstat() gave is refused too.
    info.size = static_cast<long long>(st.st_size);
    if (!is_standard_image_size(info.size) || !read_file(path, bytes) ||
        bytes.size() != static_cast<size_t>(st.st_size))
        return;
    info.readable = true;
    MemoryDevice mem;
    mem.bytes = std::move(bytes);
    unsigned char boot[SECTOR_SIZE];
    if (!mem.read(0, boot)) return;
    info.floppy_typ = recognise_boot_sector(boot);
    // An image without a known boot sector stays readable, with type 0 and no programs.
    if (!info.floppy_typ) return;
    const ReadResult r = read_disk(mem, info.floppy_typ);
    for (const DiskFile& f : r.disk_files) info.programs.push_back(SlotProgram{f.name, f.typ, f.data.size()});
}

}  // namespace

// A folder that cannot be opened gives an empty list, the same as a folder without images.
std::vector<SlotInfo> list_slots(const std::string& dir) {
    std::vector<SlotInfo> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (!is_img(name)) continue;
        SlotInfo info;
        info.slot = slot_of(name);
        info.file = name;
        out.push_back(std::move(info));
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const SlotInfo& a, const SlotInfo& b) {
        // Comparing numbers alone would put -1 before slot 0; this moves images without a slot to
        // the end. Names that differ only in case can share a slot and are then ordered by name.
        if ((a.slot < 0) != (b.slot < 0)) return a.slot >= 0;
        if (a.slot != b.slot) return a.slot < b.slot;
        return a.file < b.file;
    });
    for (SlotInfo& s : out) read_slot(join_path(dir, s.file), s);
    return out;
}

namespace {

// Builds the image in `mem` only; nothing reaches the stick here.
bool formatted_image(int floppy_typ, MemoryDevice& mem, std::string* err) {
    const Geometry* g = geometry(floppy_typ);
    if (!g) {
        if (err) *err = message(Problem(Msg::DiskSizeUnknown));
        return false;
    }
    // Every sector starts with the fill byte, so those the format does not write have defined
    // content.
    mem = MemoryDevice(g->total_sectors, EMPTY_BYTE);
    if (format_disk(mem, floppy_typ).status != FormatStatus::Ok) {
        if (err) *err = message(Problem(Msg::ImageCannotFormat));
        return false;
    }
    return true;
}

bool dir_exists(const std::string& dir, std::string* err) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (err) *err = message(Problem(Msg::StickFolderMissing, {Arg::name(dir)}));
    return false;
}

}  // namespace

bool ensure_slot_image(const std::string& dir, int slot, int floppy_typ, std::string* err) {
    if (!dir_exists(dir, err)) return false;
    const std::string path = slot_image_path(dir, slot);
    struct stat st;
    // An existing entry is left as it is, and `floppy_typ` is not used.
    if (stat(path.c_str(), &st) == 0) return true;
    MemoryDevice mem;
    // The write runs only when formatting succeeded.
    return formatted_image(floppy_typ, mem, err) &&
           write_file_atomic(path, mem.bytes.data(), mem.bytes.size(), err);
}

// On success the memory holds a whole image of standard size, either read or newly formatted.
// created() tells which, and is reset on each load.
bool SlotImage::load(const std::string& path, int create_typ, std::string* err) {
    path_ = path;
    created_ = false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (!create_typ) {
            if (err) *err = message(Problem(Msg::ImageMissing, {Arg::name(path)}));
            return false;
        }
        // Checked now, so a missing folder is reported before the command does its work and not
        // first at the commit.
        if (!dir_exists(dir_name(path), err)) return false;
        created_ = true;
        return formatted_image(create_typ, mem_, err);
    }
    if (!S_ISREG(st.st_mode) || !is_standard_image_size(static_cast<long long>(st.st_size))) {
        if (err) *err = message(Problem(Msg::ImageNotStandardSize, {Arg::name(path)}));
        return false;
    }
    mem_ = MemoryDevice();
    if (!read_file(path, mem_.bytes, err)) return false;
    // The file may change between stat() and the read, so the bytes really held are measured again
    // before they can be edited and written back.
    if (!is_standard_image_size(static_cast<long long>(mem_.bytes.size()))) {
        if (err) *err = message(Problem(Msg::ImageChangedWhileRead, {Arg::name(path)}));
        return false;
    }
    return true;
}

// Needs a successful load(), which sets the path and the bytes. An image made there first appears
// in the folder here.
bool SlotImage::commit(std::string* err) {
    return write_file_atomic(path_, mem_.bytes.data(), mem_.bytes.size(), err);
}

}  // namespace zov
