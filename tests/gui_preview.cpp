// The toolpath preview in the real main window: opened by F5, the menu and the tool button;
// clicks, drags and the wheel on the drawing; the editor's cursor and edits.
#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include <gtk/gtk.h>

#include "editor/preview.h"
#include "editor/progfile.h"
#include "editor/toolpath.h"
#include "tests/support/deckel_part.h"
#include "tests/support/gui_fixture.h"

using namespace guitest;

namespace {

const char* const kPart = testparts::kDeckel;
constexpr int kLineN120 = 13;  // "N120 G1 Y5": the right edge, x 80 from y 55 down to 5
constexpr int kLineN90 = 10;   // the half-round lug

class PreviewTest : public GuiTest {
  protected:
    // A program file as the controller writes it, opened like the user opens one.
    void open_program(const std::string& name, const std::string& text) {
        std::string header(53, ' ');
        header[0] = '%';
        const std::vector<unsigned char> bytes = zov::build_program_file(header.data(), 53, 1, text);
        spit(dir + "/" + name, std::string(bytes.begin(), bytes.end()));
        frm->file_open((dir + "/" + name).c_str());
        pump();
    }
    // The frame's shortcuts as the toolkit delivers a key press.
    bool press(guint key) {
        return gtk_accel_groups_activate(G_OBJECT(frm->GetHandle()), key, (GdkModifierType)0);
    }
    // Lets timers run for `ms` milliseconds, or until `done` holds.
    template <class F>
    bool wait_for(F done, int ms = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pump(1);
            if (done()) return true;
            wxMilliSleep(10);
        }
        return done();
    }
    // The main window with the known part open, and its preview opened by F5 and laid out.
    ToolpathPreview* part_in_preview() {
        makeframe();
        open_program("DECKEL.prog", kPart);
        EXPECT_TRUE(press(GDK_KEY_F5));
        pump();
        ToolpathPreview* p = frm->preview;
        if (!p) return nullptr;
        EXPECT_TRUE(wait_for([&] { return p->canvas->GetClientSize().y > 100; }));
        p->canvas->fit();
        pump();
        return p;
    }
    wxString selected() {
        long from = 0, to = 0;
        frm->txt_edit->GetSelection(&from, &to);
        return frm->txt_edit->GetRange(from, to);
    }
    // Where a model point of the current view is on the screen.
    wxPoint screen_of(ToolpathCanvas* c, double x, double y) {
        const zov::Point2 p = c->transform().to_screen({x, y});
        return c->ClientToScreen(
            wxPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))));
    }
    void click_at(wxPoint p) {
        wxUIActionSimulator sim;
        sim.MouseMove(p);
        pump();
        sim.MouseClick();
        pump();
    }
    // What the canvas shows on the screen, read back from the X server.
    wxImage on_screen(ToolpathCanvas* c) {
        const wxSize s = c->GetClientSize();
        GdkPixbuf* pb = gdk_pixbuf_get_from_window(c->GTKGetDrawingWindow(), 0, 0, s.x, s.y);
        if (!pb) return wxImage();
        wxImage img(s.x, s.y);
        const int stride = gdk_pixbuf_get_rowstride(pb), n = gdk_pixbuf_get_n_channels(pb);
        const guchar* px = gdk_pixbuf_get_pixels(pb);
        for (int y = 0; y < s.y; ++y)
            for (int x = 0; x < s.x; ++x) {
                const guchar* p = px + y * stride + x * n;
                img.SetRGB(x, y, p[0], p[1], p[2]);
            }
        g_object_unref(pb);
        return img;
    }
    // The same view drawn whole, at once, off the screen.
    wxImage drawn_whole(ToolpathCanvas* c) {
        const wxSize s = c->GetClientSize();
        wxBitmap bmp(s.x, s.y, 24);
        {
            wxMemoryDC dc(bmp);
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
            c->draw(*gc, s.x, s.y);
        }
        return bmp.ConvertToImage();
    }
    // Share of the pixels that differ clearly.
    static double pixels_differing(const wxImage& a, const wxImage& b) {
        if (!a.IsOk() || a.GetSize() != b.GetSize()) return 1;
        long n = 0;
        const unsigned char *p = a.GetData(), *q = b.GetData();
        const long count = static_cast<long>(a.GetWidth()) * a.GetHeight();
        for (long i = 0; i < 3 * count; i += 3)
            n += std::abs(p[i] - q[i]) > 60 || std::abs(p[i + 1] - q[i + 1]) > 60 ||
                 std::abs(p[i + 2] - q[i + 2]) > 60;
        return static_cast<double>(n) / count;
    }
    // Share of 8 x 8 cells where one image has ink (anything clearly not white) and the other none:
    // a blurred picture agrees, one moved to the wrong place does not.
    static double cells_differing(const wxImage& a, const wxImage& b) {
        if (!a.IsOk() || a.GetSize() != b.GetSize()) return 1;
        auto ink = [](const wxImage& m, int cx, int cy) {
            for (int y = cy; y < std::min(cy + 8, m.GetHeight()); ++y)
                for (int x = cx; x < std::min(cx + 8, m.GetWidth()); ++x)
                    if (m.GetRed(x, y) + m.GetGreen(x, y) + m.GetBlue(x, y) < 3 * 200) return true;
            return false;
        };
        long cells = 0, differ = 0;
        for (int y = 0; y < a.GetHeight(); y += 8)
            for (int x = 0; x < a.GetWidth(); x += 8, ++cells) differ += ink(a, x, y) != ink(b, x, y);
        return static_cast<double>(differ) / cells;
    }
};

// A spiral of 10,000 short moves: large enough to be drawn in many slices, and without the
// repeating pattern that would let a picture shifted by a period look right.
std::string spiral_program() {
    std::string t = "N10 G90 G0 X5 Y0 Z2\nN20 G1 Z-1 F300\n";
    char line[64];
    for (int i = 1; i <= 10000; ++i) {
        const double a = i * 0.05, r = 5 + 0.012 * i;
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f\n", r * std::cos(a), r * std::sin(a) * 0.7);
        t += line;
    }
    return t + "G0 Z50\nM30\n";
}

TEST_F(PreviewTest, OpensWithF5MenuAndToolButtonAndShowsLimits) {
    makeframe();
    wxMenuItem* item = frm->WxMenuBar1->FindItem(Project2Frm::ID_MNU_VORSCHAU_1201);
    ASSERT_TRUE(item);
    EXPECT_EQ(wxT("&Vorschau\tF5"), item->GetItemLabel());
    EXPECT_TRUE(item->GetBitmap().IsOk());
    // With no document there is nothing to draw: the item, F5 and the button do nothing.
    EXPECT_FALSE(item->IsEnabled());
    EXPECT_FALSE(frm->WxToolBar1->GetToolEnabled(Project2Frm::ID_TBT_VORSCHAU_1202));
    press(GDK_KEY_F5);
    pump();
    EXPECT_FALSE(frm->preview);

    open_program("DECKEL.prog", kPart);
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_TRUE(frm->WxToolBar1->GetToolEnabled(Project2Frm::ID_TBT_VORSCHAU_1202));
    send(frm, Project2Frm::ID_MNU_VORSCHAU_1201);
    pump();
    ASSERT_TRUE(frm->preview);
    ToolpathPreview* p = frm->preview;
    EXPECT_EQ(wxT("Vorschau - DECKEL.prog"), p->GetTitle());
    EXPECT_EQ(16u, p->path().segments.size());
    EXPECT_EQ(wxString::FromUTF8("X -10.000…80.000  Y 0.000…70.000  Z -10.000…50.000 mm"),
              p->status->GetStatusText(0));
    EXPECT_EQ(wxT("Vorschubweg 320.832 mm, Eilgangweg 115.170 mm"), p->status->GetStatusText(1));
    EXPECT_EQ(wxString::FromUTF8("nicht ausgewertet: 8 Wörter, z. B. %, O0815, T1"), p->notes->GetLabel());
    // Beside the editor: it leaves the tree of stores free.
    EXPECT_GE(p->GetScreenRect().GetLeft(), frm->txt_edit->GetScreenRect().GetLeft());
    // The tool button brings the same window forward; nothing is opened twice.
    send(frm, Project2Frm::ID_TBT_VORSCHAU_1202);
    pump();
    EXPECT_EQ(p, frm->preview);
    // Closing the document empties the drawing.
    frm->close_file();
    ASSERT_TRUE(wait_for([&] { return !p->path().has_start(); }));
    EXPECT_EQ(wxT("Vorschau"), p->GetTitle());
    EXPECT_TRUE(closeframe());
}

TEST_F(PreviewTest, ClickSelectsTheLineAndTheCursorHighlightsTheSegment) {
    ToolpathPreview* p = part_in_preview();
    ASSERT_TRUE(p);
    ToolpathCanvas* c = p->canvas;

    // A click a little beside the right edge selects "N120 G1 Y5" in the editor.
    wxPoint edge = screen_of(c, 80, 30);
    click_at(edge + wxPoint(2, 0));
    EXPECT_EQ(wxT("N120 G1 Y5"), selected());
    size_t first = 0, last = 0;
    p->path().segments_of_line(kLineN120, first, last);
    EXPECT_EQ(static_cast<long>(first), c->highlight());
    // A click on the lug's top selects its arc.
    click_at(screen_of(c, 40, 70));
    EXPECT_EQ(wxT("N90 G2 X50 Y60 I10 J0"), selected());
    // A click where nothing is drawn leaves the selection.
    click_at(screen_of(c, 20, 30));
    EXPECT_EQ(wxT("N90 G2 X50 Y60 I10 J0"), selected());

    // Moving the editor's cursor highlights the segment of its line.
    frm->txt_edit->SetInsertionPoint(frm->txt_edit->XYToPosition(3, kLineN120));
    p->path().segments_of_line(kLineN120, first, last);
    ASSERT_TRUE(wait_for([&] { return c->highlight() == static_cast<long>(first); }));
    // A line without a move marks where the tool stands: after the last move before it.
    frm->txt_edit->SetInsertionPoint(frm->txt_edit->XYToPosition(0, 21));  // N200 M30
    ASSERT_TRUE(wait_for([&] { return c->highlight() == -1; }));
    EXPECT_EQ(static_cast<long>(p->path().segments.size()) - 1, c->position());
    EXPECT_TRUE(closeframe());
}

TEST_F(PreviewTest, WheelZoomsAtTheMouseDragPansEinpassenFitsViewsSwitch) {
    ToolpathPreview* p = part_in_preview();
    ASSERT_TRUE(p);
    ToolpathCanvas* c = p->canvas;
    const zov::ViewTransform fitted = c->transform();

    // One notch of the wheel over the lug zooms in and keeps the lug under the mouse.
    const zov::Point2 lug = fitted.to_screen({40, 70});
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(c);
    wheel.m_x = static_cast<int>(lug.x);
    wheel.m_y = static_cast<int>(lug.y);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    c->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_NEAR(fitted.scale * 1.25, c->transform().scale, 1e-9);
    const zov::Point2 m = c->transform().to_model(wheel.m_x, wheel.m_y);
    const zov::Point2 m0 = fitted.to_model(wheel.m_x, wheel.m_y);
    EXPECT_NEAR(m0.x, m.x, 1e-9);
    EXPECT_NEAR(m0.y, m.y, 1e-9);

    // Dragging moves the drawing with the mouse and selects nothing.
    frm->txt_edit->SetSelection(0, 0);
    const zov::ViewTransform before = c->transform();
    const wxPoint from = c->ClientToScreen(wxPoint(100, 100));
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    pump();
    sim.MouseDown();
    pump();
    for (int i = 1; i <= 5; ++i) {
        sim.MouseMove(from + wxPoint(10 * i, 6 * i));
        pump();
    }
    sim.MouseUp();
    pump();
    EXPECT_NEAR(before.ox + 50, c->transform().ox, 1e-9);
    EXPECT_NEAR(before.oy + 30, c->transform().oy, 1e-9);
    EXPECT_EQ(wxEmptyString, selected());

    // "Einpassen" shows it whole again.
    wxCommandEvent fit(wxEVT_BUTTON, p->fit_button->GetId());
    fit.SetEventObject(p->fit_button);
    p->fit_button->GetEventHandler()->ProcessEvent(fit);
    EXPECT_DOUBLE_EQ(fitted.scale, c->transform().scale);
    EXPECT_DOUBLE_EQ(fitted.ox, c->transform().ox);

    // XZ: the side view shows the plunges down to Z -10 and the rise to Z 50.
    p->view_buttons[1]->SetValue(true);
    wxCommandEvent radio(wxEVT_RADIOBUTTON, p->view_buttons[1]->GetId());
    radio.SetEventObject(p->view_buttons[1]);
    p->view_buttons[1]->GetEventHandler()->ProcessEvent(radio);
    EXPECT_EQ(zov::View::XZ, c->view());
    EXPECT_DOUBLE_EQ(-10, c->projection().limits.y0);
    EXPECT_DOUBLE_EQ(50, c->projection().limits.y1);
    // Fitted anew: the whole height of the side view is inside the window.
    const int h = c->GetClientSize().y;
    EXPECT_GE(c->transform().to_screen({0, 50}).y, 0);
    EXPECT_LE(c->transform().to_screen({0, -10}).y, h);
    pump();
    EXPECT_GT(c->last_runs().segments_drawn, 0u);
    EXPECT_TRUE(closeframe());
}

TEST_F(PreviewTest, FollowsEditsAfterAPauseInTyping) {
    ToolpathPreview* p = part_in_preview();
    ASSERT_TRUE(p);
    const int rebuilds = p->rebuilds;
    p->canvas->zoom_at(100, 100, 1.25);  // the user's own view
    const zov::ViewTransform view = p->canvas->transform();

    // Typing a new block key by key: no redraw while the keys come.
    frm->txt_edit->SetInsertionPointEnd();
    for (char ch : std::string("N210 G1 X120\n")) {
        frm->txt_edit->WriteText(wxString(ch));
        pump(1);
    }
    EXPECT_EQ(rebuilds, p->rebuilds);
    // Once typing pauses the path follows, once, and the user's view stays.
    ASSERT_TRUE(wait_for([&] { return p->rebuilds > rebuilds; }));
    EXPECT_EQ(rebuilds + 1, p->rebuilds);
    EXPECT_NEAR(120, p->path().max.x, 1e-9);
    EXPECT_EQ(23, p->path().segments.back().line);
    EXPECT_DOUBLE_EQ(view.scale, p->canvas->transform().scale);

    // A block the machine would refuse is named above the drawing with its line.
    frm->txt_edit->WriteText(wxT("G2 X300 Y0 R5\n"));
    ASSERT_TRUE(wait_for([&] { return p->path().problems.size() == 1; }));
    EXPECT_TRUE(p->notes->GetLabel().StartsWith(wxString::FromUTF8("1 Problem: Zeile 25: Radius zu klein")))
        << p->notes->GetLabel();

    // Another document is shown whole (its unsaved edits are no matter here).
    frm->changed = 0;
    open_program("KLEIN.prog", "G0 X0 Y0\nG1 X1 Y1\n");
    ASSERT_TRUE(wait_for([&] { return p->path().segments.size() == 1; }));
    EXPECT_EQ(wxT("Vorschau - KLEIN.prog"), p->GetTitle());
    EXPECT_GT(p->canvas->transform().scale, view.scale * 10);
    EXPECT_TRUE(closeframe());
}

TEST_F(PreviewTest, PanAndZoomAnswerAtOnceAndTheSharpPictureFollows) {
    makeframe();
    open_program("SPIRALE.prog", spiral_program());
    ASSERT_TRUE(press(GDK_KEY_F5));
    ToolpathPreview* p = frm->preview;
    ASSERT_TRUE(p);
    ToolpathCanvas* c = p->canvas;
    ASSERT_TRUE(wait_for([&] { return c->GetClientSize().y > 100 && c->painted_sharp(); }, 10000));
    // The picture drawn in slices is what one uninterrupted drawing gives.
    EXPECT_LT(pixels_differing(on_screen(c), drawn_whole(c)), 0.002);

    // A wheel notch away from the middle: the repaint that answers it comes before the new picture
    // is drawn, and shows the old one scaled about the mouse.
    const zov::ViewTransform fitted = c->transform();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(c);
    wheel.m_x = c->GetClientSize().x / 3;
    wheel.m_y = c->GetClientSize().y / 3;
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    c->GetEventHandler()->ProcessEvent(wheel);
    c->Update();
    EXPECT_FALSE(c->sharp());
    EXPECT_NEAR(fitted.scale * 1.25, c->transform().scale, 1e-9);
    const wxImage standin = on_screen(c);
    // The new picture is drawn a slice per turn of the idle loop, so input is taken between
    // slices: one turn does not finish it and asks for another.
    wxIdleEvent idle;
    c->ProcessWindowEvent(idle);
    EXPECT_TRUE(idle.MoreRequested());
    EXPECT_FALSE(c->sharp());
    // Input while the picture is being drawn is taken at once: a second notch.
    c->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_NEAR(fitted.scale * 1.25 * 1.25, c->transform().scale, 1e-9);
    ASSERT_TRUE(wait_for([&] { return c->painted_sharp(); }, 10000));
    EXPECT_LT(pixels_differing(on_screen(c), drawn_whole(c)), 0.002);
    // The stand-in was the first notch's view: drawn whole there, it shows the same shapes.
    wxMouseEvent back(wheel);
    back.m_wheelRotation = -120;
    c->GetEventHandler()->ProcessEvent(back);
    ASSERT_TRUE(wait_for([&] { return c->painted_sharp(); }, 10000));
    const double scaled_off = cells_differing(standin, drawn_whole(c));
    EXPECT_LT(scaled_off, 0.03);

    // Dragging: each move is answered by moving the picture; after the drag the sharp one.
    const wxImage before = on_screen(c);
    const wxPoint from = c->ClientToScreen(wxPoint(c->GetClientSize().x / 2, c->GetClientSize().y / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    pump();
    sim.MouseDown();
    pump();
    sim.MouseMove(from + wxPoint(30, 20));
    pump(1);
    c->Update();
    const wxImage moved = on_screen(c);
    sim.MouseUp();
    pump();
    ASSERT_TRUE(wait_for([&] { return c->painted_sharp(); }, 10000));
    EXPECT_LT(pixels_differing(on_screen(c), drawn_whole(c)), 0.002);
    // While dragging, the picture stood 30, 20 pixels further: what was under the mouse moved with it.
    const wxImage shifted = before.GetSubImage(wxRect(0, 0, before.GetWidth() - 30, before.GetHeight() - 20));
    const wxImage moved_part =
        moved.GetSubImage(wxRect(30, 20, moved.GetWidth() - 30, moved.GetHeight() - 20));
    EXPECT_LT(cells_differing(shifted, moved_part), 0.03);
    // Not what a picture that stayed would show.
    EXPECT_GT(cells_differing(before, moved), 0.05) << scaled_off;
    EXPECT_TRUE(closeframe());
}

// CAM output with spaces in words and a G92 start, the machining time at the rapid rate of the
// settings, the tool list beside the drawing, and moves outside the travel limits named in red.
TEST_F(PreviewTest, TimeToolsAndTravelLimitsFromTheSettings) {
    makeframe();
    frm->settings->Write(wxT("Eilgang"), wxT("2000"));
    frm->settings->Write(wxT("VerfahrwegX"), wxT("0..500"));
    // 600 mm rapid at 2000 mm/min = 18 s, 100 mm feed at F100 = 60 s, dwell 2 s: 1:20.
    open_program("ZEIT.prog",
                 "G0 X 100 Y0 Z0\nG92 X0\n(PLANFRAESER D50)\nT 7 M6\nG0 X 600\nG1 Y 100 F 100\nG4 X2\n"
                 "(BOHRER D5)\nT8 M6\nM30\n");
    ASSERT_TRUE(press(GDK_KEY_F5));
    pump();
    ToolpathPreview* p = frm->preview;
    ASSERT_TRUE(p);
    EXPECT_EQ(wxT("Bearbeitungszeit 0:01:20"), p->status->GetStatusText(2));
    EXPECT_EQ(wxT("X 100.000\u2026700.000  Y 0.000\u2026100.000  Z 0.000\u20260.000 mm"), p->status->GetStatusText(0));
    ASSERT_TRUE(p->tools->IsShown());
    ASSERT_EQ(2, p->tools->GetItemCount());
    EXPECT_EQ(wxT("T7"), p->tools->GetItemText(0, 0));
    EXPECT_EQ(wxT("4"), p->tools->GetItemText(0, 1));
    EXPECT_EQ(wxT("0:01:00"), p->tools->GetItemText(0, 2));
    EXPECT_EQ(wxT("PLANFRAESER D50"), p->tools->GetItemText(0, 4));
    EXPECT_EQ(wxT("BOHRER D5"), p->tools->GetItemText(1, 4));
    // Two moves beyond X 500 (the G92 offset counts): named in red above the drawing.
    EXPECT_TRUE(p->notes->GetLabel().StartsWith(wxString::FromUTF8("2 Bewegungen außerhalb des Verfahrwegs: Zeile 5")))
        << p->notes->GetLabel();
    // A click on a tool selects its line in the editor.
    ASSERT_TRUE(wait_for([&] { return p->tools->GetClientSize().y > 40; }));
    wxRect r;
    ASSERT_TRUE(p->tools->GetItemRect(1, r));
    click_at(p->tools->ClientToScreen(r.GetPosition() + wxPoint(10, r.height / 2)));
    ASSERT_TRUE(wait_for([&] { return selected() == wxT("T8 M6"); })) << selected();

    // The fitted drawing leaves the scale bar's strip free: the path (and an X axis along its
    // lower edge) stays above the scale label.
    p->canvas->fit();
    const zov::Point2 low = p->canvas->transform().to_screen({0, p->canvas->projection().limits.y0});
    EXPECT_LT(low.y, p->canvas->GetClientSize().y - 40);
    EXPECT_TRUE(closeframe());
}

}  // namespace
