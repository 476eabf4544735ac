// USB floppy drives, emulator sticks, safety copies and verify after write, through the window.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/listctrl.h>
#include <wx/spinctrl.h>

#include <functional>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/emulator.h"
#include "disk/imaging.h"
#include "disk/laufwerk_ch.h"
#include "disk/usb_ch.h"
#include "disk/stick.h"
#include "disk/stick_dlg.h"
#include "disk/reader.h"
#include "disk/safety.h"
#include "disk/safety_dlg.h"
#include "disk/writer.h"
#include "disk/FloppyDisk.h"
#include "project/container.h"
#include "project/projekt.h"

using namespace guitest;

namespace {

laufwerk_ch* open_drive_dialog(Project2Frm* f) {
    send(f, ID_MNU_LAUFWERKWAEHLEN_1006);
    for (wxWindow* w : wxTopLevelWindows)
        if (laufwerk_ch* d = dynamic_cast<laufwerk_ch*>(w)) return d;
    return nullptr;
}

void click(wxWindow* ctl, wxEventType type = wxEVT_BUTTON) {
    wxCommandEvent ev(type, ctl->GetId());
    ev.SetEventObject(ctl);
    ctl->GetEventHandler()->ProcessEvent(ev);
}

// What the user does in the USB dialog, as a function of the dialog.
class UsbAnswer : public wxExpectModalBase<usb_ch, UsbAnswer> {
  public:
    explicit UsbAnswer(std::function<void(usb_ch*)> a) : act(std::move(a)) {}

  protected:
    int OnInvoked(usb_ch* dlg) const override {
        dlg->SetReturnCode(wxID_CANCEL);
        act(dlg);
        return dlg->GetReturnCode();
    }

  private:
    std::function<void(usb_ch*)> act;
};

std::vector<unsigned char> zov_image_with(const std::vector<zov::WriteFile>& files) {
    zov::MemoryDevice m(2880, zov::EMPTY_BYTE);
    zov::make_boot_sector(m.sector(0), 2);
    zov::write_disk(m, 2, files);
    return m.bytes;
}

class UsbTest : public GuiTest {};

TEST_F(UsbTest, EmulatorSlotChosenInTheDriveDialogKeepsTheOldKeys) {
    const std::string stick = dir + "/stick";
    mkdir(stick.c_str(), 0755);
    const std::vector<unsigned char> img =
        zov_image_with({{"WELLE", 1, std::vector<unsigned char>(256, 'W')}});
    spit(stick + "/DSKA0002.IMG", std::string(img.begin(), img.end()));
    spit(stick + "/DSKA0004.IMG", std::string(737280, '\0'));
    setconfig("drive", "x");
    setconfig("virtuellpath", "/tmp/alt.img");
    Project2Frm* f = makeframe();
    laufwerk_ch* d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->bt_usb);
    EXPECT_EQ(U("USB / Emulator..."), d->bt_usb->GetLabel());
    std::vector<wxString> rows;
    wxTEST_DIALOG(click(d->bt_usb), UsbAnswer([&](usb_ch* u) {
                      u->rb_stick->SetValue(true);
                      u->txt_folder->SetValue(wxString::FromUTF8(stick.c_str()));  // the list follows
                      for (long r = 0; r < u->lc_slots->GetItemCount(); ++r)
                          rows.push_back(u->lc_slots->GetItemText(r, 0) + "|" +
                                         u->lc_slots->GetItemText(r, 3) + "|" +
                                         u->lc_slots->GetItemText(r, 4));
                      // Choosing the row of slot 2 chooses its number.
                      u->lc_slots->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                      click(u->bt_ok);
                  }));
    pump();
    EXPECT_EQ(rows, (std::vector<wxString>{"2|WELLE|Programm", U("4||keine Zov-Diskette")}));
    for (wxWindow* w : wxTopLevelWindows) EXPECT_FALSE(dynamic_cast<laufwerk_ch*>(w)) << "the choice is made";
    EXPECT_EQ("u", f->settings->Read("drive"));
    EXPECT_EQ(wxString::FromUTF8(stick.c_str()), f->settings->Read("usbfolder"));
    EXPECT_EQ(2, f->settings->ReadLong("usbslot", -1));
    EXPECT_EQ("/tmp/alt.img", f->settings->Read("virtuellpath")) << "the image choice stays as it was";

    // OK in the drive dialog without clicking a choice keeps the slot; clicking one replaces it.
    d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    EXPECT_EQ(U("USB / Emulator (gewählt)..."), d->bt_usb->GetLabel());
    click(d->bt_ok);
    pump();
    EXPECT_EQ("u", f->settings->Read("drive"));
    d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    d->cb_drive_b->SetValue(true);
    click(d->cb_drive_b, wxEVT_RADIOBUTTON);
    click(d->bt_ok);
    pump();
    EXPECT_EQ("b", f->settings->Read("drive"));
}

TEST_F(UsbTest, UsbFloppyDriveFromTheSysTreeIsStoredByItsStableName) {
    const std::string sys = dir + "/sys/block/sdb/device", dev = dir + "/dev/disk/by-id";
    ASSERT_EQ(system(("mkdir -p '" + sys + "' '" + dev + "'").c_str()), 0);
    spit(dir + "/sys/block/sdb/removable", "1\n");
    spit(dir + "/sys/block/sdb/size", "2880\n");
    spit(sys + "/vendor", "TEAC\n");
    spit(sys + "/model", "USB-FDD\n");
    ASSERT_EQ(symlink("../../sdb", (dev + "/usb-TEAC_USB-FDD-0:0").c_str()), 0);
    usb_ch::sys_root = dir + "/sys";
    usb_ch::dev_root = dir + "/dev";
    Project2Frm* f = makeframe();
    laufwerk_ch* d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    wxString listed;
    wxTEST_DIALOG(click(d->bt_usb), UsbAnswer([&](usb_ch* u) {
                      listed = u->lb_drives->GetString(0);
                      EXPECT_TRUE(u->rb_drive->GetValue()) << "a found drive is offered first";
                      click(u->bt_ok);
                  }));
    pump();
    usb_ch::sys_root = "/sys";
    usb_ch::dev_root = "/dev";
    EXPECT_TRUE(listed.StartsWith("TEAC USB-FDD (sdb) - 1.44MB")) << listed;
    EXPECT_EQ("d", f->settings->Read("drive"));
    EXPECT_EQ(wxString::FromUTF8((dev + "/usb-TEAC_USB-FDD-0:0").c_str()), f->settings->Read("usbdrive"));
}

// A new stick (no Zov disk in slot 0) and a prepared one, found through /sys like the USB floppy
// drives: both are offered in the raw stick's list by their stable names with their size, the
// slots they hold and, for the new one, "keine Zov-Diskette"; choosing the new one puts its path
// into the field, lists its slots, and OK stores it.
TEST_F(UsbTest, NewSticksWithoutAZovDiskAreOfferedByTheirStableNames) {
    const long long stick_bytes = 10LL * 1572864;
    const std::string dev = dir + "/dev/disk/by-id";
    ASSERT_EQ(system(("mkdir -p '" + dev + "'").c_str()), 0);
    for (const char* name : {"sdc", "sdd"}) {
        const std::string base = dir + "/sys/block/" + name;
        ASSERT_EQ(system(("mkdir -p '" + base + "/device'").c_str()), 0);
        spit(base + "/removable", "1\n");
        spit(base + "/size", std::to_string(stick_bytes / 512) + "\n");
        spit(base + "/device/vendor", "Generic\n");
        spit(dir + "/dev/" + name, "");
        ASSERT_EQ(truncate((dir + "/dev/" + name).c_str(), stick_bytes), 0);
        ASSERT_EQ(symlink((std::string("../../") + name).c_str(),
                          (dev + "/usb-Generic_Stick_" + name + "-0:0").c_str()),
                  0);
    }
    ASSERT_TRUE(zov::prepare_raw_stick(dir + "/dev/sdd", 10, 2, true).ok);
    usb_ch::sys_root = dir + "/sys";
    usb_ch::dev_root = dir + "/dev";
    Project2Frm* f = makeframe();
    laufwerk_ch* d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    std::vector<wxString> listed;
    wxString field;
    int rows = -1;
    wxTEST_DIALOG(click(d->bt_usb), UsbAnswer([&](usb_ch* u) {
                      for (unsigned i = 0; i < u->cb_raw->GetCount(); ++i)
                          listed.push_back(u->cb_raw->GetString(i));
                      u->rb_raw->SetValue(true);
                      click(u->rb_raw, wxEVT_RADIOBUTTON);
                      u->cb_raw->SetSelection(0);
                      wxCommandEvent ev(wxEVT_COMBOBOX, u->cb_raw->GetId());
                      ev.SetEventObject(u->cb_raw);
                      ev.SetInt(0);
                      u->cb_raw->GetEventHandler()->ProcessEvent(ev);
                      field = u->cb_raw->GetValue();
                      rows = u->lc_slots->GetItemCount();
                      click(u->bt_ok);
                  }));
    pump();
    usb_ch::sys_root = "/sys";
    usb_ch::dev_root = "/dev";
    const wxString fresh = wxString::FromUTF8((dev + "/usb-Generic_Stick_sdc-0:0").c_str()),
                   prepared = wxString::FromUTF8((dev + "/usb-Generic_Stick_sdd-0:0").c_str());
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(fresh + U(" - 15 MB, 10 Slots, keine Zov-Diskette"), listed[0]);
    EXPECT_EQ(prepared + U(" - 15 MB, 10 Slots"), listed[1]);
    EXPECT_EQ(fresh, field) << "the field holds the path alone";
    EXPECT_EQ(10, rows) << "the new stick's slots are listed";
    EXPECT_EQ("r", f->settings->Read("drive"));
    EXPECT_EQ(fresh, f->settings->Read("usbstick"));
}

// A message box whose text holds `part`, answered with OK.
class MsgWith : public wxExpectModalBase<wxMessageDialog, MsgWith> {
  public:
    explicit MsgWith(const wxString& part) : part_(part) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_NE(wxNOT_FOUND, dlg->GetMessage().Find(part_)) << dlg->GetMessage().utf8_str().data();
        return wxID_OK;
    }

  private:
    wxString part_;
};

// What the user does in the "Sicherungen" dialog.
class SafetyAnswer : public wxExpectModalBase<safety_dlg, SafetyAnswer> {
  public:
    explicit SafetyAnswer(std::function<void(safety_dlg*)> a) : act(std::move(a)) {}

  protected:
    int OnInvoked(safety_dlg* dlg) const override {
        dlg->SetReturnCode(wxID_CANCEL);
        act(dlg);
        return dlg->GetReturnCode();
    }

  private:
    std::function<void(safety_dlg*)> act;
};

std::vector<unsigned char> program_bytes(char c, size_t records) {
    return std::vector<unsigned char>(128 * records, c);
}

// A project with two programs, opened at start, and an emulator stick chosen as the drive.
class SlotTest : public GuiTest {
  protected:
    std::string stick, copies;
    Project2Frm* start(int slot) { return start(wxString::Format("%d", slot)); }
    // `slot` as the settings file holds it, perhaps edited by hand.
    Project2Frm* start(const wxString& slot) {
        stick = dir + "/stick";
        mkdir(stick.c_str(), 0755);
        copies = dir + "/.local/share/zovfloppy/sicherung";
        zov::Container c;
        c.projektname = "AUFTRAG";
        c.entries = {{"WELLE", 1, program_bytes('W', 3)}, {"NUT", 2, program_bytes('N', 1)}};
        EXPECT_TRUE(zov::save_container(dir + "/auftrag.prj", c));
        setconfig("Lasproject", wxString::FromUTF8((dir + "/auftrag.prj").c_str()));
        setconfig("drive", "u");
        setconfig("usbfolder", wxString::FromUTF8(stick.c_str()));
        setconfig("usbslot", slot);
        setconfig("1.44MB", "x");
        return makeframe();
    }
    wxString status() { return frm->WxStatusBar1->GetStatusText(1); }
};

}  // namespace

TEST_F(SlotTest, ProjectWrittenToANewSlotReadsBackAndTheNextWriteKeepsACopy) {
    Project2Frm* f = start(3);
    ASSERT_TRUE(f->prj);
    const std::string slot3 = stick + "/DSKA0003.IMG";
    // Reading an empty slot says so.
    wxTEST_DIALOG(send(f, ID_MNU_DISKETTEEINLESEN_1007), MsgWith(U("Slot 3 des USB-Sticks ist leer")));
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();
    EXPECT_EQ(U("Diskette geschrieben... Keine Sicherung: die Diskette enthält keine Programme."), status());
    const std::string first = slurp(slot3);
    ASSERT_EQ(1474560u, first.size());
    {
        std::vector<std::string> names;
        zov::MemoryDevice m;
        m.bytes.assign(first.begin(), first.end());
        for (const zov::DiskFile& d : zov::read_disk(m, 2).disk_files) names.push_back(d.name);
        EXPECT_EQ(names, (std::vector<std::string>{"NUT", "WELLE"})) << "in the project's order";
    }
    send(f, ID_MNU_DISKETTEEINLESEN_1007);
    pump();
    ASSERT_TRUE(f->flpprj);
    EXPECT_EQ(2, f->flpprj->getDatenanz());

    // Writing again replaces a disk that holds programs: its copy is kept first.
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();
    EXPECT_TRUE(status().StartsWith(U("Diskette geschrieben... Sicherung gespeichert: "))) << status();
    const auto kept = zov::list_safety_copies(copies);
    ASSERT_EQ(1u, kept.size());
    EXPECT_TRUE(slurp(kept[0]) == first);
    EXPECT_NE(std::string::npos, kept[0].find("_slot3.img"));
}

// The safety folder as it may come: copies the program made while the clock was wrong (dated in
// 2100) and 10,000 of the user's own images named like copies. Formatting keeps the copy it just
// made, removes only the oldest copy the program made, and none of the user's files.
TEST_F(SlotTest, FormattingKeepsItsNewCopyAndNeverRemovesTheUsersFiles) {
    Project2Frm* f = start(0);
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();
    const std::string before = slurp(stick + "/DSKA0000.IMG");
    zov::MemoryDevice disk;
    disk.bytes.assign(before.begin(), before.end());
    std::vector<std::string> future;
    for (int i = 0; i < zov::SAFETY_KEEP; ++i) {
        const zov::SafetyResult r = zov::make_safety_copy(disk, copies, "slot0", 4102444800 + 60 * i);
        ASSERT_EQ(zov::SafetyStatus::Saved, r.status) << r.error;
        future.push_back(r.path);
    }
    std::vector<std::string> users;
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/2001-01-01_00-00-%02d_bild%05d.img", i % 60, i);
        users.push_back(copies + name);
        spit(users.back(), "eigenes Bild " + std::to_string(i));
    }

    send(f, ID_MNU_FORMATIEREN_1005);
    pump();
    const wxString said = status();
    ASSERT_TRUE(said.StartsWith(U("Diskette formatiert... Sicherung gespeichert: "))) << said;
    const std::string made = std::string(said.AfterFirst(':').Trim(false).utf8_str());
    EXPECT_TRUE(slurp(made) == before) << "the copy just made is there: " << made;
    EXPECT_EQ(made, zov::list_safety_copies(copies).front()) << "and listed first";
    struct stat st;
    EXPECT_NE(0, stat(future[0].c_str(), &st)) << "the oldest copy the program made is removed";
    for (size_t i = 1; i < future.size(); ++i) EXPECT_EQ(0, stat(future[i].c_str(), &st)) << future[i];
    int kept = 0;
    for (int i = 0; i < 10000; ++i) kept += slurp(users[i]) == "eigenes Bild " + std::to_string(i);
    EXPECT_EQ(10000, kept);
}

TEST_F(SlotTest, FormattingKeepsACopyThatSicherungenReadsBack) {
    Project2Frm* f = start(0);
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);  // slot 0 made and written
    pump();
    const std::string before = slurp(stick + "/DSKA0000.IMG");
    send(f, ID_MNU_FORMATIEREN_1005);
    pump();
    EXPECT_TRUE(status().StartsWith(U("Diskette formatiert... Sicherung gespeichert: "))) << status();
    {
        zov::MemoryDevice m;
        const std::string after = slurp(stick + "/DSKA0000.IMG");
        m.bytes.assign(after.begin(), after.end());
        EXPECT_TRUE(zov::read_disk(m, 2).entries.empty()) << "formatted";
    }
    ASSERT_EQ(1u, zov::list_safety_copies(copies).size());
    EXPECT_TRUE(slurp(zov::list_safety_copies(copies)[0]) == before);

    // "Sicherungen..." lists the copy; opening it reads it like a disk image, the drive stays.
    wxArrayString shown;
    wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_SICHERUNGEN_1401), SafetyAnswer([&](safety_dlg* d) {
                      shown = d->lb_copies->GetStrings();
                      click(d->bt_open);
                  }));
    pump();
    ASSERT_EQ(1u, shown.size());
    EXPECT_TRUE(shown[0].EndsWith("_slot0.img")) << shown[0];
    ASSERT_TRUE(f->flpprj);
    EXPECT_EQ(2, f->flpprj->getDatenanz());
    EXPECT_EQ("u", f->settings->Read("drive"));
    EXPECT_TRUE(f->drive_override.empty());
}

// Entries of a folder other than dot files; -1 when it cannot be read.
static int visible_entries(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return -1;
    int entries = 0;
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
    return entries;
}

// A hand-edited "usbslot" that names no slot: "Formatieren" and "auf Diskette speichern" say so
// and make no image, neither for another slot nor beside the folder.
TEST_F(SlotTest, SlotNumberOutOfRangeInTheSettingsMakesNoImage) {
    for (const char* bad : {"-1", "1000", "99999999999", "1e3", "abc"}) {
        SCOPED_TRACE(bad);
        Project2Frm* f = start(wxString(bad));
        wxTEST_DIALOG(send(f, ID_MNU_FORMATIEREN_1005), MsgWith(U("Ungültige Slotnummer \"") + wxString(bad) +
                                                                U("\": erlaubt sind die Zahlen 0 bis 999.")));
        wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049), MsgWith(U("Ungültige Slotnummer")));
        pump();
        closeframe();
        EXPECT_EQ(0, visible_entries(stick)) << "no slot image made";
    }
}

// "Formatieren" of an image whose path is longer than 511 bytes: refused, no image made at the
// path cut short.
TEST_F(SlotTest, ImagePathTooLongIsRefusedNotCut) {
    std::string folder = dir + "/" + std::string(200, 'a');
    mkdir(folder.c_str(), 0755);
    folder += "/" + std::string(200, 'b');
    mkdir(folder.c_str(), 0755);
    const std::string image = folder + "/" + std::string(150, 'c') + ".img";
    ASSERT_GT(image.size(), 511u);
    Project2Frm* f = start(0);
    f->settings->Write("drive", "x");
    f->settings->Write("virtuellpath", wxString::FromUTF8(image.c_str()));
    wxTEST_DIALOG(send(f, ID_MNU_FORMATIEREN_1005), MsgWith(U("Der Pfad ist zu lang")));
    pump();
    EXPECT_EQ(0, visible_entries(folder)) << "no image at the first 511 bytes of the path";
}

// ---- raw emulator sticks and preparing sticks ---------------------------------------------------

namespace {

constexpr long long kStride = 1572864, kSlot = 1474560;

// The rows of the USB dialog's slot list: "slot|kind|size|name|type".
std::vector<wxString> slot_rows(usb_ch* u) {
    std::vector<wxString> rows;
    for (long r = 0; r < u->lc_slots->GetItemCount(); ++r) {
        wxString row;
        for (int c = 0; c < 5; ++c) row += (c ? "|" : "") + u->lc_slots->GetItemText(r, c);
        rows.push_back(row);
    }
    return rows;
}

// What the user does in "Stick vorbereiten...".
class StickAnswer : public wxExpectModalBase<stick_dlg, StickAnswer> {
  public:
    explicit StickAnswer(std::function<void(stick_dlg*)> a) : act(std::move(a)) {}

  protected:
    int OnInvoked(stick_dlg* dlg) const override {
        dlg->SetReturnCode(wxID_CANCEL);
        act(dlg);
        return dlg->GetReturnCode();
    }

  private:
    std::function<void(stick_dlg*)> act;
};

// A question answered with `answer`, its text holding `part`.
class AskWith : public wxExpectModalBase<wxMessageDialog, AskWith> {
  public:
    AskWith(const wxString& part, int answer) : part_(part), answer_(answer) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_NE(wxNOT_FOUND, dlg->GetMessage().Find(part_)) << dlg->GetMessage().utf8_str().data();
        return answer_;
    }

  private:
    wxString part_;
    int answer_;
};

std::string zov_image_with_program() {
    const std::vector<unsigned char> b = zov_image_with({{"WELLE", 1, std::vector<unsigned char>(256, 'W')}});
    return std::string(b.begin(), b.end());
}

std::string g_index_pdf;
std::string index_pdf(Project2Frm*) { return g_index_pdf; }

std::string pdf_text(const std::string& pdf) {
    if (std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()) != 0) return "";
    return slurp(pdf + ".txt");
}

// A stick file of 10 slots, every byte a pattern, the slots prepared for 1.44MB: the bytes between
// the slots keep the pattern.
std::string raw_stick(const std::string& path) {
    std::string bytes(static_cast<size_t>(10 * kStride), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 4099) & 0xFF);
    spit(path, bytes);
    EXPECT_TRUE(zov::prepare_raw_stick(path, 10, 2, true).ok);
    return slurp(path);
}

}  // namespace

// The user's way: "Laufwerk wählen" -> "USB / Emulator..." -> the raw stick file chosen with "...",
// slot 3 from the slot list -> "auf Diskette speichern"; then "Diskette einlesen" reads it back and
// "Slot-Verzeichnis drucken..." prints the index. Nothing outside slot 3 changes.
TEST_F(SlotTest, ProjectWrittenToSlotThreeOfARawStickThroughTheDialogs) {
    Project2Frm* f = start(0);
    ASSERT_TRUE(f->prj);
    const std::string path = dir + "/stick.bin";
    const std::string before = raw_stick(path);
    laufwerk_ch* d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    std::vector<wxString> rows;
    wxTEST_DIALOG(click(d->bt_usb), UsbAnswer([&](usb_ch* u) {
                      u->rb_raw->SetValue(true);
                      click(u->rb_raw, wxEVT_RADIOBUTTON);
                      click(u->bt_raw);  // the file dialog: the stick file
                      rows = slot_rows(u);
                      u->lc_slots->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                      click(u->bt_ok);
                  }),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(path.c_str())));
    pump();
    ASSERT_EQ(10u, rows.size());
    EXPECT_EQ(U("3|Roh-Slot|1.44MB||leer"), rows[3]);
    EXPECT_EQ("r", f->settings->Read("drive"));
    EXPECT_EQ(wxString::FromUTF8(path.c_str()), f->settings->Read("usbstick"));
    EXPECT_EQ(3, f->settings->ReadLong("usbslot", -1));
    EXPECT_EQ(wxString::FromUTF8(stick.c_str()), f->settings->Read("usbfolder"))
        << "the folder choice is kept";
    // The drive dialog shows the raw stick as chosen, and its OK keeps it.
    d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    EXPECT_EQ(U("USB / Emulator (gewählt)..."), d->bt_usb->GetLabel());
    click(d->bt_ok);
    pump();
    EXPECT_EQ("r", f->settings->Read("drive"));

    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();
    EXPECT_TRUE(status().StartsWith(U("Diskette geschrieben... "))) << status();
    const std::string after = slurp(path);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(after.compare(0, 3 * kStride, before, 0, 3 * kStride) == 0);
    EXPECT_TRUE(after.compare(3 * kStride + kSlot, std::string::npos, before, 3 * kStride + kSlot,
                              std::string::npos) == 0)
        << "nothing outside slot 3 is written";
    EXPECT_TRUE(after.compare(3 * kStride, kSlot, before, 3 * kStride, kSlot) != 0);

    send(f, ID_MNU_DISKETTEEINLESEN_1007);
    pump();
    ASSERT_TRUE(f->flpprj);
    ASSERT_EQ(2, f->flpprj->getDatenanz());
    char name[12] = {0};
    int len = 0;
    char typ = 0;
    ASSERT_TRUE(f->flpprj->getfile(0, name, &len, &typ));
    EXPECT_STREQ("NUT", name);

    // "Image erstellen" copies the slot alone; "Formatieren" empties it and nothing else.
    wxTEST_DIALOG(send(f, ID_MNU_IMAGEERSTELLEN_1003),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8((dir + "/slot3.img").c_str())));
    pump();
    EXPECT_TRUE(slurp(dir + "/slot3.img") == after.substr(3 * kStride, kSlot));
    send(f, ID_MNU_FORMATIEREN_1005);
    pump();
    EXPECT_TRUE(status().StartsWith(U("Diskette formatiert... Sicherung gespeichert: "))) << status();
    const std::string formatted = slurp(path);
    EXPECT_TRUE(formatted.compare(0, 3 * kStride, before, 0, 3 * kStride) == 0);
    EXPECT_TRUE(formatted.compare(3 * kStride + kSlot, std::string::npos, before, 3 * kStride + kSlot,
                                  std::string::npos) == 0);
    EXPECT_TRUE(formatted.compare(3 * kStride, kSlot, before, 3 * kStride, kSlot) == 0)
        << "an empty formatted slot, as prepared";
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();

    // The slot index from the slot list, through the window's print path.
    g_index_pdf = dir + "/index.pdf";
    f->print_file_seam = index_pdf;
    d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    wxTEST_DIALOG(click(d->bt_usb), UsbAnswer([&](usb_ch* u) { click(u->bt_print); }));
    pump();
    f->print_file_seam = nullptr;
    const std::string text = pdf_text(g_index_pdf);
    EXPECT_NE(std::string::npos, text.find("Slot-Verzeichnis")) << text;
    EXPECT_NE(std::string::npos, text.find("WELLE")) << text;
    EXPECT_NE(std::string::npos, text.find("2 Programme auf 1 Slot")) << text;
}

// What the USB dialog refuses for a raw stick, each with a message and nothing stored; and what the
// disk commands refuse on a raw stick's slot: a 720k disk in a 1.44MB slot, a slot past the end.
TEST_F(SlotTest, RawStickChoicesThatAreNoStickOrNoSlot) {
    Project2Frm* f = start(0);
    const std::string path = dir + "/stick.bin";
    const std::string before = raw_stick(path);
    mkdir((dir + "/ordner").c_str(), 0755);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    spit(dir + "/disk.img", std::string(1474560, '\0'));
    spit(dir + "/kurz.bin", std::string(1000000, '\0'));
    const std::string too_long = dir + "/" + std::string(5000, 'x');
    const struct {
        std::string stick;
        int slot;
        const char* said;
    } cases[] = {
        {"", 0, "Bitte den Emulator-Stick"},
        {dir + "/ordner", 0, "ist ein Ordner"},
        {dir + "/fifo", 0, "weder ein Stick noch eine Stickdatei"},
        {dir + "/disk.img", 0, "ist ein Disketten-Image"},
        {dir + "/kurz.bin", 0, "kürzer als ein Slot"},
        {too_long, 0, "Emulator-Stick"},
        {path, 10, "Slot 10 liegt nicht auf dem Emulator-Stick"},
        {path, 999, "Slot 999 liegt nicht"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stick.substr(0, 80));
        laufwerk_ch* d = open_drive_dialog(f);
        ASSERT_TRUE(d);
        int code = 0;
        wxTEST_DIALOG(click(d->bt_usb), UsbAnswer([&](usb_ch* u) {
                          u->rb_raw->SetValue(true);
                          click(u->rb_raw, wxEVT_RADIOBUTTON);
                          u->cb_raw->SetValue(wxString::FromUTF8(c.stick.c_str()));
                          u->sp_slot->SetValue(c.slot);
                          click(u->bt_ok);
                          code = u->GetReturnCode();
                      }),
                      MsgWith(U(c.said)));
        pump();
        EXPECT_NE(wxID_OK, code) << "the dialog stays open";
        EXPECT_EQ("u", f->settings->Read("drive")) << "nothing stored";
        if (d && wxTopLevelWindows.Find(d)) d->Destroy();
        pump();
    }

    // Chosen by hand in the settings: a slot past the stick's end is said before any run.
    f->settings->Write("drive", "r");
    f->settings->Write("usbstick", wxString::FromUTF8(path.c_str()));
    f->settings->Write("usbslot", "12");
    wxTEST_DIALOG(send(f, ID_MNU_DISKETTEEINLESEN_1007),
                  MsgWith(U("Slot 12 liegt nicht auf dem Emulator-Stick")));
    wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049), MsgWith(U("Slot 12 liegt nicht")));
    // Slot 4 was prepared for 1.44MB: neither a 720k format nor a 720k image goes into it.
    f->settings->Write("usbslot", "4");
    f->settings->Write("1.44MB", " ");
    wxTEST_DIALOG(send(f, ID_MNU_FORMATIEREN_1005), MsgWith(U("nicht für 720k Disketten vorbereitet")));
    spit(dir + "/klein.img", std::string(737280, '\0'));
    wxTEST_DIALOG(send(f, ID_MNU_IMAGESCHREIBEN_1004),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8((dir + "/klein.img").c_str())),
                  wxExpectModal<wxMessageDialog>(wxOK), MsgWith(U("nicht für 720k Disketten vorbereitet")));
    pump();
    EXPECT_TRUE(slurp(path) == before) << "the stick is unchanged";
}

// "Stick vorbereiten..." on an empty folder: 20 slots without a gap and FF.CFG; a slot that holds a
// program is kept.
TEST_F(SlotTest, StickVorbereitenMakesTwentySlotsAndTheConfiguration) {
    Project2Frm* f = start(0);
    const std::string kept = zov_image_with_program();
    spit(stick + "/DSKA0005.IMG", kept);
    wxString report;
    wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_STICKVORBEREITEN_1402), StickAnswer([&](stick_dlg* d) {
                      EXPECT_EQ(wxString::FromUTF8(stick.c_str()), d->txt_folder->GetValue())
                          << "the chosen stick";
                      d->sp_count->SetValue(20);
                      d->rb_144->SetValue(true);
                      click(d->bt_ok);
                      report = d->report;
                  }),
                  MsgWith(U("19 Slots vorbereitet (1.44MB), 1 vorhandener blieb.")));
    pump();
    EXPECT_NE(wxNOT_FOUND, report.Find(U("Slot 5: 1 Programm, bleibt erhalten"))) << report;
    EXPECT_NE(wxNOT_FOUND, report.Find(U("FF.CFG angelegt: nav-mode = indexed"))) << report;
    EXPECT_EQ(wxNOT_FOUND, report.Find(U("Lücke"))) << report;
    for (int n = 0; n < 20; ++n) {
        const std::string img = slurp(stick + "/" + zov::slot_file_name(n));
        ASSERT_EQ(1474560u, img.size()) << n;
        zov::MemoryDevice m;
        m.bytes.assign(img.begin(), img.end());
        EXPECT_EQ(2, zov::recognise_boot_sector(m.sector(0))) << n;
    }
    EXPECT_TRUE(slurp(stick + "/DSKA0005.IMG") == kept);
    EXPECT_FALSE(exists(stick + "/DSKA0020.IMG"));
    EXPECT_EQ("nav-mode = indexed\n", slurp(stick + "/FF.CFG"));
    EXPECT_EQ(0u, zov::slot_gaps(zov::list_slots(stick)).size());
}

// A folder whose numbering goes on after a gap, an FF.CFG of the user's own, and a slot with
// something else in it: the question comes before it is overwritten, the gap and the missing
// line are said, the user's FF.CFG stays.
TEST_F(SlotTest, StickVorbereitenAsksFirstAndReportsTheGap) {
    Project2Frm* f = start(0);
    spit(stick + "/DSKA0025.IMG", std::string(1474560, '\0'));
    spit(stick + "/DSKA0003.IMG", "kein Image");
    spit(stick + "/FF.CFG", "interface = shugart\n");
    wxString report;
    wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_STICKVORBEREITEN_1402), StickAnswer([&](stick_dlg* d) {
                      d->sp_count->SetValue(20);
                      click(d->bt_ok);
                      report = d->report;
                  }),
                  AskWith(U("Slot 3: kein Diskettenimage (10 Bytes)"), wxID_NO),
                  MsgWith(U("Lücke: es fehlen die Slots 20 bis 24")));
    pump();
    EXPECT_NE(wxNOT_FOUND, report.Find(U("Slot 3: kein Diskettenimage (10 Bytes), nicht überschrieben")))
        << report;
    EXPECT_NE(wxNOT_FOUND, report.Find(U("braucht sie die Zeile:\nnav-mode = indexed"))) << report;
    EXPECT_EQ("kein Image", slurp(stick + "/DSKA0003.IMG")) << "No: kept";
    EXPECT_EQ("interface = shugart\n", slurp(stick + "/FF.CFG"));

    // Again, answered "Ja": slot 3 becomes an empty disk; the gap is still said.
    wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_STICKVORBEREITEN_1402), StickAnswer([&](stick_dlg* d) {
                      d->sp_count->SetValue(20);
                      click(d->bt_ok);
                  }),
                  AskWith(U("Slot 3"), wxID_YES),
                  MsgWith(U("Slot 3: kein Diskettenimage (10 Bytes), überschrieben")));
    pump();
    EXPECT_EQ(1474560u, slurp(stick + "/DSKA0003.IMG").size());
}

// The raw stick through "Stick vorbereiten...": the file chosen with "...", 10 slots of 720k; a
// count beyond the stick is said and nothing is written.
TEST_F(SlotTest, StickVorbereitenOnARawStickFile) {
    Project2Frm* f = start(0);
    const std::string path = dir + "/roh.bin";
    spit(path, std::string(static_cast<size_t>(10 * kStride), '\0'));
    wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_STICKVORBEREITEN_1402), StickAnswer([&](stick_dlg* d) {
                      d->rb_raw->SetValue(true);
                      click(d->rb_raw, wxEVT_RADIOBUTTON);
                      click(d->bt_raw);
                      d->sp_count->SetValue(11);
                      click(d->bt_ok);
                  }),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(path.c_str())),
                  MsgWith(U("fasst nur 10 Slots")));
    pump();
    EXPECT_TRUE(slurp(path) == std::string(static_cast<size_t>(10 * kStride), '\0'));
    wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_STICKVORBEREITEN_1402), StickAnswer([&](stick_dlg* d) {
                      d->rb_raw->SetValue(true);
                      d->cb_raw->SetValue(wxString::FromUTF8(path.c_str()));
                      d->sp_count->SetValue(10);
                      d->rb_720->SetValue(true);
                      click(d->bt_ok);
                  }),
                  AskWith(U("Slot 0 bis 9: keine Zov-Diskette"), wxID_YES),
                  MsgWith(U("10 Slots vorbereitet (720k)")));
    pump();
    std::string err;
    const std::vector<zov::SlotInfo> slots = zov::list_raw_slots(path, &err);
    ASSERT_EQ(10u, slots.size()) << err;
    for (const zov::SlotInfo& s : slots) EXPECT_EQ(1, s.floppy_typ) << s.slot;
}
