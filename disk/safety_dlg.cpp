/*
 * Shows the safety copies of one folder in a list and hands the picked one back as a full path.
 * The constructor takes the listing once and fills the list box with base names in the same order,
 * so a row number is also an index into `copies`. The button and a double-click both lead to
 * bt_openClick, which stores the path before it ends the dialog.
 */
#include "disk/safety_dlg.h"
#include "app/latin1.h"

#include <wx/artprov.h>

#include <sys/stat.h>

#include "app/paths.h"
#include "app/strutil.h"
#include "app/zxLog.h"
#include "disk/safety.h"

namespace {}  // namespace

BEGIN_EVENT_TABLE(safety_dlg, wxDialog)
EVT_BUTTON(wxID_OPEN, safety_dlg::bt_openClick)
EVT_LISTBOX_DCLICK(wxID_ANY, safety_dlg::bt_openClick)
END_EVENT_TABLE()

safety_dlg::safety_dlg(wxWindow* parent, const std::string& folder)
    : wxDialog(parent, wxID_ANY, UT("Sicherungen"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    ZXTRACE();
    SetIcon(wxArtProvider::GetIcon(wxART_FLOPPY, wxART_FRAME_ICON));
    copies = zov::list_safety_copies(folder);
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, UT("Ordner: ") + path_text(folder)), 0, wxALL, 6);
    lb_copies = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(520, 260));
    for (const std::string& c : copies) {
        lb_copies->Append(path_text(zov::base_name(c)));
    }
    // This placeholder row has no entry in `copies`. The button stays disabled then, but a
    // double-click still reaches bt_openClick, which therefore returns early when `copies` is
    // empty.
    if (copies.empty()) lb_copies->Append(UT("(keine Sicherungen vorhanden)"));
    top->Add(lb_copies, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    bt_open = new wxButton(this, wxID_OPEN, UT("Öffnen"));
    bt_open->Enable(!copies.empty());
    buttons->Add(bt_open, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, UT("Schließen")), 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);
    if (!copies.empty()) lb_copies->SetSelection(0);
    Centre();
}

void safety_dlg::bt_openClick(wxCommandEvent&) {
    ZXTRACE();
    const int sel = lb_copies->GetSelection();
    if (copies.empty() || sel == wxNOT_FOUND) return;
    chosen = copies[static_cast<size_t>(sel)];
    // Ends the modal loop; a test that answers ShowModal itself reads the return code instead.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
