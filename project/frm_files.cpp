// File commands between the stores: copy, delete, rename, add the document to the project.
#include "app/Project2Frm.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/paths.h"
#include "disk/writer.h"
#include "editor/progfile.h"
#include "project/projekt.h"

void Project2Frm::copyprjfile(Projekt_files* projektcls, wxTreeItemId akitem, Projekt_files* projektcls2,
                              wxTreeItemId treeitem) {
    ZXTRACE();
    if (!projektcls || !projektcls2) {
        wxMessageBox(UT("Klasse nicht geladen!"), UT("Interner Fehler!"), wxOK | wxICON_ERROR);
        return;
    }
    char name[12];
    int size = 0;
    char t = 0;
    const char* data = tree_file(projektcls, akitem, name, &size, &t);
    if (!data) return;
    // The HD store is shared with other programs: the copy is one transaction on hd.prj.
    if (projektcls2 == hdprj) {
        // The history says where the program came from: the disk read last or the project.
        const std::string from = projektcls == flpprj ? "Diskette (" + drive_label() + ")"
                                                      : std::string(projektcls->getFilename());
        projektcls2->set_note(N_("Kopieren nach HD"), from + "::" + name);
        projektcls2->add_and_save(name, data, size, t);
    } else {
        projektcls2->addfile(name, data, size, t, 0);
    }
    show_branch(projektcls2, treeitem);
    note_disk_size(name, static_cast<size_t>(size));
}

void Project2Frm::Mnuffnen1080Click(wxCommandEvent&) {
    ZXTRACE();
    if (popupmenuid < 1 || popupmenuid > 3) return;
    load_from_prj(store_by_code(popupmenuid), item_of_id(popupmenuitem));
}

void Project2Frm::Mnulschen1076Click(wxCommandEvent&) {
    ZXTRACE();
    wxTreeItemId item = item_of_id(popupmenuitem);
    if (popupmenuid == 2) {
        delfile(hdprj, item, hd);
    } else if (popupmenuid == 3) {
        delfile(prj, item, projekt);
    }
}

void Project2Frm::Mnuumbennen1079Click(wxCommandEvent&) {
    ZXTRACE();
    wxTreeItemId item = item_of_id(popupmenuitem);
    if ((popupmenuid == 2 || popupmenuid == 3) && item.IsOk()) filetree->EditLabel(item);
}

void Project2Frm::Mnuhd1081Click(wxCommandEvent&) {
    ZXTRACE();
    wxTreeItemId item = item_of_id(popupmenuitem);
    if (popupmenuid == 1)
        copyprjfile(flpprj, item, hdprj, hd);
    else if (popupmenuid == 3)
        copyprjfile(prj, item, hdprj, hd);
}

void Project2Frm::Mnuprojekt1082Click(wxCommandEvent&) {
    ZXTRACE();
    wxTreeItemId item = item_of_id(popupmenuitem);
    if (popupmenuid == 1)
        copyprjfile(flpprj, item, prj, projekt);
    else if (popupmenuid == 2)
        copyprjfile(hdprj, item, prj, projekt);
}

void Project2Frm::Mnuhinzufgen1055Click(wxCommandEvent&) {
    ZXTRACE();
    if (!prj) return;
    if (filetyp == FileClosed) {
        if (!_open_zov_file() || filetyp == FileClosed) return;
    }
    if (!text_fits_latin1()) return;
    // A disk file's name is the file system's (UTF-8 here); the store's names are Latin-1.
    const std::string base = filetyp == FileOpen ? tobytes(path_text(dateiname)) : std::string(dateiname);
    std::vector<char> name(base.c_str(), base.c_str() + base.size() + 1);
    strtoupper(name.data());
    if (!controlname(name.data())) {
        name.assign({'N', 'E', 'U', '\0'});
    }
    // The program as saving it to a file writes it: the document's header (a header cut short is
    // filled with spaces), the editor's text, the end marker and space fill to whole records, so
    // the project, a disk and the controller get the program whole and it reads back as saved.
    const std::vector<unsigned char> bytes =
        zov::build_program_file(bintemp, bintemp ? lenbintemp : 0, typ, tobytes(txt_edit->GetValue()));
    prj->addfile(name.data(), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                 typ, 0);
    show_branch(prj, projekt);
    note_disk_size(name.data(), bytes.size());
}

bool Project2Frm::large_programs() { return settings && settings->ReadLong(wxT("GrosseProgramme"), 0) == 1; }

wxString Project2Frm::disk_size_note(const std::string& name, size_t length) {
    const wxString what = wxString::Format(UT("%s: %llu Bytes"), frombytes(name), (unsigned long long)length);
    switch (zov::size_fit(length, large_programs())) {
        case zov::SizeFit::Fits:
            break;
        case zov::SizeFit::NeedsLarge:
            return what + UT("; Programme über 18432 Bytes werden nur mit \"Große Programme schreiben\" "
                             "(Einstellungen) auf Diskette geschrieben");
        case zov::SizeFit::TooBigForDisk:
            return what + wxString::Format(UT("; passt auf keine Diskette (höchstens %llu Bytes auf einer "
                                              "1.44MB Diskette)"),
                                           (unsigned long long)zov::disk_capacity(2));
    }
    return wxString();
}

void Project2Frm::note_disk_size(const std::string& name, size_t length, const wxString& status) {
    const wxString note = disk_size_note(name, length);
    if (note.empty()) {
        if (!status.empty()) setstatus(status);
        return;
    }
    setstatus(status.empty() ? note : status + wxT("  ") + note);
}

void Project2Frm::prj_remfile() {
    ZXTRACE();
    wxTreeItemId item = filetree->GetSelection();
    if (prj && store_of(item) == 3) delfile(prj, item, projekt);
}

void Project2Frm::prj_renfile() {
    ZXTRACE();
    wxTreeItemId item = filetree->GetSelection();
    if (prj && store_of(item) == 3) filetree->EditLabel(item);
}
