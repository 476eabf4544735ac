// Editor tools of the main window: the cursor position in the status bar, go to line, import of
// plain program texts, renumbering block numbers and comparing programs. The byte work is the
// core's (editor/renumber, editor/textimport, editor/compare); this file asks and shows.
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/textdlg.h>
#include <wx/wupdlock.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/i18n_mark.h"
#include "app/latin1.h"
#include "app/Project2Frm.h"
#include "app/fileio.h"
#include "app/startup.h"
#include "app/desk.h"
#include "app/paths.h"
#include "editor/CompareDLG.h"
#include "editor/Satznummern.h"
#include "editor/highlight.h"
#include "editor/progfile.h"
#include "editor/textimport.h"
#include "project/projekt.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

// One translatable message of two pairs "description|patterns", so four parts in all. compare_with
// cuts the first pair out of it by its bars, so a translation must keep the bars and the order of
// the pairs. N_ only marks the text; UT translates it where it is used.
const char* const IMPORT_TYPES =
    N_("NC-Programme "
       "(*.nc;*.txt;*.mpf;*.spf;*.cnc;*.ngc;*.tap;*.iso)|*.nc;*.NC;*.txt;*.TXT;*.mpf;*.MPF;*.spf;*.SPF;"
       "*.cnc;*.CNC;*.ngc;*.NGC;*.tap;*.TAP;*.iso;*.ISO|Alle Dateien (*.*)|*.*");

}  // namespace

// Needs the status bar and the editor to exist already, as both are used without a check. The
// three triggers may overlap, which costs little because show_position writes nothing while its
// texts stay the same.
void Project2Frm::edtools_setup() {
    // Status bar: the cursor's line and column, and the number of lines, in fields of their own.
    const int widths[4] = {-1, -1, 150, 110};
    // Negative widths share what is left over in proportion: fields 0 and 1 get equal halves of
    // the bar after fields 2 and 3 have taken their 150 and 110 pixels.
    WxStatusBar1->SetFieldsCount(4, widths);

    // The position follows every move of the cursor: keys, clicks, edits, searches.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        // Skip passes the event on; without it, idle handling further along the chain would stop
        // here.
        e.Skip();
        show_position();
    });
    txt_edit->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        e.Skip();
        show_position();
    });
    txt_edit->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        e.Skip();
        // Put off until the click has been dealt with, so that the position is read after the
        // editor has moved its cursor.
        CallAfter([this] { show_position(); });
    });
    show_position();
}

void Project2Frm::show_position() {
    if (!WxStatusBar1 || WxStatusBar1->GetFieldsCount() < 4 || !txt_edit) return;
    long x = 0, y = 0;
    txt_edit->PositionToXY(txt_edit->GetInsertionPoint(), &x, &y);
    const int lines = txt_edit->GetNumberOfLines();
    const wxString pos = wxString::Format(UT("Zeile %ld, Spalte %ld"), y + 1, x + 1);
    const wxString count = wxString::Format(UTN("%d Zeile", "%d Zeilen", lines), lines);
    // Idle events come often, so an unchanged text must end here; otherwise the bar would be
    // repainted again and again while nothing moves.
    if (pos + count == position_shown) return;
    position_shown = pos + count;
    // Both fields in one paint with the editor's, not each in a paint of its own at once.
    wxWindowUpdateLocker one_paint(WxStatusBar1);
    WxStatusBar1->SetStatusText(pos, 2);
    WxStatusBar1->SetStatusText(count, 3);
}

void Project2Frm::scroll_into_view(long from, long to) {
    // A line a quarter down from the top, so the lines before it are in view as well; the
    // view scrolls only when the range is not already in view.
    const int la = txt_edit->LineFromPosition(static_cast<int>(txt_edit->to_byte(from)));
    // LineFromPosition wants byte positions while from and to are the editor's character
    // positions, hence to_byte for both ends of the range.
    const int lb = txt_edit->LineFromPosition(static_cast<int>(txt_edit->to_byte(to)));
    const int first = txt_edit->GetFirstVisibleLine(), shown = txt_edit->LinesOnScreen();
    if (shown > 0 && la >= first && lb < first + shown) return;
    if (shown > 0) {
        txt_edit->SetFirstVisibleLine(std::max(0, la - shown / 4));
        return;
    }
    // Reached when the editor reports no lines on screen, so no quarter can be worked out. The
    // start is shown last so that it wins if both ends do not fit.
    txt_edit->ShowPosition(to);
    txt_edit->ShowPosition(from);
}

// Takes a line counted from one and forces it into range: in a text of 120 lines, 500 goes to 120,
// and 0 goes to 1. The lower bound is applied second, so the result is at least 1 even if the
// count were 0. The cursor lands in the first column.
void Project2Frm::goto_line(long line) {
    ZXTRACE(line);
    const long lines = txt_edit->GetNumberOfLines();
    if (line > lines) line = lines;
    if (line < 1) line = 1;
    const long pos = txt_edit->XYToPosition(0, line - 1);
    // A negative position means the editor found no such place; cursor and view then stay as they
    // are.
    if (pos < 0) return;
    txt_edit->SetInsertionPoint(pos);
    scroll_into_view(pos, pos);
    txt_edit->SetFocus();
    show_position();
}

void Project2Frm::Mnugehezuzeile1302Click(wxCommandEvent&) {
    ZXTRACE();
    long x = 0, y = 0;
    txt_edit->PositionToXY(txt_edit->GetInsertionPoint(), &x, &y);
    const long lines = txt_edit->GetNumberOfLines();
    wxTextEntryDialog dlg(this, wxString::Format(UT("Zeile (1 bis %ld):"), lines), UT("Gehe zu Zeile"),
                          wxString::Format(wxT("%ld"), y + 1));
    // Asks again until the number is valid or the user cancels. goto_line would quietly clamp a
    // wrong number; here it is reported instead. The dialog object is kept across the rounds, so
    // the rejected input is still there to correct.
    for (;;) {
        if (dlg.ShowModal() != wxID_OK) return;
        long line = 0;
        // ToLong accepts the text only if all of it is a number: " 12 " passes once stripped,
        // "12a" and an empty field do not.
        if (dlg.GetValue().Strip(wxString::both).ToLong(&line) && line >= 1 && line <= lines) {
            goto_line(line);
            return;
        }
        wxMessageBox(wxString::Format(UT("Bitte eine Zeilennummer von 1 bis %ld eingeben."), lines),
                     UT("Gehe zu Zeile"), wxOK | wxICON_ERROR, this);
    }
}

// ---- renumbering ------------------------------------------------------------------------------

void Project2Frm::Mnusatznummern1303Click(wxCommandEvent&) {
    ZXTRACE();
    if (filetyp == FileClosed || !bintemp) {
        wxMessageBox(UT("Es ist kein Programm geöffnet."), UT("Satznummern"), wxOK | wxICON_INFORMATION,
                     this);
        return;
    }
    // These bytes serve twice: the dialog works on them, and its result is compared with them
    // after OK, so a renumbering that yields the same text adds no undo step and does not mark the
    // document as changed.
    const std::string text = tobytes(txt_edit->GetValue());
    Satznummern dlg(this, text);
    if (dlg.ShowModal() != wxID_OK) return;
    // A reference into the dialog, valid because dlg lives until the end of this method.
    const zov::RenumberResult& r = dlg.preview;
    if (!r.error.empty() || r.text == text) {
        setstatus(UT("Satznummern: nichts geändert"));
        return;
    }
    // The cursor stays on its line; the whole change is one step of undo.
    long x = 0, y = 0;
    // Read before SetValue replaces the whole text. The column is not restored: goto_line puts the
    // cursor at the start of the line, and clamps the line should the new text be shorter.
    txt_edit->PositionToXY(txt_edit->GetInsertionPoint(), &x, &y);
    undo_begin();
    txt_edit->SetValue(frombytes(r.text));
    undo_end();
    // Set only from zero, so another non-zero value of changed is kept.
    if (filetyp != FileClosed && !changed) changed = 1;
    if (highlighter) highlighter->updateall_in_view();
    goto_line(y + 1);
    setstatus(wxString::Format(
        UTN("Satznummern: %d Zeilen geändert", "Satznummern: %d Zeilen geändert", r.changed), r.changed));
}

// ---- import -----------------------------------------------------------------------------------

wxString Project2Frm::template_path(int typ) {
    // 2 selects the program template and any other value the subprogram one; import_files passes 2
    // or 3.
    const wxString key = typ == 2 ? wxT("NewProgramm") : wxT("NewUProgramm");
    const wxString def = typ == 2 ? wxT("new.prog") : wxT("new.uprog");
    wxString path = settings->Read(key, def);
    // A template name that names no file (also the default name that OK in the settings
    // dialog stores) falls back to the program's installed template, so a new program can be
    // made wherever the program is started.
    const wxString used = zov_template_file(path, def);
    // With no usable template found, the configured path is returned as it stands, so that the
    // caller's error message can name it.
    if (!used.empty()) path = used;
    return path;
}

void Project2Frm::Mnuimportieren1301Click(wxCommandEvent&) {
    ZXTRACE();
    std::vector<wxString> paths;
    // When set, this function supplies the paths in place of the file dialog, and the remembered
    // import folder stays untouched. An empty list ends the import, like a cancelled dialog.
    if (import_paths_seam) {
        paths = import_paths_seam(this);
    } else {
        wxFileDialog dlg(this, UT("Importieren"), last_dir(settings, DirKind::Import), wxEmptyString,
                         UT(IMPORT_TYPES), wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
        if (dlg.ShowModal() != wxID_OK) return;
        wxArrayString chosen;
        dlg.GetPaths(chosen);
        // Falls back to the single path when the list comes back empty. The folder is remembered
        // from the first entry, so the list must be checked before it is indexed.
        if (chosen.empty() && !dlg.GetPath().empty()) chosen.Add(dlg.GetPath());
        if (!chosen.empty()) remember_dir(settings, DirKind::Import, chosen[0]);
        for (const wxString& p : chosen) paths.push_back(p);
    }
    if (!paths.empty()) import_files(paths);
}

// Both questions are asked once for the whole list, and Cancel in either leaves everything
// unchanged. Then each file is read and converted, and goes either into the open project under a
// confirmed name or into the editor as a new document.
void Project2Frm::import_files(const std::vector<wxString>& paths) {
    ZXTRACE((int)paths.size());
    const int answer = wxMessageBox(
        UT("Sollen die Dateien als Programm importiert werden? Drücken Sie nein für ein Unterprogramm."),
        UT("Importieren"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL) return;
    // Two numberings meet here: new_file and template_path take 2 for a program and 3 for a
    // subprogram, while the stored type t below is 1 for a program and 2 for a subprogram. One
    // must not be passed for the other.
    const int newtyp = answer == wxYES ? 2 : 3;  // as new_file counts
    bool into_project = false;
    if (prj) {
        const int where = wxMessageBox(
            wxString::Format(UT("Sollen die Dateien in das geöffnete Projekt \"%s\" übernommen werden?\n\n"
                                "Nein: jede Datei wird nacheinander als neues Programm geöffnet."),
                             frombytes(prj->getname(), std::strlen(prj->getname()))),
            UT("Importieren"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
        if (where == wxCANCEL) return;
        into_project = where == wxYES;
    }
    std::vector<unsigned char> templ;
    const wxString tpath = template_path(newtyp);
    // Read once before the loop, and only for the project, where every record is built from these
    // bytes. For separate documents new_file opens the template, and the check of filetyp after it
    // catches a failure.
    if (into_project && !zov::read_file(tobytes(tpath), templ)) {
        wxMessageBox(UT("Datei konnte nicht geöffnet werden!") + wxT("\n") + tpath, UT("Fehler"),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    // The type is the template's, as for a new program.
    const char t = zov::type_from_name(tobytes(tpath)) == zov::NameType::Subprogram ? 2 : 1;
    int imported = 0;
    wxString size_notes;  // programs a disk write will not take as things are set
    for (const wxString& path : paths) {
        // The file system's bytes of the path (a name with umlauts is UTF-8 there).
        const std::string p = path_bytes(path);
        std::vector<unsigned char> bytes;
        std::string err;
        zov::ImportedText text;
        if (!zov::read_file(p, bytes, &err))
            text.error = zov::tr("Die Datei kann nicht gelesen werden: ") + err;
        else
            text = zov::import_text(bytes);
        // An unreadable file and a rejected text both end up here; the first relies on a fresh
        // ImportedText having ok unset. The loop goes on, so one bad file does not stop the
        // others.
        if (!text.ok) {
            wxMessageBox(wxString::Format(UT("\"%s\" wurde nicht importiert:\n%s"), path, U(text.error)),
                         UT("Importieren"), wxOK | wxICON_ERROR, this);
            continue;
        }
        const std::string suggested = zov::suggest_store_name(p);
        if (into_project) {
            // The user confirms the name in the project (the name rule applies).
            wxString name = frombytes(suggested);
            std::vector<char> n;
            for (;;) {
                wxTextEntryDialog dlg(this, wxString::Format(UT("Name im Projekt für \"%s\":"), path),
                                      UT("Importieren"), name);
                if (dlg.ShowModal() != wxID_OK) {
                    // Cancel ends the whole import, not just this file. Programs added before it
                    // stay in the project, so the tree is brought up to date first.
                    if (imported) show_branch(prj, projekt);
                    return;
                }
                name = dlg.GetValue();
                std::string b = tobytes(name);
                n.assign(b.begin(), b.end());
                // The closing zero is needed because strtoupper and controlname get a plain C
                // string. The capitals go into n alone; name keeps what was typed, so a refused
                // name comes back in the dialog as the user wrote it.
                n.push_back(0);
                strtoupper(n.data());
                if (controlname(n.data())) break;
            }
            std::vector<unsigned char> rec;
            if (!zov::program_from_template(templ, t, text.text, rec, &err)) {
                wxMessageBox(U(err), UT("Fehler"), wxOK | wxICON_ERROR, this);
                return;
            }
            prj->addfile(n.data(), reinterpret_cast<const char*>(rec.data()), static_cast<int>(rec.size()), t,
                         0);
            // Collected over the loop and added to the final status text.
            const wxString note = disk_size_note(n.data(), rec.size());
            if (!note.empty()) size_notes += wxT("  ") + note;
            ++imported;
            continue;
        }
        // As a document of its own: a new program from the template with the imported text.
        if (!close_file()) return;
        // Success is read from filetyp and bintemp afterwards. From the second file on, close_file
        // has just dealt with the document imported before, which was marked as changed.
        new_file(newtyp);
        if (filetyp != FileOpen || !bintemp) return;  // the template could not be opened
        // ChangeValue sends no text event, unlike SetValue, so the change flag is set by hand
        // below. The undo history is reset afterwards so that it starts from the imported text and
        // not from the template's.
        txt_edit->ChangeValue(frombytes(text.text));
        undo_reset();
        // Here typ counts like t above, not like newtyp: the name "TEIL" becomes "TEIL.uprog" for
        // type 2 and "TEIL.prog" otherwise.
        const std::string shown = suggested + (typ == 2 ? ".uprog" : ".prog");
        setfilename("", shown.c_str());
        if (highlighter) highlighter->updateall_in_view();
        changed = 1;  // not saved anywhere yet: closing asks
        update_title();
        txt_edit->SetInsertionPoint(0);
        setstatus(wxString::Format(
            UTN("Importiert: \"%s\" (%d Zeilen)", "Importiert: \"%s\" (%d Zeilen)", text.lines), path,
            text.lines));
        ++imported;
    }
    // Separate documents have already reported themselves one by one; the project gets one refresh
    // and one total for all files.
    if (into_project && imported) {
        show_branch(prj, projekt);
        setstatus(wxString::Format(UTN("%d Dateien in das Projekt importiert",
                                       "%d Dateien in das Projekt importiert", imported),
                                   imported) +
                  size_notes);
    }
}

// ---- compare ----------------------------------------------------------------------------------

void Project2Frm::Mnuvergleichen1304Click(wxCommandEvent&) {
    ZXTRACE();
    if (filetyp == FileClosed || !bintemp) {
        wxMessageBox(UT("Es ist kein Programm geöffnet."), UT("Vergleichen"), wxOK | wxICON_INFORMATION,
                     this);
        return;
    }
    const wxString label = dateiname[0] ? frombytes(dateiname, std::strlen(dateiname)) : UT("Dokument");
    // Offered first: the same name in another store than the document's own.
    const wxString own = filetyp == FileHD       ? wxString(wxT("HD"))
                         : filetyp == FilePRJ    ? UT("Projekt")
                         : filetyp == FileFloppy ? wxString(wxT("Floppy"))
                                                 : wxString();
    std::string base = dateiname;
    // A document from the file system carries a file name, so it is turned into the form a store
    // would use; otherwise it could not match an entry in the list.
    if (filetyp == FileOpen) base = zov::suggest_store_name(base);
    // The last argument is "store|name", split again at its first bar. For a document from no
    // store it starts with the bar, so no store is ruled out for the preselection. The empty skip
    // keeps all entries, so a program can be compared with its own stored state.
    compare_with(tobytes(txt_edit->GetValue()), label, wxEmptyString, own + wxT("|") + frombytes(base));
}

void Project2Frm::Mnuvergleichen1305Click(wxCommandEvent&) {
    ZXTRACE();
    // 1 is the floppy, 2 the hard disk store and 3 the project, as the names below show; other
    // values have no store to read.
    if (popupmenuid < 1 || popupmenuid > 3) return;
    Projekt_files* store = store_by_code(popupmenuid);
    const wxTreeItemId item = item_of_id(popupmenuitem);
    char name[12];
    int size = 0;
    char t = 0;
    const char* data = tree_file(store, item, name, &size, &t);
    if (!data) return;
    const wxString storename = popupmenuid == 1   ? wxString(wxT("Floppy"))
                               : popupmenuid == 2 ? wxString(wxT("HD"))
                                                  : UT("Projekt");
    const wxString label = storename + wxT(": ") + frombytes(name, std::strlen(name));
    // A negative size becomes 0, because the cast to size_t would turn -1 into a huge length. The
    // label is passed a second time as skip, so that the entry is not offered for comparison with
    // itself.
    compare_with(zov::Program::parse(data, size < 0 ? 0 : static_cast<size_t>(size), t).text, label, label,
                 storename + wxT("|") + frombytes(name, std::strlen(name)));
}

// Gets the right-hand text from a store entry or a file and shows it against left. Both sides are
// program text without the header, so differences in the header do not appear.
void Project2Frm::compare_with(const std::string& left, const wxString& leftlabel, const wxString& skip,
                               const wxString& prefer) {
    ZXTRACE();
    struct Choice {
        wxString label;
        Projekt_files* store;
        std::string name;
    };
    std::vector<Choice> choices;
    const std::pair<const char*, Projekt_files*> stores[] = {
        {"Floppy", flpprj}, {"HD", hdprj}, {N_("Projekt"), prj}};
    // The store part must be spelled as UT(s.first) gives it below, since the two are compared as
    // text.
    const wxString own = prefer.BeforeFirst('|'), name = prefer.AfterFirst('|');
    int preselect = -1;
    for (const auto& s : stores) {
        if (!s.second) continue;
        for (int i = 0; i < s.second->getDatenanz(); ++i) {
            const char* n = s.second->getName(i);
            const wxString label = UT(s.first) + wxT(": ") + frombytes(n, std::strlen(n));
            if (label == skip) continue;
            // The first match wins, so the order of stores decides: for a program from HD, a
            // namesake on the floppy is chosen before one in the project. The index is the list's
            // size before the entry is added, which is the place the entry then gets.
            if (preselect < 0 && UT(s.first) != own && frombytes(n, std::strlen(n)) == name)
                preselect = static_cast<int>(choices.size());
            choices.push_back({label, s.second, n});
        }
    }
    wxArrayString labels;
    for (const Choice& c : choices) labels.Add(c.label);
    // This extra label sits one past the last of choices, so a selection equal to choices.size()
    // means a file. With no store entries it is at index 0, which is then the preselected one.
    labels.Add(UT("Datei auswählen..."));
    wxSingleChoiceDialog dlg(this, wxString::Format(UT("Womit soll \"%s\" verglichen werden?"), leftlabel),
                             UT("Vergleichen mit"), labels);
    dlg.SetSelection(preselect >= 0 ? preselect : 0);
    if (dlg.ShowModal() != wxID_OK) return;
    const int sel = dlg.GetSelection();
    std::string right;
    wxString rightlabel;
    if (sel >= 0 && static_cast<size_t>(sel) < choices.size()) {
        const Choice& c = choices[static_cast<size_t>(sel)];
        int len = 0;
        char t = 0;
        const char* data = c.store->getfile(c.name.c_str(), &len, &t);
        if (!data) return;
        right = zov::Program::parse(data, len < 0 ? 0 : static_cast<size_t>(len), t).text;
        rightlabel = c.label;
    } else {
        // The filter is the program types followed by the first pair of IMPORT_TYPES; its second
        // pair, all files, is left out.
        wxFileDialog fd(this, UT("Vergleichen mit"), last_dir(settings, DirKind::Programme), wxEmptyString,
                        UT(zov::Zov_FILE_TYPES) + wxT("|") + UT(IMPORT_TYPES).BeforeFirst('|') + wxT("|") +
                            UT(IMPORT_TYPES).AfterFirst('|').BeforeFirst('|'),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (fd.ShowModal() != wxID_OK) return;
        const wxString chosen = chosen_path(fd);
        remember_dir(settings, DirKind::Programme, chosen);
        // The path's own bytes: a folder named in UTF-8 ("Übung") is found as it is named.
        const std::string path = path_bytes(chosen);
        std::vector<unsigned char> bytes;
        if (!zov::read_file(path, bytes)) {
            wxMessageBox(UT("Datei konnte nicht geöffnet werden!"), UT("Fehler"), wxOK | wxICON_ERROR, this);
            return;
        }
        const zov::NameType nt = zov::type_from_name(path);
        zov::ImportedText plain;
        // The name decides first. Only a file whose name tells nothing is tried as plain text; if
        // that fails too, it is treated as a program record and the user is asked for its type.
        if (nt == zov::NameType::Unknown) plain = zov::import_text(bytes);
        if (plain.ok) {
            right = plain.text;  // a text without header, line ends as the editor has them
        } else {
            char t = nt == zov::NameType::Subprogram ? 2 : 1;
            if (nt == zov::NameType::Unknown)
                t = wxMessageBox(UT("Ist dies ein Programm? Drücken Sie nein für ein Unterprogramm."),
                                 UT("Dateityp konnte nicht erkannt werden"), wxYES_NO | wxICON_QUESTION,
                                 this) == wxYES
                        ? 1
                        : 2;
            right = zov::Program::parse(bytes, t).text;
        }
        rightlabel = chosen.AfterLast('/');
    }
    CompareDLG cmp(this, left, right, leftlabel, rightlabel);
    // The comparison is already there once the dialog is constructed, so the status text is set
    // before ShowModal blocks.
    setstatus(cmp.comparison.equal()
                  ? UT("Vergleich: die Programme sind gleich")
                  : wxString::Format(UTN("Vergleich: %zu Unterschiede", "Vergleich: %zu Unterschiede",
                                         cmp.comparison.blocks.size()),
                                     cmp.comparison.blocks.size()));
    cmp.ShowModal();
}
