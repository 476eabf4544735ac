#pragma once
// Shared support for the GUI tests: a wx application under Xvfb, an isolated home,
// configuration and working directory per test, and helpers to drive the main window.
#include <gtest/gtest.h>
#include <wx/wx.h>
#include <wx/testing.h>
#include <wx/dirdlg.h>

#include <string>
#include <vector>

#include "app/Project2Frm.h"

namespace guitest {

// Processes pending events and deletes destroyed windows.
void pump(int rounds = 3);
// While true, modal dialogs that no wxTEST_DIALOG expects really run (a test then ends them
// itself, e.g. with a key); otherwise such a dialog fails the test.
void allow_modal_dialogs(bool allow);
// Sends a menu / tool command to the frame through its event table.
void send(wxEvtHandler* target, int id);
// Reads a whole file ("" when missing) and writes one.
std::string slurp(const std::string& path);
void spit(const std::string& path, const std::string& data);
bool exists(const std::string& path);

// A file dialog answered as by a user who browsed the folder `browsed` and typed the path `typed`
// (which may lie in another folder) into the location bar: the dialog's directory is the browsed
// folder and its file name the typed name, as the toolkit reports them, while the chosen file is
// the typed path. The program's `chosen_path` seam returns it, on the line the user's choice
// takes. Paths are UTF-8. Plain wxExpectModal<wxFileDialog>(path) answers are fed the same way.
class TypedPath : public wxExpectModal<wxFileDialog> {
  public:
    TypedPath(const std::string& typed, const std::string& browsed, int id = wxID_OK);

  protected:
    int OnInvoked(wxFileDialog* dlg) const override;

  private:
    std::string typed_, browsed_;
};

// A folder dialog answered with OK after the user picked `folder` (UTF-8); the program's
// `chosen_path` seam returns it.
class ChosenDir : public wxExpectModalBase<wxDirDialog, ChosenDir> {
  public:
    explicit ChosenDir(const std::string& folder) : folder_(folder) {}

  protected:
    int OnInvoked(wxDirDialog* dlg) const override;

  private:
    std::string folder_;
};

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes configuration keys before the frame is made (the file the program reads).
    void setconfig(const wxString& key, const wxString& value);
    void setconfig(const wxString& key, long value);
    // Reads the configuration file the program wrote (after the frame is gone or flushed).
    wxString readconfig(const wxString& key, const wxString& def = wxEmptyString);
    long readconfig(const wxString& key, long def);
    bool hasconfig(const wxString& key);

    // Makes the real main window; it runs its whole start-up.
    Project2Frm* makeframe();
    // Closes the frame like the window's close box and lets it be destroyed.
    // Returns true when the window is gone.
    bool closeframe();

    // The child of a tree item with the label `label` (UTF-8); not ok when there is none.
    wxTreeItemId child(wxTreeItemId parent, const std::string& label);
    // A context-menu command of the tree as the popup runs it, on `item` of store 1, 2 or 3.
    void popup(wxTreeItemId item, char store, int id);

    std::string dir;       // temporary working directory of this test (also HOME)
    std::string confpath;  // the configuration file
    Project2Frm* frm = nullptr;
};

}  // namespace guitest
