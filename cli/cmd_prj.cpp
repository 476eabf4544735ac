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

int run_ls(const Args& a) {
    int rc;
    if (!has_project(a, "ls", rc)) return rc;
    if (a.pos.size() != 1) return usage_error("prj ls braucht genau eine PROJEKT.prj", "prj");
    Container c;
    if (!load_project(a.pos[0], c)) return EXIT_FAIL;
    std::printf("Projekt: %s\n", c.projektname.c_str());
    std::printf("%-14s %-11s %7s\n", "Typ", "Name", "Bytes");
    size_t total = 0;
    for (const ContainerEntry& e : c.entries) {
        std::printf("%-14s %-11s %7zu\n", type_word(e.typ), e.name.c_str(), e.data.size());
        total += e.data.size();
    }
    std::printf("%zu %s, %zu Bytes\n", c.entries.size(), c.entries.size() == 1 ? "Datei" : "Dateien", total);
    return EXIT_OK;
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
    if (!load_input_files(std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), in)) return EXIT_FAIL;
    // A missing project file is created; a broken one is never replaced.
    Container c;
    if (file_size(path) >= 0 && !load_project(path, c)) return EXIT_FAIL;
    for (InputFile& f : in) {
        bool replaced = false;
        for (ContainerEntry& e : c.entries)
            if (e.name == f.name) {
                if (!replaced) {
                    e.typ = f.typ;
                    e.data = f.data;
                    replaced = true;
                }
            }
        // Later entries of the same name would shadow the replaced one: drop them.
        bool first = true;
        for (size_t i = 0; i < c.entries.size();) {
            if (c.entries[i].name == f.name) {
                if (first) {
                    first = false;
                    ++i;
                    continue;
                }
                c.entries.erase(c.entries.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        if (!replaced) c.entries.push_back(ContainerEntry{f.name, f.typ, std::move(f.data)});
    }
    return save_project(path, c) ? EXIT_OK : EXIT_FAIL;
}

int run_rm(const Args& a) {
    int rc;
    if (!has_project(a, "rm", rc)) return rc;
    if (a.pos.size() < 2) return usage_error("prj rm braucht PROJEKT.prj und mindestens einen NAME", "prj");
    const std::string& path = a.pos[0];
    Container c;
    if (!load_project(path, c)) return EXIT_FAIL;
    std::set<std::string> present, gone;
    for (const ContainerEntry& e : c.entries) present.insert(e.name);
    bool ok = names_to_remove(path, std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), present, gone);
    if (!ok) return EXIT_FAIL;
    std::vector<ContainerEntry> kept;
    for (ContainerEntry& e : c.entries)
        if (!gone.count(e.name)) kept.push_back(std::move(e));
    c.entries.swap(kept);
    return save_project(path, c) ? EXIT_OK : EXIT_FAIL;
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
