// Regular expressions in find and replace: the find dialog's "Reguläre Ausdrücke" option and
// the search path it takes. Plain search (the option off) does not pass through here.
#include <wx/checkbox.h>
#include <wx/fdrepdlg.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

#include "app/latin1.h"
#include "app/Project2Frm.h"
#include "disk/disk_progress.h"
#include "editor/highlight.h"
#include "editor/regexsearch.h"

namespace {

// The toolkit's find dialog with one more check box; its events carry ZOV_FR_REGEX while the
// box is ticked.
class ZovFindDialog : public wxFindReplaceDialog {
  public:
    ZovFindDialog(wxWindow* parent, wxFindReplaceData* data, const wxString& title, int style)
        : wxFindReplaceDialog(parent, data, title, style) {
        cb_regex = new wxCheckBox(this, wxID_ANY, UT("Re&guläre Ausdrücke"));
        wxSizer* s = m_chkCase ? m_chkCase->GetContainingSizer() : nullptr;
        if (s) {
            s->Insert(s->GetItemCount(), cb_regex, 0, wxALL, 3);
        } else if (GetSizer()) {
            GetSizer()->Add(cb_regex, 0, wxALL, 5);
        }
        if (GetSizer()) GetSizer()->SetSizeHints(this);
        Bind(wxEVT_FIND, &ZovFindDialog::mark, this);
        Bind(wxEVT_FIND_NEXT, &ZovFindDialog::mark, this);
        Bind(wxEVT_FIND_REPLACE, &ZovFindDialog::mark, this);
        Bind(wxEVT_FIND_REPLACE_ALL, &ZovFindDialog::mark, this);
    }
    void mark(wxFindDialogEvent& e) {
        if (cb_regex->GetValue()) e.SetFlags(e.GetFlags() | Project2Frm::ZOV_FR_REGEX);
        e.Skip();  // on to the main window
    }
    wxCheckBox* cb_regex;
};

// One byte per character, as the plain search takes the editor's text.
std::string bytes_of(const wxString& s) {
    std::string out;
    out.reserve(s.length());
    for (wxUniChar c : s) out += static_cast<char>(c.GetValue() < 256 ? c.GetValue() : 0);
    return out;
}

// The pattern compiled under the dialog's case flag; a bad one is said in a message box.
bool compiled(zov::RegexSearch& re, const wxString& pattern, int flags) {
    std::string err;
    if (re.compile(bytes_of(pattern), (flags & wxFR_MATCHCASE) != 0, &err)) return true;
    wxMessageBox(U(err), UT("Suche"), wxOK | wxICON_ERROR | wxCENTRE, NULL);
    return false;
}

// A replacement text with a character that has no byte in the controller's character set
// (Latin-1) is refused before anything changes, as saving refuses such a character.
bool replacement_fits(wxWindow* parent, const wxString& repl) {
    for (wxUniChar c : repl) {
        if (c.GetValue() <= 0xFF) continue;
        wxMessageBox(wxString::Format(UT("Der Ersatztext kann so nicht eingesetzt werden: Das Zeichen \"%s\" "
                                         "(U+%04lX) hat kein Byte im Zeichensatz der Steuerung "
                                         "(ISO-8859-1).\nEs wurde nichts ersetzt."),
                                      wxString(c), static_cast<unsigned long>(c.GetValue())),
                     UT("Fehler"), wxOK | wxICON_ERROR, parent);
        return false;
    }
    return true;
}

// A replacement that would copy a character beyond Latin-1 from the text (through $1, $& ...)
// is refused too: the search sees such a character as a zero byte and would put that in its place.
bool copies_fit(wxWindow* parent, const std::string& with) {
    if (with.find('\0') == std::string::npos) return true;
    wxMessageBox(UT("Die Ersetzung würde ein Zeichen übernehmen, das es im Zeichensatz der Steuerung "
                    "(ISO-8859-1) nicht gibt.\nEs wurde nichts ersetzt."),
                 UT("Fehler"), wxOK | wxICON_ERROR, parent);
    return false;
}

// A search of the regular expression behind the one progress window: it appears when the search
// lasts longer than a quarter of a second, and "Abbrechen" (or Escape) stops the search.
class SearchRun {
  public:
    SearchRun(Project2Frm* frm, zov::RegexSearch& re)
        : re_(re), progress_(frm, UT("Suche"), UT("Suche läuft...")) {
        re_.progress = [this](long done, long total) {
            // Steps of 1 KB, so that any text fits the dialog's range.
            return progress_.report(static_cast<int>(done / 1024), static_cast<int>(total / 1024) + 1);
        };
    }
    ~SearchRun() { re_.progress = nullptr; }
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

  private:
    zov::RegexSearch& re_;
    DiskProgress progress_;
};

}  // namespace

wxFindReplaceDialog* Project2Frm::make_find_dialog(wxWindow* parent, wxFindReplaceData* data,
                                                   const wxString& title, int style) {
    return new ZovFindDialog(parent, data, title, style);
}

void Project2Frm::regex_find(const wxString& pattern, int flags, bool first) {
    ZXTRACE(first ? 1 : 0, flags);
    zov::RegexSearch re;
    if (!compiled(re, pattern, flags)) return;
    const std::string text = bytes_of(txt_edit->GetValue());
    const long start = first ? -1 : s_searchstart;
    long at = 0, len = 0;
    bool found;
    {
        SearchRun run(this, re);
        found = re.find(text, start, (flags & wxFR_DOWN) != 0, at, len);
    }
    if (re.cancelled()) {
        setstatus(UT("Suche abgebrochen."));
        return;
    }
    if (first) s_searchstart = -1;
    if (!found) {
        wxMessageBox(first ? UT("Nichts gefunden.") : UT("Nichts weiter gefunden."), UT("Suche"),
                     wxOK | wxCENTRE, NULL);
        return;
    }
    s_mark((int)at, (int)len);
}

void Project2Frm::regex_replace(const wxString& pattern, const wxString& repl, int flags, bool all) {
    ZXTRACE(all ? 1 : 0, flags);
    if (!replacement_fits(this, repl)) return;
    zov::RegexSearch re;
    if (!compiled(re, pattern, flags)) return;
    const bool down = (flags & wxFR_DOWN) != 0;
    long from = 0, to = 0;
    txt_edit->GetSelection(&from, &to);
    const std::string text = bytes_of(txt_edit->GetValue());
    const std::string r = bytes_of(repl);
    std::string replaced;
    std::vector<zov::RegexSearch::Edit> edits;
    bool is_match = false;
    {
        SearchRun run(this, re);
        // Only a selection that is a match is replaced, as in plain replace.
        is_match = from != to && re.match_at(text, from, to - from, r, &replaced);
        // Every match from the selected one on (downwards) or up to it (upwards).
        if (all && is_match) {
            if (down)
                re.replace_all(text, r, from, (long)text.size(), edits);
            else
                re.replace_all(text, r, 0, to, edits);
        }
    }
    if (re.cancelled()) {
        setstatus(UT("Ersetzen abgebrochen, nichts ersetzt."));
        return;
    }
    if (!all) {
        if (is_match) {
            if (!copies_fit(this, replaced)) return;
            txt_edit->Replace(from, to, wxString(replaced.data(), wxConvISO8859_1, replaced.size()));
            s_searchstart = down ? (int)(from + (long)replaced.size() - 1) : (int)from;
        }
        regex_find(pattern, flags, false);
        return;
    }
    if (!is_match) return;  // replace all starts from a selected match
    for (const auto& e : edits)
        if (!copies_fit(this, e.with)) return;
    // The replacements are made one after another where they belong, as the plain "Alle
    // ersetzen" makes them: one step of undo, and the lines they changed are styled again.
    if (!edits.empty()) {
        undo_begin();
        long delta = 0, end = 0;
        for (const auto& e : edits) {
            const wxString with(e.with.data(), wxConvISO8859_1, e.with.size());
            edittext->replace(e.at + delta, e.len, std::string(with.utf8_str()));
            end = e.at + delta + (long)e.with.size();
            delta += (long)e.with.size() - e.len;
        }
        if (filetyp != FileClosed && bintemp && !changed) {
            setstatus(UT("Datei gändert..."));
            changed = 1;
        }
        txt_edit->SetInsertionPoint(end);
        scroll_into_view(end, end);
        s_searchstart = down ? (int)end - 1 : (int)from;
        if (highlighter) highlighter->updateln();
        undo_end();
        txt_edit->SetFocus();
        setstatus(wxString::Format(UTN("%ld Stellen ersetzt", "%ld Stellen ersetzt", edits.size()),
                                   (long)edits.size()));
    }
    wxMessageBox(UT("Nichts weiter gefunden."), UT("Suche"), wxOK | wxCENTRE, NULL);
}
