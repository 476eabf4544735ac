// Program files and the editor's document: open, new, save, save as, close.
//
// The document's bytes live in `bintemp` (header and text as read); the text itself lives in the
// editor. Bytes and editor text are converted through ISO-8859-1 only, so every byte 0..255 comes
// back unchanged and an unchanged document is saved byte for byte.
#include "app/Project2Frm.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"
#include "app/startup.h"

#include <wx/filedlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "app/strutil.h"
#include "app/paths.h"
#include "app/desk.h"
#include "editor/Filesettings.h"
#include "editor/highlight.h"
#include "editor/progfile.h"
#include "project/container.h"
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
        wxMessageBox(UT("Datei konnte nicht geöffnet werden!"), UT("Fehler"), wxOK | wxICON_ERROR, this);
        return;
    }
    // A project container, whatever its name, is opened as the project it is: taken for a
    // program, saving it would replace the container with a program file.
    if (zov::has_container_magic(bytes.data(), bytes.size())) {
        openprj(path.c_str());
        return;
    }
    const bool saved_before = changed != 0;
    if (!close_file()) return;
    // Closing may have saved the document into this very file: then what is on disk now counts.
    if (saved_before) {
        stamp = zov::file_stamp(path);
        if (!zov::read_file(path, bytes)) {
            wxMessageBox(UT("Datei konnte nicht geöffnet werden!"), UT("Fehler"), wxOK | wxICON_ERROR, this);
            return;
        }
    }
    doc_stamp = stamp;

    char t;
    switch (zov::type_from_name(path)) {
        case zov::NameType::Subprogram:
            t = 2;
            break;
        case zov::NameType::Program:
            t = 1;
            break;
        default:
            t = wxMessageBox(UT("Ist dies ein Programm? Drücken Sie nein für ein Unterprogramm."),
                             UT("Dateityp konnte nicht erkannt werden"), wxYES_NO | wxICON_QUESTION,
                             this) == wxYES
                    ? 1
                    : 2;
            break;
    }
    show_program(zov::Program::parse(bytes, t));
    setstatus(UT("Datei geöffnet..."));
    setfilename(path.c_str(), NULL);
    filetyp = FileOpen;
    ++g_files_opened;
    _opened_file();
    recent_remember(path, false);
}

void Project2Frm::setfileende(char* bin, int* len, char typ) {
    ZXTRACE((void*)bin);
    zov::setfileende(bin, len, typ);
}

void Project2Frm::show_program(const zov::Program& p) {
    delete[] bintemp;
    const size_t n = p.header.size() + p.text.size();
    bintemp = new char[n + 10];
    std::memset(bintemp, 0, n + 10);
    if (!p.header.empty()) std::memcpy(bintemp, p.header.data(), p.header.size());
    if (!p.text.empty()) std::memcpy(bintemp + p.header.size(), p.text.data(), p.text.size());
    lenbintemp = static_cast<int>(n);
    typ = p.typ;
    // ChangeValue: loading a document is no change by the user.
    txt_edit->ChangeValue(frombytes(p.text));
}

zov::Location Project2Frm::location() const {
    using K = zov::Location::Kind;
    switch (filetyp) {
        case FileOpen:
            return zov::Location::file(filename);
        case FileFloppy:
            return zov::Location::entry(K::Floppy, dateiname);
        case FileHD:
        case FilePRJ: {
            // The store name is what follows the slash of "prj:hdprj/NAME"; none: not in a store.
            const char* slash = std::strchr(filename, '/');
            return zov::Location::entry(filetyp == FileHD ? K::Hd : K::Project, slash ? slash + 1 : "");
        }
        default:
            return zov::Location();
    }
}

zov::Document Project2Frm::document() const {
    zov::Document d;
    d.where = location();
    d.program.typ = typ;
    if (bintemp && lenbintemp > 0)
        d.program.header.assign(bintemp,
                                std::min<size_t>(static_cast<size_t>(lenbintemp), zov::text_offset(typ)));
    d.program.text = tobytes(txt_edit->GetValue());
    d.stamp = doc_stamp;
    d.changed = changed != 0;
    return d;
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
            wxMessageBox(wxString::Format(UT("Die Datei kann so nicht gespeichert werden: Das Zeichen \"%s\" "
                                             "(U+%04lX) in Zeile %ld hat kein Byte im Zeichensatz der "
                                             "Steuerung (ISO-8859-1).\nBitte ersetzen Sie es; es wurde "
                                             "nichts gespeichert."),
                                          wxString(c), static_cast<unsigned long>(c.GetValue()), line),
                         UT("Fehler"), wxOK | wxICON_ERROR, this);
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
        const std::vector<unsigned char> out = document().program.file_bytes();
        std::string why;
        zov::FileStamp written;
        zov::SaveIfResult r = zov::SaveIfResult::Failed;
        if (filetyp == FileOpen && path == filename) {
            // The document's own file: another program's change since it was read or saved is
            // overwritten only when the user says so.
            const AskedSave a =
                save_asking_if_changed(path, doc_stamp, this, [&](const zov::FileStamp& agreed) {
                    r = zov::write_file_if_unchanged(path, out.data(), out.size(), agreed, &written, &why);
                    return r == zov::SaveIfResult::Saved     ? Attempt::Saved
                           : r == zov::SaveIfResult::Changed ? Attempt::Changed
                                                             : Attempt::Failed;
                });
            if (a == AskedSave::Refused) {
                setstatus(UT("Datei nicht gespeichert..."));
                return;
            }
        } else if (zov::write_file_atomic(path, out.data(), out.size(), &why)) {
            r = zov::SaveIfResult::Saved;
            written = zov::file_stamp(path);
        }
        if (r != zov::SaveIfResult::Saved) {
            wxMessageBox(
                UT("Datei konnte nicht gespeichert werden da die Datei nicht geöffnet werden konnte!") +
                    reason_line(why),
                UT("Fehler"), wxOK | wxICON_ERROR, this);
            return;
        }
        doc_stamp = written;
        setstatus(wxString::Format(UT("Datei gespeichert unter \"%s\""), path_text(path)));
        changed = 0;
        const bool was_record = filetyp != FileOpen;
        setfilename(path.c_str(), NULL);
        filetyp = FileOpen;
        recovery_drop();
        update_title();
        recent_remember(path, false);
        if (was_record && last_treeview.IsOk()) {
            // The document is a disk file now, no longer the record of the bold tree item.
            filetree->SetItemBold(last_treeview, false);
            last_treeview = wxTreeItemId();
        }
        return;
    }

    const zov::Document doc = document();
    Projekt_files* store = doc.where.kind == zov::Location::Kind::Hd        ? hdprj
                           : doc.where.kind == zov::Location::Kind::Project ? prj
                                                                            : NULL;
    if (!store || doc.where.name.empty()) {
        // A floppy record or a new document has no store name: it is saved under a file name.
        if (filetyp == FileFloppy || filename[0] == 0)
            _file_save_as();
        else
            wxMessageBox(UT("Datei konnte nicht im Projekt gespeichert werden!"), UT("Fehler"),
                         wxOK | wxICON_ERROR);
        return;
    }
    const std::string& storename = doc.where.name;
    const std::vector<unsigned char> rec = doc.program.record_bytes();
    if (store == hdprj) {
        // hd.prj is shared with other programs: the record is replaced in what is on disk now.
        store->set_note(N_("Speichern"), "Editor");
        const BOOL saved = store->overwrite_and_save(
            storename.c_str(), reinterpret_cast<const char*>(rec.data()), static_cast<int>(rec.size()));
        show_branch(hdprj, hd);
        if (!saved) {
            if (!store->last_error().empty())
                wxMessageBox(UT("Projekt konnte nicht gespeichert werden"), UT("Fehler"),
                             wxOK | wxICON_ERROR);
            return;
        }
        note_disk_size(storename, rec.size(),
                       wxString::Format(UT("Datei gespeichert unter \"%s\""),
                                        frombytes(filename, std::strlen(filename))));
        changed = 0;
        recovery_drop();
        update_title();
        return;
    }
    if (!store->getfile(storename.c_str(), NULL, NULL)) {
        store->overwrite(storename.c_str(), NULL, 0);  // reports the missing record
        // The store is still written as it stands; the document counts as not saved.
        if (!store->save_as(NULL))
            wxMessageBox(UT("Projekt konnte nicht gespeichert werden"), UT("Fehler"), wxOK | wxICON_ERROR);
        return;
    }
    store->overwrite(storename.c_str(), reinterpret_cast<const char*>(rec.data()),
                     static_cast<int>(rec.size()));
    if (!store->save_as(NULL)) {
        // The record in memory holds the new bytes, but nothing reached the disk: not saved.
        wxMessageBox(UT("Projekt konnte nicht gespeichert werden"), UT("Fehler"), wxOK | wxICON_ERROR);
        return;
    }
    note_disk_size(
        storename, rec.size(),
        wxString::Format(UT("Datei gespeichert unter \"%s\""), frombytes(filename, std::strlen(filename))));
    changed = 0;
    recovery_drop();
    update_title();
}

void Project2Frm::new_file(int typ) {
    ZXTRACE();
    if (typ == 1)
        typ = wxMessageBox(UT("Soll ein Programm erstellt werden? Drücken Sie nein für ein Unterprogramm."),
                           UT("Neu"), wxYES_NO | wxICON_QUESTION, this) == wxYES
                  ? 2
                  : 3;
    const wxString path = template_path(typ);
    const unsigned long before = g_files_opened;
    opening_template = true;
    file_open(path_bytes(path).c_str());
    opening_template = false;
    if (g_files_opened == before) return;
    // The document has no disk name yet: the first save asks for one.
    filename[0] = 0;
    setstatus(UT("neue Datei..."));
}

BOOL Project2Frm::_open_zov_file() {
    ZXTRACE();
    wxFileDialog dlg(this, UT("Datei öffnen"), last_dir(settings, DirKind::Programme), wxEmptyString,
                     UT(zov::Zov_FILE_TYPES), wxFD_OPEN);
    if (dlg.ShowModal() != wxID_OK) return 0;
    const wxString chosen = chosen_path(dlg);
    remember_dir(settings, DirKind::Programme, chosen);
    file_open(path_bytes(chosen).c_str());
    return 1;
}

void Project2Frm::_opened_file() {
    ZXTRACE();
    update_enabled();
    setstatus(UT("Datei geöffnet..."));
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
        wildcard = UT(zov::filetype_prg);
    else if (typ == 2)
        wildcard = UT(zov::filetype_uprg);
    else {
        wxMessageBox(UT("Dateityp konnt nicht festgestellt werden!"), UT("Interner Fehler"),
                     wxOK | wxICON_ERROR);
        wildcard = UT(zov::Zov_FILE_TYPES);
    }
    // Start in the folder of the document's disk file, if it has one.
    wxString startdir = last_dir(settings, DirKind::Programme);
    if (filetyp == FileOpen && std::strchr(filename, '/')) {
        startdir = path_text(zov::dir_name(filename));
    }
    wxFileDialog dlg(this, UT("Datei speichern"), startdir, path_text(dateiname), wildcard,
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    const wxString chosen = chosen_path(dlg);
    remember_dir(settings, DirKind::Programme, chosen);
    _file_save(path_bytes(chosen).c_str());
}

BOOL Project2Frm::close_file() {
    ZXTRACE();
    if (changed == 1 && !txt_edit->IsEmpty()) {
        int answer =
            wxMessageBox(UT("Datei wurde verändert, soll sie vor den schliessen gespeichert werden?"),
                         UT("Speichern?"), wxYES_NO | wxCANCEL, this);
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
    setstatus(UT("Datei geschlossen..."));
    changed = 0;
    if (last_treeview.IsOk()) {
        filetree->SetItemBold(last_treeview, false);
        last_treeview = wxTreeItemId();
    }
    filetyp = FileClosed;
    recovery_drop();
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

void Project2Frm::editor_char(wxKeyEvent& event) {
    event.Skip();  // the control inserts the character or the line break
    if (event.GetKeyCode() != WXK_RETURN) return;
    wxCommandEvent enter(wxEVT_TEXT_ENTER, txt_edit->GetId());
    enter.SetEventObject(txt_edit);
    txt_edit->HandleWindowEvent(enter);
}

void Project2Frm::text_edit_change(wxCommandEvent& event) {
    ZXTRACE();
    // Let the editor insert the line break.
    event.Skip();
    if (filetyp != FileClosed) {
        if (changed == 0) setstatus(UT("Datei gändert..."));
        changed = 1;
        ++edit_generation;
        update_title();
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
    ++edit_generation;
    if (changed == 0) {
        setstatus(UT("Datei gändert..."));
        changed = 1;
        ++edit_generation;
        update_title();
    }
}

void Project2Frm::filesettings() {
    ZXTRACE();
    if (filetyp == FileClosed || !bintemp) return;
    Filesettings dlg(this, 1, UT("Dateieigenschaften"), wxDefaultPosition, wxDefaultSize,
                     wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX);
    dlg.setBin(bintemp, lenbintemp);
    dlg.setName(dateiname);
    const zov::Location where = location();
    if (where.kind == zov::Location::Kind::Floppy) dlg.setReadonly(0);
    if (where.kind == zov::Location::Kind::File) dlg.setReadonly(1);
    // A store entry shows under the name the tree shows.
    const std::string path =
        where.is_store() ? zov::Location::entry(where.kind, dateiname).shown_path() : where.shown_path();
    dlg.setPath(path.c_str());
    // The name of the open document is not changed here; a changed name gets the tree's answer:
    // why it is not a name, or that the open file cannot be renamed.
    dlg.name_check = [this](const std::string& typed) {
        std::vector<char> n(typed.begin(), typed.end());
        n.push_back('\0');
        strtoupper(n.data());
        if (std::strcmp(n.data(), dateiname) == 0) return true;
        if (controlname(n.data()))
            wxMessageBox(UT("Sie können die geöffnete Datei nicht umbennen!"), UT("Zugriff verweigert"),
                         wxOK | wxICON_INFORMATION, this);
        return false;
    };
    // The comment is part of the document: OK with a changed comment is an unsaved change (OK
    // without a change only pads the field with spaces, which the comment as shown does not see).
    const std::string before = zov::read_comment(bintemp, lenbintemp);
    if (dlg.ShowModal() != wxID_OK || !bintemp) return;
    if (zov::read_comment(bintemp, lenbintemp) != before) {
        if (changed == 0) setstatus(UT("Datei gändert..."));
        changed = 1;
        update_title();
    }
}
