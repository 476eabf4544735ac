// zovdisk prj: listing, extracting, adding and removing programs in project files (hd.prj).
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
#include "project/container.h"
#include "project/store.h"

#include <functional>

using namespace zov;

namespace zovcli {
namespace {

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

// The table only: the programs are sought over, not read.
int run_ls(const Args& a) {
    int rc;
    if (!has_project(a, "ls", rc)) return rc;
    if (a.pos.size() != 1) return usage_error("prj ls braucht genau eine PROJEKT.prj", "prj");
    Store s;
    const ContainerError e = s.open(a.pos[0], true);
    if (e != ContainerError::None) {
        project_error(a.pos[0], e);
        return EXIT_FAIL;
    }
    std::printf("Projekt: %s\n", printable(s.projektname).c_str());
    std::printf("%-14s %-11s %7s\n", "Typ", "Name", "Bytes");
    size_t total = 0;
    for (const StoreEntry& x : s.entries) {
        std::printf("%-14s %-11s %7zu\n", type_word(x.typ), printable(x.name).c_str(), x.size);
        total += x.size;
    }
    std::printf("%zu %s, %zu Bytes\n", s.entries.size(), s.entries.size() == 1 ? "Datei" : "Dateien", total);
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
