// Disk commands of the main window: drive resolution, recognition, reading, writing,
// formatting and images. The byte-level work (index, address map, allocation, formats) is
// done by the disk core; this file turns its results and events into the window's messages,
// status texts, editor lines, progress dialogs and stores.
#include "app/Project2Frm.h"

#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "disk/FloppyDisk.h"
#include "disk/imaging.h"
#include "disk/laufwerk_ch.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/sector_device.h"
#include "disk/writer.h"
#include "project/projekt.h"

namespace {

wxString U(const char* s) { return wxString::FromUTF8(s); }

// Copies `s` into a caller's 512-byte path buffer.
void copy_path(char* out, const std::string& s) { std::snprintf(out, 512, "%s", s.c_str()); }

const long kProgressStyle = wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME;

wxString size_message(long long size) {
    return U("Das Image kann nicht gelesen werden, da es nicht einer Standardgrösse (720k, 1.44MB) "
             "entspricht.\nGrösse: ") +
           wxString::Format(wxT("%lld"), size);
}

// While a disk is read or written the main window (and every other top-level window) takes no
// commands; a progress dialog shows the sectors done and the window still repaints.
class DiskBusy {
  public:
    DiskBusy(Project2Frm* frm, const wxString& title, const wxString& message, int maximum, long style)
        : frm_(frm) {
        // The dialog's range stays above every value shown: at its maximum a progress dialog
        // hides itself and enables its parent again while the run still goes on.
        dlg_.reset(new wxProgressDialog(title, message, (maximum > 0 ? maximum : 1) + 1, frm,
                                        style | wxPD_AUTO_HIDE));
        disabler_.reset(new wxWindowDisabler(dlg_.get()));
    }
    ~DiskBusy() {
        disabler_.reset();
        dlg_.reset();
    }
    bool update(int value, const wxString& msg = wxEmptyString) {
        if (value >= dlg_->GetRange()) dlg_->SetRange(value + 1);
        return dlg_->Update(value, msg);
    }
    void pulse(const wxString& msg) { dlg_->Pulse(msg); }
    // Repaints the main window and lets the event loop run once.
    void yield() {
        frm_->Refresh();
        frm_->Update();
        if (wxTheApp) wxTheApp->Yield(true);
    }
    wxProgressDialog* dialog() { return dlg_.get(); }

  private:
    Project2Frm* frm_;
    std::unique_ptr<wxProgressDialog> dlg_;
    std::unique_ptr<wxWindowDisabler> disabler_;
};

// Appends progress lines to the editor without them counting as the user's changes.
void append(wxTextCtrl* t, const wxString& s) {
    wxEventBlocker block(t, wxEVT_TEXT);
    t->AppendText(s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout and drive selection

int Project2Frm::getadress(int index, int& addr1, int& addr2, int& addr3, int& addr4, char floppy) {
    ZXTRACE();
    int32_t a[4];
    if (!zov::unit_addresses(index, floppy, a)) return 0;
    addr1 = a[0];
    addr2 = a[1];
    addr3 = a[2];
    addr4 = a[3];
    return 1;
}

char Project2Frm::is_zov_floppy() {
    ZXTRACE();
    char path[512];
    getFloppydrive(path, FALSE);
    unsigned char sec[512];
    std::memset(sec, 0, sizeof sec);
    zov::CHS c = zov::linear_to_chs(0);
    if (CFloppyDisk::ReadFloppyDisk(sec, c.cylinder, c.sector, c.head, path) != 0) return 0;
    return static_cast<char>(zov::recognise_boot_sector(sec));
}

BOOL Project2Frm::getFloppydrive(char* floppydisk, BOOL checksize) {
    ZXTRACE();
    wxString drive = settings->Read(wxT("drive"), wxT("a"));
    if (drive == wxT("a")) {
        copy_path(floppydisk, "/dev/fd0");
        return TRUE;
    }
    if (drive == wxT("b")) {
        copy_path(floppydisk, "/dev/fd1");
        return TRUE;
    }
    std::string path = tobytes(settings->Read(wxT("virtuellpath"), wxEmptyString));
    long long size = path.empty() ? -1 : zov::file_size(path);
    if (checksize && size != 1474560 && size != 737280) {
        wxMessageBox(size_message(size), U("Lesefehler"), wxOK | wxCENTRE, NULL);
        ZXMARK(path.c_str());
        return FALSE;
    }
    copy_path(floppydisk, path);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Turns the reader's live reports into the window's messages, status texts and progress.
class ReadUi : public zov::ReadObserver {
  public:
    ReadUi(Project2Frm* frm, DiskBusy* busy) : frm_(frm), busy_(busy) {}

    void index_sector_done(int m, int n, int) override {
        busy_->update(m + 1, wxString::Format(U("Index: Sektor %i von %i gelesen"), m + 1, n));
        busy_->yield();
    }
    void file_started(const std::string& name, int) override {
        frm_->setstatus(wxString::Format(U("Lese %s... Bitte warten"), Project2Frm::frombytes(name)));
        current_ = name;
    }
    void data_sector_done(int, bool) override {
        ++data_;
        busy_->pulse(wxString::Format(U("Lese %s... %i Datensektoren gelesen"),
                                      Project2Frm::frombytes(current_), data_));
    }
    // Each file passes through the assembly buffer into the floppy store as soon as it is
    // complete; the buffer keeps the last file's bytes until the next read.
    void file_done(const zov::DiskFile& f) override {
        delete[] frm_->prjtemp;
        frm_->prjtemp = NULL;
        frm_->prjtemplen = 0;
        frm_->addbin(reinterpret_cast<const char*>(f.data.data()), static_cast<int>(f.data.size()));
        frm_->flpprj->addfile(f.name.c_str(), frm_->prjtemp ? frm_->prjtemp : "", frm_->prjtemplen, f.typ, 0);
    }
    void problem(const zov::ReadProblem& p) override {
        switch (p.kind) {
            case zov::ReadProblemKind::UnknownUnit:
                wxMessageBox(
                    wxString::Format(U("Datei \"%s\" kann nicht gelesen werden, da nicht alle Adressen "
                                       "(Wert: %i) bekannt sind!"),
                                     Project2Frm::frombytes(p.name), p.value),
                    U("Fehler"), wxOK | wxICON_ERROR, NULL);
                break;
            case zov::ReadProblemKind::BadSector:
                wxMessageBox(
                    U("Lesefehler, defekter Sektor. Es konnte nicht alle Daten gelesen werden. Diskette "
                      "sollte ersetzt werden."),
                    U("Diskette Defekt"), wxOK | wxICON_ERROR, NULL);
                break;
            case zov::ReadProblemKind::BadIndexSector:
                break;  // reported by the caller once the read has ended
        }
    }

  private:
    Project2Frm* frm_;
    DiskBusy* busy_;
    std::string current_;
    int data_ = 0;
};

}  // namespace

void Project2Frm::read_floppy_() {
    ZXTRACE();
    char path[512];
    if (!getFloppydrive(path, TRUE)) return;
    setstatus(U("Diskette einlesen... Bitte warten"));

    char floppy_typ = is_zov_floppy();
    if (floppy_typ == 0) {
        if (wxMessageBox(U("Dies ist keine bekannte ZOV Diskette, soll sie trozdem gelesen werden?"),
                         U("Unbekannte Diskette"), wxYES_NO, this) != wxYES)
            return;
    }

    delete flpprj;
    flpprj = new Projekt_files(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
    flpprj->setname("");
    datenanz = 0;

    CFloppyDisk::ResetDisk(path);

    zov::ReadResult res;
    {
        int n = 0;
        const int32_t* table = zov::index_table(floppy_typ);
        while (table[n] > 0) ++n;
        DiskBusy busy(this, U("Diskette einlesen"), U("Bitte warten bis die Diskette gelesen wurde..."), n,
                      wxPD_ELAPSED_TIME);
        ReadUi ui(this, &busy);
        zov::PathDevice dev(path);
        res = zov::read_disk(dev, floppy_typ, &ui);

        for (size_t i = 0; i < res.entries.size() && i < 256; ++i) daten[i] = res.entries[i];
        datenanz = static_cast<int>(res.entries.size() < 256 ? res.entries.size() : 256);

        if (!res.ok) {
            int L = res.problems.empty() ? 0 : res.problems.back().value;
            wxMessageBox(wxString::Format(U("Fehler beim lesen der Diskette bei Sektor %i"), L), U("Fehler"),
                         wxOK | wxICON_ERROR, this);
            CFloppyDisk::ResetDisk(path);
            return;
        }
    }

    std::string prjpath = tobytes(settingsfile(wxT("floppy.prj")));
    flpprj->save_as(prjpath.c_str());
    load_floppy_prj();
    setstatus(U("Diskette eingelesen..."));
}

// Reads the sector at byte address `leseptr` and appends its first `size` bytes to the
// assembly buffer. The whole-disk read goes through the reader of the disk core; this is the
// same single-sector step for callers that read one sector at a time.
void Project2Frm::writesektor(int leseptr, int size) {
    ZXTRACE();
    if (size <= 0) return;
    if (size > 512) size = 512;
    char path[512];
    getFloppydrive(path, FALSE);
    unsigned char buf[512];
    std::memset(buf, 0, sizeof buf);
    zov::CHS c = zov::linear_to_chs(leseptr / 512);
    if (CFloppyDisk::ReadFloppyDisk(buf, c.cylinder, c.sector, c.head, path) == 0) {
        addbin(reinterpret_cast<const char*>(buf), size);
    } else {
        wxMessageBox(
            U("Lesefehler, defekter Sektor. Es konnte nicht alle Daten gelesen werden. Diskette sollte "
              "ersetzt werden."),
            U("Diskette Defekt"), wxOK | wxICON_ERROR, NULL);
    }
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

class WriteUi : public zov::WriteObserver {
  public:
    WriteUi(Project2Frm* frm, DiskBusy* busy, const char* path, int total)
        : frm_(frm), busy_(busy), path_(path), total_(total) {}

    void index_begin(int m, int) override { append(frm_->txt_edit, wxString::Format(wxT("#-->%i\n"), m)); }
    void file_skipped(const std::string& name, size_t) override {
        wxMessageBox(
            wxString::Format(U("Die Datei %s kann nicht auf die Diskette geschriben werden, da in dieser "
                               "Programmversion nur das schreiben von maximal 18432Byte grossen Dateien "
                               "möglich ist"),
                             Project2Frm::frombytes(name)),
            U("Datei wird übersprungen"), wxOK | wxCENTRE, NULL);
    }
    void data_sector(int32_t address, bool ok) override {
        append(frm_->txt_edit, wxString::Format(wxT("Adresse: %i"), static_cast<int>(address)) + wxT("\n"));
        step();
        if (!ok) wxMessageBox(U("Fehler beim schreiben"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, NULL);
    }
    void file_done(const std::string& name, size_t length) override {
        append(frm_->txt_edit, wxT("->") + Project2Frm::frombytes(name) +
                                   wxString::Format(U(" Gröss: %i"), static_cast<int>(length)) + wxT("\n"));
    }
    void index_written(int, int L, bool ok) override {
        step();
        if (!ok) {
            wxString t = wxString::Format(U("Fehler beim schreiben der Diskette bei Sektor %i"), L);
            append(frm_->txt_edit, t + wxT("\n"));
            wxMessageBox(t, U("Fehler"), wxOK | wxICON_ERROR, frm_);
            CFloppyDisk::ResetDisk(path_);
            return;
        }
        append(frm_->txt_edit, wxString::Format(wxT("Index %i geschrieben...\n"), L));
        busy_->yield();
    }

  private:
    void step() {
        ++done_;
        busy_->update(done_, wxString::Format(U("Sektor %i von %i geschrieben"), done_, total_));
    }
    Project2Frm* frm_;
    DiskBusy* busy_;
    const char* path_;
    int total_;
    int done_ = 0;
};

}  // namespace

void Project2Frm::prj2disk() {
    ZXTRACE();
    char floppy_typ = is_zov_floppy();
    if (!prj) return;
    if (floppy_typ == 0) {
        wxMessageBox(U("Die Diskette ist nicht formatiert!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, NULL);
        return;
    }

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

    // Nothing is written unless every file fits.
    zov::WritePlan plan = zov::plan_write(list, floppy_typ);
    if (!plan.fits()) {
        wxString names;
        for (int i : plan.not_fitting) {
            if (!names.empty()) names += wxT(", ");
            names += frombytes(list[static_cast<size_t>(i)].name);
        }
        wxMessageBox(U("Das Projekt passt nicht auf die Diskette. Für diese Dateien ist kein Platz mehr:\n") +
                         names + U("\nEs wurde nichts geschrieben."),
                     U("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
        return;
    }

    char path[512];
    getFloppydrive(path, FALSE);

    // A changed document the user keeps stops the run: its text must not be overwritten.
    if (!close_file()) {
        setstatus(U("Diskette nicht geschrieben..."));
        return;
    }

    append(txt_edit, wxT("Debugausgabe------------------------------------\n"));
    append(txt_edit,
           floppy_typ == 1 ? wxT("720k Zov Diskette erkannt\n") : wxT("1.44MB Zov Diskette erkannt\n"));
    setstatus(U("Diskette schreiben... Bitte warten"));
    CFloppyDisk::ResetDisk(path);
    append(txt_edit, wxT("Schreibe Index:\n"));

    int n = 0;
    const int32_t* table = zov::index_table(floppy_typ);
    while (table[n] > 0) ++n;
    int total = n;
    for (const zov::PlannedEntry& e : plan.entries) total += static_cast<int>((e.length + 511) / 512);

    zov::WriteResult res;
    {
        DiskBusy busy(this, U("Diskette schreiben"),
                      U("Bitte warten bis das Projekt auf die Diskette geschrieben wurde..."), total,
                      wxPD_ELAPSED_TIME);
        WriteUi ui(this, &busy, path, total);
        zov::PathDevice dev(path);
        res = zov::write_disk(dev, floppy_typ, list, &ui);
    }

    switch (res.status) {
        case zov::WriteStatus::Ok:
            append(txt_edit, wxT("Index schreiben Ende\n"));
            setstatus(U("Diskette geschrieben..."));
            break;
        case zov::WriteStatus::DataSectorsFailed:
            append(txt_edit, wxT("Index schreiben Ende\n"));
            wxMessageBox(wxString::Format(U("Beim Schreiben der Diskette sind %i Sektoren fehlgeschlagen. "
                                            "Die Dateien auf der Diskette sind nicht vollständig."),
                                          res.failed_data_sectors),
                         U("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(U("Diskette schreiben fehlgeschlagen..."));
            break;
        case zov::WriteStatus::FlushFailed:
            append(txt_edit, wxT("Index schreiben Ende\n"));
            wxMessageBox(U("Die geschriebenen Daten konnten nicht auf der Diskette gesichert werden."),
                         U("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(U("Diskette schreiben fehlgeschlagen..."));
            break;
        case zov::WriteStatus::IndexSectorFailed:  // reported by the observer
            setstatus(U("Diskette schreiben fehlgeschlagen..."));
            break;
        case zov::WriteStatus::DoesNotFit:
        case zov::WriteStatus::NotFormatted:  // checked above; the disk changed in between
            wxMessageBox(U("Die Diskette konnte nicht beschrieben werden. Es wurde nichts geschrieben."),
                         U("Fehler"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(U("Diskette schreiben fehlgeschlagen..."));
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Formatting

void Project2Frm::format_zov() {
    ZXTRACE();
    const int floppy_typ = settings->Read(wxT("1.44MB"), wxEmptyString) == wxT("x") ? 2 : 1;
    const int N = zov::geometry(floppy_typ)->total_sectors;
    char path[512];
    getFloppydrive(path, FALSE);
    wxString drive = settings->Read(wxT("drive"), wxT("a"));
    const bool image = drive != wxT("a") && drive != wxT("b");

    wxProgressDialog dlg(U("Formatieren"), U("Bitte warten bis die Diskette formatiert wurde..."), N, this,
                         kProgressStyle);
    zov::Progress progress = [&](int L, int) {
        if (L == 0) return true;
        if (!dlg.Update(L)) return false;
        if (wxTheApp) wxTheApp->Yield(true);
        return true;
    };

    zov::FormatResult r;
    if (image) {
        // The image file is emptied and written through one locked handle.
        CFloppyDisk::ResetDisk(path);
        r = zov::format_image_file(path, floppy_typ, progress);
    } else {
        zov::PathDevice dev(path);
        r = zov::format_disk(dev, floppy_typ, progress);
    }

    switch (r.status) {
        case zov::FormatStatus::Ok:
            setstatus(U("Diskette formatiert..."));
            break;
        case zov::FormatStatus::BootSectorFailed:
        case zov::FormatStatus::BadType:
            wxMessageBox(U("Fehler beim schreiben (1)"), U("Formatieren"), wxOK | wxCENTRE, NULL);
            break;
        case zov::FormatStatus::SectorFailed:
            wxMessageBox(U("Fehler beim schreiben (2)"), U("Formatieren"), wxOK | wxCENTRE, NULL);
            break;
        case zov::FormatStatus::Aborted:
            setstatus(U("Formatieren abgebrochen..."));
            break;
        case zov::FormatStatus::FlushFailed:
            wxMessageBox(U("Die Daten konnten nicht auf der Diskette gesichert werden."), U("Formatieren"),
                         wxOK | wxCENTRE, NULL);
            setstatus(U("Formatieren fehlgeschlagen..."));
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Images

void Project2Frm::create_img(wxCommandEvent&) {
    ZXTRACE();
    wxFileDialog fd(this, U("Image speichern"), wxEmptyString, wxEmptyString, U("Alle Dateien|*.*"),
                    wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (fd.ShowModal() != wxID_OK) return;
    std::string target = tobytes(joinpath(fd.GetDirectory(), fd.GetFilename()));

    zov::ImageResult r;
    {
        wxProgressDialog dlg(U("Image erstellen"),
                             U("Bitte warten bis das Image der Diskette erstellt wurde..."),
                             zov::IMAGE_PROGRESS_MAX, this, kProgressStyle);
        char source[512];
        if (!getFloppydrive(source, TRUE)) return;
        // The dialog stays below its maximum: there it would wait for the user to close it.
        zov::Progress progress = [&](int value, int) {
            if (!dlg.Update(value >= zov::IMAGE_PROGRESS_MAX ? zov::IMAGE_PROGRESS_MAX - 1 : value))
                return false;
            if (wxTheApp) wxTheApp->Yield(true);
            return true;
        };
        // The size check belongs to images; a drive is read as it is.
        const wxString drive = settings->Read(wxT("drive"), wxT("a"));
        if (drive == wxT("a") || drive == wxT("b")) {
            zov::PathDevice dev(source);
            r = zov::make_image(dev, target, progress);
        } else {
            r = zov::make_image_from_path(source, target, progress);
        }
    }

    switch (r.status) {
        case zov::ImageStatus::Ok:
            setstatus(U("Image erstellt..."));
            if (!r.unreadable.empty()) {
                wxString list;
                for (int L : r.unreadable) {
                    if (!list.empty()) list += wxT(", ");
                    list += wxString::Format(wxT("%i"), L);
                }
                wxMessageBox(
                    U("Diese Sektoren konnten nicht gelesen werden und sind im Image als \"DEFEKTER SEKTOR\" "
                      "markiert: ") +
                        list,
                    U("Image erstellen"), wxOK | wxCENTRE | wxICON_WARNING, this);
            }
            break;
        case zov::ImageStatus::Aborted:
            setstatus(U("Image erstellen abgebrochen..."));
            break;
        case zov::ImageStatus::WrongSize:
            wxMessageBox(size_message(r.size), U("Lesefehler"), wxOK | wxCENTRE, NULL);
            break;
        case zov::ImageStatus::SourceUnreadable:
            wxMessageBox(U("Die Diskette konnte nicht gelesen werden. Es wurde kein Image erstellt."),
                         U("Image erstellen"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(U("Image nicht erstellt..."));
            break;
        default:
            wxMessageBox(wxString::Format(U("Die Datei \"%s\" kann nicht erstellt werden (%s)."),
                                          frombytes(target), wxString::FromUTF8(r.error.c_str())),
                         U("Image erstellen"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(U("Image nicht erstellt..."));
            break;
    }
}

void Project2Frm::write_img(wxCommandEvent&) {
    ZXTRACE();
    wxFileDialog fd(this, U("Image öffnen"), wxEmptyString, wxEmptyString, U("Alle Dateien|*.*"), wxFD_OPEN);
    if (fd.ShowModal() != wxID_OK) return;
    std::string image = tobytes(joinpath(fd.GetDirectory(), fd.GetFilename()));

    if (wxMessageBox(U("Alle Daten auf der Diskette werden gelöscht!"), U("Diskette überschreiben"),
                     wxOK | wxCANCEL, this) != wxOK)
        return;

    long long size = zov::file_size(image);
    if (!zov::is_standard_image_size(size)) {
        wxMessageBox(size_message(size), U("Lesefehler"), wxOK | wxCENTRE, NULL);
        return;
    }

    char path[512];
    getFloppydrive(path, FALSE);
    zov::ImageResult r;
    {
        const int N = static_cast<int>(size / 512);
        wxProgressDialog dlg(U("Image schreiben"),
                             U("Bitte warten bis das Image auf die Diskette geschrieben wurde..."), N, this,
                             kProgressStyle | wxPD_AUTO_HIDE);
        // The dialog stays below its maximum: there it would hide and enable the main window
        // before the last sector is written.
        zov::Progress progress = [&](int value, int) {
            if (!dlg.Update(value >= N ? N - 1 : value)) return false;
            if (wxTheApp) wxTheApp->Yield(true);
            return true;
        };
        zov::PathDevice dev(path);
        r = zov::write_image(image, dev, progress);
    }

    switch (r.status) {
        case zov::ImageStatus::Ok:
            setstatus(U("Image auf Diskette geschrieben..."));
            break;
        case zov::ImageStatus::Aborted:
            setstatus(U("Image schreiben abgebrochen..."));
            break;
        case zov::ImageStatus::WrongSize:
            wxMessageBox(size_message(r.size), U("Lesefehler"), wxOK | wxCENTRE, NULL);
            break;
        case zov::ImageStatus::SectorWriteFailed:
            wxMessageBox(wxString::Format(U("Fehler beim schreiben der Diskette bei Sektor %i"), r.sector),
                         U("Image schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(U("Image schreiben fehlgeschlagen..."));
            break;
        case zov::ImageStatus::FlushFailed:
            wxMessageBox(U("Die geschriebenen Daten konnten nicht auf der Diskette gesichert werden."),
                         U("Image schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(U("Image schreiben fehlgeschlagen..."));
            break;
        default:
            wxMessageBox(wxString::Format(U("Das Image \"%s\" kann nicht gelesen werden (%s)."),
                                          frombytes(image), wxString::FromUTF8(r.error.c_str())),
                         U("Image schreiben"), wxOK | wxCENTRE | wxICON_ERROR, this);
            setstatus(U("Image schreiben fehlgeschlagen..."));
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Drive choice

void Project2Frm::change_drive(wxCommandEvent&) {
    ZXTRACE();
    new laufwerk_ch(
        settings, this, 1, U("Laufwerk wählen"), wxDefaultPosition, wxDefaultSize,
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT);
}
