#pragma once
// The renumbering dialog: start, step, which lines, jump targets. While the user chooses, it
// shows what renumbering the text would change and which N words it would leave as they are.
#include <wx/wx.h>

#include <string>

#include "editor/renumber.h"

class Satznummern : public wxDialog {
  public:
    // `text` is the editor's text as bytes; it is renumbered for the preview only.
    Satznummern(wxWindow* parent, const std::string& text);

    // The choice as options; false (with a German reason) when start or step is no number.
    bool options(zov::RenumberOptions& o, wxString* why = nullptr) const;
    // Recomputes the preview from the controls (also run on every change of a control).
    void update_preview();

    wxTextCtrl* txt_start;
    wxTextCtrl* txt_step;
    wxRadioBox* rb_mode;
    wxCheckBox* cb_targets;
    wxTextCtrl* txt_info;
    wxButton* bt_ok;
    wxButton* bt_cancel;
    zov::RenumberResult preview;  // the result for the current choice

  private:
    void OnOk(wxCommandEvent& event);
    const std::string& text_;
};
