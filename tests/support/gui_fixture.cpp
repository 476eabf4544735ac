#include "tests/support/gui_fixture.h"

#include <wx/dirdlg.h>
#include <wx/fileconf.h>
#include <wx/modalhook.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/paths.h"
#include "app/startup.h"
#include "project/projekt.h"

namespace {

class TestApp : public wxApp {
  public:
    bool OnInit() override { return true; }
    void deletepending() { DeletePendingObjects(); }
};

// A modal dialog that no wxTEST_DIALOG expects would block the test run forever: fail the
// test and close the dialog instead.
bool g_allow_modal = false;

class UnexpectedDialogHook : public wxModalDialogHook {
  protected:
    int Enter(wxDialog* dialog) override {
        if (g_allow_modal) return wxID_NONE;
        wxString what = dialog->GetTitle();
        if (wxMessageDialog* m = dynamic_cast<wxMessageDialog*>(dialog)) what += wxT(": ") + m->GetMessage();
        ADD_FAILURE() << "unexpected modal dialog: " << what.utf8_str().data();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void assert_handler(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    ADD_FAILURE() << "wx assertion at " << file.utf8_str().data() << ":" << line << " in "
                  << func.utf8_str().data() << ": " << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

std::string g_root;

// The path a TypedPath answer typed, until the program reads it through `chosen_path`.
wxString g_typed;
bool g_has_typed = false;

// What the program's file-dialog seam returns under test: the path a TypedPath answer typed,
// else the path a wxExpectModal<wxFileDialog> answer set (the dialog's own record of SetPath;
// the toolkit's GetPath() is empty for a dialog that was never shown).
// The folder a ChosenDir answer picked, handed out once.
wxString g_dir;
bool g_has_dir = false;

wxString fed_dir(const wxDirDialog& dlg) {
    if (g_has_dir) {
        g_has_dir = false;
        return g_dir;
    }
    return dlg.GetPath();
}

wxString fed_path(const wxFileDialog& dlg) {
    if (g_has_typed) {
        g_has_typed = false;
        return g_typed;
    }
    return dlg.wxFileDialogBase::GetPath();
}

}  // namespace

namespace guitest {

TypedPath::TypedPath(const std::string& typed, const std::string& browsed, int id)
    : wxExpectModal<wxFileDialog>(wxString::FromUTF8(typed.c_str()), id), typed_(typed), browsed_(browsed) {}

int ChosenDir::OnInvoked(wxDirDialog*) const {
    g_dir = wxString::FromUTF8(folder_.c_str());
    g_has_dir = true;
    return wxID_OK;
}

int TypedPath::OnInvoked(wxFileDialog* dlg) const {
    const wxString typed = wxString::FromUTF8(typed_.c_str());
    dlg->SetDirectory(wxString::FromUTF8(browsed_.c_str()));
    dlg->SetFilename(typed.AfterLast('/'));
    g_typed = typed;
    g_has_typed = m_id == wxID_OK;
    return m_id;
}

void allow_modal_dialogs(bool allow) { g_allow_modal = allow; }

void pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        static_cast<TestApp*>(wxTheApp)->deletepending();
    }
}

void send(wxEvtHandler* target, int id) {
    wxCommandEvent ev(wxEVT_MENU, id);
    ev.SetEventObject(target);
    target->ProcessEvent(ev);
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void spit(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void GuiTest::SetUp() {
    g_has_typed = false;
    static int counter = 0;
    dir = g_root + "/t" + std::to_string(++counter);
    ::mkdir(dir.c_str(), 0700);
    ::setenv("HOME", dir.c_str(), 1);
    std::string xdg = dir + "/.config";
    ::mkdir(xdg.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    // The user's data folder (recovery records, safety copies) lies in the test's home too.
    ::setenv("XDG_DATA_HOME", (dir + "/.local/share").c_str(), 1);
    if (::chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
    confpath = xdg + "/Zov Floppy.conf";
    // The review list after reading a disk is opened only by the tests that look at it.
    setconfig("Abgleich", 0L);
}

void GuiTest::TearDown() {
    if (frm) {
        // Whatever the test left open: drop it without questions.
        wxWindow* w = frm;
        frm = nullptr;
        w->Destroy();
        pump();
    }
}

static wxFileConfig* openconf(const std::string& path) {
    wxFileConfig* c = new wxFileConfig(wxT("Zov Floppy"), wxEmptyString, wxString::FromUTF8(path.c_str()),
                                       wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    c->SetExpandEnvVars(false);
    return c;
}

void GuiTest::setconfig(const wxString& key, const wxString& value) {
    wxFileConfig* c = openconf(confpath);
    c->Write(key, value);
    c->Flush();
    delete c;
}

void GuiTest::setconfig(const wxString& key, long value) {
    wxFileConfig* c = openconf(confpath);
    c->Write(key, value);
    c->Flush();
    delete c;
}

wxString GuiTest::readconfig(const wxString& key, const wxString& def) {
    wxFileConfig* c = openconf(confpath);
    wxString v = c->Read(key, def);
    delete c;
    return v;
}

long GuiTest::readconfig(const wxString& key, long def) {
    wxFileConfig* c = openconf(confpath);
    long v = c->ReadLong(key, def);
    delete c;
    return v;
}

bool GuiTest::hasconfig(const wxString& key) {
    wxFileConfig* c = openconf(confpath);
    bool v = c->HasEntry(key);
    delete c;
    return v;
}

Project2Frm* GuiTest::makeframe() {
    frm = new Project2Frm(NULL);
    frm->Show();
    pump();
    return frm;
}

bool GuiTest::closeframe() {
    if (!frm) return true;
    wxWindowID id = frm->GetId();
    (void)id;
    frm->Close();
    pump();
    // Destroy() puts the frame on the pending-delete list; it is gone once no top window
    // refers to it any more.
    for (wxWindowList::compatibility_iterator n = wxTopLevelWindows.GetFirst(); n; n = n->GetNext())
        if (n->GetData() == frm) return false;
    frm = nullptr;
    return true;
}

wxTreeItemId GuiTest::child(wxTreeItemId parent, const std::string& label) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = frm->filetree->GetFirstChild(parent, cookie); c.IsOk();
         c = frm->filetree->GetNextChild(parent, cookie))
        if (frm->filetree->GetItemText(c).utf8_string() == label) return c;
    return wxTreeItemId();
}

void GuiTest::popup(wxTreeItemId item, char store, int id) {
    frm->popupmenuid = store;
    frm->popupmenuitem = treeitem_to_id(item);
    send(frm, id);
    frm->popupmenuid = 0;
    frm->popupmenuitem = 0;
}

}  // namespace guitest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char tmpl[] = "/tmp/zovgui.XXXXXX";
    const char* root = ::mkdtemp(tmpl);
    if (!root) return 2;
    g_root = root;
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("LANG", "C.UTF-8", 0);
    // The toolkit reads the data folder once (the desktop's list of recently used files lives
    // there): never the real user's.
    ::setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);

    wxApp::SetInstance(new TestApp());
    int wxargc = 1;
    if (!wxEntryStart(wxargc, argv)) return 2;
    wxTheApp->CallOnInit();
    zov_prepare_process();
    feed_chosen_path(fed_path);
    feed_chosen_dir(fed_dir);
    wxSetAssertHandler(assert_handler);
    UnexpectedDialogHook hook;
    hook.Register();
    int rc = RUN_ALL_TESTS();
    hook.Unregister();
    wxEntryCleanup();
    std::string cmd = "rm -rf '" + g_root + "'";
    if (std::getenv("ZOV_KEEP_TEST_DIRS") == nullptr) (void)std::system(cmd.c_str());
    return rc;
}
