// zovdisk prj: listing, extracting, adding and removing programs in project files (hd.prj).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "cli/common.h"
#include "app/fileio.h"
#include "cli/disk.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "project/namerule.h"
#include "project/container.h"
#include "project/store.h"

#include <functional>

using namespace zov;

namespace zovcli {
namespace {

constexpr size_t kListChunk = 64 * 1024;  // bytes of listing written at once

const char* const HELP =
    "Aufruf: zovdisk prj ls PROJEKT.prj\n"
    "        zovdisk prj get PROJEKT.prj [NAME...] [-o VERZEICHNIS] [-f]\n"
    "        zovdisk prj put PROJEKT.prj DATEI...\n"
    "        zovdisk prj rm PROJEKT.prj NAME...\n"
    "\n"
    "Auflisten, Auslesen, Hinzufügen und Löschen in Projektdateien, z.B. im HD-Speicher\n"
    "hd.prj. Namen und Endungen wie bei get/put; put legt eine fehlende Projektdatei an.\n";

// Every subcommand starts with the project file.
bool has_project(const Args& a, const char* sub, int& rc) {
    if (!a.pos.empty()) return true;
    rc = usage_error(std::string("prj ") + sub + " braucht eine PROJEKT.prj", "prj");
    return false;
}

// The table only: the programs are sought over, not read. No table is built in memory: each
// entry becomes its line as it is decoded, and the lines go out in pieces of one buffer, so a
// store of 10,000 programs lists in less time than reading its file takes.
int run_ls(const Args& a) {
    int rc;
    if (!has_project(a, "ls", rc)) return rc;
    if (a.pos.size() != 1) return usage_error("prj ls braucht genau eine PROJEKT.prj", "prj");
    // Each line as printf("%-14s %-11s %7zu\n") would write it, after the project's name and the
    // heading; nothing is written for a file that cannot be read as a project.
    std::string out;
    out.reserve(kListChunk + 256);
    auto padded = [&out](std::string_view v, size_t width) {
        out += v;
        if (v.size() < width) out.append(width - v.size(), ' ');
    };
    std::string projektname;
    size_t total = 0, count = 0;
    auto heading = [&] {
        out += "Projekt: " + printable(projektname) + "\n";
        padded("Typ", 14);
        out += ' ';
        padded("Name", 11);
        out += "   Bytes\n";
    };
    ContainerError e = ContainerError::CannotOpen;
    // Only a regular file is read; opening does not wait for a FIFO's writer.
    const int fd = ::open(a.pos[0].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        e = visit_container_table(fd, projektname, [&](const ContainerTableEntry& x) {
            if (count++ == 0) heading();
            padded(type_word(x.typ), 14);
            out += ' ';
            out += pad_shown(shown_name(x.name), 11);
            out += ' ';
            char num[24];
            const size_t n = static_cast<size_t>(std::to_chars(num, num + sizeof num, x.size).ptr - num);
            if (n < 7) out.append(7 - n, ' ');
            out.append(num, n);
            out += '\n';
            total += x.size;
            if (out.size() >= kListChunk) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        });
        ::close(fd);
    }
    if (e != ContainerError::None) {
        project_error(a.pos[0], e);
        return EXIT_FAIL;
    }
    if (count == 0) heading();
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::printf("%zu %s, %zu Bytes\n", count, count == 1 ? "Datei" : "Dateien", total);
    return EXIT_OK;
}

// put and rm are one transaction each on the project file: locked from reading it to the
// rename of the new file, so that a program that another writer added meanwhile stays.
int transact(const std::string& path, const std::function<bool(Store&)>& change) {
    Store s;
    s.set_lazy(true);  // programs that the change does not touch are copied, not loaded
    std::string err;
    ContainerError read_error = ContainerError::None;
    switch (s.transact(path, change, &err, &read_error)) {
        case Store::TxResult::Done:
            return EXIT_OK;
        case Store::TxResult::Unchanged:
            return EXIT_FAIL;  // the change said why
        case Store::TxResult::Damaged:
            project_error(path, read_error);
            return EXIT_FAIL;
        case Store::TxResult::Failed:
            break;
    }
    msg(path, "Projekt konnte nicht gespeichert werden" + (err.empty() ? std::string() : ": " + err));
    return EXIT_FAIL;
}

int run_get(const Args& a) {
    int rc;
    if (!has_project(a, "get", rc)) return rc;
    const std::string& path = a.pos[0];
    Container c;
    if (!load_project(path, c)) return EXIT_FAIL;
    std::vector<OutFile> all;
    for (const ContainerEntry& e : c.entries) all.push_back(OutFile{e.name, e.typ, &e.data});
    return extract_files(path, all, std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), a.value("o"),
                         a.flag("f"));
}

int run_put(const Args& a) {
    int rc;
    if (!has_project(a, "put", rc)) return rc;
    if (a.pos.size() < 2) return usage_error("prj put braucht PROJEKT.prj und mindestens eine DATEI", "prj");
    const std::string& path = a.pos[0];
    std::vector<InputFile> in;
    if (!load_input_files(std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), in, kMaxReadFile))
        return EXIT_FAIL;
    for (const InputFile& f : in) note_disk_size(f.path, f.name, f.data.size());
    // A missing project file is created; a broken one is never replaced. A program put again
    // replaces the old one; the store is kept in name order, as the window keeps it.
    return transact(path, [&](Store& s) {
        for (InputFile& f : in) s.add(f.name, f.typ, f.data);
        s.order();
        return true;
    });
}

int run_rm(const Args& a) {
    int rc;
    if (!has_project(a, "rm", rc)) return rc;
    if (a.pos.size() < 2) return usage_error("prj rm braucht PROJEKT.prj und mindestens einen NAME", "prj");
    const std::string& path = a.pos[0];
    if (!file_stamp(path).exists) {
        project_error(path, ContainerError::CannotOpen);
        return EXIT_FAIL;
    }
    const std::vector<std::string> typed(a.pos.begin() + 1, a.pos.end());
    return transact(path, [&](Store& s) {
        std::set<std::string> present, gone;
        for (const StoreEntry& e : s.entries) present.insert(e.name);
        if (!names_to_remove(path, typed, present, gone)) return false;
        for (const std::string& n : gone) s.remove(n);
        s.order();
        return true;
    });
}

// The subcommands' own help lines are the group's help text.
const Register reg({"prj",
                    nullptr,
                    "",
                    HELP,
                    "prj ls|get|put|rm PROJEKT.prj ...",
                    "Dasselbe für Projektdateien (z.B. hd.prj)",
                    100,
                    {
                        {"ls", run_ls, "", HELP, "", "", 0},
                        {"get", run_get, "-o= -f", HELP, "", "", 0},
                        {"put", run_put, "", HELP, "", "", 0},
                        {"rm", run_rm, "", HELP, "", "", 0},
                    }});

}  // namespace
}  // namespace zovcli
