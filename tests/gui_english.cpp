// The window under "Sprache" = "en": the setting is read at the start, before the first window,
// so this program starts with a configuration that chooses English.
#include "tests/support/gui_fixture.h"

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/i18n.h"
#include "app/latin1.h"
#include "editor/AppSettings.h"
#include "tests/support/english_check.h"

using namespace guitest;

namespace {

// Runs before main: the configuration the program's start reads says English.
const bool english_configured = english_check::configure_english_start();

class EnglishTest : public GuiTest {};

}  // namespace

template <>
class wxExpectModal<AppSettings> : public wxExpectModalBase<AppSettings> {
  protected:
    int OnInvoked(AppSettings* d) const override {
        EXPECT_EQ("English", d->ch_language->GetStringSelection());
        return wxID_CANCEL;
    }
};

TEST_F(EnglishTest, TheChosenLanguageReachesTheToolkitAndTheCatalogue) {
    ASSERT_TRUE(english_configured);
    EXPECT_EQ("en", zov::language());
    // The toolkit's stock texts are English.
    EXPECT_EQ("Cancel", wxStripMenuCodes(wxGetStockLabel(wxID_CANCEL)));
    EXPECT_EQ("Yes", wxStripMenuCodes(wxGetStockLabel(wxID_YES)));
    // The program's catalogue is found from the window's program as it is from zovdisk.
    EXPECT_STREQ("List the files of the disk", zov::tr("Dateien der Diskette auflisten"));
    // A text without translation stays as it is.
    EXPECT_STREQ("Kein solcher Text", zov::tr("Kein solcher Text"));
    // The settings show the stored choice.
    setconfig("Sprache", "en");
    makeframe();
    wxTEST_DIALOG(send(frm, ID_MNU_EINSTELLUNGEN_1072), wxExpectModal<AppSettings>());
}
