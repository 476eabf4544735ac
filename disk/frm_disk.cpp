// Disk commands of the main window: drive resolution, recognition, reading, writing,
// formatting and images. The byte-level work (index, address map, allocation, formats) is
// done by the disk core; this file turns its results and events into the window's messages,
// status texts, editor lines, progress dialogs and stores.
#include "app/Project2Frm.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"
#include "app/strutil.h"

#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "app/paths.h"
#include "app/desk.h"
#include "disk/FloppyDisk.h"
#include "disk/check.h"
#include "disk/emulator.h"
#include "disk/removable.h"
#include "disk/retry.h"
#include "disk/disk_progress.h"
#include "disk/imaging.h"
#include "disk/laufwerk_ch.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/sector_device.h"
#include "disk/stick.h"
#include "disk/writer.h"
#include "project/projekt.h"

namespace {

// Copies `s` into a caller's 512-byte path buffer; false after a message when it does not fit
// (a path cut short would name another file).
bool copy_path(char* out, const std::string& s) {
    out[0] = 0;
    if (s.size() > 511) {
        wxMessageBox(wxString::Format(UT("Der Pfad ist zu lang (%i Bytes, höchstens 511):\n%s"),
                                      static_cast<int>(s.size()), wxString(s.c_str(), *wxConvFileName)),
                     UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, NULL);
        return false;
    }
    zov::copy_bounded(out, 512, s.c_str());
    return true;
}

wxString size_message(long long size) {
    return UT("Das Image kann nicht gelesen werden, da es nicht einer Standardgrösse (720k, 1.44MB) "
              "entspricht.\nGrösse: ") +
           wxString::Format(wxT("%lld"), size);
}

// A run found the disk or image write-protected: said as such; nothing was written.
void write_protected_message(const zov::OpResult& r, const zov::DiskTarget& t, wxWindow* parent) {
    const wxString why = wxString::FromUTF8(zov::io_reason(r.error_no).c_str());
    if (!t.is_drive())
        wxMessageBox(wxString::Format(UT("Das Image \"%s\" ist schreibgeschützt und kann nicht beschrieben "
                                         "werden (%s).\nEs wurde nichts geschrieben."),
                                      path_text(t.path), why),
                     UT("Schreibgeschützt"), wxOK | wxCENTRE | wxICON_ERROR, parent);
    else
        wxMessageBox(UT("Die Diskette ist schreibgeschützt. Bitte den Schreibschutz der Diskette "
                        "aufheben.\nEs wurde nichts geschrieben."),
                     UT("Schreibgeschützt"), wxOK | wxCENTRE | wxICON_ERROR, parent);
}

// A raw stick's slot holds disks of the size it was prepared for only; nothing was written.
void slot_size_message(const zov::OpResult& r, const zov::DiskTarget& t, const wxString& what,
                       wxWindow* parent) {
    wxMessageBox(wxString::Format(UT("%s: Slot %i: "), what, t.slot) +
                     wxString::FromUTF8(zov::slot_size_text(r.prepared_typ).c_str()) +
                     UT(".\nEs wurde nichts geschrieben."),
                 UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, parent);
}

// A writing run of the window: one progress window for its safety copy, its writing and its
// verify, and the status text of each phase; the questions of the run go to the caller.
class WindowRun : public zov::OpObserver {
  public:
    WindowRun(Project2Frm* frm, const wxString& title, const wxString& message)
        : frm_(frm), progress_(frm, title, message), message_(message) {}

    bool progress(zov::OpPhase phase, int done, int total) override {
        if (phase != phase_) {
            phase_ = phase;
            if (phase == zov::OpPhase::Safety) {
                frm_->setstatus(UT("Sicherung der Diskette... Bitte warten"));
                progress_.set_message(UT("Sicherung der Diskette... Bitte warten"));
            } else if (phase == zov::OpPhase::Verify) {
                frm_->setstatus(UT("Prüfe das Geschriebene... Bitte warten"));
                progress_.set_message(UT("Prüfe das Geschriebene... Bitte warten"));
            } else {
                progress_.set_message(message_);
            }
        }
        return progress_.report(done, total);
    }
    bool accept_problems(const std::vector<zov::DiskProblem>& p) override {
        return accept ? accept(p) : false;
    }
    bool before_safety_copy() override { return before ? before() : true; }
    void writing(int floppy_typ) override {
        phase_ = zov::OpPhase::Write;
        progress_.set_message(message_);
        if (on_writing) on_writing(floppy_typ);
    }
    zov::WriteObserver* write_events() override { return events; }

    std::function<bool(const std::vector<zov::DiskProblem>&)> accept;
    std::function<bool()> before;
    std::function<void(int)> on_writing;
    zov::WriteObserver* events = nullptr;
    DiskProgress& dialog() { return progress_; }

  private:
    Project2Frm* frm_;
    DiskProgress progress_;
    wxString message_;
    zov::OpPhase phase_ = zov::OpPhase::Write;
};

// Appends progress lines to the editor without them counting as the user's changes.
void append(wxTextEntryBase* t, const wxString& s) {
    wxEventBlocker block(dynamic_cast<wxWindow*>(t), wxEVT_TEXT);
    t->AppendText(s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout and drive selection

char Project2Frm::is_zov_floppy() {
    ZXTRACE();
    char path[512];
    if (!getFloppydrive(path, FALSE)) return 0;
    unsigned char sec[512];
    std::memset(sec, 0, sizeof sec);
    std::unique_ptr<zov::SectorDevice> dev = reading_device(path);
    if (!dev || !dev->read(0, sec)) return 0;
    return static_cast<char>(zov::recognise_boot_sector(sec));
}

BOOL Project2Frm::getFloppydrive(char* floppydisk, BOOL checksize) {
    ZXTRACE();
    wxString drive = drive_override.empty() ? settings->Read(wxT("drive"), wxT("a")) : wxString(wxT("x"));
    if (drive == wxT("a") || drive == wxT("b") || drive == wxT("d")) {
        const std::string dev = drive == wxT("a")   ? std::string("/dev/fd0")
                                : drive == wxT("b") ? std::string("/dev/fd1")
                                                    : std::string(settings->Read(wxT("usbdrive")).fn_str());
        // A drive without a disk is named, never taken for an image of the wrong size.
        const std::string no_disk = checksize ? zov::no_medium_message(dev) : std::string();
        if (!no_disk.empty()) {
            wxMessageBox(wxString(no_disk.c_str(), *wxConvFileName), UT("Lesefehler"), wxOK | wxCENTRE, NULL);
            return FALSE;
        }
        return copy_path(floppydisk, dev) ? TRUE : FALSE;
    }
    std::string path = path_bytes(settings->Read(wxT("virtuellpath"), wxEmptyString));
    std::string folder;
    int slot = 0;
    // A hand-edited slot number that names no slot is said, never taken for another slot.
    auto bad_slot = [this] {
        std::string err;
        int slot = 0;
        zov::parse_slot_number(path_bytes(settings->Read(wxT("usbslot"), wxEmptyString)), slot, &err);
        wxMessageBox(UT("Einstellung \"usbslot\": ") + wxString(err.c_str(), *wxConvFileName), UT("Fehler"),
                     wxOK | wxCENTRE | wxICON_ERROR, NULL);
        return FALSE;
    };
    if (!drive_override.empty()) {
        path = drive_override;
    } else if (drive_is_raw_slot(&folder, &slot)) {
        // A raw stick: the slot must lie wholly on it; every access goes through the slot.
        if (slot < 0) return bad_slot();
        int e = 0;
        const long long size = folder.empty() ? -1 : zov::stick_size(folder, &e);
        wxString why;
        if (folder.empty())
            why = UT("Es ist kein Emulator-Stick gewählt (Laufwerk wählen, USB / Emulator...).");
        else if (size < 0)
            why = wxString::Format(UT("Emulator-Stick %s: %s."), path_text(folder),
                                   wxString::FromUTF8(zov::stick_open_reason(e).c_str()));
        else if (zov::raw_slot_count(size) <= slot)
            why = wxString::Format(
                UT("Slot %i liegt nicht auf dem Emulator-Stick %s: er fasst %i Slots (%lld Bytes)."), slot,
                path_text(folder), zov::raw_slot_count(size), size);
        if (!why.empty()) {
            wxMessageBox(why, UT("Lesefehler"), wxOK | wxCENTRE | wxICON_ERROR, NULL);
            return FALSE;
        }
        return copy_path(floppydisk, folder) ? TRUE : FALSE;
    } else if (drive_is_slot(&folder, &slot)) {
        if (slot < 0) return bad_slot();
        path = zov::slot_image_path(folder, slot);
        if (checksize && zov::file_size(path) < 0) {
            wxMessageBox(wxString::Format(UT("Slot %i des USB-Sticks ist leer (%s fehlt)."), slot,
                                          wxString(path.c_str(), *wxConvFileName)),
                         UT("Lesefehler"), wxOK | wxCENTRE, NULL);
            return FALSE;
        }
    }
    long long size = path.empty() ? -1 : zov::file_size(path);
    if (checksize && !zov::geometry_for_size(size)) {
        wxMessageBox(size_message(size), UT("Lesefehler"), wxOK | wxCENTRE, NULL);
        ZXMARK(path.c_str());
        return FALSE;
    }
    return copy_path(floppydisk, path) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Turns the reader's live reports into the window's messages, status texts and progress. Of each
// kind of problem the first is shown at once; all of them are listed once when the read ends.
// The file being read is named in the status bar and the progress window whenever the progress
// is shown and before any question or message (a status text costs a repaint of its own).
class ReadUi : public zov::ReadObserver {
  public:
    ReadUi(Project2Frm* frm, DiskProgress* progress) : frm_(frm), progress_(progress) {
        progress_->before_show([this] { show_file(); });
    }

    void file_started(const std::string& name, int) override {
        if (name != current_) shown_ = false;
        current_ = name;
    }
    void show_file() {
        if (shown_ || current_.empty()) return;
        const wxString n = Project2Frm::frombytes(current_);
        frm_->setstatus(wxString::Format(UT("Lese %s... Bitte warten"), n));
        progress_->set_message(wxString::Format(UT("Lese %s..."), n));
        shown_ = true;
    }
    // Each file passes through the assembly buffer into the floppy store as soon as it is
    // complete; the buffer keeps the last file's bytes until the next read.
    void file_done(const zov::DiskFile& f) override {
        delete[] frm_->prjtemp;
        frm_->prjtemp = NULL;
        frm_->prjtemplen = 0;
        frm_->addbin(reinterpret_cast<const char*>(f.data.data()), static_cast<int>(f.data.size()));
        int len = 0;
        char t = 0;
        if (frm_->flpprj->getfile(f.name.c_str(), &len, &t)) show_file();  // the store will ask
        frm_->flpprj->addfile(f.name.c_str(), frm_->prjtemp ? frm_->prjtemp : "", frm_->prjtemplen, f.typ, 0);
    }
    void problem(const zov::ReadProblem& p) override {
        switch (p.kind) {
            case zov::ReadProblemKind::UnknownUnit:
                if (unknown_units_++ == 0) {
                    show_file();
                    wxMessageBox(wxString::Format(UT("Datei \"%s\" kann nicht gelesen werden, da nicht alle "
                                                     "Adressen (Wert: %i) bekannt sind!"),
                                                  Project2Frm::frombytes(p.name), p.value),
                                 UT("Fehler"), wxOK | wxICON_ERROR, NULL);
                }
                break;
            case zov::ReadProblemKind::BadSector:
                if (bad_sectors_++ == 0) {
                    show_file();
                    wxMessageBox(UT("Lesefehler, defekter Sektor. Es konnte nicht alle Daten gelesen werden. "
                                    "Diskette sollte ersetzt werden."),
                                 UT("Diskette Defekt"), wxOK | wxICON_ERROR, NULL);
                }
                break;
            case zov::ReadProblemKind::BadIndexSector:
                break;  // reported by the caller once the read has ended
        }
    }

  private:
    Project2Frm* frm_;
    DiskProgress* progress_;
    std::string current_;
    bool shown_ = true;
    int unknown_units_ = 0, bad_sectors_ = 0;
};

// At most this many problems are listed one by one in the closing message; the count and the
// names of all damaged files are always given.
const size_t kListedProblems = 10;

// The closing message of a read that had problems: the count, every damaged file by name, and
// the problems one per line (file, entry, unit or sector).
wxString read_problems_text(const std::vector<zov::ReadProblem>& problems) {
    std::vector<std::string> damaged;  // in the order of the disk, each once
    std::set<std::string> seen;
    for (const zov::ReadProblem& p : problems)
        if (seen.insert(p.name).second) damaged.push_back(p.name);
    wxString names;
    for (const std::string& d : damaged) {
        if (!names.empty()) names += wxT(", ");
        names += Project2Frm::frombytes(d);
    }
    wxString text = problems.size() == 1
                        ? UT("Beim Einlesen der Diskette gab es ein Problem. ")
                        : wxString::Format(UT("Beim Einlesen der Diskette gab es %i Probleme. "),
                                           static_cast<int>(problems.size()));
    text += damaged.size() == 1 ? UT("Diese Datei ist nicht vollständig oder nicht richtig gelesen worden:\n")
                                : wxString::Format(UT("Diese %i Dateien sind nicht vollständig oder nicht "
                                                      "richtig gelesen worden:\n"),
                                                   static_cast<int>(damaged.size()));
    text += names + UT("\n\nDaten unbekannter Adressen fehlen in den Dateien, defekte Sektoren sind mit "
                       "Leerzeichen gefüllt.\n");
    for (size_t i = 0; i < problems.size() && i < kListedProblems; ++i) {
        text += wxT("\n") + message_text(zov::read_problem(problems[i], true));
    }
    if (problems.size() > kListedProblems)
        text += wxString::Format(UT("\n... und %i weitere."),
                                 static_cast<int>(problems.size() - kListedProblems));
    return text;
}

// The status message of a run that succeeded. When its written sectors were all read back and
// compared, the field beside the message says so (the message keeps its words), and the tool tip
// holds both whole.
void show_done(Project2Frm* f, const wxString& text, const zov::OpResult& r) {
    f->setstatus(text);
    if (!f->WxStatusBar1 || !r.verified || !r.verify.ok() || r.verify.cancelled || r.verify.compared == 0)
        return;
    const wxString note =
        message_text(zov::Problem(zov::Msg::VerifiedAll, {zov::Arg::num(r.verify.compared)}));
    f->WxStatusBar1->SetStatusText(note, 0);
    f->WxStatusBar1->SetToolTip(text + wxT("\n") + note);
}

// The whole texts of one kind of disk run, for the outcomes that every such run shares.
struct RunTexts {
    const char* action;            // the title of its message boxes
    const char* done;              // status when it succeeded (the safety copy's note follows)
    const char* failed;            // status when it failed after the safety copy
    const char* cancelled;         // status when it was stopped before the disk was whole
    const char* verify_cancelled;  // status when the check after writing was stopped
};

const RunTexts kFormatTexts = {N_("Formatieren"), N_("Diskette formatiert... "),
                               N_("Formatieren fehlgeschlagen... "), N_("Formatieren abgebrochen..."),
                               N_("Diskette formatiert, Prüfen abgebrochen... ")};
const RunTexts kImageTexts = {N_("Image schreiben"), N_("Image auf Diskette geschrieben... "),
                              N_("Image schreiben fehlgeschlagen... "), N_("Image schreiben abgebrochen..."),
                              N_("Image auf Diskette geschrieben, Prüfen abgebrochen... ")};

// Reports the outcome of `r` when it is one that every disk run shares (done, write-protected,
// safety copy failed, image not replaced, check failed, cancelled); false for the others.
bool shared_outcome(Project2Frm* f, const zov::OpResult& r, const zov::DiskTarget& t, const RunTexts& x) {
    const wxString safety_note = path_text(zov::describe(r.safety));
    switch (r.status) {
        case zov::OpStatus::Ok:
            show_done(f, UT(x.done) + safety_note, r);
            return true;
        case zov::OpStatus::WriteProtected:
            write_protected_message(r, t, f);
            return true;
        case zov::OpStatus::SlotSize:
            slot_size_message(r, t, UT(x.action), f);
            return true;
        case zov::OpStatus::SafetyCopyFailed:
            wxMessageBox(safety_note + UT("\nDie Diskette wurde nicht verändert."), UT("Sicherung"),
                         wxOK | wxCENTRE | wxICON_ERROR, f);
            return true;
        case zov::OpStatus::CommitFailed:
            wxMessageBox(wxString::Format(UT("%s: Das Image kann nicht geschrieben werden (%s)."),
                                          UT(x.action), path_text(r.error)),
                         UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, f);
            f->setstatus(UT(x.failed) + safety_note);
            return true;
        case zov::OpStatus::VerifyFailed:
            f->verify_failed_message(r.verify, UT(x.action));
            f->setstatus(UT(x.failed) + safety_note);
            return true;
        case zov::OpStatus::Cancelled:
            f->setstatus(r.phase == zov::OpPhase::Verify ? UT(x.verify_cancelled) + safety_note
                                                         : UT(x.cancelled));
            return true;
        default:
            return false;
    }
}

// One problem of a disk check as a line of a message box.
wxString disk_problem_line(const zov::DiskProblem& p) { return message_text(zov::disk_problem(p)); }

// The problems of `c` as lines (at most kListedProblems, then how many more).
wxString disk_problem_lines(const std::vector<zov::DiskProblem>& problems) {
    wxString text;
    for (size_t i = 0; i < problems.size() && i < kListedProblems; ++i)
        text += wxT("\n") + disk_problem_line(problems[i]);
    if (problems.size() > kListedProblems)
        text += wxString::Format(UT("\n... und %i weitere."),
                                 static_cast<int>(problems.size() - kListedProblems));
    return text;
}

}  // namespace

void Project2Frm::read_floppy_() {
    ZXTRACE();
    char path[512];
    if (!getFloppydrive(path, TRUE)) return;
    setstatus(UT("Diskette einlesen... Bitte warten"));

    char floppy_typ = is_zov_floppy();
    if (floppy_typ == 0) {
        if (wxMessageBox(UT("Dies ist keine bekannte ZOV Diskette, soll sie trozdem gelesen werden?"),
                         UT("Unbekannte Diskette"), wxYES_NO, this) != wxYES)
            return;
    }

    // Opened before the floppy store is emptied: a stick that cannot be read leaves it as it was.
    std::unique_ptr<zov::SectorDevice> dev = reading_device(path);
    if (!dev) return;

    delete flpprj;
    flpprj = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
    flpprj->setname("");
    datenanz = 0;

    CFloppyDisk::ResetDisk(path);

    zov::ReadResult res;
    int retried = 0;
    {
        DiskProgress progress(this, UT("Diskette einlesen"),
                              UT("Bitte warten bis die Diskette gelesen wurde..."));
        ReadUi ui(this, &progress);
        // A real drive gets its failed sectors retried; an image file reads the same every time.
        zov::RetryingDevice retrying(*dev);
        const bool retry = !drive_is_raw_slot() && zov::worth_retrying(path);
        res = zov::read_disk(retry ? static_cast<zov::SectorDevice&>(retrying) : *dev, floppy_typ, &ui,
                             progress.callback());
        retried = static_cast<int>(retrying.retried.size());
    }
    dev.reset();  // the runs check below opens the disk again

    for (size_t i = 0; i < res.entries.size() && i < 256; ++i) daten[i] = res.entries[i];
    datenanz = static_cast<int>(res.entries.size() < 256 ? res.entries.size() : 256);

    if (res.cancelled) {
        // The floppy store goes back to what "floppy.prj" holds: a part of a disk is no copy of it.
        delete flpprj;
        flpprj = NULL;
        load_floppy_prj();
        if (!flpprj) flpprj = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
        setstatus(UT("Diskette einlesen abgebrochen..."));
        return;
    }
    if (!res.ok) {
        int L = res.problems.empty() ? 0 : res.problems.back().value;
        wxMessageBox(wxString::Format(UT("Fehler beim lesen der Diskette bei Sektor %i"), L), UT("Fehler"),
                     wxOK | wxICON_ERROR, this);
        CFloppyDisk::ResetDisk(path);
        return;
    }

    std::string prjpath = path_bytes(settingsfile(wxT("floppy.prj")));
    flpprj->save_as(prjpath.c_str());
    load_floppy_prj();
    wxString retries = retried
                           ? wxString::Format(UTN(" (%i Sektoren erst nach Wiederholung gelesen)",
                                                  " (%i Sektoren erst nach Wiederholung gelesen)", retried),
                                              retried)
                           : wxString();
    // Long programs come as runs of entries: the report says so (the disk needs a controller that
    // reads them), and names a run that is not in order.
    bool runs = false;
    for (size_t i = 1; i < res.entries.size(); ++i)
        runs = runs || std::strcmp(res.entries[i].name, res.entries[i - 1].name) == 0;
    std::unique_ptr<zov::SectorDevice> check_dev = runs ? reading_device(path) : nullptr;
    if (check_dev) {
        const zov::DiskCheck c = zov::check_disk(*check_dev, -1, &res);
        std::vector<zov::DiskProblem> broken;
        for (const zov::DiskProblem& p : c.problems)
            if (p.kind == zov::DiskProblemKind::RunPartNotWhole ||
                p.kind == zov::DiskProblemKind::RunNotAdjacent ||
                p.kind == zov::DiskProblemKind::TooManyRecords)
                broken.push_back(p);
        retries += wxT("  ") + message_text(zov::disk_runs_problem(c.runs));
        if (!broken.empty())
            wxMessageBox(UT("Die Einträge langer Programme auf der Diskette sind nicht in Ordnung:") +
                             disk_problem_lines(broken),
                         UT("Diskette eingelesen, mit Problemen"), wxOK | wxICON_WARNING, this);
    }
    if (res.problems.empty()) {
        setstatus(UT("Diskette eingelesen...") + retries);
    } else {
        wxMessageBox(read_problems_text(res.problems), UT("Diskette eingelesen, mit Problemen"),
                     wxOK | wxICON_WARNING, this);
        setstatus(wxString::Format(UTN("Diskette eingelesen, mit Problemen: %i Meldungen, siehe Liste...",
                                       "Diskette eingelesen, mit Problemen: %i Meldungen, siehe Liste...",
                                       res.problems.size()),
                                   static_cast<int>(res.problems.size())) +
                  retries);
    }
    review_after_read();  // the floppy store as read, against the HD store
}

void Project2Frm::addbin(const char* text, int size) {
    ZXTRACE();
    if (size < 0) size = 0;
    char* buf = new char[static_cast<size_t>(prjtemplen) + size + 10];
    if (prjtemp && prjtemplen > 0) std::memcpy(buf, prjtemp, static_cast<size_t>(prjtemplen));
    if (size > 0) std::memcpy(buf + prjtemplen, text, static_cast<size_t>(size));
    buf[prjtemplen + size] = 0;
    delete[] prjtemp;
    prjtemp = buf;
    prjtemplen += size;
}

// ---------------------------------------------------------------------------------------------
// Writing a project

namespace {

// The writer's events as lines in the editor and messages. The lines are collected and handed to
// the editor in one piece whenever the progress is shown, before a message and at the end.
class WriteUi : public zov::WriteObserver {
  public:
    WriteUi(Project2Frm* frm, const char* path) : frm_(frm), path_(path) {}

    void index_begin(int m, int) override { pending_ << wxT("#-->") << m << wxT("\n"); }
    void file_skipped(const std::string& name, size_t) override {
        flush();
        wxMessageBox(
            wxString::Format(UT("Die Datei %s kann nicht auf die Diskette geschriben werden, da in dieser "
                                "Programmversion nur das schreiben von maximal 18432Byte grossen Dateien "
                                "möglich ist"),
                             Project2Frm::frombytes(name)),
            UT("Datei wird übersprungen"), wxOK | wxCENTRE, NULL);
    }
    void data_sector(int32_t address, bool ok) override {
        pending_ << UT("Adresse: ") << static_cast<int>(address) << wxT("\n");
        if (!ok) {
            flush();
            wxMessageBox(UT("Fehler beim schreiben"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, NULL);
        }
    }
    void file_done(const std::string& name, size_t length) override {
        pending_ << wxT("->") << Project2Frm::frombytes(name) << UT(" Gröss: ") << static_cast<int>(length)
                 << wxT("\n");
    }
    void index_written(int, int L, bool ok) override {
        if (!ok) {
            wxString t = wxString::Format(UT("Fehler beim schreiben der Diskette bei Sektor %i"), L);
            pending_ << t << wxT("\n");
            flush();
            wxMessageBox(t, UT("Fehler"), wxOK | wxICON_ERROR, frm_);
            CFloppyDisk::ResetDisk(path_);
            return;
        }
        pending_ << wxString::Format(UT("Index %i geschrieben...\n"), L);
    }
    void line(const wxString& s) { pending_ << s; }
    void flush() {
        if (pending_.empty()) return;
        append(frm_->txt_edit, pending_);
        pending_.clear();
    }

  private:
    Project2Frm* frm_;
    const char* path_;
    wxString pending_;
};

}  // namespace

void Project2Frm::prj2disk() {
    ZXTRACE();
    if (!prj) return;
    // A drive setting that names no disk (a slot number out of range, a path too long) is said
    // once, before anything is made or asked.
    char path[512];
    if (!getFloppydrive(path, FALSE)) return;

    // The project's files, in its order.
    std::vector<zov::WriteFile> list;
    for (int cid = 0; cid < prj->getDatenanz(); ++cid) {
        char name[12] = {0};
        int len = 0;
        char t = 1;
        char* data = prj->getfile(cid, name, &len, &t);
        zov::WriteFile f;
        f.name = name;
        f.typ = t;
        if (data && len > 0) f.data.assign(data, data + len);
        list.push_back(std::move(f));
    }

    const zov::DiskTarget target = disk_target();
    zov::OpResult res;
    bool wrote = false;
    {
        WriteUi ui(this, path);
        WindowRun run(this, UT("Diskette schreiben"),
                      UT("Bitte warten bis das Projekt auf die Diskette geschrieben wurde..."));
        run.dialog().before_show([&ui] { ui.flush(); });
        run.events = &ui;
        // The project replaces every file of the disk, but never in a layout other than the one
        // the disk has; other problems of the disk are written over only on request.
        run.accept = [this](const std::vector<zov::DiskProblem>& others) {
            return wxMessageBox(UT("Auf der Diskette wurden Probleme gefunden:") +
                                    disk_problem_lines(others) +
                                    UT("\n\nAlle Dateien der Diskette werden durch das Projekt ersetzt. "
                                       "Trotzdem schreiben?"),
                                UT("Diskette schreiben"), wxYES_NO | wxNO_DEFAULT | wxCENTRE | wxICON_WARNING,
                                this) == wxYES;
        };
        // A changed document the user keeps stops the run: its text must not be overwritten.
        run.before = [this] { return close_file() != FALSE; };
        run.on_writing = [&](int floppy_typ) {
            wrote = true;
            ui.line(UT("Debugausgabe------------------------------------\n"));
            ui.line(floppy_typ == 1 ? UT("720k Zov Diskette erkannt\n")
                                    : UT("1.44MB Zov Diskette erkannt\n"));
            setstatus(UT("Diskette schreiben... Bitte warten"));
            ui.line(UT("Schreibe Index:\n"));
        };
        res = zov::write_project(target, disk_policy(), list, &run);
        if (wrote && res.write.status != zov::WriteStatus::IndexSectorFailed)
            ui.line(UT("Index schreiben Ende\n"));
        ui.flush();
    }
    const wxString safety_note = path_text(zov::describe(res.safety));

    switch (res.status) {
        case zov::OpStatus::Ok:
            show_done(this, UT("Diskette geschrieben... ") + safety_note, res);
            return;
        case zov::OpStatus::NoDisk:
            if (!res.error.empty() && ((target.kind == zov::TargetKind::Slot && res.error_no == ENOENT) ||
                                       target.kind == zov::TargetKind::RawSlot)) {
                wxMessageBox(path_text(res.error), UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
                return;
            }
            [[fallthrough]];
        case zov::OpStatus::WrongSize:
        case zov::OpStatus::NotFormatted:
            wxMessageBox(UT("Die Diskette ist nicht formatiert!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                         NULL);
            return;
        case zov::OpStatus::DoesNotFit: {
            // Nothing is written unless every file fits; the message says what is missing.
            wxString names;
            for (const zov::Shortfall& sf : res.plan.shortfalls) {
                names += wxT("\n") + message_text(zov::shortfall_problem(list, sf));
            }
            wxMessageBox(
                UT("Das Projekt passt nicht auf die Diskette. Für diese Dateien ist kein Platz mehr:") +
                    names + UT("\nEs wurde nichts geschrieben."),
                UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            return;
        }
        case zov::OpStatus::WriteProtected:
            write_protected_message(res, target, this);
            setstatus(UT("Diskette nicht geschrieben..."));
            return;
        case zov::OpStatus::DiskProblems:
            if (!res.blocking.empty())
                wxMessageBox(UT("Die Diskette kann nicht beschrieben werden:") +
                                 disk_problem_lines(res.blocking) + UT("\nEs wurde nichts geschrieben."),
                             UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(UT("Diskette nicht geschrieben..."));
            return;
        case zov::OpStatus::Declined:
        case zov::OpStatus::SlotSize:  // a project keeps the disk's size
            setstatus(UT("Diskette nicht geschrieben..."));
            return;
        case zov::OpStatus::SafetyCopyFailed:
            // Without its copy, the disk is not overwritten.
            wxMessageBox(safety_note + UT("\nDie Diskette wurde nicht verändert."), UT("Sicherung"),
                         wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(UT("Diskette nicht geschrieben..."));
            return;
        case zov::OpStatus::CommitFailed:
            wxMessageBox(wxString::Format(UT("%s: Das Image kann nicht geschrieben werden (%s)."),
                                          UT("Diskette schreiben"), path_text(res.error)),
                         UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(UT("Diskette schreiben fehlgeschlagen... ") + safety_note);
            return;
        case zov::OpStatus::VerifyFailed:
            verify_failed_message(res.verify, UT("Diskette schreiben"));
            setstatus(UT("Diskette schreiben fehlgeschlagen... ") + safety_note);
            return;
        case zov::OpStatus::Cancelled:
            if (res.phase == zov::OpPhase::Write) {
                wxMessageBox(
                    wxString::Format(UT("Das Schreiben wurde abgebrochen. Auf der Diskette stehen nur die "
                                        "ersten %i von %i Dateien des Projektes."),
                                     res.write.files_written,
                                     static_cast<int>(list.size() - res.write.skipped.size())),
                    UT("Diskette schreiben"), wxOK | wxCENTRE | wxICON_WARNING, this);
                setstatus(UT("Diskette schreiben abgebrochen..."));
            } else if (res.phase == zov::OpPhase::Verify) {
                setstatus(UT("Diskette geschrieben, Prüfen abgebrochen... ") + safety_note);
            } else {
                setstatus(UT("Diskette schreiben abgebrochen..."));
            }
            return;
        case zov::OpStatus::WriteFailed:
            break;
    }
    if (res.verified && !res.verify.ok()) verify_failed_message(res.verify, UT("Diskette schreiben"));
    switch (res.write.status) {
        case zov::WriteStatus::DataSectorsFailed:
            wxMessageBox(wxString::Format(UTN("Beim Schreiben der Diskette sind %i Sektoren fehlgeschlagen. "
                                              "Die Dateien auf der Diskette sind nicht vollständig.",
                                              "Beim Schreiben der Diskette sind %i Sektoren fehlgeschlagen. "
                                              "Die Dateien auf der Diskette sind nicht vollständig.",
                                              res.write.failed_data_sectors),
                                          res.write.failed_data_sectors),
                         UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            break;
        case zov::WriteStatus::FlushFailed:
            wxMessageBox(UT("Die geschriebenen Daten konnten nicht auf der Diskette gesichert werden."),
                         UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            break;
        case zov::WriteStatus::IndexSectorFailed:  // reported by the observer
            break;
        default:
            wxMessageBox(UT("Die Diskette konnte nicht beschrieben werden. Es wurde nichts geschrieben."),
                         UT("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            break;
    }
    setstatus(UT("Diskette schreiben fehlgeschlagen..."));
}

// ---------------------------------------------------------------------------------------------
// Formatting

void Project2Frm::format_zov() {
    ZXTRACE();
    const int floppy_typ =
        zov::format_typ_from_setting(std::string(settings->Read(wxT("1.44MB"), wxEmptyString).mb_str()));
    char path[512];
    if (!getFloppydrive(path, FALSE)) return;
    const zov::DiskTarget target = disk_target();
    zov::OpResult r;
    {
        WindowRun run(this, UT("Formatieren"), UT("Bitte warten bis die Diskette formatiert wurde..."));
        r = zov::format_target(target, disk_policy(), floppy_typ, &run);
    }
    if (shared_outcome(this, r, target, kFormatTexts)) return;
    if (r.status != zov::OpStatus::WriteFailed) {  // the drive or image cannot be opened
        wxMessageBox(UT("Fehler beim schreiben (1)"), UT("Formatieren"), wxOK | wxCENTRE, NULL);
        return;
    }
    switch (r.format.status) {
        case zov::FormatStatus::SectorFailed:
            wxMessageBox(UT("Fehler beim schreiben (2)"), UT("Formatieren"), wxOK | wxCENTRE, NULL);
            break;
        case zov::FormatStatus::FlushFailed:
            wxMessageBox(UT("Die Daten konnten nicht auf der Diskette gesichert werden."), UT("Formatieren"),
                         wxOK | wxCENTRE, NULL);
            setstatus(UT("Formatieren fehlgeschlagen..."));
            break;
        default:
            wxMessageBox(UT("Fehler beim schreiben (1)"), UT("Formatieren"), wxOK | wxCENTRE, NULL);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Images

void Project2Frm::create_img(wxCommandEvent&) {
    ZXTRACE();
    wxFileDialog fd(this, UT("Image speichern"), last_dir(settings, DirKind::Images), wxEmptyString,
                    UT("Alle Dateien|*.*"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (fd.ShowModal() != wxID_OK) return;
    const wxString chosen = chosen_path(fd);
    remember_dir(settings, DirKind::Images, chosen);
    std::string target = path_bytes(chosen);

    zov::ImageResult r;
    {
        DiskProgress progress(this, UT("Image erstellen"),
                              UT("Bitte warten bis das Image der Diskette erstellt wurde..."));
        char source[512];
        if (!getFloppydrive(source, TRUE)) return;
        // The size check belongs to images; a drive is read as it is.
        const wxString drive = settings->Read(wxT("drive"), wxT("a"));
        if (drive_is_raw_slot()) {
            // A raw stick's slot alone, at the size it was prepared for.
            std::unique_ptr<zov::SectorDevice> dev = reading_device(source);
            if (!dev) return;
            r = zov::make_image(*dev, target, progress.callback());
        } else if (drive == wxT("a") || drive == wxT("b")) {
            zov::PathDevice dev(source);
            r = zov::make_image(dev, target, progress.callback());
        } else {
            r = zov::make_image_from_path(source, target, progress.callback());
        }
    }

    switch (r.status) {
        case zov::ImageStatus::Ok:
            setstatus(UT("Image erstellt..."));
            if (!r.unreadable.empty()) {
                wxString list;
                for (int L : r.unreadable) {
                    if (!list.empty()) list += wxT(", ");
                    list += wxString::Format(wxT("%i"), L);
                }
                wxMessageBox(UT("Diese Sektoren konnten nicht gelesen werden und sind im Image als "
                                "\"DEFEKTER SEKTOR\" "
                                "markiert: ") +
                                 list,
                             UT("Image erstellen"), wxOK | wxCENTRE | wxICON_WARNING, this);
            }
            break;
        case zov::ImageStatus::Aborted:
            setstatus(UT("Image erstellen abgebrochen..."));
            break;
        case zov::ImageStatus::WrongSize:
            wxMessageBox(size_message(r.size), UT("Lesefehler"), wxOK | wxCENTRE, NULL);
            break;
        case zov::ImageStatus::SourceUnreadable:
            wxMessageBox(UT("Die Diskette konnte nicht gelesen werden. Es wurde kein Image erstellt."),
                         UT("Image erstellen"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(UT("Image nicht erstellt..."));
            break;
        default:
            wxMessageBox(wxString::Format(UT("Die Datei \"%s\" kann nicht erstellt werden (%s)."),
                                          path_text(target), wxString::FromUTF8(r.error.c_str())),
                         UT("Image erstellen"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(UT("Image nicht erstellt..."));
            break;
    }
}

void Project2Frm::write_img(wxCommandEvent&) {
    ZXTRACE();
    wxFileDialog fd(this, UT("Image öffnen"), last_dir(settings, DirKind::Images), wxEmptyString,
                    UT("Alle Dateien|*.*"), wxFD_OPEN);
    if (fd.ShowModal() != wxID_OK) return;
    const wxString chosen = chosen_path(fd);
    remember_dir(settings, DirKind::Images, chosen);
    std::string image = path_bytes(chosen);

    if (wxMessageBox(UT("Alle Daten auf der Diskette werden gelöscht!"), UT("Diskette überschreiben"),
                     wxOK | wxCANCEL, this) != wxOK)
        return;

    long long size = zov::file_size(image);
    if (!zov::is_standard_image_size(size)) {
        wxMessageBox(size_message(size), UT("Lesefehler"), wxOK | wxCENTRE, NULL);
        return;
    }

    char path[512];
    if (!getFloppydrive(path, FALSE)) return;
    const zov::DiskTarget target = disk_target();
    zov::OpResult r;
    {
        WindowRun run(this, UT("Image schreiben"),
                      UT("Bitte warten bis das Image auf die Diskette geschrieben wurde..."));
        r = zov::write_image_to(target, disk_policy(), image, &run);
    }
    if (shared_outcome(this, r, target, kImageTexts)) return;
    switch (r.status) {
        case zov::OpStatus::WrongSize:
            wxMessageBox(size_message(r.size), UT("Lesefehler"), wxOK | wxCENTRE, NULL);
            return;
        case zov::OpStatus::NoDisk:
            wxMessageBox(wxString::Format(UT("Fehler beim schreiben der Diskette bei Sektor %i"), 0),
                         UT("Image schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(UT("Image schreiben fehlgeschlagen..."));
            return;
        default:
            break;
    }
    switch (r.image.status) {
        case zov::ImageStatus::SectorWriteFailed:
            wxMessageBox(
                wxString::Format(UT("Fehler beim schreiben der Diskette bei Sektor %i"), r.image.sector),
                UT("Image schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
            break;
        case zov::ImageStatus::FlushFailed:
            wxMessageBox(UT("Die geschriebenen Daten konnten nicht auf der Diskette gesichert werden."),
                         UT("Image schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
            break;
        default:
            wxMessageBox(wxString::Format(UT("Das Image \"%s\" kann nicht gelesen werden (%s)."),
                                          path_text(image), wxString::FromUTF8(r.image.error.c_str())),
                         UT("Image schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
            break;
    }
    setstatus(UT("Image schreiben fehlgeschlagen..."));
}

// ---------------------------------------------------------------------------------------------
// Drive choice

void Project2Frm::change_drive(wxCommandEvent&) {
    ZXTRACE();
    new laufwerk_ch(
        settings, this, 1, UT("Laufwerk wählen"), wxDefaultPosition, wxDefaultSize,
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT);
}
