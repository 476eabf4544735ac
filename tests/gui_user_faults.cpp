// Faults found by trying the program as a user does, each driven through the user's path:
// a path typed into a file dialog, paths with umlauts (command line, configuration, dialogs), a
// typed character without a single byte, a marker inside a header, read-only images and folders,
// OK in the settings dialog followed by Ctrl-N, and GTK's complaints while dialogs open.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/filedlg.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "disk/laufwerk_ch.h"
#include "disk/writer.h"
#include "editor/AboutDLG.h"
#include "editor/AppSettings.h"
#include "editor/Filesettings.h"
#include "editor/progfile.h"
#include "project/Prjsettings.h"
#include "project/container.h"
#include "project/projekt.h"
#include "tests/core_disk_support.h"

// The settings dialog answered by a function that works on it and returns its result.
template <>
class wxExpectModal<AppSettings> : public wxExpectModalBase<AppSettings> {
  public:
    explicit wxExpectModal(std::function<int(AppSettings*)> act) : act(std::move(act)) {}

  protected:
    int OnInvoked(AppSettings* dlg) const override { return act(dlg); }
    std::function<int(AppSettings*)> act;
};

using namespace guitest;

namespace {

std::string S(const wxString& s) { return std::string(s.utf8_str()); }

void mkdirs(const std::string& p) { ::mkdir(p.c_str(), 0700); }

// A header of `typ` with '%' first and the comment "KOMMENTAR".
std::string header(char typ) {
    std::string h(zov::text_offset(typ), ' ');
    h[0] = '%';
    h.replace(1, 9, "KOMMENTAR");
    return h;
}
std::string progfile(char typ, const std::string& text, std::string h = "") {
    if (h.empty()) h = header(typ);
    std::vector<unsigned char> v = zov::build_program_file(h.data(), static_cast<int>(h.size()), typ, text);
    return std::string(v.begin(), v.end());
}
std::string record(char typ, const std::string& text, std::string h = "") {
    if (h.empty()) h = header(typ);
    std::vector<unsigned char> v = zov::build_store_record(h.data(), static_cast<int>(h.size()), typ, text);
    return std::string(v.begin(), v.end());
}
void writestore(const std::string& path, const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& entries) {
    zov::Container c;
    c.projektname = name;
    for (const auto& e : entries)
        c.entries.push_back(
            zov::ContainerEntry{e.first, 1, std::vector<unsigned char>(e.second.begin(), e.second.end())});
    ASSERT_TRUE(zov::save_container(path, c));
}
std::string entry_of(const std::string& store, const std::string& name) {
    zov::Container c;
    if (zov::load_container(store, c) != zov::ContainerError::None) return "<kein Store>";
    for (const auto& e : c.entries)
        if (e.name == name) return std::string(e.data.begin(), e.data.end());
    return "<fehlt>";
}
size_t entries_in(const std::string& store) {
    zov::Container c;
    return zov::load_container(store, c) == zov::ContainerError::None ? c.entries.size() : 0;
}

// A 1.44 MB disk image holding one program.
std::string disk_image(const std::string& name, const std::string& text) {
    zov::MemoryDevice d = zovtest::formatted_disk(2);
    zov::WriteFile f;
    f.name = name;
    f.typ = 1;
    const std::string b = progfile(1, text);
    f.data.assign(b.begin(), b.end());
    zov::write_disk(d, 2, {f}, nullptr);
    return std::string(d.bytes.begin(), d.bytes.end());
}

// Answers one message box: checks its text with `check` and gives `answer`.
class Box : public wxExpectModalBase<wxMessageDialog, Box> {
  public:
    Box(std::function<void(const std::string& text, const std::string& caption)> check, int answer = wxID_OK)
        : check_(std::move(check)), answer_(answer) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        check_(S(dlg->GetMessage()), S(dlg->GetTitle()));
        return answer_;
    }

  private:
    std::function<void(const std::string&, const std::string&)> check_;
    int answer_;
};
Box Contains(const std::string& part, const std::string& caption, int answer = wxID_OK) {
    return Box(
        [part, caption](const std::string& t, const std::string& c) {
            EXPECT_NE(std::string::npos, t.find(part)) << t;
            EXPECT_EQ(caption, c) << t;
        },
        answer);
}

// The tree item of the file `name` under the branch `branch`.
wxTreeItemId find_item(wxTreeCtrl* tree, wxTreeItemId branch, const std::string& name) {
    wxTreeItemIdValue c1, c2;
    for (wxTreeItemId f = tree->GetFirstChild(branch, c1); f.IsOk(); f = tree->GetNextChild(branch, c1))
        for (wxTreeItemId it = tree->GetFirstChild(f, c2); it.IsOk(); it = tree->GetNextChild(f, c2))
            if (S(tree->GetItemText(it)) == name) return it;
    return wxTreeItemId();
}
long item_id(wxTreeItemId it) { return static_cast<long>(reinterpret_cast<wxIntPtr>(it.GetID())); }

// Opens a store's file the way the tree's context menu "Öffnen" does.
void open_from_store(Project2Frm* f, char store, wxTreeItemId branch, const std::string& name) {
    wxTreeItemId it = find_item(f->filetree, branch, name);
    ASSERT_TRUE(it.IsOk()) << name;
    f->popupmenuid = store;
    f->popupmenuitem = item_id(it);
    send(f, ID_POPUP_OEFFNEN_1080);
    f->popupmenuid = 0;
}

// Types text into the editor at its end, as keys do (each change is the user's).
void type_at_end(Project2Frm* f, const wxString& s) {
    f->txt_edit->SetInsertionPointEnd();
    f->txt_edit->WriteText(s);
    pump();
}

void click(wxWindow* ctl) {
    wxCommandEvent ev(wxEVT_BUTTON, ctl->GetId());
    ev.SetEventObject(ctl);
    ctl->GetEventHandler()->ProcessEvent(ev);
}

laufwerk_ch* drive_dialog(Project2Frm* f) {
    send(f, ID_MNU_LAUFWERKWAEHLEN_1006);
    for (wxWindow* w : wxTopLevelWindows)
        if (laufwerk_ch* d = dynamic_cast<laufwerk_ch*>(w)) return d;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// 1. A path typed into a file dialog (another folder, with a same-named file in the folder being
//    browsed) is the file that is read or written, in every file dialog. The folders and names
//    hold "Ä", "ö" and "ß" as well.

class TypedPathTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        typed = dir + "/Übung-Äöß";
        browsed = dir + "/durchsucht";
        mkdirs(typed);
        mkdirs(browsed);
    }
    // A same-named file in the browsed folder that must stay as it is.
    std::string victim(const std::string& name, const std::string& bytes = "NICHT ERSETZEN") {
        spit(browsed + "/" + name, bytes);
        return bytes;
    }
    std::string typed, browsed;
};

TEST_F(TypedPathTest, EveryFileDialogUsesThePathTheUserTyped) {
    const std::string source = dir + "/quelle.img";
    spit(source, disk_image("QUELLE", "N10 G0 X1\n"));
    setconfig("drive", "x");
    setconfig("virtuellpath", U(source));
    makeframe();

    {
        SCOPED_TRACE("Image erstellen");
        const std::string keep = victim("Bild-ö.img");
        wxTEST_DIALOG(send(frm, ID_MNU_IMAGEERSTELLEN_1003), TypedPath(typed + "/Bild-ö.img", browsed));
        EXPECT_EQ(slurp(source), slurp(typed + "/Bild-ö.img"));
        EXPECT_EQ(keep, slurp(browsed + "/Bild-ö.img"));
    }
    {
        SCOPED_TRACE("Image schreiben");
        const std::string drive = dir + "/laufwerk.img";
        spit(drive, disk_image("ALT", "N1\n"));
        frm->settings->Write("virtuellpath", U(drive));
        spit(typed + "/Schreib-ß.img", disk_image("GETIPPT", "N2\n"));
        victim("Schreib-ß.img", disk_image("FALSCH", "N3\n"));
        wxTEST_DIALOG(send(frm, ID_MNU_IMAGESCHREIBEN_1004), TypedPath(typed + "/Schreib-ß.img", browsed),
                      Contains("Alle Daten auf der Diskette werden gelöscht!", "Diskette überschreiben"));
        EXPECT_EQ(slurp(typed + "/Schreib-ß.img"), slurp(drive));
        frm->settings->Write("virtuellpath", U(source));
    }
    {
        SCOPED_TRACE("Laufwerk wählen ...");
        laufwerk_ch* d = drive_dialog(frm);
        ASSERT_TRUE(d);
        wxTEST_DIALOG(click(d->bt_ch_path), TypedPath(typed + "/Bild-ö.img", browsed));
        EXPECT_EQ(U(typed + "/Bild-ö.img"), d->txt_path->GetValue());
        click(d->bt_cancel);
        pump();
    }
    {
        SCOPED_TRACE("Projekt speichern unter / öffnen");
        const std::string keep = victim("Maß-Ä.prj");
        send(frm, ID_MNU_PRJ_NEU_1043);
        ASSERT_TRUE(frm->prj);
        frm->prj->setname("GETIPPT");
        wxTEST_DIALOG(send(frm, ID_MNU_PRJ_SPEICHERNUNTER_1048), TypedPath(typed + "/Maß-Ä.prj", browsed));
        EXPECT_EQ(keep, slurp(browsed + "/Maß-Ä.prj"));
        zov::Container c;
        ASSERT_EQ(zov::ContainerError::None, zov::load_container(typed + "/Maß-Ä.prj", c));
        EXPECT_EQ("GETIPPT", c.projektname);
        EXPECT_EQ(U(typed + "/Maß-Ä.prj"), readconfig("Lasproject"));

        writestore(browsed + "/Maß-Ä.prj", "DURCHSUCHT", {});
        send(frm, ID_MNU_PRJ_SCHLIESSEN_1050);
        ASSERT_FALSE(frm->prj);
        wxTEST_DIALOG(send(frm, ID_MNU_PRJ_OEFFNEN_1045), TypedPath(typed + "/Maß-Ä.prj", browsed));
        ASSERT_TRUE(frm->prj);
        EXPECT_STREQ("GETIPPT", frm->prj->getname());
    }
    {
        SCOPED_TRACE("Diskette als Projekt speichern");
        const std::string keep = victim("Diskette-ö.prj");
        wxTEST_DIALOG(send(frm, ID_MNU_DISKETTEALSPROJEKT_1039),
                      TypedPath(typed + "/Diskette-ö.prj", browsed));
        EXPECT_TRUE(exists(typed + "/Diskette-ö.prj"));
        EXPECT_EQ(keep, slurp(browsed + "/Diskette-ö.prj"));
    }
    {
        SCOPED_TRACE("Öffnen / Speichern unter");
        spit(typed + "/Fräsen-Öß.prog", progfile(1, "GETIPPT\n"));
        const std::string keep = victim("Fräsen-Öß.prog", progfile(1, "DURCHSUCHT\n"));
        wxTEST_DIALOG(send(frm, ID_MNU_OEFFNEN_1013), TypedPath(typed + "/Fräsen-Öß.prog", browsed));
        ASSERT_EQ(FileOpen, frm->filetyp);
        EXPECT_EQ("GETIPPT\n", S(frm->txt_edit->GetValue()));
        EXPECT_TRUE(frm->GetTitle().StartsWith(U("Fräsen-Öß.prog – "))) << frm->GetTitle();

        type_at_end(frm, "N20 M30\n");
        const std::string keep2 = victim("Kopie-ß.prog");
        wxTEST_DIALOG(send(frm, ID_MNU_SPEICHERNUNTER_1016), TypedPath(typed + "/Kopie-ß.prog", browsed));
        EXPECT_EQ(progfile(1, "GETIPPT\nN20 M30\n"), slurp(typed + "/Kopie-ß.prog"));
        EXPECT_EQ(keep2, slurp(browsed + "/Kopie-ß.prog"));
        EXPECT_EQ(keep, slurp(browsed + "/Fräsen-Öß.prog"));
        EXPECT_EQ(0, frm->changed);
    }
    {
        SCOPED_TRACE("Einstellungen: Vorlagen");
        wxTEST_DIALOG(send(frm, ID_MNU_EINSTELLUNGEN_1072), wxExpectModal<AppSettings>([&](AppSettings* d) {
                          wxTEST_DIALOG(click(d->bt_prog), TypedPath(typed + "/Vorlage-Ä.prog", browsed));
                          wxTEST_DIALOG(click(d->bt_uprog), TypedPath(typed + "/Vorlage-ö.uprog", browsed));
                          EXPECT_EQ(U(typed + "/Vorlage-Ä.prog"), d->txt_prog->GetValue());
                          EXPECT_EQ(U(typed + "/Vorlage-ö.uprog"), d->txt_uprog->GetValue());
                          return wxID_CANCEL;
                      }));
    }
}

// ---------------------------------------------------------------------------------------------
// 2. Paths with umlauts through the command line and the configuration ("Lasproject", "Path",
//    the templates), in whatever UTF-8 locale the test runs (ctest runs it under C.UTF-8 and
//    de_DE.UTF-8).

class UmlautPathTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        folder = dir + "/Übung-Äöß";
        mkdirs(folder);
    }
    void TearDown() override {
        set_argv({});
        GuiTest::TearDown();
    }
    // The program's command line as the user typed it (one argument at most).
    void set_argv(const std::vector<std::string>& args) {
        std::vector<wxString> keep;
        keep.push_back(wxT("zovfloppy"));
        for (const std::string& a : args) keep.push_back(U(a));
        std::vector<const wchar_t*> raw;
        for (const wxString& s : keep) raw.push_back(s.wc_str());
        raw.push_back(nullptr);
        wxTheApp->argc = static_cast<int>(keep.size());
        wxTheApp->argv.Init(wxTheApp->argc, const_cast<wchar_t**>(raw.data()));
    }
    std::string folder;
};

TEST_F(UmlautPathTest, CommandLineConfigurationAndSaving) {
    SCOPED_TRACE(std::string("locale ") + (std::getenv("LANG") ? std::getenv("LANG") : "-"));
    // "Path" names a folder with umlauts holding the stores; the templates too.
    writestore(folder + "/hd.prj", "", {{"HDPROG", record(1, "HD TEXT\n")}});
    spit(folder + "/Vorlage-Ä.prog", progfile(1, "VORLAGE\n"));
    setconfig("Path", U(folder));
    setconfig("NewProgramm", U(folder + "/Vorlage-Ä.prog"));

    // A program file named on the command line.
    const std::string prog = folder + "/Fräsen-Öß.prog";
    spit(prog, progfile(1, "N10 G0 X0\n"));
    set_argv({prog});
    makeframe();
    ASSERT_EQ(FileOpen, frm->filetyp);
    EXPECT_EQ("N10 G0 X0\n", S(frm->txt_edit->GetValue()));
    EXPECT_TRUE(frm->GetTitle().StartsWith(U("Fräsen-Öß.prog – "))) << frm->GetTitle();
    EXPECT_TRUE(find_item(frm->filetree, frm->hd, "HDPROG").IsOk()) << "HD store from \"Path\"";
    EXPECT_TRUE(exists(folder + "/access.log"));
    // Save (Ctrl-S) writes the same file.
    type_at_end(frm, "N20 M30\n");
    send(frm, ID_MNU_SPEICHERN_1015);
    EXPECT_EQ(progfile(1, "N10 G0 X0\nN20 M30\n"), slurp(prog));
    EXPECT_EQ(0, frm->changed);

    // The HD store in that folder is saved (a copy of the open file's record goes there).
    send(frm, ID_MNU_PRJ_NEU_1043);
    // (the file's name breaks the name rule: it goes in as "NEU")
    wxTEST_DIALOG(send(frm, ID_MNU_PRJ_HINZUFUEGEN_1055), Box([](const std::string& t, const std::string& c) {
                      EXPECT_EQ("Ungültiger Name", c);
                      EXPECT_EQ(std::string::npos, t.find("Ã")) << t;  // no UTF-8 bytes read as Latin-1
                  }));
    ASSERT_TRUE(frm->prj);
    ASSERT_EQ(1, frm->prj->getDatenanz());
    wxTreeItemId added = find_item(frm->filetree, frm->projekt, "NEU");
    ASSERT_TRUE(added.IsOk());
    frm->popupmenuid = 3;
    frm->popupmenuitem = item_id(added);
    send(frm, ID_POPUP_HD_1081);
    EXPECT_EQ(2u, entries_in(folder + "/hd.prj"));
    frm->prj->changed = FALSE;
    // A new program from the template named in the configuration.
    send(frm, ID_MNU_PROGRAMM_1084);
    EXPECT_EQ("VORLAGE\n", S(frm->txt_edit->GetValue()));
    frm->changed = 0;
    ASSERT_TRUE(closeframe());

    // A project named on the command line opens and becomes "Lasproject" ...
    const std::string project = folder + "/Maß-Ä.prj";
    writestore(project, "UMLAUT", {{"P1", record(1, "P1\n")}});
    set_argv({project});
    makeframe();
    ASSERT_TRUE(frm->prj);
    EXPECT_STREQ("UMLAUT", frm->prj->getname());
    EXPECT_EQ(U(project), readconfig("Lasproject"));
    // ... is saved where it is ...
    frm->prj->setname("GESPEICHERT");
    send(frm, ID_MNU_PRJ_SPEICHERN_1047);
    zov::Container c;
    ASSERT_EQ(zov::ContainerError::None, zov::load_container(project, c));
    EXPECT_EQ("GESPEICHERT", c.projektname);
    ASSERT_TRUE(closeframe());
    EXPECT_EQ(U(project), readconfig("Lasproject"));

    // ... and opens again at the next start through "Lasproject".
    set_argv({});
    makeframe();
    ASSERT_TRUE(frm->prj);
    EXPECT_STREQ("GESPEICHERT", frm->prj->getname());
    EXPECT_EQ(U(project), readconfig("Lasproject"));
}

// ---------------------------------------------------------------------------------------------
// 3. A character without a single byte is never saved: to a file, to a store or with
//    "Hinzufügen" the save is refused with a message naming the character and its line, the
//    document stays open and changed, the cursor is at the character, nothing else changes.

TEST_F(GuiTest, CharacterWithoutALatin1ByteIsNeverSaved) {
    // A Latin-1 program: "ü" is the single byte 0xFC.
    const std::string text = "N10 (Fr\xFCsen)\nN20 G0 X0\n";
    const std::string file = dir + "/teil.prog";
    spit(file, progfile(1, text));
    writestore(dir + "/hd.prj", "", {{"HDTEIL", record(1, text)}});
    makeframe();
    send(frm, ID_MNU_PRJ_NEU_1043);
    ASSERT_TRUE(frm->prj);

    struct Case {
        const char* what;
        const char* ch;  // UTF-8
        const char* shown;
    };
    const Case chars[] = {{"euro", "€", "\"€\" (U+20AC) in Zeile 2"},
                          {"en dash", "–", "\"–\" (U+2013) in Zeile 2"}};
    for (const Case& c : chars) {
        SCOPED_TRACE(c.what);
        auto refused = [&](const char* where, std::function<void()> save, bool asked = false) {
            SCOPED_TRACE(where);
            const std::string before_file = slurp(file), before_hd = slurp(dir + "/hd.prj");
            const int entries = frm->prj->getDatenanz();
            // Typed on line 2, after "N20 ".
            const long at = frm->txt_edit->XYToPosition(4, 1);
            frm->txt_edit->SetInsertionPoint(at);
            frm->txt_edit->WriteText(U(c.ch));
            pump();
            const wxString typed = frm->txt_edit->GetValue();
            ASSERT_NE(0, frm->changed);
            if (asked) {
                wxTEST_DIALOG(
                    save(),
                    Contains("soll sie vor den schliessen gespeichert werden?", "Speichern?", wxID_YES),
                    Contains(c.shown, "Fehler"));
            } else {
                wxTEST_DIALOG(save(), Contains(c.shown, "Fehler"));
            }
            EXPECT_EQ(before_file, slurp(file));
            EXPECT_EQ(before_hd, slurp(dir + "/hd.prj"));
            EXPECT_EQ(entries, frm->prj->getDatenanz());
            EXPECT_NE(FileClosed, frm->filetyp);
            EXPECT_NE(0, frm->changed);
            EXPECT_EQ(typed, frm->txt_edit->GetValue());
            long from = -1, to = -1;
            frm->txt_edit->GetSelection(&from, &to);
            EXPECT_EQ(at, from);
            EXPECT_EQ(at + 1, to);
            // Taken out again, the program saves with its own bytes.
            frm->txt_edit->Remove(at, at + 1);
            pump();
        };

        frm->file_open(file.c_str());
        ASSERT_EQ(FileOpen, frm->filetyp);
        refused("Speichern", [&] { send(frm, ID_MNU_SPEICHERN_1015); });
        refused("Speichern unter", [&] { send(frm, ID_MNU_SPEICHERNUNTER_1016); });
        refused("Hinzufügen", [&] { send(frm, ID_MNU_PRJ_HINZUFUEGEN_1055); });
        refused(
            "Schliessen, Ja", [&] { send(frm, ID_MNU_SCHLIESSEN_1019); }, true);
        send(frm, ID_MNU_SPEICHERN_1015);
        EXPECT_EQ(progfile(1, text), slurp(file));
        EXPECT_EQ(0, frm->changed);

        open_from_store(frm, 2, frm->hd, "HDTEIL");
        ASSERT_EQ(FileHD, frm->filetyp);
        refused("Speichern in den HD-Speicher", [&] { send(frm, ID_MNU_SPEICHERN_1015); });
        send(frm, ID_MNU_SPEICHERN_1015);
        EXPECT_EQ(record(1, text), entry_of(dir + "/hd.prj", "HDTEIL"));
        send(frm, ID_MNU_SCHLIESSEN_1019);
    }
}

// ---------------------------------------------------------------------------------------------
// 4. The header is carried over as it was read, whatever the end-marker scan finds inside it.

TEST_F(GuiTest, HeaderWithAMarkerInsideIsKeptWhole) {
    std::string h = header(1);
    h[30] = ':';
    h[31] = 0x01;
    for (int i = 32; i < 53; ++i) h[i] = static_cast<char>('A' + i - 32);
    const std::string file = dir + "/marke.prog";
    spit(file, progfile(1, "N10 G0\n", h));
    std::string hr = header(1);
    hr[10] = ':';
    hr[11] = 0x1A;
    hr.replace(12, 9, "HEADERXYZ");
    writestore(dir + "/hd.prj", "", {{"MARKE", record(1, "N10 G0\n", hr)}});
    makeframe();

    wxTEST_DIALOG(send(frm, ID_MNU_OEFFNEN_1013), wxExpectModal<wxFileDialog>(U(file)));
    ASSERT_EQ(FileOpen, frm->filetyp);
    EXPECT_EQ("N10 G0\n", S(frm->txt_edit->GetValue()));
    type_at_end(frm, "N20 M30\n");
    send(frm, ID_MNU_SPEICHERN_1015);
    EXPECT_EQ(progfile(1, "N10 G0\nN20 M30\n", h), slurp(file));

    open_from_store(frm, 2, frm->hd, "MARKE");
    ASSERT_EQ(FileHD, frm->filetyp);
    EXPECT_EQ("N10 G0\n", S(frm->txt_edit->GetValue()));
    type_at_end(frm, "N20 M30\n");
    send(frm, ID_MNU_SPEICHERN_1015);
    EXPECT_EQ(record(1, "N10 G0\nN20 M30\n", hr), entry_of(dir + "/hd.prj", "MARKE"));
}

// ---------------------------------------------------------------------------------------------
// 5. A read-only image (and one in a read-only folder) reads and images; writing to it says so.

class ReadOnlyImageTest : public GuiTest {
  protected:
    void TearDown() override {
        GuiTest::TearDown();
        for (; mounts > 0; --mounts) ::umount2(mounted.back().c_str(), MNT_DETACH), mounted.pop_back();
    }
    // Bind-mounts `path` (a file or a folder) read-only onto itself.
    bool readonly(const std::string& path) {
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        ++mounts;
        mounted.push_back(path);
        return ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    int mounts = 0;
    std::vector<std::string> mounted;
};

TEST_F(ReadOnlyImageTest, ReadsAndImagesButRefusesToWrite) {
    const std::string rodir = dir + "/nurlesen";
    mkdirs(rodir);
    const std::string roimage = dir + "/schreibgeschuetzt.img";  // the file itself read-only
    const std::string indir = rodir + "/disk.img";               // in a read-only folder
    const std::string bytes = disk_image("LESEN", "N10 G0 X5\n");
    spit(roimage, bytes);
    spit(indir, bytes);
    if (!readonly(roimage) || !readonly(rodir))
        GTEST_SKIP() << "read-only bind mounts are not permitted here";
    ASSERT_NE(0, ::access(roimage.c_str(), W_OK));

    setconfig("drive", "x");
    setconfig("1.44MB", "x");
    makeframe();
    send(frm, ID_MNU_PRJ_NEU_1043);
    frm->prj->addfile("NEU", progfile(1, "N1\n").data(), 128, 1, 0);

    for (const std::string& image : {roimage, indir}) {
        SCOPED_TRACE(image);
        frm->settings->Write("virtuellpath", U(image));
        // Reading: the program reaches the floppy store, no message.
        send(frm, ID_MNU_DISKETTEEINLESEN_1007);
        pump();
        ASSERT_TRUE(frm->flpprj);
        EXPECT_TRUE(find_item(frm->filetree, frm->floppy, "LESEN").IsOk());
        // Imaging into a writable folder.
        const std::string copy = dir + "/kopie.img";
        ::unlink(copy.c_str());
        wxTEST_DIALOG(send(frm, ID_MNU_IMAGEERSTELLEN_1003), wxExpectModal<wxFileDialog>(U(copy)));
        EXPECT_EQ(bytes, slurp(copy));

        // Writing in any way is refused with a German message; the image keeps its bytes.
        const std::string said = "ist schreibgeschützt";
        wxTEST_DIALOG(send(frm, ID_MNU_FORMATIEREN_1005), Contains(said, "Schreibgeschützt"));
        wxTEST_DIALOG(send(frm, ID_MNU_PRJ_AUFDISKETTE_1049), Contains(said, "Schreibgeschützt"));
        wxTEST_DIALOG(send(frm, ID_MNU_IMAGESCHREIBEN_1004), wxExpectModal<wxFileDialog>(U(copy)),
                      Contains("Alle Daten auf der Diskette werden gelöscht!", "Diskette überschreiben"),
                      Contains(said, "Schreibgeschützt"));
        EXPECT_EQ(bytes, slurp(image));
    }
    // Formatting a new image inside the read-only folder.
    frm->settings->Write("virtuellpath", U(rodir + "/neu.img"));
    wxTEST_DIALOG(send(frm, ID_MNU_FORMATIEREN_1005), Contains("ist schreibgeschützt", "Schreibgeschützt"));
    EXPECT_FALSE(exists(rodir + "/neu.img"));
    frm->prj->changed = FALSE;
}

// ---------------------------------------------------------------------------------------------
// 6. OK in "Einstellungen" changing nothing keeps "Programm" (Ctrl-N) working; the dialog shows
//    which template file is really used.

TEST_F(GuiTest, OkInSettingsThenCtrlNStillMakesAProgram) {
    makeframe();
    wxTEST_DIALOG(send(frm, ID_MNU_EINSTELLUNGEN_1072), wxExpectModal<AppSettings>([](AppSettings* d) {
                      EXPECT_EQ("new.prog", d->txt_prog->GetValue());
                      // No new.prog here: the installed template is the one used.
                      EXPECT_NE(wxNOT_FOUND, d->txt_prog_used->GetLabel().Find(U("installierte Vorlage")));
                      EXPECT_NE(wxNOT_FOUND, d->txt_uprog_used->GetLabel().Find(U("new.uprog")));
                      click(d->bt_ok);
                      return d->GetReturnCode();
                  }));
    EXPECT_EQ("new.prog", readconfig("NewProgramm"));
    send(frm, ID_MNU_PROGRAMM_1084);
    EXPECT_EQ(FileOpen, frm->filetyp);
    EXPECT_EQ(U("new.prog – Zov Floppy"), frm->GetTitle());
    send(frm, ID_MNU_UNTERPROGRAMM_1083);
    EXPECT_EQ(U("new.uprog – Zov Floppy"), frm->GetTitle());

    // A template of the working directory's own is shown and used.
    spit(dir + "/new.prog", progfile(1, "EIGENE VORLAGE\n"));
    wxTEST_DIALOG(send(frm, ID_MNU_EINSTELLUNGEN_1072), wxExpectModal<AppSettings>([&](AppSettings* d) {
                      EXPECT_EQ(U("verwendet: " + dir + "/new.prog"), d->txt_prog_used->GetLabel());
                      // A name that names no file falls back, and says so while it is typed.
                      d->txt_prog->SetValue("gibtsnicht.prog");
                      EXPECT_NE(wxNOT_FOUND, d->txt_prog_used->GetLabel().Find(U("installierte Vorlage")));
                      d->txt_prog->SetValue("new.prog");
                      return wxID_CANCEL;
                  }));
    send(frm, ID_MNU_PROGRAMM_1084);
    EXPECT_EQ("EIGENE VORLAGE\n", S(frm->txt_edit->GetValue()));
}

// ---------------------------------------------------------------------------------------------
// 8. No GTK warning or critical while any of the program's dialogs opens; the drive dialog's
//    "..." button is at least as large as it needs to be to show its text.

// Collects what GTK writes to standard error meanwhile.
class StderrCapture {
  public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        char tmpl[] = "/tmp/zovstderr.XXXXXX";
        fd_ = ::mkstemp(tmpl);
        path_ = tmpl;
        ::dup2(fd_, 2);
    }
    std::string finish() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        ::close(fd_);
        std::string out = slurp(path_);
        ::unlink(path_.c_str());
        return out;
    }

  private:
    int saved_ = -1, fd_ = -1;
    std::string path_;
};

TEST_F(GuiTest, DialogsOpenWithoutGtkWarnings) {
    makeframe();
    struct Case {
        const char* name;
        std::function<wxDialog*()> make;
    };
    const Case cases[] = {
        {"Laufwerk wählen", [&]() -> wxDialog* { return drive_dialog(frm); }},
        {"Einstellungen", [&]() -> wxDialog* { return new AppSettings(frm); }},
        {"Dateieigenschaften", [&]() -> wxDialog* { return new Filesettings(frm); }},
        {"Projekteigenschaften", [&]() -> wxDialog* { return new Prjproperties(frm); }},
        {"Info", [&]() -> wxDialog* { return new AboutDLG(frm); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StderrCapture cap;
        wxDialog* d = c.make();
        if (d) {
            d->Show();
            pump(10);
        }
        const std::string said = cap.finish();
        ASSERT_TRUE(d);
        if (getenv("ZOV_SIZES"))
            for (wxWindow* w : d->GetChildren())
                printf("%s %s size %dx%d best %dx%d\n", c.name, S(w->GetLabel()).c_str(), w->GetSize().x,
                       w->GetSize().y, w->GetBestSize().x, w->GetBestSize().y);
        EXPECT_EQ(std::string::npos, said.find("WARNING")) << said;
        EXPECT_EQ(std::string::npos, said.find("CRITICAL")) << said;
        if (laufwerk_ch* l = dynamic_cast<laufwerk_ch*>(d)) {
            const wxSize best = l->bt_ch_path->GetBestSize();
            EXPECT_GE(l->bt_ch_path->GetSize().x, best.x);
            EXPECT_GE(l->bt_ch_path->GetSize().y, best.y);
            // Still inside the dialog, beside the path field.
            EXPECT_LE(l->bt_ch_path->GetRect().GetRight(), l->GetClientSize().x);
            EXPECT_LT(l->txt_path->GetRect().GetRight(), l->bt_ch_path->GetRect().GetLeft());
        }
        d->Destroy();
        pump();
    }
}

}  // namespace
