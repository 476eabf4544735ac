// Project commands: the three stores' files, new, open, save, save as, close.
#include "app/Project2Frm.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "app/paths.h"
#include "app/desk.h"
#include "disk/writer.h"
#include "project/Prjsettings.h"
#include "project/projekt.h"

namespace {

// The project file dialogs; false when cancelled.
bool choose_project_file(wxWindow* parent, wxConfigBase* settings, bool save, std::string& path) {
    // Saving asks before an existing file is overwritten; opening sets no such flag. On cancel the
    // function returns before `path` or the remembered folder is touched, so callers can simply
    // return.
    wxFileDialog dlg(parent, save ? UT("Projekt speichern") : UT("Projekt öffnen"),
                     last_dir(settings, DirKind::Projekte), wxEmptyString, UT("Projekte (*.prj)|*.prj"),
                     save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : wxFD_OPEN);
    if (dlg.ShowModal() != wxID_OK) return false;
    const wxString chosen = chosen_path(dlg);
    remember_dir(settings, DirKind::Projekte, chosen);
    path = path_bytes(chosen);
    return true;
}

// Uses lstat, which does not follow links: a symbolic link whose target is gone still counts as
// existing. open_hd_store therefore neither writes over such a link nor takes its name for a file
// moved aside.
bool path_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Declared ahead because save_floppy_prj needs it before its definition.
static wxString absolute_path(const std::string& path);

// The floppy store is created and read on the first call only. Once `flpprj` is set, later calls
// just show its branch again, without rereading the file.
void Project2Frm::load_floppy_prj() {
    ZXTRACE();
    if (!flpprj) {
        ZXMARK();
        flpprj = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
        ZXMARK();
        std::string path = path_bytes(settingsfile(wxT("floppy.prj")));
        if (!flpprj->open(path.c_str())) return;
        ZXMARK();
    }
    ZXMARK();
    show_branch(flpprj, floppy);
}

// Rebuilds the HD store from its file in the settings folder. The switches are set before open,
// since lazy mode decides what open reads. If open fails, the half-filled object is replaced by a
// fresh one, and an existing file is renamed before an empty store may be written to its path.
void Project2Frm::open_hd_store() {
    ZXTRACE();
    std::string path = path_bytes(settingsfile(wxT("hd.prj")));
    delete hdprj;
    hdprj = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
    hdprj->setlazy(true);  // the table at start, each program when it is needed
    hdprj->set_history(true);
    if (!hdprj->open(path.c_str())) {
        // A fresh store, also when a damaged file left a project name behind.
        delete hdprj;
        hdprj = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
        hdprj->setlazy(true);
        hdprj->set_history(true);
        bool keep_name = true;
        if (path_exists(path)) {
            // The file is there but cannot be read: its programs must not be lost by writing an
            // empty store over it, so it is moved aside first.
            std::string aside = path + ".defekt";
            // Looks for a free name: "hd.prj.defekt", then "hd.prj.defekt1", "hd.prj.defekt2" and
            // so on up to 9999.
            for (int n = 1; path_exists(aside) && n < 10000; ++n)
                aside = path + ".defekt" + std::to_string(n);
            // The name is tested again because the loop can also end with all names taken, and
            // rename would then replace an older file that was set aside.
            if (!path_exists(aside) && std::rename(path.c_str(), aside.c_str()) == 0) {
                wxMessageBox(wxString::Format(UT("Die Datei \"%s\" konnte nicht gelesen werden.\n"
                                                 "Sie wurde unverändert nach \"%s\" verschoben.\n"
                                                 "Es wurde ein leerer HD-Speicher angelegt."),
                                              path_text(path), path_text(aside)),
                             UT("HD-Speicher"), wxOK | wxICON_WARNING);
            } else {
                wxMessageBox(
                    wxString::Format(UT("Die Datei \"%s\" konnte nicht gelesen und nicht beiseite gelegt "
                                        "werden.\nDer HD-Speicher bleibt leer und wird nicht gespeichert, "
                                        "damit die Datei erhalten bleibt."),
                                     path_text(path)),
                    UT("HD-Speicher"), wxOK | wxICON_WARNING);
                keep_name = false;
            }
        }
        // Reached with `keep_name` true when no file existed or the unreadable one was moved away,
        // so the empty store overwrites nothing.
        if (keep_name) hdprj->save_as(path.c_str());
    }
    show_branch(hdprj, hd);
}

void Project2Frm::save_floppy_prj() {
    ZXTRACE();
    std::string path;
    if (!choose_project_file(this, settings, true, path)) return;
    // Without a floppy store an empty one is created, so there is an object to save.
    if (!flpprj) flpprj = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
    if (flpprj->save_as(path.c_str())) {
        setstatus(UT("Diskette als Projekt gespeichert..."));
        // An absolute path goes into the recent list as it is; a relative one is first resolved
        // against the working directory.
        recent_add(path[0] == '/' ? path : path_bytes(absolute_path(path)), wxEmptyString, true);
        recovery_keep();
    }
}

void Project2Frm::new_prj() {
    ZXTRACE();
    if (!closeprj()) return;
    prj = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
    prj->set_history(true);
    show_branch(prj, projekt);
    filetree->SetItemText(projekt, frombytes(prj->getname()));
    _opened_prj();
}

// "Lasproject" holds the absolute path of the open project, so the next start finds it
// whatever the working directory is then.
static wxString absolute_path(const std::string& path) {
    wxFileName fn(path_text(path));
    fn.MakeAbsolute();
    return fn.GetFullPath();
}

// Opens `name`, or asks for a file when it is null. The current project is closed first, so a
// cancelled dialog leaves none open. `name` is copied only after closeprj has deleted `prj`, so it
// must not point into memory which that object owns.
void Project2Frm::openprj(const char* name) {
    ZXTRACE();
    if (!closeprj()) return;
    std::string path;
    if (name) {
        path = name;
    } else if (!choose_project_file(this, settings, false, path)) {
        return;
    }
    // The store is held in a local pointer until open succeeds, so `prj` stays null on failure.
    Projekt_files* p = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
    if (!p->open(path.c_str())) {
        delete p;
        wxMessageBox(UT("Konnte Projekt nicht öffnen!"), UT("Fehler"), wxOK | wxICON_ERROR);
        // closeprj clears this entry only if a project was open. Clearing it here as well keeps
        // the next start from trying the same unreadable file again.
        settings->Write(wxT("Lasproject"), wxEmptyString);
        settings->Flush();
        return;
    }
    prj = p;
    prj->set_history(true);
    show_branch(prj, projekt);
    filetree->SetItemText(projekt, frombytes(prj->getname()));
    _opened_prj();
    settings->Write(wxT("Lasproject"), absolute_path(path));
    settings->Flush();
    recent_remember(path, true);
}

// Returns 0 when there is no project, the dialog is cancelled or writing fails; closeprj relies on
// that to keep the project open. A project without a file name goes through save_prj_as, which
// sets its own note.
BOOL Project2Frm::save_prj() {
    ZXTRACE();
    if (!prj) return 0;
    prj->set_note(N_("Projekt speichern"));
    if (prj->isFilename()) {
        if (!prj->save_as(NULL)) return 0;
        recent_remember(prj->getFilename(), true);
        recovery_keep();  // saving one thing keeps the unsaved document too
        return 1;
    }
    return save_prj_as();
}

BOOL Project2Frm::save_prj_as() {
    ZXTRACE();
    if (!prj) return 0;
    std::string path;
    if (!choose_project_file(this, settings, true, path)) return 0;
    prj->set_note(N_("Projekt speichern unter"));
    if (!prj->save_as(path.c_str())) return 0;
    prj_named = true;
    update_enabled();
    settings->Write(wxT("Lasproject"), absolute_path(path));
    settings->Flush();
    recent_remember(path, true);
    recovery_keep();
    return 1;
}

// Returns 0, with the project still open, if the user cancels, saving fails or the document
// refuses to close. Callers must stop then. Answering no drops the changes and goes on.
BOOL Project2Frm::closeprj() {
    ZXTRACE();
    if (prj) {
        if (prj->getChange()) {
            int answer =
                wxMessageBox(UT("Sollen die Änderungen im Projekt gespeichert werden?"),
                             UT("Änderungen speichern"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
            if (answer == wxCANCEL) return 0;
            if (answer == wxYES && !save_prj()) return 0;
        }
        // A document of type FilePRJ is closed while `prj` still exists.
        if (filetyp == FilePRJ && !close_file()) return 0;
    }
    filetree->SetItemText(projekt, UT("<kein Projekt>"));
    if (prj) {
        // The branch is shown without a store before the object is deleted, so the tree is not
        // left displaying a freed one.
        show_branch(NULL, projekt);
        delete prj;
        prj = NULL;
        // The user closed the project; when the program ends it stays the one to reopen.
        if (!ending) {
            settings->Write(wxT("Lasproject"), wxEmptyString);
            settings->Flush();
        }
    }
    prj_named = false;
    update_enabled();
    return 1;
}

// Resets `prj_named`, which save_prj_as sets after a successful save, before update_enabled runs.
void Project2Frm::_opened_prj() {
    ZXTRACE();
    prj_named = false;
    update_enabled();
}

void Project2Frm::prjsettings() {
    ZXTRACE();
    if (!prj) return;
    Prjproperties* dlg = new Prjproperties(this, 1, UT("Projekteigenschaften"), wxDefaultPosition,
                                           wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dlg->setprjname(prj->getname());
    char count[32];
    std::snprintf(count, sizeof count, "%i", prj->getDatenanz());
    dlg->setFiles(count);
    dlg->setPath(prj->getFilename());
    {
        std::vector<size_t> lengths;
        unsigned long long total = 0;
        for (int i = 0; i < prj->getDatenanz(); ++i) {
            // A negative size counts as 0; cast directly, -1 would become the largest size_t value
            // and spoil the total.
            lengths.push_back(static_cast<size_t>(prj->daten[i].size > 0 ? prj->daten[i].size : 0));
            total += lengths.back();
        }
        const bool large = large_programs();
        // The second argument of plan_lengths selects the disk: 1 for 720k, 2 for 1.44MB.
        dlg->setSize(wxString::Format(UT("%llu Bytes\n720k Diskette: %s\n1.44MB Diskette: %s"), total,
                                      U(zov::capacity_text(zov::plan_lengths(lengths, 1, large))),
                                      U(zov::capacity_text(zov::plan_lengths(lengths, 2, large)))));
    }
    if (dlg->ShowModal() == wxID_OK) {
        // The caller owns the returned array and frees it with delete[] after its last use.
        char* name = dlg->getPrjname();
        if (std::strcmp(name, prj->getname()) != 0) {
            prj->setname(name);
            filetree->SetItemText(projekt, frombytes(prj->getname()));
        }
        delete[] name;
    }
    dlg->Destroy();
}
