/*
 * Lists the revisions of a program and passes the chosen ones to callbacks for comparing, opening
 * and restoring. Row i of the list stands for revs[i], so the selected row numbers index the
 * vector directly. Every change of the selection goes through update_buttons(), and the three
 * actions repeat its conditions before they call out. After a successful restore the vector is
 * replaced by a freshly loaded one and the list is rebuilt from it.
 */
#include "project/VersionenDLG.h"

#include <ctime>

#include "app/latin1.h"

namespace {

// Formats a time in seconds since the epoch as local time, for example 31.12.2024 23:59:59. Those
// 19 characters and the terminator fit well within buf.
wxString date_text(long long t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tm;
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tm);
    return wxString(buf);
}

// Names are Latin-1 bytes; the other fields are UTF-8 text (user, host, action).
wxString name_text(const std::string& s) { return wxString(s.data(), wxConvISO8859_1, s.size()); }
// FromUTF8 gives an empty string for bytes that are not valid UTF-8. An empty result from
// non-empty input therefore means a failed conversion, and the bytes are shown as Latin-1 instead
// of leaving the cell blank.
wxString utf8_text(const std::string& s) {
    wxString w = wxString::FromUTF8(s.data(), s.size());
    return w.empty() && !s.empty() ? name_text(s) : w;
}

}  // namespace

VersionenDLG::VersionenDLG(wxWindow* parent, const wxString& title, std::vector<zov::Revision> r, Actions a)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(760, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      revs(std::move(r)),
      actions_(std::move(a)) {
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    // Without wxLC_SINGLE_SEL several rows can be selected, which comparing two revisions depends
    // on.
    list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    list->AppendColumn(UT("Revision"), wxLIST_FORMAT_LEFT, 110);
    list->AppendColumn(UT("Datum"), wxLIST_FORMAT_LEFT, 150);
    list->AppendColumn(UT("Benutzer"), wxLIST_FORMAT_LEFT, 90);
    list->AppendColumn(UT("Rechner"), wxLIST_FORMAT_LEFT, 90);
    list->AppendColumn(UT("Aktion"), wxLIST_FORMAT_LEFT, 170);
    list->AppendColumn(UT("Größe"), wxLIST_FORMAT_RIGHT, 80);
    top->Add(list, 1, wxEXPAND | wxALL, 6);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    bt_compare = new wxButton(this, wxID_ANY, UT("&Vergleichen"));
    bt_open = new wxButton(this, wxID_ANY, UT("Ö&ffnen"));
    bt_restore = new wxButton(this, wxID_ANY, UT("&Wiederherstellen"));
    bt_close = new wxButton(this, wxID_CANCEL, UT("&Schließen"));
    bt_compare->SetToolTip(UT("Vergleicht zwei gewählte Revisionen oder eine mit dem aktuellen Programm"));
    bt_open->SetToolTip(UT("Zeigt die Revision als schreibgeschütztes Dokument"));
    bt_restore->SetToolTip(UT("Macht die Revision wieder zum aktuellen Programm (als neue Revision)"));
    row->Add(bt_compare, 0, wxRIGHT, 6);
    row->Add(bt_open, 0, wxRIGHT, 6);
    row->Add(bt_restore, 0, wxRIGHT, 6);
    row->AddStretchSpacer();
    row->Add(bt_close, 0);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(top);
    bt_compare->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { compare(); });
    bt_open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { open(); });
    bt_restore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { restore(); });
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { update_buttons(); });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { update_buttons(); });
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { open(); });
    // Needs the list and the buttons in place, since it selects a row and updates the buttons.
    fill();
    SetEscapeId(wxID_CANCEL);
}

void VersionenDLG::fill() {
    list->DeleteAllItems();
    for (size_t i = 0; i < revs.size(); ++i) {
        const zov::Revision& r = revs[i];
        // The first column joins name and number, so revision 3 of KONTUR1 reads KONTUR1@3.
        const long at =
            list->InsertItem(static_cast<long>(i), name_text(r.name) + wxString::Format("@%ld", r.number));
        list->SetItem(at, 1, date_text(r.time));
        list->SetItem(at, 2, utf8_text(r.user));
        list->SetItem(at, 3, utf8_text(r.host));
        list->SetItem(at, 4,
                      utf8_text(zov::tr(r.action.c_str())) + (r.deleted() ? UT(" (gelöscht)") : wxString()));
        // A deleted revision has no bytes to measure, so it shows a dash rather than a size.
        list->SetItem(at, 5, r.deleted() ? wxString(wxT("-")) : wxString::Format("%lld", r.size));
    }
    // The last row is preselected, which is the newest revision as the list runs oldest first. An
    // empty list is skipped, because the index would be -1.
    if (!revs.empty()) select({static_cast<long>(revs.size()) - 1});
    update_buttons();
}

void VersionenDLG::select(const std::vector<long>& rows) {
    // Selecting a row in a multiple-selection list leaves the others selected, so all are cleared
    // first.
    for (long i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    for (long i : rows) {
        list->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        list->EnsureVisible(i);
    }
    update_buttons();
}

// Walks the selected rows from the top; GetNextItem starts before the first row with -1 and
// returns -1 when none is left. The result is therefore in ascending order, whatever order the
// user clicked in, and empty without a selection.
std::vector<long> VersionenDLG::selected() const {
    std::vector<long> out;
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        out.push_back(i);
    return out;
}

void VersionenDLG::update_buttons() {
    const std::vector<long> s = selected();
    const bool one_with_bytes = s.size() == 1 && !revs[static_cast<size_t>(s[0])].deleted();
    // Two rows count only if neither is deleted. With rows 1 and 4 chosen and 4 deleted, this
    // turns false and all three buttons are disabled, as they are for three or more rows.
    bool two_with_bytes = s.size() == 2;
    for (long i : s) two_with_bytes = two_with_bytes && !revs[static_cast<size_t>(i)].deleted();
    bt_compare->Enable(one_with_bytes || two_with_bytes);
    bt_open->Enable(one_with_bytes);
    bt_restore->Enable(one_with_bytes);
}

void VersionenDLG::compare() {
    const std::vector<long> s = selected();
    if (s.size() == 1 && !revs[static_cast<size_t>(s[0])].deleted()) {
        // The null second argument asks for a comparison with the program as it is now.
        if (actions_.compare) actions_.compare(revs[static_cast<size_t>(s[0])], nullptr);
    } else if (s.size() == 2 && !revs[static_cast<size_t>(s[0])].deleted() &&
               !revs[static_cast<size_t>(s[1])].deleted()) {
        // As selected() is ascending, the first argument is the upper row, the older revision.
        // Both arguments refer into revs, so they hold only until restore() replaces that vector.
        if (actions_.compare)
            actions_.compare(revs[static_cast<size_t>(s[0])], &revs[static_cast<size_t>(s[1])]);
    }
}

void VersionenDLG::open() {
    const std::vector<long> s = selected();
    if (s.size() != 1 || revs[static_cast<size_t>(s[0])].deleted()) return;
    // A copy, so the callback's argument does not depend on revs, which belongs to the dialog
    // being closed.
    const zov::Revision r = revs[static_cast<size_t>(s[0])];
    // EndModal only asks the modal loop to stop; ShowModal returns after this handler is done, so
    // the callback below still runs first. A dialog shown non-modally stays open.
    if (IsModal()) EndModal(wxID_OK);
    if (actions_.open) actions_.open(r);
}

void VersionenDLG::restore() {
    const std::vector<long> s = selected();
    if (s.size() != 1 || revs[static_cast<size_t>(s[0])].deleted()) return;
    // The order matters: reload runs only after restore reported success, and revs is overwritten
    // only once the callback that was given a reference into it has returned. fill() then selects
    // the last row of the new list.
    if (actions_.restore && actions_.restore(revs[static_cast<size_t>(s[0])]) && actions_.reload) {
        revs = actions_.reload();
        fill();
    }
}
