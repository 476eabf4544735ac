/*
 * Converts paths between the toolkit's strings and file-system bytes, and supports the dialogs and
 * messages around choosing and saving files. path_bytes and path_text treat an empty conversion as
 * a failed one and fall back to another encoding. The two feeds are process-wide state that
 * chosen_path consults on each call, while save_asking_if_changed drives the caller's attempt and
 * asks the user between rounds.
 */
#include "app/paths.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/strconv.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include <algorithm>

#include "app/latin1.h"
#include "app/strutil.h"

namespace {
// An empty std::function tests false, so chosen_path asks the dialog itself until a feed is set.
ChosenPathFeed g_feed;
ChosenDirFeed g_dir_feed;
}  // namespace

wxString join_path(const wxString& dir, const wxString& file) {
    return wxString::FromUTF8(zov::join_path(dir.utf8_string(), file.utf8_string()));
}

std::string path_bytes(const wxString& path) {
    if (path.empty()) return std::string();
    wxCharBuffer b = path.fn_str();
    if (b.data() && b.length() > 0) return std::string(b.data(), b.length());
    // A character the file-name encoding cannot hold (a non-UTF-8 locale): the UTF-8 form
    // names no existing file either, but it keeps the name whole in messages and logs.
    wxScopedCharBuffer u = path.utf8_str();
    return std::string(u.data(), u.length());
}

wxString path_text(const char* bytes) {
    if (!bytes || !*bytes) return wxString();
    wxString s(bytes, *wxConvFileName);
    // Non-empty bytes that give an empty string could not be decoded. Latin-1 comes last because
    // it has a character for each byte value.
    if (s.empty()) s = wxString::FromUTF8(bytes);
    if (s.empty()) s = wxString(bytes, wxConvISO8859_1);
    return s;
}

wxString chosen_path(const wxFileDialog& dlg) {
    if (g_feed) return g_feed(dlg);
    return dlg.GetPath();
}

void feed_chosen_path(ChosenPathFeed feed) { g_feed = std::move(feed); }

wxString chosen_path(const wxDirDialog& dlg) {
    if (g_dir_feed) return g_dir_feed(dlg);
    return dlg.GetPath();
}

void feed_chosen_dir(ChosenDirFeed feed) { g_dir_feed = std::move(feed); }

wxString reason_line(const std::string& reason) {
    if (reason.empty()) return wxString();
    wxString r = wxString::FromUTF8(reason.c_str());
    if (r.empty()) r = wxString(reason.c_str(), wxConvISO8859_1);
    if (r.Find(wxT(": ")) != wxNOT_FOUND) r = r.AfterFirst(wxT(':')).Mid(1);
    // A reason such as "write: " is empty once its step is cut, and r[0] needs at least one
    // character.
    if (r.empty()) return wxString();
    r[0] = wxToupper(r[0]);
    return wxT("\n") + r;
}

void grow_to_best(wxWindow* ctl, bool keep_right) {
    if (!ctl) return;
    const wxRect r = ctl->GetRect();
    const wxSize best = ctl->GetBestSize();
    const wxSize size(std::max(r.width, best.x), std::max(r.height, best.y));
    if (size == r.GetSize()) return;
    wxPoint pos = r.GetPosition();
    if (keep_right) {
        // GetRight() is the last column inside, hence the + 1: x 100, width 20 and best width 30
        // give 119 + 1 - 30 = 90, so the right edge stays at 119.
        pos.x = r.GetRight() + 1 - size.x;
        pos.y = r.y + r.height / 2 - size.y / 2;
    }
    ctl->SetSize(wxRect(pos, size));
}

AskedSave save_asking_if_changed(const std::string& path, zov::FileStamp agreed, wxWindow* parent,
                                 const std::function<Attempt(const zov::FileStamp& agreed)>& attempt) {
    for (int round = 0; round < 10; ++round) {
        const Attempt r = attempt(agreed);
        if (r == Attempt::Saved) return AskedSave::Saved;
        if (r == Attempt::Failed) return AskedSave::Failed;
        const wxString q = wxString::Format(UT("Die Datei \"%s\" wurde seit dem Öffnen oder letzten "
                                               "Speichern von einem anderen Programm geändert.\nSoll "
                                               "sie überschrieben werden?"),
                                            path_text(path));
        if (wxMessageBox(q, UT("Datei geändert"), wxYES_NO | wxICON_QUESTION, parent) != wxYES)
            return AskedSave::Refused;
        // Without a fresh stamp the next attempt would meet the same change and ask again.
        agreed = zov::file_stamp(path);
    }
    return AskedSave::Failed;
}
