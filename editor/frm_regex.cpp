// Regular expressions in find and replace: the find dialog's "Reguläre Ausdrücke" option and
// the search path it takes. Plain search (the option off) does not pass through here.
#include <wx/checkbox.h>
#include <wx/fdrepdlg.h>
#include <wx/sizer.h>

#include <string>

#include "app/latin1.h"
#include "app/Project2Frm.h"
#include "editor/regexsearch.h"

namespace {

// The toolkit's find dialog with one more check box; its events carry ZOV_FR_REGEX while the
// box is ticked.
class ZovFindDialog : public wxFindReplaceDialog {
  public:
    ZovFindDialog(wxWindow* parent, wxFindReplaceData* data, const wxString& title, int style)
        : wxFindReplaceDialog(parent, data, title, style) {
        cb_regex = new wxCheckBox(this, wxID_ANY, U("Re&guläre Ausdrücke"));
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
    wxMessageBox(U(err), wxT("Suche"), wxOK | wxICON_ERROR | wxCENTRE, NULL);
    return false;
}

}  // namespace

wxFindReplaceDialog* Project2Frm::make_find_dialog(wxWindow* parent, wxFindReplaceData* data,
                                                   const wxString& title, int style) {
    return new ZovFindDialog(parent, data, title, style);
}

void Project2Frm::regex_find(const wxString& pattern, int flags, bool first) {
    ZXTRACE(first ? 1 : 0, flags);
    zov::RegexSearch re;
    if (!compiled(re, pattern, flags)) return;
    if (first) s_searchstart = -1;
    const std::string text = bytes_of(txt_edit->GetValue());
    long at = 0, len = 0;
    if (!re.find(text, s_searchstart, (flags & wxFR_DOWN) != 0, at, len)) {
        wxMessageBox(first ? U("Nichts gefunden.") : U("Nichts weiter gefunden."), wxT("Suche"),
                     wxOK | wxCENTRE, NULL);
        return;
    }
    s_mark((int)at, (int)len);
}

void Project2Frm::regex_replace(const wxString& pattern, const wxString& repl, int flags, bool all) {
    ZXTRACE(all ? 1 : 0, flags);
    zov::RegexSearch re;
    if (!compiled(re, pattern, flags)) return;
    const bool down = (flags & wxFR_DOWN) != 0;
    long from = 0, to = 0;
    txt_edit->GetSelection(&from, &to);
    std::string text = bytes_of(txt_edit->GetValue());
    std::string replaced;
    // Only a selection that is a match is replaced, as in plain replace.
    const bool is_match = from != to && re.match_at(text, from, to - from, bytes_of(repl), &replaced);
    if (!all) {
        if (is_match) {
            txt_edit->Replace(from, to, wxString(replaced.data(), wxConvISO8859_1, replaced.size()));
            s_searchstart = down ? (int)(from + (long)replaced.size() - 1) : (int)from;
        }
        regex_find(pattern, flags, false);
        return;
    }
    if (!is_match) return;  // replace all starts from a selected match
    // Every match from the selected one on (downwards) or up to it (upwards), in one change and
    // one step of undo.
    long end = -1;
    const long n = down ? re.replace_all(text, bytes_of(repl), from, (long)text.size(), &end)
                        : re.replace_all(text, bytes_of(repl), 0, to, &end);
    if (n > 0) {
        undo_begin();
        txt_edit->SetValue(wxString(text.data(), wxConvISO8859_1, text.size()));
        undo_end();
        if (filetyp != FileClosed && bintemp && !changed) {
            setstatus(U("Datei gändert..."));
            changed = 1;
        }
        txt_edit->SetInsertionPoint(end);
        scroll_into_view(end, end);
        s_searchstart = down ? (int)end - 1 : (int)from;
        setstatus(wxString::Format(U("%ld Stellen ersetzt"), n));
    }
    wxMessageBox(U("Nichts weiter gefunden."), wxT("Suche"), wxOK | wxCENTRE, NULL);
}
