#pragma once
// "Sicherungen": the safety copies kept before disks were overwritten, newest first. "Öffnen"
// ends the dialog with wxID_OK and the chosen copy in `chosen`; the caller reads it like a disk.
#include <wx/wx.h>

#include <string>
#include <vector>

class safety_dlg : public wxDialog {
  public:
    safety_dlg(wxWindow* parent, const std::string& folder);

    std::vector<std::string> copies;  // full paths, newest first
    std::string chosen;
    wxListBox* lb_copies;
    wxButton* bt_open;

    void bt_openClick(wxCommandEvent& event);

  private:
    DECLARE_EVENT_TABLE()
};
