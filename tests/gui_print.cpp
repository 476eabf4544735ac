// Printing in the real main window: Ctrl-P and the file menu's print commands, with the print
// dialog answered through the window's seam by a PDF file (the dialog's "Print to File"); the PDF
// is read back with pdftotext and must say what `zovdisk print` says of the same program. The
// print preview is opened through the menu and shows every page.
#include <wx/print.h>

#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

#include "editor/progfile.h"
#include "tests/support/deckel_part.h"
#include "tests/support/gui_fixture.h"

using namespace guitest;

namespace {

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The preview's own rendering of a page into a bitmap (a protected member of the toolkit's class).
struct PreviewPeek : wxPrintPreviewBase {
    static auto render() { return &PreviewPeek::RenderPageIntoBitmap; }
};

std::string g_pdf_target;
std::string answer_pdf(Project2Frm*) { return g_pdf_target; }

class PrintTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The pages carry the date: a fixed one makes the window's and zovdisk's comparable.
        setenv("SOURCE_DATE_EPOCH", "1765843200", 1);
    }
    void open_program(const std::string& name, const std::string& text, const std::string& comment) {
        std::string header(53, ' ');
        zov::write_comment(&header[0], 53, comment);
        const std::vector<unsigned char> bytes = zov::build_program_file(header.data(), 53, 1, text);
        spit(dir + "/" + name, std::string(bytes.begin(), bytes.end()));
        frm->file_open((dir + "/" + name).c_str());
        pump();
    }
    std::string pdftext(const std::string& pdf) {
        const std::string txt = pdf + ".txt";
        EXPECT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
        return slurp(txt);
    }
    int zovdisk(const std::string& args) {
        return std::system((std::string(ZOVDISK_PATH) + " " + args + " >/dev/null 2>&1").c_str());
    }
    // The frame's shortcut as the toolkit delivers the key press.
    bool press_ctrl(guint key) {
        return gtk_accel_groups_activate(G_OBJECT(frm->GetHandle()), key, GDK_CONTROL_MASK);
    }
};

std::string forty_thousand_lines() {
    std::string t = "%\nO4711 (TEIL)\nN10 T1 M6 ;FRAESER D10\nN20 G0 X0 Y0 Z5\n";
    for (int i = 5; i <= 40000; ++i) {
        if (i == 1000) {
            t += "N10000 G1 X1 ;";
            for (int k = 0; k < 30; ++k) t += "LANGE-ZEILE-" + std::to_string(k) + " ";
            t += "ENDE\n";
        } else {
            t += "N" + std::to_string(i * 10) + " G1 X" + std::to_string(i % 97) + " Y" + std::to_string(i % 53) +
                 " F800\n";
        }
    }
    return t;
}

TEST_F(PrintTest, CtrlPPrintsTheSameListingAsZovdisk) {
    makeframe();
    // Without a document there is nothing to list; the label can always be printed.
    EXPECT_FALSE(frm->GetMenuBar()->IsEnabled(Project2Frm::ID_MNU_DRUCKEN_1601));
    EXPECT_FALSE(frm->GetMenuBar()->IsEnabled(Project2Frm::ID_MNU_SEITENANSICHT_1604));
    EXPECT_TRUE(frm->GetMenuBar()->IsEnabled(Project2Frm::ID_MNU_ETIKETT_1603));

    open_program("TEIL_40K.prog", forty_thousand_lines(), "DECKEL SEITE 2");
    EXPECT_TRUE(frm->GetMenuBar()->IsEnabled(Project2Frm::ID_MNU_DRUCKEN_1601));
    frm->print_file_seam = answer_pdf;
    g_pdf_target = dir + "/fenster.pdf";
    ASSERT_TRUE(press_ctrl(GDK_KEY_p));
    pump();
    ASSERT_TRUE(exists(g_pdf_target));
    const std::string window = pdftext(g_pdf_target);
    ASSERT_EQ(zovdisk("print '" + dir + "/TEIL_40K.prog' -o '" + dir + "/zovdisk.pdf'"), 0);
    const std::string cli = pdftext(dir + "/zovdisk.pdf");
    EXPECT_TRUE(has(window, "Seite 1 von ")) << window.substr(0, 300);
    EXPECT_TRUE(has(window, "DECKEL SEITE 2"));
    EXPECT_TRUE(has(window, "40000"));
    EXPECT_TRUE(window == cli) << "the window's listing differs from zovdisk's:\n"
                               << window.substr(0, 400) << "\n----\n"
                               << cli.substr(0, 400);
    EXPECT_TRUE(has(std::string(frm->WxStatusBar1->GetStatusText(1).utf8_str()), "Seiten gedruckt"));

    // The print dialog cancelled: nothing is written.
    g_pdf_target = "";
    ::unlink((dir + "/fenster.pdf").c_str());
    send(frm, Project2Frm::ID_MNU_DRUCKEN_1601);
    EXPECT_FALSE(exists(dir + "/fenster.pdf"));
}

TEST_F(PrintTest, SetupSheetAndLabelThroughTheMenu) {
    // The disk read last: the floppy store the window opens at its start.
    const std::string deckel = testparts::kDeckel;
    std::string header(53, ' ');
    const std::vector<unsigned char> bytes = zov::build_program_file(header.data(), 53, 1, deckel);
    spit(dir + "/DECKEL.prog", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(zovdisk("format '" + dir + "/d.img' --size 1.44m"), 0);
    ASSERT_EQ(zovdisk("put '" + dir + "/d.img' '" + dir + "/DECKEL.prog'"), 0);
    ASSERT_EQ(zovdisk("read '" + dir + "/d.img' '" + dir + "/floppy.prj'"), 0);
    setconfig(wxT("Path"), wxString::FromUTF8(dir.c_str()));
    makeframe();
    frm->print_file_seam = answer_pdf;

    g_pdf_target = dir + "/etikett.pdf";
    send(frm, Project2Frm::ID_MNU_ETIKETT_1603);
    const std::string label = pdftext(g_pdf_target);
    EXPECT_TRUE(has(label, "DECKEL")) << label;
    EXPECT_TRUE(has(label, "Programm")) << label;
    EXPECT_TRUE(has(label, "1 Datei")) << label;

    frm->file_open((dir + "/DECKEL.prog").c_str());
    pump();
    g_pdf_target = dir + "/blatt.pdf";
    send(frm, Project2Frm::ID_MNU_EINRICHTEBLATT_1602);
    const std::string sheet = pdftext(g_pdf_target);
    ASSERT_EQ(zovdisk("print '" + dir + "/DECKEL.prog' --sheet -o '" + dir + "/blatt-cli.pdf'"), 0);
    EXPECT_TRUE(has(sheet, "Einrichteblatt")) << sheet;
    EXPECT_TRUE(has(sheet, "Bearbeitungszeit")) << sheet;
    EXPECT_TRUE(has(sheet, "Werkzeuge")) << sheet;
    EXPECT_TRUE(sheet == pdftext(dir + "/blatt-cli.pdf")) << sheet;

    // A file that cannot be written is said, and the window goes on.
    g_pdf_target = dir + "/fehlt/blatt.pdf";
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_EINRICHTEBLATT_1602),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("kann nicht geschrieben werden"));
}

TEST_F(PrintTest, PreviewShowsEveryPage) {
    makeframe();
    open_program("TEIL_40K.prog", forty_thousand_lines(), "");
    send(frm, Project2Frm::ID_MNU_SEITENANSICHT_1604);
    pump();
    wxPreviewFrame* shown = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* p = dynamic_cast<wxPreviewFrame*>(w)) shown = p;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(has(std::string(shown->GetTitle().utf8_str()), "Seitenansicht"));
    wxPrintPreviewBase* pv = nullptr;
    for (wxWindow* c : shown->GetChildren())
        if (auto* bar = dynamic_cast<wxPreviewControlBar*>(c)) pv = bar->GetPrintPreview();
    ASSERT_NE(pv, nullptr);
    EXPECT_GT(pv->GetMaxPage(), 500);
    EXPECT_EQ(pv->GetMinPage(), 1);
    // The page the preview shows has the listing on it, not a blank sheet.
    wxBitmap page(420, 594);
    ASSERT_TRUE((pv->*PreviewPeek::render())(page, 1));
    const wxImage img = page.ConvertToImage();
    long dark = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (img.GetRed(x, y) < 128) ++dark;
    EXPECT_GT(dark, 500) << "the previewed page is blank";
    for (int i = 0; i < 20; ++i) pump();
    // For a person to look at: a picture of the preview when asked for.
    if (const char* shots = std::getenv("ZOV_PRINT_SHOTS")) {
        wxMilliSleep(300);
        pump();
        std::system(("import -window root '" + std::string(shots) + "/seitenansicht.png'").c_str());
    }
    shown->Close(true);
    pump();
}

}  // namespace
