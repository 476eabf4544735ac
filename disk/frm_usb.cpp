// USB floppy drives, emulator slots, safety copies and verify after write in the main window.
#include "app/Project2Frm.h"
#include "app/latin1.h"
#include "app/paths.h"
#include "app/strutil.h"

#include <sys/stat.h>

#include <ctime>

#include "disk/FloppyDisk.h"
#include "disk/disk_session.h"
#include "disk/emulator.h"
#include "disk/safety.h"
#include "disk/safety_dlg.h"

namespace {}  // namespace

// The folder of the safety copies: the "Sicherungen" key, else the default under the user's data.
std::string Project2Frm::safety_dir() {
    return path_bytes(settings->Read(wxT("Sicherungen"), path_text(zov::default_safety_dir())));
}

bool Project2Frm::drive_is_slot(std::string* folder, int* slot) {
    if (!drive_override.empty() || settings->Read(wxT("drive"), wxT("a")) != wxT("u")) return false;
    if (folder) *folder = path_bytes(settings->Read(wxT("usbfolder"), wxEmptyString));
    // A hand-edited number outside 0..999 names no slot (-1); it is never cut or wrapped into one.
    if (slot && !zov::parse_slot_number(path_bytes(settings->Read(wxT("usbslot"), wxT("0"))), *slot)) *slot = -1;
    return true;
}

std::string Project2Frm::drive_label() {
    const wxString drive = settings->Read(wxT("drive"), wxT("a"));
    if (drive == wxT("a") || drive == wxT("b")) return std::string(drive.mb_str());
    std::string folder;
    int slot = 0;
    if (drive_is_slot(&folder, &slot)) return "slot" + std::to_string(slot);
    return zov::base_name(
        path_bytes(settings->Read(drive == wxT("d") ? wxT("usbdrive") : wxT("virtuellpath"))));
}

bool Project2Frm::begin_disk_write(zov::DiskSession& s, const char* path, int create_typ, wxString& note) {
    ZXTRACE();
    std::string err;
    if (!s.open(path, drive_is_slot(), create_typ, &err)) {
        wxMessageBox(path_text(err), U("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
        return false;
    }
    const std::string dir = safety_dir();
    setstatus(U("Sicherung der Diskette... Bitte warten"));
    wxBusyCursor busy;
    const zov::SafetyResult r = s.safety_copy(dir, drive_label(), std::time(nullptr));
    note = path_text(zov::describe(r));
    if (r.status == zov::SafetyStatus::Failed) {
        // Without its copy, the disk is not overwritten.
        wxMessageBox(note + U("\nDie Diskette wurde nicht verändert."), U("Sicherung"),
                     wxOK | wxCENTRE | wxICON_ERROR, this);
        return false;
    }
    return true;
}

bool Project2Frm::end_disk_write(zov::DiskSession& s, int floppy_typ, const wxString& what) {
    ZXTRACE();
    std::string err;
    if (!s.finish(&err)) {
        wxMessageBox(
            wxString::Format(U("%s: Das Image kann nicht geschrieben werden (%s)."), what, path_text(err)),
            U("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
        return false;
    }
    if (settings->ReadLong(wxT("Verify"), 1) == 0) return true;
    setstatus(U("Prüfe das Geschriebene... Bitte warten"));
    wxBusyCursor busy;
    const zov::VerifyResult v = s.verify(floppy_typ);
    if (v.ok()) return true;
    wxString list;
    for (size_t i = 0; i < v.problems.size() && i < 30; ++i)
        list += path_text(zov::describe(v.problems[i])) + wxT("\n");
    if (v.problems.size() > 30)
        list += wxString::Format(U("... und %i weitere\n"), static_cast<int>(v.problems.size() - 30));
    wxMessageBox(wxString::Format(U("%s: Beim Prüfen nach dem Schreiben weichen %i von %i Sektoren ab:\n\n"),
                                  what, static_cast<int>(v.problems.size()), v.compared) +
                     list + U("\nDie Diskette ist nicht in Ordnung."),
                 U("Prüfen nach dem Schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
    return false;
}

void Project2Frm::Mnusicherungen1401Click(wxCommandEvent&) {
    ZXTRACE();
    const std::string dir = safety_dir();
    safety_dlg dlg(this, dir);
    if (dlg.ShowModal() != wxID_OK || dlg.chosen.empty()) return;
    // The copy is read like a disk image into the floppy store; the drive choice stays as it is.
    drive_override = dlg.chosen;
    CFloppyDisk::ResetDisk(drive_override.c_str());
    read_floppy_();
    CFloppyDisk::ResetDisk(drive_override.c_str());
    drive_override.clear();
}
