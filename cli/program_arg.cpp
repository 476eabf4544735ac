/*
 * Turns one command line argument into a program with name, typ and bytes, and reads the machine
 * settings for toolpaths. An argument without "::" is a plain file whose typ comes from its
 * extension. Otherwise the part before "::" is opened as a project file if it starts with the
 * right mark, else as a disk, and the part after it picks the program. Both containers go through
 * the same lookup, which copies the bytes out, so the result does not depend on the opened
 * container.
 */
#include "cli/program_arg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "app/fileio.h"
#include "cli/common.h"
#include "cli/disk.h"
#include "editor/progfile.h"
#include "project/container.h"
#include "cli/revision.h"

using namespace zov;

namespace zovcli {

namespace {

// Only a regular file is looked into: opening does not wait for a FIFO's writer, and a FIFO,
// device or folder goes on to the disk reader, which names what it is.
bool is_project_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    char head[10] = {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The mark is 10 bytes without a terminator, so it is compared by length. A shorter file gives
    // a short read and is no project file.
    const bool magic = regular && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                       std::memcmp(head, "vkprj_v100", sizeof head) == 0;
    ::close(fd);
    return magic;
}

// Picks NAME from (name, typ, bytes) entries: as written, else upper-cased.
template <class Entries, class Get>
bool pick(const std::string& source, const std::string& typed, const Entries& entries, Get get,
          ProgramArg& out) {
    // All names are gathered first because wanted_name has to know whether the name exists as
    // typed before it tries another spelling.
    std::set<std::string> present;
    for (const auto& e : entries) present.insert(get(e).name);
    const std::string name = wanted_name(typed, present);
    for (const auto& e : entries) {
        auto g = get(e);
        // The first entry of the chosen name wins; later ones of the same name are not reached.
        if (g.name != name) continue;
        out.name = name;
        out.typ = g.typ;
        out.data = *g.data;
        return true;
    }
    msg(source, tf(_("Datei %s nicht gefunden"), printable(name)));
    return false;
}

// Borrows name and bytes from an entry without copying, so it is valid only while that entry
// lives.
struct View {
    const std::string& name;
    char typ;
    const std::vector<unsigned char>* data;
};

}  // namespace

std::string ProgramArg::text() const {
    // Only typ 1 and 2 are parsed as programs; with any other typ the bytes are returned as they
    // are.
    if (typ != 1 && typ != 2) return std::string(data.begin(), data.end());
    return Program::parse(data, typ).text;
}

bool load_program_arg(const std::string& arg, ProgramArg& out) {
    out = ProgramArg();
    out.label = arg;
    // The last "::" separates, so "a::b::c" means program "c" in "a::b". With nothing before it
    // the whole argument is a file name.
    const size_t sep = arg.rfind("::");
    if (sep == std::string::npos || sep == 0) {
        // A file of its own.
        std::string err;
        if (!read_file(arg, out.data, &err)) {
            msg(arg, std::string(file_size(arg) < 0 ? _("Datei nicht gefunden")
                                                    : _("Datei kann nicht gelesen werden")) +
                         reason(err));
            return false;
        }
        const size_t slash = arg.find_last_of('/');
        std::string base = slash == std::string::npos ? arg : arg.substr(slash + 1);
        // The dot is looked for after the folders are cut off, so a dot in a folder name does not
        // count. "d.x/teil.prog" gives name "teil" and typ 1; "a.b.uprog" gives "a.b" and typ 2.
        // The comparison is case-sensitive.
        const size_t dot = base.find_last_of('.');
        const std::string ext = dot == std::string::npos ? std::string() : base.substr(dot + 1);
        out.typ = ext == "prog" ? 1 : ext == "uprog" ? 2 : 0;
        out.name = dot == std::string::npos ? base : base.substr(0, dot);
        return true;
    }
    const std::string path = arg.substr(0, sep), typed = arg.substr(sep + 2);
    if (typed.empty()) {
        msg(arg, _("Nach \"::\" fehlt der Name des Programmes"));
        return false;
    }
    // Must come before the disk branch, which would refuse a project file for its size.
    if (is_project_file(path)) {
        // NAME@N: revision N of the program from the project file's history.
        std::string rname, rerr;
        long n = 0;
        const RevisionArg k = split_revision(typed, rname, n, &rerr);
        if (k == RevisionArg::Bad) {
            msg(arg, printable(rerr));
            return false;
        }
        if (k == RevisionArg::Revision) {
            Revision r;
            if (!load_revision(path, rname, n, r, out.data)) return false;
            out.name = r.name;
            out.typ = r.typ;
            return true;
        }
        Container c;
        if (!load_project(path, c)) return false;
        return pick(
            path, typed, c.entries,
            [](const ContainerEntry& e) {
                return View{e.name, e.typ, &e.data};
            },
            out);
    }
    Disk d;
    // Opened for reading only, so no image lock is taken. recognise() has to come before
    // read_whole(), which needs its typ.
    if (!d.open(path, false) || !d.recognise()) return false;
    ReadResult r;
    if (!read_whole(d, r)) return false;
    if (!pick(
            path, typed, r.disk_files,
            [](const DiskFile& f) {
                return View{f.name, f.typ, &f.data};
            },
            out))
        return false;
    // A file with unreadable sectors is shown as far as it was read, and said so.
    for (const ReadProblem& p : r.problems)
        if (p.name == out.name) msg(path, tf(_("%s (mit Leerzeichen gefüllt)"), problem_text(p)));
    return true;
}

// A setting that is missing, or a rate that cannot be parsed, leaves the default of
// ToolpathOptions in place.
ToolpathOptions machine_options() {
    ToolpathOptions opt;
    std::string v;
    if (config_value("Eilgang", v)) {
        double r = 0;
        if (parse_rapid_rate(v, r)) opt.rapid_rate = r;
    }
    // The order of the keys is the order of opt.travel: X at 0, Y at 1, Z at 2.
    const char* keys[3] = {"VerfahrwegX", "VerfahrwegY", "VerfahrwegZ"};
    for (int i = 0; i < 3; ++i)
        if (config_value(keys[i], v)) parse_travel(v, opt.travel[i]);
    return opt;
}

}  // namespace zovcli
