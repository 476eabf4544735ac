// The about box and the floppy picture shared by the dialogs.
#include "editor/AboutDLG.h"

#include <wx/dcmemory.h>

#include "app/Project2Frm.h"
#include "app/fit_texts.h"

// Works on a 32 by 32 grid that k scales to the wanted size, so the coordinates below are grid
// units. With size 96, k is 3 and the case runs from pixel 6 to pixel 90; with size 32, grid units
// and pixels are the same.
wxBitmap zov_floppy_picture(int size) {
    wxBitmap bmp(size, size, 24);
    wxMemoryDC dc(bmp);
    const double k = size / 32.0;
    // Adding 0.5 before the cut to int rounds to the nearest pixel, which holds for the
    // non-negative values used here: at size 16, px(19) is 9.5 + 0.5 = 10.
    auto px = [k](double v) { return static_cast<int>(v * k + 0.5); };
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The dark blue case with a cut corner at the top right.
    wxPoint body[] = {wxPoint(px(2), px(2)), wxPoint(px(26), px(2)), wxPoint(px(30), px(6)),
                      wxPoint(px(30), px(30)), wxPoint(px(2), px(30))};
    // Below size 16, px(1) comes out as 0, so wxMax keeps the outline at one pixel.
    dc.SetPen(wxPen(wxColour(10, 20, 60), wxMax(1, px(1))));
    dc.SetBrush(wxBrush(wxColour(30, 60, 140)));
    dc.DrawPolygon(5, body);
    // The metal shutter with its window.
    dc.SetPen(wxPen(wxColour(90, 90, 90)));
    dc.SetBrush(wxBrush(wxColour(200, 200, 205)));
    dc.DrawRectangle(px(8), px(2), px(14), px(10));
    dc.SetBrush(wxBrush(wxColour(30, 60, 140)));
    dc.DrawRectangle(px(16), px(4), px(4), px(6));
    // The white label.
    dc.SetPen(wxPen(wxColour(160, 160, 160)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(px(6), px(16), px(20), px(12));
    dc.SetPen(wxPen(wxColour(120, 120, 200)));
    for (int y = 19; y <= 25; y += 3) dc.DrawLine(px(8), px(y), px(24), px(y));
    // The bitmap has to be released from the memory DC before it is handed out, because wxWidgets
    // lets a bitmap be selected into one DC at a time.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

wxIcon zov_floppy_icon() {
    wxIcon icon;
    icon.CopyFromBitmap(zov_floppy_picture(32));
    return icon;
}

BEGIN_EVENT_TABLE(AboutDLG, wxDialog)
EVT_CLOSE(AboutDLG::AboutDLGClose)
END_EVENT_TABLE()

AboutDLG::AboutDLG(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                   const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style) {
    CreateGUIControls();
    // No buttons: Escape closes the box as its close box does.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Close() raises the close event, so Escape ends in AboutDLGClose too. Other keys must be
        // skipped, or the hook would swallow them.
        if (e.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            e.Skip();
    });
}

AboutDLG::~AboutDLG() {}

void AboutDLG::CreateGUIControls() {
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial"));

    WxStaticBitmap1 =
        new wxStaticBitmap(this, ID_WXSTATICBITMAP1, zov_floppy_picture(96), wxPoint(7, 8), wxSize(96, 96));
    WxStaticBitmap1->Enable(false);

    WxStaticText3 = new wxStaticText(this, ID_WXSTATICTEXT3, wxString::FromUTF8("© Zov Werkstatt"),
                                     wxPoint(112, 48), wxSize(87, 18), 0, wxT("WxStaticText3"));
    WxStaticText3->SetFont(font);

    WxStaticText2 = new wxStaticText(this, ID_WXSTATICTEXT2, wxT("Version:"), wxPoint(112, 24),
                                     wxSize(45, 18), 0, wxT("WxStaticText2"));
    WxStaticText2->SetFont(font);

    WxStaticText1 = new wxStaticText(this, ID_WXSTATICTEXT1, wxT("Zov Floppy"), wxPoint(112, 8),
                                     wxSize(55, 18), 0, wxT("WxStaticText1"));
    WxStaticText1->SetFont(font);

    SetTitle(wxString::FromUTF8("Info über Zov Floppy"));
    SetIcon(zov_floppy_icon());
    SetSize(wxSize(240, 146));
    Center(wxBOTH);

    // The version replaces the short placeholder first, because grow_to_fit_texts has to see the
    // final text.
    WxStaticText2->SetLabel(wxString::Format(wxT("Version: %s"), wxT(ZOV_VERSION)));
    grow_to_fit_texts(this);
}

void AboutDLG::AboutDLGClose(wxCloseEvent&) {
    // Ends the dialog whether it runs modally or not.
    SetReturnCode(wxID_CANCEL);
    // EndDialog ends the loop of a modal dialog and hides a modeless one; the object itself lives
    // on until its owner destroys it.
    EndDialog(wxID_CANCEL);
}
