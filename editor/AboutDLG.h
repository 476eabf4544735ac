#pragma once
// The program's about box: name, version and a picture; closed with the close box.
#include <wx/wx.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>

// A floppy disk drawn in code, `size` × `size` pixels; the dialogs use it for their icons.
wxBitmap zov_floppy_picture(int size);
wxIcon zov_floppy_icon();

class AboutDLG : public wxDialog {
  public:
    AboutDLG(wxWindow* parent, wxWindowID id = 1,
             const wxString& title = wxString::FromUTF8("Info über Zov Floppy"),
             const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX);
    virtual ~AboutDLG();

    wxStaticBitmap* WxStaticBitmap1;
    wxStaticText* WxStaticText3;
    wxStaticText* WxStaticText2;
    wxStaticText* WxStaticText1;

    enum {
        ID_WXSTATICBITMAP1 = 1005,
        ID_WXSTATICTEXT3 = 1004,
        ID_WXSTATICTEXT2 = 1003,
        ID_WXSTATICTEXT1 = 1002,
    };

    void AboutDLGClose(wxCloseEvent& event);

  private:
    void CreateGUIControls();
    DECLARE_EVENT_TABLE()
};
