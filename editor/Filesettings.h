#pragma once
// Properties of the open document: its name, where it lives, and the 20-character comment
// kept in its program header. OK writes the comment straight into the document's bytes.
#include <wx/wx.h>
#include <wx/dialog.h>

#include "app/zovtypes.h"

#include <functional>
#include <string>

class Filesettings : public wxDialog {
  public:
    Filesettings(wxWindow* parent, wxWindowID id = 1,
                 const wxString& title = wxString::FromUTF8("Dateieigenschaften"),
                 const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX);
    virtual ~Filesettings();

    char data[24];
    char name[12];
    char* bin;
    wxButton* WxButton1;
    wxButton* bt_ok;
    wxTextCtrl* txt_komment;
    wxTextCtrl* txt_pfad;
    wxTextCtrl* txt_name;
    wxStaticText* WxStaticText3;
    wxStaticText* WxStaticText2;
    wxStaticText* WxStaticText1;
    // Number of valid bytes behind `bin`: only bytes below it are read or written.
    int lenbin;
    // Asked on OK when the user changed an editable name (Latin-1 bytes as typed): false keeps the
    // dialog open with the name as it was, after the check said why. Without it a changed name
    // is not used.
    std::function<bool(const std::string& name)> name_check;

    enum {
        ID_WXSTATICTEXT1 = 1001,
        ID_WXSTATICTEXT2 = 1002,
        ID_WXSTATICTEXT3 = 1003,
        ID_TXT_NAME = 1004,
        ID_TXT_PFAD = 1005,
        ID_TXT_KOMMENT = 1006,
        ID_BT_OK = 1007,
        ID_WXBUTTON1 = 1008,
    };

    // Remembers the document's bytes and shows their comment. Without `len` the bytes are
    // taken to hold at least the whole comment field (bytes 0..20).
    void setBin(char* bin, int len = 21);
    void setName(const char* name);
    void setPath(const char* path);
    // The name becomes read-only; the comment is editable exactly when `kommentar` is true.
    void setReadonly(BOOL kommentar);

    void FilesettingsClose(wxCloseEvent& event);
    void bt_okClick(wxCommandEvent& event);
    void WxButton1Click(wxCommandEvent& event);

  private:
    std::string shown_name;  // the name as setName gave it
    void CreateGUIControls();
    DECLARE_EVENT_TABLE()
};
