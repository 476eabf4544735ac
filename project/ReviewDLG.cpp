/*
 * Shows the result of comparing a disk with the HD store as a three-column list and offers an
 * action for the chosen row. List row i stands for rows[i], so a selected row number is used
 * directly as an index into the vector. Each selection change recomputes which buttons are
 * enabled, and the work itself is passed to the callbacks in actions_. A successful take changes
 * the row's kind and rebuilds the list.
 */
#include "project/ReviewDLG.h"

#include "app/latin1.h"

namespace {

wxString status_text(zov::ReviewKind k) {
    switch (k) {
        case zov::ReviewKind::Same:
            return UT("gleich wie im HD-Speicher");
        case zov::ReviewKind::Different:
            return UT("verschieden vom HD-Speicher");
        case zov::ReviewKind::New:
            return UT("nicht im HD-Speicher");
        // OnlyHd leaves the switch and gets the text after it, so the function returns a string on
        // every path.
        case zov::ReviewKind::OnlyHd:
            break;
    }
    return UT("nur im HD-Speicher, nicht auf der Diskette");
}

}  // namespace

ReviewDLG::ReviewDLG(wxWindow* parent, std::vector<zov::ReviewRow> r, bool show_after_read, Actions a)
    : wxDialog(parent, wxID_ANY, UT("Abgleich mit dem HD-Speicher"), wxDefaultPosition, wxSize(560, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rows(std::move(r)),
      actions_(std::move(a)) {
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    list->AppendColumn(UT("Name"), wxLIST_FORMAT_LEFT, 130);
    list->AppendColumn(UT("Typ"), wxLIST_FORMAT_LEFT, 120);
    list->AppendColumn(UT("Abgleich"), wxLIST_FORMAT_LEFT, 280);
    top->Add(list, 1, wxEXPAND | wxALL, 6);
    cb_show = new wxCheckBox(this, wxID_ANY, UT("Nach dem Einlesen einer Diskette anzeigen"));
    cb_show->SetValue(show_after_read);
    top->Add(cb_show, 0, wxLEFT | wxRIGHT, 6);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    bt_compare = new wxButton(this, wxID_ANY, UT("&Vergleichen"));
    bt_take = new wxButton(this, wxID_ANY, UT("In &HD übernehmen"));
    // With the id wxID_CANCEL, wxDialog itself closes on this button, so it needs no Bind below;
    // Escape takes the same way.
    bt_close = new wxButton(this, wxID_CANCEL, UT("&Schließen"));
    row->Add(bt_compare, 0, wxRIGHT, 6);
    row->Add(bt_take, 0, wxRIGHT, 6);
    row->AddStretchSpacer();
    row->Add(bt_close, 0);
    top->Add(row, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
    bt_compare->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { compare(); });
    bt_take->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { take(); });
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { update_buttons(); });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { update_buttons(); });
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { compare(); });
    SetEscapeId(wxID_CANCEL);
    // Must come after the buttons are created, because fill() ends in update_buttons(), which uses
    // them.
    fill();
}

void ReviewDLG::fill() {
    // Read before the list is cleared, as clearing loses the selection. On the constructor's call
    // the list is still empty and this is -1.
    const long keep = selected();
    list->DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) {
        const zov::ReviewRow& r = rows[i];
        // Rows are inserted in vector order and the list is never sorted, which keeps row number
        // and index equal.
        const long at =
            list->InsertItem(static_cast<long>(i), wxString(r.name.data(), wxConvISO8859_1, r.name.size()));
        list->SetItem(at, 1,
                      r.typ == 2   ? UT("Unterprogramm")
                      : r.typ == 1 ? UT("Programm")
                                   : UT("unbekannt"));
        list->SetItem(at, 2, status_text(r.kind));
        if (r.kind == zov::ReviewKind::Different) list->SetItemBackgroundColour(at, wxColour(255, 240, 170));
        if (r.kind == zov::ReviewKind::New) list->SetItemBackgroundColour(at, wxColour(200, 240, 200));
    }
    if (keep >= 0 && keep < list->GetItemCount()) select(keep);
    update_buttons();
}

void ReviewDLG::select(long row) {
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(row);
    update_buttons();
}

long ReviewDLG::selected() const { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void ReviewDLG::update_buttons() {
    const long s = selected();
    // Same is only a filler when nothing is selected; it also keeps rows from being indexed with
    // -1.
    const zov::ReviewKind k = s >= 0 ? rows[static_cast<size_t>(s)].kind : zov::ReviewKind::Same;
    bt_compare->Enable(s >= 0 && k == zov::ReviewKind::Different);
    bt_take->Enable(s >= 0 && (k == zov::ReviewKind::Different || k == zov::ReviewKind::New));
}

// Activating a list row also leads here, whatever the state of the button, so the kind is checked
// again.
void ReviewDLG::compare() {
    const long s = selected();
    if (s < 0 || rows[static_cast<size_t>(s)].kind != zov::ReviewKind::Different) return;
    if (actions_.compare) actions_.compare(rows[static_cast<size_t>(s)]);
}

void ReviewDLG::take() {
    const long s = selected();
    if (s < 0) return;
    // A reference, so that the new kind set below lands in rows and fill() shows it.
    zov::ReviewRow& r = rows[static_cast<size_t>(s)];
    if (r.kind != zov::ReviewKind::Different && r.kind != zov::ReviewKind::New) return;
    // If the callback is unset or returns false, the row keeps its kind and can be tried again.
    // After success fill() reselects the row, and as it is now Same both action buttons go grey.
    if (actions_.take && actions_.take(r)) {
        r.kind = zov::ReviewKind::Same;
        fill();
    }
}
