// The toolpath preview's command: menu "&Vorschau\tF5" and its tool button.
#include <wx/artprov.h>

#include "app/Project2Frm.h"
#include "editor/preview.h"

// Adds the menu item (first in "&Extras") and the tool button (last, after a separator); runs
// while the window's controls are made, before the tool bar is realized.
void Project2Frm::add_preview_controls(wxMenu* extras) {
    // The theme's print-preview picture where there is one.
    wxBitmap pic = wxArtProvider::GetBitmap(wxART_MAKE_ART_ID_FROM_STR("document-print-preview"), wxART_MENU,
                                            wxSize(16, 16));
    if (!pic.IsOk()) pic = wxArtProvider::GetBitmap(wxART_FIND, wxART_MENU, wxSize(16, 16));
    wxMenuItem* item =
        new wxMenuItem(extras, ID_MNU_VORSCHAU_1201, wxT("&Vorschau\tF5"),
                       wxString::FromUTF8("Zeigt den Werkzeugweg des Programmes"), wxITEM_NORMAL);
    item->SetBitmap(pic);
    extras->Insert(0, item);
    extras->InsertSeparator(1);
    WxToolBar1->AddSeparator();
    WxToolBar1->AddTool(ID_TBT_VORSCHAU_1202, wxEmptyString, pic, wxNullBitmap, wxITEM_NORMAL,
                        wxString::FromUTF8("Zeigt den Werkzeugweg des Programmes (F5)"), wxEmptyString);
}

void Project2Frm::Mnuvorschau1201Click(wxCommandEvent&) {
    ZXTRACE();
    vorschau();
}

// Opens the preview beside the editor, or brings it forward and redraws it at once.
void Project2Frm::vorschau() {
    ZXTRACE();
    if (!preview) {
        preview = new ToolpathPreview(this);  // reads the editor as it is made
    } else {
        preview->refresh_now();
    }
    preview->Show();
    preview->Raise();
}
