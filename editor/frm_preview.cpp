// The toolpath preview's command: menu "&Vorschau\tF5" and its tool button (rows of the command table).
#include "app/Project2Frm.h"
#include "editor/preview.h"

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
