// Search, replace and the clipboard on the editor.
#include <string>
#include "app/latin1.h"
#include "app/strutil.h"

#include "app/Project2Frm.h"
#include "editor/highlight.h"
#include "editor/textsearch.h"

namespace {

// Whether `a` and `b` are the same text under the find dialog's case rule (only a-z fold).
bool same_text(const std::string& a, const std::string& b, bool case_sensitiv) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (!case_sensitiv) {
            x = static_cast<unsigned char>(zov::upper_ascii(static_cast<char>(x)));
            y = static_cast<unsigned char>(zov::upper_ascii(static_cast<char>(y)));
        }
        if (x != y) return false;
    }
    return true;
}

// One byte per character, so offsets in the bytes are offsets in the editor. A character
// outside Latin-1 (only possible through pasting) becomes a zero byte, which no find string
// holds; a find string with such a character becomes empty and so matches nowhere.
std::string text_bytes(const wxString& s) {
    std::string out;
    out.reserve(s.length());
    for (wxUniChar c : s) out += static_cast<char>(c.GetValue() < 256 ? c.GetValue() : 0);
    return out;
}

std::string find_bytes(const wxString& s) {
    std::string out = text_bytes(s);
    if (out.find('\0') != std::string::npos) out.clear();
    return out;
}

}  // namespace

void Project2Frm::copy() {
    ZXTRACE();
    txt_edit->Copy();
}

void Project2Frm::cut() {
    ZXTRACE();
    txt_edit->Cut();
}

void Project2Frm::paste() {
    ZXTRACE();
    txt_edit->Paste();
}

void Project2Frm::mark_all() {
    ZXTRACE();
    txt_edit->SetSelection(-1, -1);
}

void Project2Frm::search() {
    ZXTRACE();
    if (find) return;
    find = new wxFindReplaceData(wxFR_DOWN);
    find->SetFindString(txt_edit->GetStringSelection());
    searchwin = make_find_dialog(this, find, UT("Suche"), wxFR_NOWHOLEWORD);
    searchwin->Show(true);
}

void Project2Frm::search_replace() {
    ZXTRACE();
    if (find) return;
    find = new wxFindReplaceData(wxFR_DOWN);
    find->SetFindString(txt_edit->GetStringSelection());
    searchwin = make_find_dialog(this, find, UT("Ersetzten"), wxFR_REPLACEDIALOG | wxFR_NOWHOLEWORD);
    searchwin->Show(true);
}

void Project2Frm::search_replace_search(wxFindDialogEvent& event) {
    ZXTRACE();
    if (event.GetFlags() & ZOV_FR_REGEX) return regex_find(event.GetFindString(), event.GetFlags(), true);
    s_searchstart = -1;
    const std::string s = find_bytes(event.GetFindString());
    const int flags = event.GetFlags();
    int m = s_search(s.c_str(), -1, (flags & wxFR_MATCHCASE) ? 1 : 0, (flags & wxFR_DOWN) ? 1 : 0);
    if (m == -1)
        wxMessageBox(UT("Nichts gefunden."), UT("Suche"), wxOK | wxCENTRE, NULL);
    else
        s_mark(m, (int)s.size());
}

void Project2Frm::search_replace_search_continue(wxFindDialogEvent& event) {
    ZXTRACE();
    if (event.GetFlags() & ZOV_FR_REGEX) return regex_find(event.GetFindString(), event.GetFlags(), false);
    const std::string s = find_bytes(event.GetFindString());
    search_replace_search_continue_(s.c_str(), event.GetFlags());
}

// Replaces the current selection with `repl` when it is the find string `s` (under the
// case rule of `flags`). Returns the text offset of the replacement, or -1 when nothing was
// replaced. Replacing marks an open document as changed.
static long replace_selection(Project2Frm* f, const std::string& s, const wxString& repl, int flags) {
    long from = 0, to = 0;
    f->txt_edit->GetSelection(&from, &to);
    if (from == to) return -1;
    const std::string sel = text_bytes(f->txt_edit->GetStringSelection());
    if (s.empty() || !same_text(sel, s, (flags & wxFR_MATCHCASE) != 0)) return -1;
    f->txt_edit->Replace(from, to, repl);
    // The editor's text event normally marks the change already; a document must not stay
    // unmarked after a replacement in any case.
    if (f->filetyp != FileClosed && f->bintemp && !f->changed) {
        f->setstatus(UT("Datei gändert..."));
        f->changed = 1;
    }
    return from;
}

void Project2Frm::search_replace_replace(wxFindDialogEvent& event) {
    ZXTRACE();
    if (event.GetFlags() & ZOV_FR_REGEX)
        return regex_replace(event.GetFindString(), event.GetReplaceString(), event.GetFlags(), false);
    const std::string s = find_bytes(event.GetFindString());
    const int flags = event.GetFlags();
    const wxString repl = event.GetReplaceString();
    const long at = replace_selection(this, s, repl, flags);
    // Downwards the next search goes on behind the text just inserted, so a replacement that
    // contains the find string is not found again.
    // Upwards it goes on before it (also when the selection was made by hand).
    if (at >= 0) s_searchstart = (flags & wxFR_DOWN) ? (int)(at + (long)repl.length() - 1) : (int)at;
    search_replace_search_continue_(s.c_str(), flags);
}

void Project2Frm::search_replace_all(wxFindDialogEvent& event) {
    ZXTRACE();
    if (event.GetFlags() & ZOV_FR_REGEX)
        return regex_replace(event.GetFindString(), event.GetReplaceString(), event.GetFlags(), true);
    const std::string s = find_bytes(event.GetFindString());
    const int flags = event.GetFlags();
    const wxString repl = event.GetReplaceString();
    const bool down = (flags & wxFR_DOWN) != 0;
    const bool casesens = (flags & wxFR_MATCHCASE) != 0;
    long from = 0, to = 0;
    txt_edit->GetSelection(&from, &to);
    if (from == to) return;
    // The run is worked out once on the text as it stands, then its replacements are made one
    // after another where they belong: it costs what it changes, not a copy of the text per
    // match. The whole run is one step of undo, and the lines it changed are highlighted again.
    zov::GapText& text = edittext->bytes();
    const zov::ReplaceRun run = zov::replace_all_run(text.data(), text.size(), s, text_bytes(repl), from, to,
                                                     s_searchstart, casesens, down);
    const std::string replutf8(repl.utf8_str());
    undo_begin();
    for (long at : run.at) edittext->replace(at, (long)s.size(), replutf8);
    // Each search of the run is traced like s_search's own line.
    for (long start : run.starts) ZXTRACE(s.c_str(), start, casesens ? 1 : 0, down ? 1 : 0);
    if (!run.at.empty()) {
        // A document must not stay unmarked after a replacement.
        if (filetyp != FileClosed && bintemp && !changed) {
            setstatus(UT("Datei gändert..."));
            changed = 1;
        }
        // The cursor stands behind the last replacement, as replacing leaves it.
        const long cursor = run.at.back() + (long)repl.length();
        txt_edit->SetInsertionPoint(cursor);
        txt_edit->ShowPosition(cursor);
    }
    s_searchstart = (int)run.searchstart;
    if (highlighter) highlighter->updateln();
    undo_end();
    txt_edit->SetFocus();
    wxMessageBox(UT("Nichts weiter gefunden."), UT("Suche"), wxOK | wxCENTRE, NULL);
}

void Project2Frm::search_replace_close(wxFindDialogEvent&) {
    ZXTRACE();
    if (searchwin) searchwin->Destroy();
    searchwin = NULL;
    delete find;
    find = NULL;
}

void Project2Frm::search_replace_search_continue_(const char* findstr, int flag) {
    ZXTRACE(findstr, flag);
    const std::string s = findstr ? findstr : "";
    int m = s_search(s.c_str(), s_searchstart, (flag & wxFR_MATCHCASE) ? 1 : 0, (flag & wxFR_DOWN) ? 1 : 0);
    if (m == -1)
        wxMessageBox(UT("Nichts weiter gefunden."), UT("Suche"), wxOK | wxCENTRE, NULL);
    else
        s_mark(m, (int)s.size());
}

int Project2Frm::s_search(const char* s, int start, BOOL case_sensitiv, BOOL forward) {
    ZXTRACE(s, start, case_sensitiv, forward);
    const std::string pat = s ? std::string(s) : std::string();
    // The editor's text as the search reads it, kept up to date edit by edit: no copy per search.
    zov::GapText& text = edittext->bytes();
    return (int)zov::s_search(text.data(), text.size(), pat.data(), pat.size(), start, case_sensitiv != 0,
                              forward != 0);
}

void Project2Frm::s_mark(int start, int len) {
    ZXTRACE(start, len);
    s_searchstart = start;
    // wxGTK counts a line break as one position, so text offsets are editor positions.
    txt_edit->SetSelection(start, start + len);
    scroll_into_view(start, start + len);
    txt_edit->SetFocus();
}
