// zovdisk prj: listing, extracting, adding and removing programs in project files (hd.prj).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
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
#include "cli/revision.h"

#include <functional>

using namespace zov;

namespace zovcli {
namespace {

constexpr size_t kListChunk = 64 * 1024;  // bytes of listing written at once

const char* const HELP = N_(
    "Aufruf: zovdisk prj ls PROJEKT.prj\n"
    "        zovdisk prj get PROJEKT.prj [NAME...] [-o VERZEICHNIS] [-f]\n"
    "        zovdisk prj put PROJEKT.prj DATEI...\n"
    "        zovdisk prj rm PROJEKT.prj NAME...\n"
    "        zovdisk prj restore PROJEKT.prj NAME@N\n"
    "\n"
    "Auflisten, Auslesen, Hinzufügen und Löschen in Projektdateien, z.B. im HD-Speicher\n"
    "hd.prj. Namen und Endungen wie bei get/put; put legt eine fehlende Projektdatei an.\n"
    "Jede Änderung behält eine Revision jedes geänderten Programmes im Verlauf der Datei\n"
    "(PROJEKT.prj.git, siehe zovdisk log). get liest mit NAME@N die Revision N eines\n"
    "Programmes aus, restore macht sie wieder zum aktuellen Stand (als neue Revision).\n");

// Every subcommand starts with the project file.
bool has_project(const Args& a, const char* sub, int& rc) {
    if (!a.pos.empty()) return true;
    rc = usage_error(tf(_("prj %s braucht eine PROJEKT.prj"), sub), "prj");
    return false;
}

// The table only: the programs are sought over, not read. No table is built in memory: each
// entry becomes its line as it is decoded, and the lines go out in pieces of one buffer, so a
// store of 10,000 programs lists in less time than reading its file takes.
int run_ls(const Args& a) {
    int rc;
    if (!has_project(a, "ls", rc)) return rc;
    if (a.pos.size() != 1) return usage_error(_("prj ls braucht genau eine PROJEKT.prj"), "prj");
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
int transact(const std::string& path, const HistoryNote& note, const std::function<bool(Store&)>& change) {
    Store s;
    s.set_lazy(true);  // programs that the change does not touch are copied, not loaded
    s.set_history(true);
    std::string err;
    ContainerError read_error = ContainerError::None;
    switch (s.transact(
        path,
        [&](Store& st) {
            st.note = note;
            return change(st);
        },
        &err, &read_error)) {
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
    msg(path, _("Projekt konnte nicht gespeichert werden") + (err.empty() ? std::string() : ": " + err));
    return EXIT_FAIL;
}

int run_get(const Args& a) {
    int rc;
    if (!has_project(a, "get", rc)) return rc;
    const std::string& path = a.pos[0];
    Container c;
    if (!load_project(path, c)) return EXIT_FAIL;
    // NAME@N: revision N from the history, written as NAME.prog like the program itself.
    std::vector<std::string> names;
    std::vector<Revision> revs;
    std::vector<std::vector<unsigned char>> rev_bytes;
    for (size_t i = 1; i < a.pos.size(); ++i) {
        std::string name, err;
        long n = 0;
        switch (split_revision(a.pos[i], name, n, &err)) {
            case RevisionArg::Plain:
                names.push_back(a.pos[i]);
                break;
            case RevisionArg::Bad:
                msg(path, printable(err));
                return EXIT_FAIL;
            case RevisionArg::Revision: {
                Revision r;
                std::vector<unsigned char> data;
                if (!load_revision(path, name, n, r, data)) return EXIT_FAIL;
                names.push_back(r.name);
                revs.push_back(r);
                rev_bytes.push_back(std::move(data));
                break;
            }
        }
    }
    std::vector<OutFile> all;
    std::set<std::string> from_history;
    for (size_t i = 0; i < revs.size(); ++i) {
        all.push_back(OutFile{revs[i].name, revs[i].typ, &rev_bytes[i]});
        from_history.insert(revs[i].name);
    }
    for (const ContainerEntry& e : c.entries)
        if (!from_history.count(e.name)) all.push_back(OutFile{e.name, e.typ, &e.data});
    return extract_files(path, all, names, a.value("o"), a.flag("f"));
}

int run_put(const Args& a) {
    int rc;
    if (!has_project(a, "put", rc)) return rc;
    if (a.pos.size() < 2)
        return usage_error(_("prj put braucht PROJEKT.prj und mindestens eine DATEI"), "prj");
    const std::string& path = a.pos[0];
    std::vector<InputFile> in;
    if (!load_input_files(std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), in, kMaxReadFile))
        return EXIT_FAIL;
    for (const InputFile& f : in) note_disk_size(f.path, f.name, f.data.size());
    // A missing project file is created; a broken one is never replaced. A program put again
    // replaces the old one; the store is kept in name order, as the window keeps it.
    HistoryNote note;
    note.action = "prj put";
    for (const InputFile& f : in) {
        // The source as an absolute path: the history is read from other folders and PCs.
        char* abs = ::realpath(f.path.c_str(), nullptr);
        note.sources[f.name] = abs ? std::string(abs) : f.path;
        std::free(abs);
    }
    return transact(path, note, [&](Store& s) {
        for (InputFile& f : in) s.add(f.name, f.typ, f.data);
        s.order();
        return true;
    });
}

int run_rm(const Args& a) {
    int rc;
    if (!has_project(a, "rm", rc)) return rc;
    if (a.pos.size() < 2)
        return usage_error(_("prj rm braucht PROJEKT.prj und mindestens einen NAME"), "prj");
    const std::string& path = a.pos[0];
    if (!file_stamp(path).exists) {
        project_error(path, ContainerError::CannotOpen);
        return EXIT_FAIL;
    }
    const std::vector<std::string> typed(a.pos.begin() + 1, a.pos.end());
    HistoryNote note;
    note.action = "prj rm";
    return transact(path, note, [&](Store& s) {
        std::set<std::string> present, gone;
        for (const StoreEntry& e : s.entries) present.insert(e.name);
        if (!names_to_remove(path, typed, present, gone)) return false;
        for (const std::string& n : gone) s.remove(n);
        s.order();
        return true;
    });
}

// Revision N of a program becomes its newest revision again: a change like put, whose source
// is NAME@N. Nothing is ever taken out of the history.
int run_restore(const Args& a) {
    int rc;
    if (!has_project(a, "restore", rc)) return rc;
    if (a.pos.size() != 2)
        return usage_error(_("prj restore braucht PROJEKT.prj und genau ein NAME@N"), "prj");
    const std::string& path = a.pos[0];
    std::string name, err;
    long n = 0;
    const RevisionArg k = split_revision(a.pos[1], name, n, &err);
    if (k == RevisionArg::Plain)
        return usage_error(tf(_("prj restore braucht NAME@N (z.B. %s@1)"), printable(a.pos[1])), "prj");
    if (k == RevisionArg::Bad) {
        msg(path, printable(err));
        return EXIT_FAIL;
    }
    Revision r;
    std::vector<unsigned char> data;
    if (!load_revision(path, name, n, r, data)) return EXIT_FAIL;
    HistoryNote note;
    note.action = "prj restore";
    note.source = r.name + "@" + std::to_string(r.number);
    return transact(path, note, [&](Store& s) {
        s.add(r.name, r.typ, data);
        s.order();
        return true;
    });
}

// The subcommands' own help lines are the group's help text.
const Register reg({"prj",
                    nullptr,
                    "",
                    HELP,
                    N_("prj ls|get|put|rm|restore PROJEKT.prj ..."),
                    N_("Dasselbe für Projektdateien (z.B. hd.prj)"),
                    100,
                    {
                        {"ls", run_ls, "", HELP, "", "", 0},
                        {"get", run_get, "-o= -f", HELP, "", "", 0},
                        {"put", run_put, "", HELP, "", "", 0},
                        {"rm", run_rm, "", HELP, "", "", 0},
                        {"restore", run_restore, "", HELP, "", "", 0},
                    }});

}  // namespace
}  // namespace zovcli
