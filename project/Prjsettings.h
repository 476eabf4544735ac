#pragma once
// The project properties dialog: shows the open project's name, file count and path and lets
// the user change the name.
#include <wx/wx.h>
#include <wx/dialog.h>

class Prjproperties : public wxDialog {
  public:
    Prjproperties(wxWindow* parent, wxWindowID id = 1, const wxString& title = wxT("Projekteigenschaften"),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    virtual ~Prjproperties();

    void CreateGUIControls();
    void setprjname(const char* name);
    // The name field's text as Latin-1 bytes in a new[] buffer that the caller deletes.
    char* getPrjname();
    void setFiles(const char* files);
    void setPath(const char* path);
    // The project's size and whether it fits a 720k and a 1.44MB disk, one line each.
    void setSize(const wxString& text);
    void bt_okClick(wxCommandEvent& event);
    void bt_cancelClick(wxCommandEvent& event);
    void PrjpropertiesClose(wxCloseEvent& event);

    wxTextCtrl* txt_files;
    wxTextCtrl* txt_path;
    wxStaticText* WxStaticText4;
    wxStaticText* WxStaticText3;
    wxButton* bt_cancel;
    wxButton* bt_ok;
    wxTextCtrl* txtPrjName;
    wxStaticText* WxStaticText1;
    wxStaticText* WxStaticText5;
    wxTextCtrl* txt_size;

    enum {
        ID_WXSTATICTEXT1 = 1001,
        ID_TXTPRJNAME = 1004,
        ID_BT_OK = 1005,
        ID_BT_CANCEL = 1006,
        ID_WXSTATICTEXT3 = 1008,
        ID_WXSTATICTEXT4 = 1009,
        ID_TXT_PATH = 1012,
        ID_TXT_FILES = 1013,
        ID_WXSTATICTEXT5 = 1014,
        ID_TXT_SIZE = 1015,
    };

  private:
    DECLARE_EVENT_TABLE()
};
