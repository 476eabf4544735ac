// USB floppy drives, emulator slots, safety copies and verify after write in the main window.
#include "app/Project2Frm.h"
#include "app/latin1.h"
#include "app/paths.h"
#include "app/strutil.h"

#include <sys/stat.h>

#include <ctime>

#include "disk/FloppyDisk.h"
#include "disk/operations.h"
#include "disk/emulator.h"
#include "disk/stick.h"
#include "disk/safety.h"
#include "disk/safety_dlg.h"
#include "disk/stick_dlg.h"

namespace {}  // namespace

// The folder of the safety copies: the "Sicherungen" key, else the default under the user's data.
std::string Project2Frm::safety_dir() {
    // The default applies only when the key is missing. A key that is present but empty gives an
    // empty path.
    return path_bytes(settings->Read(wxT("Sicherungen"), path_text(zov::default_safety_dir())));
}

// True when "drive" is "u". Either pointer may be null, and both outputs stay untouched on false.
// A set drive_override always answers false, so a file read through the override is not taken for
// a slot.
bool Project2Frm::drive_is_slot(std::string* folder, int* slot) {
    if (!drive_override.empty() || settings->Read(wxT("drive"), wxT("a")) != wxT("u")) return false;
    if (folder) *folder = path_bytes(settings->Read(wxT("usbfolder"), wxEmptyString));
    // A hand-edited number outside 0..999 names no slot (-1); it is never cut or wrapped into one.
    if (slot && !zov::parse_slot_number(path_bytes(settings->Read(wxT("usbslot"), wxT("0"))), *slot)) *slot = -1;
    return true;
}

// Same contract as drive_is_slot, for the value "r". Both kinds read "usbslot", so the number
// carries over when only the kind of drive changes.
bool Project2Frm::drive_is_raw_slot(std::string* stick, int* slot) {
    if (!drive_override.empty() || settings->Read(wxT("drive"), wxT("a")) != wxT("r")) return false;
    if (stick) *stick = path_bytes(settings->Read(wxT("usbstick"), wxEmptyString));
    if (slot && !zov::parse_slot_number(path_bytes(settings->Read(wxT("usbslot"), wxT("0"))), *slot))
        *slot = -1;
    return true;
}

// For a raw slot the device comes from disk_target(), and path serves only the error text. A
// failed open returns null after the message was shown, so the caller must test the result.
std::unique_ptr<zov::SectorDevice> Project2Frm::reading_device(const char* path) {
    if (!drive_is_raw_slot()) return std::unique_ptr<zov::SectorDevice>(new zov::PathDevice(path));
    std::string err;
    std::unique_ptr<zov::SectorDevice> dev =
        zov::open_for_reading(disk_target(), nullptr, nullptr, nullptr, &err);
    if (!dev)
        wxMessageBox(
            wxString::Format(UT("Emulator-Stick %s: %s."), path_text(path), wxString::FromUTF8(err.c_str())),
            UT("Lesefehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
    return dev;
}

zov::DiskTarget Project2Frm::disk_target() {
    std::string folder;
    int slot = 0;
    if (drive_is_slot(&folder, &slot)) return zov::slot_target(folder, slot);
    if (drive_is_raw_slot(&folder, &slot)) return zov::raw_slot_target(folder, slot);
    // With an override both slot tests above have already answered false, and "x" steers past the
    // letters and "d" to image_target below. A stored "drive" of "a" therefore cannot win over the
    // override.
    const wxString drive =
        drive_override.empty() ? settings->Read(wxT("drive"), wxT("a")) : wxString(wxT("x"));
    if (drive == wxT("a") || drive == wxT("b")) return zov::drive_target(static_cast<char>(drive[0]));
    char path[512];
    getFloppydrive(path, FALSE);
    return drive == wxT("d") ? zov::usb_drive_target(path) : zov::image_target(path);
}

std::string Project2Frm::drive_label() { return disk_target().label(); }

zov::DiskPolicy Project2Frm::disk_policy() {
    zov::DiskPolicy p;
    // A missing key counts as 1, so verifying is on unless the setting holds 0.
    p.verify = settings->ReadLong(wxT("Verify"), 1) != 0;
    p.safety_dir = safety_dir();
    p.large = large_programs();
    p.new_slot_typ =
        zov::format_typ_from_setting(std::string(settings->Read(wxT("1.44MB"), wxEmptyString).mb_str()));
    return p;
}

void Project2Frm::verify_failed_message(const zov::VerifyResult& v, const wxString& what) {
    ZXTRACE();
    wxString list;
    // At most 30 sectors are listed to keep the box readable. With 45 problems the list shows 30
    // lines and then "15 weitere", while the headline still counts all 45.
    for (size_t i = 0; i < v.problems.size() && i < 30; ++i)
        list += path_text(zov::describe(v.problems[i])) + wxT("\n");
    if (v.problems.size() > 30)
        list += wxString::Format(UT("... und %i weitere\n"), static_cast<int>(v.problems.size() - 30));
    wxMessageBox(wxString::Format(UT("%s: Beim Prüfen nach dem Schreiben weichen %i von %i Sektoren ab:\n\n"),
                                  what, static_cast<int>(v.problems.size()), v.compared) +
                     list + UT("\nDie Diskette ist nicht in Ordnung."),
                 UT("Prüfen nach dem Schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
}

void Project2Frm::Mnusicherungen1401Click(wxCommandEvent&) {
    ZXTRACE();
    const std::string dir = safety_dir();
    safety_dlg dlg(this, dir);
    // Leaving here happens before drive_override is set, so a cancelled dialog changes nothing.
    if (dlg.ShowModal() != wxID_OK || dlg.chosen.empty()) return;
    // The copy is read like a disk image into the floppy store; the drive choice stays as it is.
    drive_override = dlg.chosen;
    CFloppyDisk::ResetDisk(drive_override.c_str());
    read_floppy_();
    // This must come before clear(), because it needs the path of the copy. Once the override is
    // cleared, the drive functions follow the settings again.
    CFloppyDisk::ResetDisk(drive_override.c_str());
    drive_override.clear();
}

void Project2Frm::Mnustickvorbereiten1402Click(wxCommandEvent&) {
    ZXTRACE();
    stick_dlg dlg(this, settings);
    dlg.ShowModal();
}
