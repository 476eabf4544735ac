// Fixed-position dialogs and texts longer than the room they were given: the control grows, its
// neighbours on the row move, boxes and the dialog widen; in German every dialog keeps its layout.
#include "tests/support/gui_fixture.h"

#include <wx/statbox.h>

#include <functional>
#include <map>
#include <string>

#include "app/fit_texts.h"
#include "tests/support/english_check.h"
#include "app/latin1.h"
#include "disk/laufwerk_ch.h"
#include "editor/AboutDLG.h"
#include "editor/AppSettings.h"
#include "editor/Filesettings.h"
#include "project/Prjsettings.h"

using namespace guitest;

namespace {

std::string S(const wxString& s) { return std::string(s.utf8_str()); }

wxRect shifted(wxRect r, int dx) {
    r.x += dx;
    return r;
}

std::map<wxWindow*, wxRect> rects(wxWindow* d) {
    std::map<wxWindow*, wxRect> out;
    for (wxWindow* w : d->GetChildren()) out[w] = w->GetRect();
    return out;
}

TEST_F(GuiTest, ALongTextGrowsItsControlAndMovesItsRow) {
    makeframe();
    wxDialog* d =
        new wxDialog(frm, wxID_ANY, "Probe", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    d->SetClientSize(330, 160);
    wxStaticBox* box = new wxStaticBox(d, wxID_ANY, "Box", wxPoint(8, 8), wxSize(200, 90));
    wxStaticText* label = new wxStaticText(d, wxID_ANY, "x", wxPoint(16, 30), wxSize(40, 18));
    label->SetLabel("A label much longer than the room it was given");
    label->SetSize(40, 18);  // as a dialog laid out for a short text leaves it
    wxTextCtrl* field = new wxTextCtrl(d, wxID_ANY, "", wxPoint(60, 28), wxSize(120, 22));
    wxCheckBox* fits = new wxCheckBox(d, wxID_ANY, "ok", wxPoint(16, 60), wxSize(120, 22));
    wxButton* beside = new wxButton(d, wxID_ANY, "B", wxPoint(220, 20), wxSize(90, 26));
    wxButton* below = new wxButton(d, wxID_ANY, "C", wxPoint(8, 120), wxSize(90, 26));
    const auto before = rects(d);
    // A label needs the width of its text in its own font.
    const int text = label->GetTextExtent(label->GetLabel()).x;
    const int grow = text - 40;
    ASSERT_GT(grow, 0);

    grow_to_fit_texts(d);

    EXPECT_EQ(text, label->GetSize().x);
    EXPECT_EQ(before.at(label).GetPosition(), label->GetPosition());
    // The field on the label's row moves by as much; the check box on the next row stays.
    EXPECT_EQ(shifted(before.at(field), grow), field->GetRect());
    EXPECT_EQ(before.at(fits), fits->GetRect());
    // The box keeps the room it left right of its widest content (28 px), and the button right
    // of the box, on the box's rows, moves with it; the button below stays.
    EXPECT_EQ(field->GetRect().GetRight() + 28, box->GetRect().GetRight());
    EXPECT_EQ(before.at(box).GetPosition(), box->GetPosition());
    const int box_grow = box->GetSize().x - 200;
    EXPECT_EQ(shifted(before.at(beside), box_grow), beside->GetRect());
    EXPECT_EQ(before.at(below), below->GetRect());
    // The dialog holds all, with the margin it had on the right (20 px).
    EXPECT_EQ(beside->GetRect().GetRight() + 1 + 20, d->GetClientSize().x);
    EXPECT_EQ(160, d->GetClientSize().y);

    // Once everything fits, a second call changes nothing.
    const auto after = rects(d);
    const wxSize size = d->GetClientSize();
    grow_to_fit_texts(d);
    EXPECT_EQ(after, rects(d));
    EXPECT_EQ(size, d->GetClientSize());
    d->Destroy();
    pump();
}

laufwerk_ch* drive_dialog(Project2Frm* f) {
    send(f, ID_MNU_LAUFWERKWAEHLEN_1006);
    for (wxWindow* w : wxTopLevelWindows)
        if (laufwerk_ch* d = dynamic_cast<laufwerk_ch*>(w)) return d;
    return nullptr;
}

// With the German texts every fixed-position dialog has the size it was laid out with, and each
// text already has its room, so the widening finds nothing to do.
TEST_F(GuiTest, GermanDialogsKeepTheirLayout) {
    makeframe();
    struct Case {
        const char* name;
        std::function<wxDialog*()> make;
        wxSize size;
    };
    const Case cases[] = {
        {"Laufwerk wählen", [&]() -> wxDialog* { return drive_dialog(frm); }, wxSize(320, 199)},
        {"Einstellungen", [&]() -> wxDialog* { return new AppSettings(frm); }, wxSize(320 + 307, 553)},
        {"Dateieigenschaften", [&]() -> wxDialog* { return new Filesettings(frm); }, wxSize(320, 182)},
        {"Projekteigenschaften", [&]() -> wxDialog* { return new Prjproperties(frm); }, wxSize(320, 266)},
        {"Info", [&]() -> wxDialog* { return new AboutDLG(frm); }, wxSize(240, 146)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxDialog* d = c.make();
        ASSERT_TRUE(d);
        EXPECT_EQ(c.size, d->GetSize());
        const auto before = rects(d);
        const wxSize client = d->GetClientSize();
        grow_to_fit_texts(d);
        for (const auto& r : before) EXPECT_EQ(r.second, r.first->GetRect()) << S(r.first->GetLabel());
        EXPECT_EQ(client, d->GetClientSize());
        d->Destroy();
        pump();
    }
}

// The detector the English walks use: catalogue texts, umlauts and German words are found in
// every kind of place a user reads; data passed in as allowed is not.
TEST_F(GuiTest, TheGermanDetectorFindsGermanWhereverItIsShown) {
    makeframe();
    english_check::Detector german;
    ASSERT_GT(german.catalogue_size(), 20u);
    struct Case {
        const char* text;
        bool is_german;
    } const cases[] = {
        {"Cancel", false},        {"Abbrechen", true},     {"&Abbrechen", true},
        {"Size: 3 KB", false},    {"Größe", true},         {"Datei laden", true},
        {"Save the file", false}, {"Die Diskette", true},  {"1.44MB", false},
        {"Demo.prj", false},      {"Grösse.prj", false},   {"Programm", true},
        {"Program", false},       {"Kopieren nach", true}, {"", false},
    };
    german.allow("Grösse.prj");
    for (const Case& c : cases)
        EXPECT_EQ(c.is_german, german.is_german(wxString::FromUTF8(c.text))) << c.text;

    wxDialog* d = new wxDialog(frm, wxID_ANY, "Settings");
    new wxStaticText(d, wxID_ANY, "Path:");
    new wxButton(d, wxID_ANY, "Abbrechen");
    wxCheckBox* cb = new wxCheckBox(d, wxID_ANY, "Verify");
    cb->SetToolTip(wxString::FromUTF8("Prüft nach dem Schreiben"));
    const wxString items[] = {"English", "Deutsch ist schön"};
    new wxChoice(d, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, items);
    wxListCtrl* list = new wxListCtrl(d, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    list->AppendColumn("Name");
    list->AppendColumn(wxString::FromUTF8("Größe"));
    new wxStaticBox(d, wxID_ANY, "Vorlagen");
    const std::string found = german.report(d);
    EXPECT_EQ(std::string::npos, found.find("Path:"));
    EXPECT_EQ(std::string::npos, found.find("Verify\n"));
    for (const char* g : {"Abbrechen", "nach dem Schreiben", "Deutsch ist", "Größe", "Vorlagen"})
        EXPECT_NE(std::string::npos, found.find(g)) << g << "\n" << found;
    d->Destroy();

    wxMenu menu;
    menu.Append(wxID_ANY, "&Open", wxString::FromUTF8("Öffnet die Datei"));
    menu.Append(wxID_ANY, "&Close", "Closes the file");
    const std::string menu_found = german.report(&menu, "popup");
    EXPECT_NE(std::string::npos, menu_found.find("popup > Open (help)")) << menu_found;
    EXPECT_EQ(std::string::npos, menu_found.find("Close")) << menu_found;
    // The main window in German is all German: its menus, tool tips and tree are found.
    const std::string window = german.report(frm);
    for (const char* g : {"menu Datei", "tool tip", "Dateien"})
        EXPECT_NE(std::string::npos, window.find(g)) << g;
    pump();
}

}  // namespace
