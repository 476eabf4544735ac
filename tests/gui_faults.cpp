// Saving into a directory that is full or read-only, driven through the main window: the user
// is told, and the files that were there stay byte for byte.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/progfile.h"
#include "project/container.h"
#include "project/projekt.h"

using namespace guitest;

namespace {

std::string S(const wxString& s) { return std::string(s.utf8_str()); }

std::string record(char t, const std::string& text) {
    std::string h(zov::text_offset(t), ' ');
    h[0] = '%';
    std::vector<unsigned char> v = zov::build_store_record(h.data(), static_cast<int>(h.size()), t, text);
    return std::string(v.begin(), v.end());
}

void writestore(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    zov::Container c;
    for (const auto& e : entries)
        c.entries.push_back(
            zov::ContainerEntry{e.first, 1, std::vector<unsigned char>(e.second.begin(), e.second.end())});
    ASSERT_TRUE(zov::save_container(path, c));
}

// Answers one error box after checking its text and caption: the first line says what failed,
// the second line the reason.
class ErrorBox : public wxExpectModalBase<wxMessageDialog, ErrorBox> {
  public:
    ErrorBox(const char* text, const char* reason) : text_(std::string(text) + "\n" + reason) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(text_, S(dlg->GetMessage()));
        EXPECT_EQ("Fehler", S(dlg->GetTitle()));
        EXPECT_TRUE(dlg->GetMessageDialogStyle() & wxICON_ERROR) << text_;
        return wxID_OK;
    }

  private:
    std::string text_;
};

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const char* kStoreNotSaved =
    "Projekt konnte nicht gespeichert werden, da die Datei nicht geöffnet werden konnte.";
const char* kFileNotSaved =
    "Datei konnte nicht gespeichert werden da die Datei nicht geöffnet werden konnte!";
// The reasons on the second line.
const char* kFull = "Kein Platz mehr auf dem Datenträger";
const char* kReadOnly = "Datenträger ist schreibgeschützt";

// The stores and documents live in a small tmpfs mounted at <dir>/ablage (the "Path" setting).
class FaultTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        store = dir + "/ablage";
        ASSERT_EQ(0, ::mkdir(store.c_str(), 0700));
        if (::mount("tmpfs", store.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
        mounted = true;
        setconfig("Path", U(store.c_str()));
    }
    void TearDown() override {
        if (frm) {
            frm->changed = 0;  // nothing left to ask about
            if (frm->prj) frm->prj->changed = FALSE;
        }
        GuiTest::TearDown();
        for (; binds > 0; --binds) ::umount2(store.c_str(), MNT_DETACH);
        if (mounted) ::umount2(store.c_str(), MNT_DETACH);
    }
    // Writes a filler file until no byte is left.
    void fill_up() {
        FILE* f = std::fopen((store + "/fill").c_str(), "wb");
        ASSERT_TRUE(f);
        std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {}
        std::fclose(f);
        FILE* g = std::fopen((store + "/fill2").c_str(), "wb");
        if (g) {
            while (std::fputc('f', g) != EOF && std::fflush(g) == 0) {}
            std::fclose(g);
        }
    }
    // A read-only bind mount over the store directory: files the program keeps open (its trace
    // log) stay writable below it, every path opened from now on is read-only.
    bool readonly() {
        if (::mount(store.c_str(), store.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        ++binds;
        return ::mount(nullptr, store.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    std::string store;
    bool mounted = false;
    int binds = 0;
};

// Copying a floppy file to the HD store, saving the floppy store and saving a project: each
// save fails, the user is told, and hd.prj, floppy.prj and the project file keep their bytes.
TEST_F(FaultTest, StoresKeepTheirFilesWhenTheDirectoryIsFullOrReadOnly) {
    writestore(store + "/floppy.prj", {{"P1", record(1, std::string(3000, 'N') + "\n")}});
    writestore(store + "/hd.prj", {{"H1", record(1, "H1 TEXT\n")}});
    writestore(store + "/proj.prj", {{"X1", record(1, "X\n")}});
    makeframe();
    ASSERT_TRUE(frm->hdprj && frm->flpprj);
    ASSERT_STREQ((store + "/hd.prj").c_str(), frm->hdprj->getFilename());
    const std::string hd = slurp(store + "/hd.prj");
    const std::string flp = slurp(store + "/floppy.prj");
    const std::string proj = slurp(store + "/proj.prj");
    auto unchanged = [&](const char* when) {
        EXPECT_EQ(hd, slurp(store + "/hd.prj")) << when;
        EXPECT_EQ(flp, slurp(store + "/floppy.prj")) << when;
        EXPECT_EQ(proj, slurp(store + "/proj.prj")) << when;
    };

    Projekt_files project(0, 0, 0);
    ASSERT_TRUE(project.open((store + "/proj.prj").c_str()));
    project.addfile("X2", "neu", 3, 1, 0);

    fill_up();
    const std::vector<std::string> before = names_in(store);
    for (int round = 0; round < 2; ++round) {
        const char* when = round == 0 ? "full" : "read-only";
        const char* reason = round == 0 ? kFull : kReadOnly;
        SCOPED_TRACE(when);
        // The copy through the tree's context menu saves the HD store at once.
        wxTreeItemId item;
        wxTreeItemIdValue c1, c2;
        for (wxTreeItemId f = frm->filetree->GetFirstChild(frm->floppy, c1); f.IsOk() && !item.IsOk();
             f = frm->filetree->GetNextChild(frm->floppy, c1))
            for (wxTreeItemId it = frm->filetree->GetFirstChild(f, c2); it.IsOk();
                 it = frm->filetree->GetNextChild(f, c2))
                if (S(frm->filetree->GetItemText(it)) == "P1") item = it;
        ASSERT_TRUE(item.IsOk());
        if (round == 1) frm->hdprj->delfile("P1");  // copied in memory in the first round
        frm->popupmenuid = 1;
        frm->popupmenuitem = treeitem_to_id(item);
        wxTEST_DIALOG(send(frm, 1081), ErrorBox(kStoreNotSaved, reason));
        frm->popupmenuid = 0;
        frm->popupmenuitem = 0;
        EXPECT_FALSE(frm->hdprj->last_error().empty());

        BOOL ok = TRUE;
        wxTEST_DIALOG(ok = frm->flpprj->save_as(NULL), ErrorBox(kStoreNotSaved, reason));
        EXPECT_FALSE(ok);
        wxTEST_DIALOG(ok = project.save_as(NULL), ErrorBox(kStoreNotSaved, reason));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(project.getChange());  // still unsaved
        unchanged(when);
        if (round == 0 && !readonly()) GTEST_SKIP() << "remounting read-only is not permitted here";
    }
    // No temporary file is left behind.
    EXPECT_EQ(before, names_in(store));
}

// A program file saved from the editor into the full, then read-only directory.
TEST_F(FaultTest, ProgramFileKeepsItsBytesAndTheDocumentStaysChanged) {
    std::string h(53, ' ');
    h[0] = '%';
    const std::vector<unsigned char> v = zov::build_program_file(h.data(), 53, 1, "N10 G0 X0\nN20 M30\n");
    const std::string old(v.begin(), v.end());
    const std::string path = store + "/TEIL.prog";
    spit(path, old);
    makeframe();
    frm->file_open(path.c_str());
    ASSERT_EQ(FileOpen, frm->filetyp);

    fill_up();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "full" : "read-only");
        const char* reason = round == 0 ? kFull : kReadOnly;
        frm->txt_edit->SetInsertionPointEnd();
        frm->txt_edit->WriteText(wxString(std::string(2000, 'X')) + "\n");
        pump();
        ASSERT_NE(0, frm->changed);
        wxTEST_DIALOG(send(frm, 1015), ErrorBox(kFileNotSaved, reason));
        EXPECT_EQ(old, slurp(path));
        EXPECT_NE(0, frm->changed);  // the edit is not lost: the document is still unsaved
        if (round == 0 && !readonly()) GTEST_SKIP() << "remounting read-only is not permitted here";
    }
}

}  // namespace
