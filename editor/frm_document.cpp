// Program files and the editor's document: open, new, save, save as, close.
//
// The document's bytes live in `bintemp` (header and text as read); the text itself lives in the
// editor. Bytes and editor text are converted through ISO-8859-1 only, so every byte 0..255 comes
// back unchanged and an unchanged document is saved byte for byte.
#include "app/Project2Frm.h"
#include "app/latin1.h"
#include "app/startup.h"

#include <wx/filedlg.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "app/strutil.h"
#include "app/paths.h"
#include "editor/Filesettings.h"
#include "editor/highlight.h"
#include "editor/progfile.h"
#include "project/projekt.h"

namespace {

// Counts the documents opened from disk files, so that `new_file` can tell whether its
// template was opened without a field of its own.
unsigned long g_files_opened = 0;

}  // namespace

void Project2Frm::file_open(const char* name) {
    ZXTRACE(name);
    if (!name) return;
    const std::string path = name;  // `name` may point into `filename`, which close_file empties

    // The stamp is taken before the bytes are read: a change during the read makes the next save ask.
    zov::FileStamp stamp = zov::file_stamp(path);
    std::vector<unsigned char> bytes;
    if (!zov::read_file(path, bytes)) {
        wxMessageBox(U("Datei konnte nicht geöffnet werden!"), U("Fehler"), wxOK | wxICON_ERROR, this);
        return;
    }
    const bool saved_before = changed != 0;
    if (!close_file()) return;
    // Closing may have saved the document into this very file: then what is on disk now counts.
    if (saved_before) {
        stamp = zov::file_stamp(path);
        if (!zov::read_file(path, bytes)) {
            wxMessageBox(U("Datei konnte nicht geöffnet werden!"), U("Fehler"), wxOK | wxICON_ERROR, this);
            return;
        }
    }
    doc_stamp = stamp;

    bintemp = new char[bytes.size() + 10];
    std::memset(bintemp, 0, bytes.size() + 10);
    if (!bytes.empty()) std::memcpy(bintemp, bytes.data(), bytes.size());
    lenbintemp = static_cast<int>(bytes.size());

    switch (zov::type_from_name(path)) {
        case zov::NameType::Subprogram:
            typ = 2;
            break;
        case zov::NameType::Program:
            typ = 1;
            break;
        default:
            typ = wxMessageBox(U("Ist dies ein Programm? Drücken Sie nein für ein Unterprogramm."),
                               U("Dateityp konnte nicht erkannt werden"), wxYES_NO | wxICON_QUESTION,
                               this) == wxYES
                      ? 1
                      : 2;
            break;
    }
    // The header is carried over as it was read: the end marker is searched in the text.
    setfileende(bintemp, &lenbintemp, typ);

    // ChangeValue: loading a document is no change by the user.
    txt_edit->ChangeValue(frombytes(zov::text_of(bintemp, lenbintemp, typ)));
    setstatus(U("Datei geöffnet..."));
    setfilename(path.c_str(), NULL);
    filetyp = FileOpen;
    ++g_files_opened;
    _opened_file();
}

void Project2Frm::setfileende(char* bin, int* len, char typ) {
    ZXTRACE((void*)bin);
    zov::setfileende(bin, len, typ);
}

bool Project2Frm::text_fits_latin1() {
    const wxString text = txt_edit->GetValue();
    long line = 1, column = 0, at = 0;
    for (wxString::const_iterator i = text.begin(); i != text.end(); ++i, ++at) {
        const wxUniChar c = *i;
        if (c.GetValue() > 0xFF) {
            ZXTRACE(line, column, static_cast<unsigned long>(c.GetValue()));
            // The cursor goes to the character (selected, so that it can be seen and replaced).
            long pos = txt_edit->XYToPosition(column, line - 1);
            if (pos < 0) pos = at;
            txt_edit->SetSelection(pos, pos + 1);
            txt_edit->ShowPosition(pos);
            txt_edit->SetFocus();
            wxMessageBox(wxString::Format(U("Die Datei kann so nicht gespeichert werden: Das Zeichen \"%s\" "
                                            "(U+%04lX) in Zeile %ld hat kein Byte im Zeichensatz der "
                                            "Steuerung (ISO-8859-1).\nBitte ersetzen Sie es; es wurde "
                                            "nichts gespeichert."),
                                          wxString(c), static_cast<unsigned long>(c.GetValue()), line),
                         U("Fehler"), wxOK | wxICON_ERROR, this);
            return false;
        }
        if (c == wxT('\n')) {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return true;
}

void Project2Frm::_file_save(const char* name) {
    ZXTRACE();
    if (!text_fits_latin1()) return;
    const bool to_disk = name != NULL || filetyp == FileOpen;
    if (to_disk) {
        const std::string path = name ? std::string(name) : std::string(filename);
        if (path.empty()) {
            // A document without a disk name yet: ask for one.
            _file_save_as();
            return;
        }
        std::string text = tobytes(txt_edit->GetValue());
        std::vector<unsigned char> out =
            zov::build_program_file(bintemp, bintemp ? lenbintemp : 0, typ, text);
        std::string why;
        zov::FileStamp written;
        zov::SaveIfResult r = zov::SaveIfResult::Failed;
        if (filetyp == FileOpen && path == filename) {
            // The document's own file: another program's change since it was read or saved is
            // overwritten only when the user says so.
            zov::FileStamp agreed = doc_stamp;
            for (int round = 0; round < 10; ++round) {
                r = zov::write_file_if_unchanged(path, out.data(), out.size(), agreed, &written, &why);
                if (r != zov::SaveIfResult::Changed) break;
                if (wxMessageBox(
                        wxString::Format(U("Die Datei \"%s\" wurde seit dem Öffnen oder letzten "
                                           "Speichern von einem anderen Programm geändert.\nSoll sie "
                                           "überschrieben werden?"),
                                         path_text(path)),
                        U("Datei geändert"), wxYES_NO | wxICON_QUESTION, this) != wxYES) {
                    setstatus(U("Datei nicht gespeichert..."));
                    return;
                }
                agreed = zov::file_stamp(path);
            }
        } else if (zov::write_file_atomic(path, out.data(), out.size(), &why)) {
            r = zov::SaveIfResult::Saved;
            written = zov::file_stamp(path);
        }
        if (r != zov::SaveIfResult::Saved) {
            wxMessageBox(
                U("Datei konnte nicht gespeichert werden da die Datei nicht geöffnet werden konnte!") +
                    reason_line(why),
                U("Fehler"), wxOK | wxICON_ERROR, this);
            return;
        }
        doc_stamp = written;
        setstatus(wxString::Format(U("Datei gespeichert unter \"%s\""), path_text(path)));
        changed = 0;
        const bool was_record = filetyp != FileOpen;
        setfilename(path.c_str(), NULL);
        filetyp = FileOpen;
        SetTitle(wxT("Zov Floppy - ") + path_text(dateiname));
        if (was_record && last_treeview.IsOk()) {
            // The document is a disk file now, no longer the record of the bold tree item.
            filetree->SetItemBold(last_treeview, false);
            last_treeview = wxTreeItemId();
        }
        return;
    }

    Projekt_files* store = filetyp == FileHD ? hdprj : filetyp == FilePRJ ? prj : NULL;
    const char* slash = std::strchr(filename, '/');
    if (!store || !slash || !slash[1]) {
        // A floppy record or a new document has no store name: it is saved under a file name.
        if (filetyp == FileFloppy || filename[0] == 0)
            _file_save_as();
        else
            wxMessageBox(U("Datei konnte nicht im Projekt gespeichert werden!"), U("Fehler"),
                         wxOK | wxICON_ERROR);
        return;
    }
    const std::string storename = slash + 1;
    if (store == hdprj) {
        // hd.prj is shared with other programs: the record is replaced in what is on disk now.
        std::string text = tobytes(txt_edit->GetValue());
        std::vector<unsigned char> rec =
            zov::build_store_record(bintemp, bintemp ? lenbintemp : 0, typ, text);
        store->set_note("Speichern", "Editor");
        const BOOL saved = store->overwrite_and_save(
            storename.c_str(), reinterpret_cast<const char*>(rec.data()), static_cast<int>(rec.size()));
        show_branch(hdprj, hd);
        if (!saved) {
            if (!store->last_error().empty())
                wxMessageBox(U("Projekt konnte nicht gespeichert werden"), U("Fehler"), wxOK | wxICON_ERROR);
            return;
        }
        setstatus(wxString::Format(U("Datei gespeichert unter \"%s\""),
                                   frombytes(filename, std::strlen(filename))));
        changed = 0;
        return;
    }
    if (!store->getfile(storename.c_str(), NULL, NULL)) {
        store->overwrite(storename.c_str(), NULL, 0);  // reports the missing record
        // The store is still written as it stands; the document counts as not saved.
        if (!store->save_as(NULL))
            wxMessageBox(U("Projekt konnte nicht gespeichert werden"), U("Fehler"), wxOK | wxICON_ERROR);
        return;
    }
    std::string text = tobytes(txt_edit->GetValue());
    std::vector<unsigned char> rec = zov::build_store_record(bintemp, bintemp ? lenbintemp : 0, typ, text);
    store->overwrite(storename.c_str(), reinterpret_cast<const char*>(rec.data()),
                     static_cast<int>(rec.size()));
    if (!store->save_as(NULL)) {
        // The record in memory holds the new bytes, but nothing reached the disk: not saved.
        wxMessageBox(U("Projekt konnte nicht gespeichert werden"), U("Fehler"), wxOK | wxICON_ERROR);
        return;
    }
    setstatus(
        wxString::Format(U("Datei gespeichert unter \"%s\""), frombytes(filename, std::strlen(filename))));
    changed = 0;
}

void Project2Frm::new_file(int typ) {
    ZXTRACE();
    if (typ == 1)
        typ = wxMessageBox(U("Soll ein Programm erstellt werden? Drücken Sie nein für ein Unterprogramm."),
                           U("Neu"), wxYES_NO | wxICON_QUESTION, this) == wxYES
                  ? 2
                  : 3;
    const wxString path = template_path(typ);
    const unsigned long before = g_files_opened;
    file_open(path_bytes(path).c_str());
    if (g_files_opened == before) return;
    // The document has no disk name yet: the first save asks for one.
    filename[0] = 0;
    setstatus(U("neue Datei..."));
}

BOOL Project2Frm::_open_zov_file() {
    ZXTRACE();
    wxFileDialog dlg(this, U("Datei öffnen"), wxEmptyString, wxEmptyString, U(zov::Zov_FILE_TYPES),
                     wxFD_OPEN);
    if (dlg.ShowModal() != wxID_OK) return 0;
    file_open(path_bytes(chosen_path(dlg)).c_str());
    return 1;
}

void Project2Frm::_opened_file() {
    ZXTRACE();
    update_enabled();
    SetTitle(wxT("Zov Floppy - ") + path_text(dateiname));
    setstatus(U("Datei geöffnet..."));
    if (highlighter) highlighter->updateall_in_view();
    changed = 0;
    undo_reset();
    txt_edit->SetFocus();
}

void Project2Frm::_file_save_as() {
    ZXTRACE();
    if (!text_fits_latin1()) return;
    wxString wildcard;
    if (typ == 1)
        wildcard = U(zov::filetype_prg);
    else if (typ == 2)
        wildcard = U(zov::filetype_uprg);
    else {
        wxMessageBox(U("Dateityp konnt nicht festgestellt werden!"), U("Interner Fehler"),
                     wxOK | wxICON_ERROR);
        wildcard = U(zov::Zov_FILE_TYPES);
    }
    // Start in the folder of the document's disk file, if it has one.
    wxString startdir;
    if (filetyp == FileOpen && std::strchr(filename, '/')) {
        std::string p = filename;
        startdir = path_text(p.substr(0, p.rfind('/')));
        if (startdir.empty()) startdir = wxT("/");
    }
    wxFileDialog dlg(this, U("Datei speichern"), startdir, path_text(dateiname), wildcard,
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    _file_save(path_bytes(chosen_path(dlg)).c_str());
}

BOOL Project2Frm::close_file() {
    ZXTRACE();
    if (changed == 1 && !txt_edit->IsEmpty()) {
        int answer = wxMessageBox(U("Datei wurde verändert, soll sie vor den schliessen gespeichert werden?"),
                                  U("Speichern?"), wxYES_NO | wxCANCEL, this);
        if (answer == wxCANCEL) return 0;
        if (answer == wxYES) {
            if (filename[0])
                _file_save(NULL);
            else
                _file_save_as();
            // Not saved (failed or the dialog was cancelled): keep the document, nothing is lost.
            if (changed) return 0;
        }
    }
    delete[] bintemp;
    bintemp = NULL;
    lenbintemp = 0;
    setfilename(NULL, NULL);
    txt_edit->SetEditable(true);  // a revision shown read-only is closed
    if (edittext)
        edittext->clear_unrecorded();
    else
        txt_edit->ChangeValue(wxEmptyString);
    undo_reset();
    setstatus(U("Datei geschlossen..."));
    changed = 0;
    if (last_treeview.IsOk()) {
        filetree->SetItemBold(last_treeview, false);
        last_treeview = wxTreeItemId();
    }
    SetTitle(wxT("Zov Floppy"));
    filetyp = FileClosed;
    update_enabled();
    return 1;
}

void Project2Frm::setfilename(const char* fname, const char* n) {
    ZXTRACE();
    if (!fname) {
        filename[0] = 0;
        dateiname[0] = 0;
    } else {
        const std::string f = fname;  // fname may be `filename` or `dateiname` itself
        zov::copy_bounded(filename, f.c_str());
        if (!n) zov::copy_bounded(dateiname, zov::base_name(f.c_str()));
    }
    if (n) {
        const std::string s = n;
        zov::copy_bounded(dateiname, s.c_str());
    }
}

void Project2Frm::text_edit_change(wxCommandEvent& event) {
    ZXTRACE();
    // Let the editor insert the line break.
    event.Skip();
    if (filetyp != FileClosed) {
        if (changed == 0) setstatus(U("Datei gändert..."));
        changed = 1;
    }
    if (highlighter) highlighter->updateln();
}

void Project2Frm::txt_edit_updated(wxCommandEvent& event) {
    event.Skip();
    undo_record();
    // Only the user's edits of an open document count; the program's own text (progress lines
    // without a document, the highlighter's passes) and loading (ChangeValue) do not.
    if (filetyp == FileClosed || !bintemp) return;
    if (highlighter && highlighter->isHighlighting()) return;
    if (changed == 0) setstatus(U("Datei gändert..."));
    changed = 1;
}

void Project2Frm::filesettings() {
    ZXTRACE();
    if (filetyp == FileClosed || !bintemp) return;
    Filesettings dlg(this, 1, U("Dateieigenschaften"), wxDefaultPosition, wxDefaultSize,
                     wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX);
    dlg.setBin(bintemp, lenbintemp);
    dlg.setName(dateiname);
    std::string path;
    switch (filetyp) {
        case FileHD:
            path = std::string("prj:hdprj/") + dateiname;
            break;
        case FilePRJ:
            path = std::string("prj:prj/") + dateiname;
            break;
        case FileFloppy:
            path = std::string("prj:flpprj/") + dateiname;
            dlg.setReadonly(0);
            break;
        default:
            path = filename;
            dlg.setReadonly(1);
            break;
    }
    dlg.setPath(path.c_str());
    dlg.ShowModal();
}
