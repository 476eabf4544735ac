// Printing: "Drucken..." (Ctrl-P, the listing), "Einrichteblatt drucken...", "Etikett drucken...",
// "Seitenansicht..." and "Seite einrichten..." (rows of the command table).
//
// - The pages are the core's (editor/printpages.h), the same as `zovdisk print` makes; they are
//   drawn with cairo onto the cairo context behind the toolkit's printer or preview DC, in the
//   DC's logical units (the page's pixels), so the printer dialog, page setup and preview are the
//   toolkit's own.
// - What is printed is the document as it stands in the editor (unsaved changes included); the
//   label is that of the disk read last (the floppy store).
// - Paper: A4 until "Seite einrichten..." or the print dialog choose another.
// - A test answers in place of the print dialog through `print_file_seam` with a PDF file: the
//   same printout is then drawn page by page onto a DC over a cairo PDF surface.
#include <cairo-pdf.h>
#include <cairo.h>

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/print.h>
#include <wx/paper.h>
#include <wx/printdlg.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "app/Project2Frm.h"
#include "app/latin1.h"
#include "app/paths.h"
#include "editor/printcairo.h"
#include "disk/stick.h"
#include "editor/toolpath.h"
#include "project/projekt.h"

using namespace zov;

namespace {

// What a printout draws, with the data its pages refer to.
struct PrintJob {
    // Members are destroyed in reverse order, so doc goes before the text and path its pages refer
    // to; keep it declared after them. make_job fills these members first and hands them, not
    // local copies, to the document.
    std::string text;
    Toolpath path;
    std::unique_ptr<PrintDocument> doc;
    std::string title;
};

// Looks in two places: the DC's own implementation, then a graphics context such as the one behind
// the wxGCDC that print_pages makes. The context is borrowed, so callers must not destroy it. Null
// makes OnPrintPage report failure.
cairo_t* cairo_of(wxDC& dc) {
    if (void* c = dc.GetImpl() ? dc.GetImpl()->GetCairoContext() : nullptr) return static_cast<cairo_t*>(c);
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) return static_cast<cairo_t*>(gc->GetNativeContext());
    return nullptr;
}

// The toolkit counts pages from 1 and the document from 0, hence page - 1 when drawing. The job is
// shared because the preview needs two printouts over the same pages, and they live on after
// print_preview has returned.
class ZovPrintout : public wxPrintout {
  public:
    // The base class is initialised first, so the title is read before job is moved into job_.
    ZovPrintout(std::shared_ptr<PrintJob> job) : wxPrintout(U(job->title)), job_(std::move(job)) {}
    bool HasPage(int page) override { return page >= 1 && page <= job_->doc->page_count(); }
    void GetPageInfo(int* min_page, int* max_page, int* from, int* to) override {
        *min_page = *from = 1;
        *max_page = *to = job_->doc->page_count();
    }
    bool OnPrintPage(int page) override {
        wxDC* dc = GetDC();
        if (!dc || !HasPage(page)) return false;
        cairo_t* cr = cairo_of(*dc);
        if (!cr) return false;
        // The cairo context's units: the printer's page pixels when printing; the bitmap's
        // pixels in the preview, whose DC is not scaled for us.
        int w = 0, h = 0;
        if (IsPreview())
            dc->GetSize(&w, &h);
        else
            GetPageSizePixels(&w, &h);
        const PaperSize paper = job_->doc->paper();
        // Pixels per millimetre, the smaller of both ratios so that the whole page fits. For A4 on
        // 595 x 842 pixels these are 595 / 210 = 2.833 and 842 / 297 = 2.835, so 2.833 is used.
        const double k = std::min(w / paper.w, h / paper.h);
        // A DC that reports no size gives 0, and nothing could be drawn at that scale.
        if (k <= 0) return false;
        draw_page_cairo(cr, k, *job_->doc, page - 1);
        return true;
    }

  private:
    std::shared_ptr<PrintJob> job_;
};

// The paper of the print settings in mm (portrait or landscape as chosen).
PaperSize paper_of(const wxPrintData& pd) {
    wxSize mm = pd.GetPaperSize();
    // The database counts in tenths of a millimetre, so A4 comes as 2100 x 2970 and becomes 210 x
    // 297. The division is in whole numbers and drops the rest: 2159 becomes 215. An id without an
    // entry keeps the size from the print data.
    if (pd.GetPaperId() != wxPAPER_NONE) {
        const wxSize tenths = wxThePrintPaperDatabase->GetSize(pd.GetPaperId());
        if (tenths.x > 0 && tenths.y > 0) mm = wxSize(tenths.x / 10, tenths.y / 10);
    }
    PaperSize p;
    // Without a usable size the defaults of PaperSize stay in force.
    if (mm.x > 0 && mm.y > 0) p = {static_cast<double>(mm.x), static_cast<double>(mm.y)};
    // The sizes are those of the upright sheet, so landscape swaps them: 210 x 297 becomes 297 x
    // 210.
    if (pd.GetOrientation() == wxLANDSCAPE) std::swap(p.w, p.h);
    return p;
}

}  // namespace

// Made on first use and then kept with the window, so paper and printer choices carry over from
// one job to the next. Layout, printing, preview and page setup all go through this one object.
wxPrintDialogData& Project2Frm::print_settings() {
    if (!print_data) {
        print_data = std::make_unique<wxPrintDialogData>();
        print_data->GetPrintData().SetPaperId(wxPAPER_A4);
    }
    return *print_data;
}

namespace {

// The dot is searched after the folder has been cut off, so dots in folder names do not matter.
// Only the last ending goes: "a.b/TEIL.V2.prog" gives "TEIL.V2".
std::string base_name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

}  // namespace

// Builds the pages of `kind`; null after a message (nothing to print, too long).
static std::shared_ptr<PrintJob> make_job(Project2Frm* f, Project2Frm::PrintKind kind,
                                          const std::string& stick) {
    auto job = std::make_shared<PrintJob>();
    // The pages are laid out for the paper set at this moment; OnPrintPage later scales them to
    // the sheet it is given.
    const PaperSize paper = paper_of(f->print_settings().GetPrintData());
    if (kind == Project2Frm::PrintKind::SlotIndex) {
        // The same listing as the slot list shows: a folder's images or a raw stick's slots.
        struct stat st;
        std::vector<SlotInfo> slots;
        std::string err;
        // A path that stat cannot read also takes the raw branch, where err can carry the reason.
        // The folder branch sets no err, so an empty folder gets the general text in the message
        // below.
        if (stat(stick.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            slots = list_slots(stick);
        else
            slots = list_raw_slots(stick, &err);
        if (slots.empty()) {
            wxMessageBox(
                wxString::Format(UT("Das Slot-Verzeichnis von %s kann nicht gedruckt werden: %s"),
                                 path_text(stick), err.empty() ? UT("der Stick hat keine Slots.") : U(err)),
                UT("Drucken"), wxOK | wxICON_ERROR, f);
            return nullptr;
        }
        SlotIndexOptions so;
        so.paper = paper;
        so.heading = stick;
        so.date = print_date_now();
        auto doc = std::make_unique<SlotIndexDocument>(slots, so);
        // The document has to be built before its length is known. A listing that is too long is
        // refused as a whole, not cut off.
        if (doc->too_long()) {
            wxMessageBox(
                wxString::Format(UT("Das Slot-Verzeichnis ist zu lang zum Drucken (mehr als %d Seiten)."),
                                 kMaxPrintPages),
                UT("Drucken"), wxOK | wxICON_ERROR, f);
            return nullptr;
        }
        job->title = zov::tr("Slot-Verzeichnis");
        job->doc = std::move(doc);
        return job;
    }
    if (kind == Project2Frm::PrintKind::Label) {
        LabelDisk d;
        d.title = zov::tr("Zov Diskette");
        Projekt_files* store = f->flpprj;
        // Without a floppy store the count is 0, and the label is still made, with the note for an
        // empty disk.
        const int n = store ? store->getDatenanz() : 0;
        for (int i = 0; i < n; ++i) {
            char name[12] = {0};
            int len = 0;
            char typ = 0;
            if (!store->getfile(i, name, &len, &typ)) continue;
            // A negative length is raised to 0 before the cast, which would otherwise make it a
            // huge size.
            d.programs.push_back({name, typ, static_cast<size_t>(std::max(0, len))});
        }
        if (d.programs.empty()) d.note = zov::tr("leer");
        LabelOptions lo;
        lo.paper = paper;
        // TRANSLATORS: the label's heading, before the drive's name.
        lo.heading = zov::tr("Diskette ") + f->drive_label();
        lo.date = print_date_now();
        std::vector<LabelDisk> disks;
        disks.push_back(std::move(d));
        job->title = zov::tr("Etikett");
        job->doc = std::make_unique<LabelDocument>(std::move(disks), lo);
        return job;
    }
    // Only the listing and the setup sheet need an open document; slot index and label have
    // returned above and can be made without one.
    if (f->filetyp == FileClosed) return nullptr;
    const Document d = f->document();
    ProgramHeading head;
    const Location& w = d.where;
    switch (w.kind) {
        case Location::Kind::File:
            head.name = w.path.empty() ? std::string(f->dateiname) : base_name_of(w.path);
            // An empty path means the document has no file yet; the heading then takes the
            // editor's name for it and says so in place of the path.
            head.where = w.path.empty() ? std::string(zov::tr("(nicht gespeichert)")) : w.path;
            break;
        case Location::Kind::Floppy:
            head.name = w.name;
            head.where = "Diskette::" + w.name;
            break;
        case Location::Kind::Hd:
            head.name = w.name;
            head.where = "hd.prj::" + w.name;
            break;
        case Location::Kind::Project:
            head.name = w.name;
            // Origins in a store are written as container and entry: a project file "a.prj" with
            // the program "TEIL" gives "a.prj::TEIL". A project without a file name uses the plain
            // word instead.
            head.where = (f->prj && f->prj->isFilename() ? std::string(f->prj->getFilename())
                                                         : std::string("Projekt")) +
                         "::" + w.name;
            break;
        default:
            head.name = w.name.empty() ? std::string(f->dateiname) : w.name;
            // A revision, if there is one, follows the path after an @, so "a.prog" at "r7" reads
            // "a.prog@r7".
            head.where = w.path + (w.revision.empty() ? std::string() : "@" + w.revision);
            break;
    }
    head.typ = d.program.typ;
    // A header of one byte or none is not asked for its comment; the heading then has an empty
    // one.
    head.comment = d.program.header.size() > 1 ? d.program.comment() : std::string();
    head.date = print_date_now();
    // Copied into the job because d ends with this function, while the pages are drawn later from
    // job->text.
    job->text = d.program.text;
    // The title goes into dialogs through U() and into the PDF's metadata, which cairo expects as
    // UTF-8, so it is converted here while head.name stays as it is.
    job->title = latin1_to_utf8_printable(head.name);
    if (kind == Project2Frm::PrintKind::Sheet) {
        ToolpathOptions opt;
        double rate = 0;
        // The default rate in opt is replaced only if the setting can be parsed.
        if (parse_rapid_rate(f->settings->Read(wxT("Eilgang"), wxEmptyString).ToStdString(wxConvUTF8), rate))
            opt.rapid_rate = rate;
        const wxChar* keys[3] = {wxT("VerfahrwegX"), wxT("VerfahrwegY"), wxT("VerfahrwegZ")};
        for (int i = 0; i < 3; ++i)
            parse_travel(f->settings->Read(keys[i], wxEmptyString).ToStdString(wxConvUTF8), opt.travel[i]);
        // Stored in the job before the sheet is built, because the document is given job->path and
        // must find it for as long as it draws.
        job->path = make_toolpath(job->text, opt);
        SheetOptions so;
        so.paper = paper;
        job->doc = std::make_unique<SetupSheetDocument>(head, job->text, job->path, so);
        job->title = zov::tr("Einrichteblatt ") + job->title;
        return job;
    }
    ListingOptions lo;
    lo.paper = paper;
    // Colours are used only when the setting is exactly 1; a missing entry counts as 0.
    lo.colours = f->settings->ReadLong(wxT("SyntaxHighlighter"), 0) == 1;
    auto listing = std::make_unique<ListingDocument>(head, job->text, lo);
    if (listing->too_long()) {
        wxMessageBox(wxString::Format(UT("Das Programm ist zu lang zum Drucken: %lld Seiten (höchstens %d)."),
                                      listing->pages_needed(), kMaxPrintPages),
                     UT("Drucken"), wxOK | wxICON_ERROR, f);
        return nullptr;
    }
    job->doc = std::move(listing);
    return job;
}

// Returns true only after the pages were written or printed; a cancelled dialog, an error or a job
// that could not be made gives false. The printout lives on the stack here, unlike those of
// print_preview.
bool Project2Frm::print_pages(PrintKind kind, const std::string& stick) {
    ZXTRACE(static_cast<int>(kind));
    std::shared_ptr<PrintJob> job = make_job(this, kind, stick);
    if (!job) return false;
    ZovPrintout printout(job);
    if (print_file_seam) {
        // The answer of the print dialog's "Print to File": the pages as PDF into that file,
        // drawn by the printout onto a DC over a PDF surface.
        const std::string path = print_file_seam(this);
        if (path.empty()) return false;
        const PaperSize paper = job->doc->paper();
        // Points per millimetre, as a point is 1/72 inch: A4 becomes about 595.28 x 841.89 points.
        const double pt = 72 / 25.4;
        AtomicFileWriter out;
        std::string err;
        bool ok = out.open(path, &err);
        if (ok) {
            // Captures nothing, so it converts to the plain function pointer cairo asks for; the
            // writer comes in through closure. A failed append is returned as a write error, which
            // cairo keeps in the surface's status.
            auto write = [](void* closure, const unsigned char* data, unsigned int len) {
                AtomicFileWriter* w = static_cast<AtomicFileWriter*>(closure);
                return w->append(data, len) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
            };
            cairo_surface_t* surface =
                cairo_pdf_surface_create_for_stream(write, &out, paper.w * pt, paper.h * pt);
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, job->title.c_str());
            cairo_t* cr = cairo_create(surface);
            {
                // The wxGCDC takes over gc and deletes it at the end of this block. The block is
                // there so that both are gone before cairo_destroy releases cr below.
                wxGraphicsContext* gc =
                    wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
                wxGCDC dc(gc);
                printout.SetDC(&dc);
                // 72 pixels per inch make one pixel one point. Adding 0.5 before the cast rounds
                // to the nearest whole number, so 841.89 becomes 842 and not 841.
                printout.SetPPIPrinter(72, 72);
                printout.SetPageSizePixels(static_cast<int>(paper.w * pt + 0.5),
                                           static_cast<int>(paper.h * pt + 0.5));
                printout.SetPageSizeMM(static_cast<int>(paper.w + 0.5), static_cast<int>(paper.h + 0.5));
                printout.OnPreparePrinting();
                printout.OnBeginPrinting();
                const int pages = job->doc->page_count();
                printout.OnBeginDocument(1, pages);
                for (int i = 1; i <= pages && ok; ++i) {
                    // The first page that fails ends the loop, and the closing calls below still
                    // run.
                    ok = printout.OnPrintPage(i);
                    cairo_show_page(cr);
                }
                printout.OnEndDocument();
                printout.OnEndPrinting();
                // The printout outlives dc, so it must not keep a pointer to it.
                printout.SetDC(nullptr);
            }
            // Cairo keeps the first error in the context, so one check after the loop covers the
            // drawing of all pages.
            if (ok && cairo_status(cr) != CAIRO_STATUS_SUCCESS) ok = false;
            cairo_destroy(cr);
            // Finishing writes the rest of the PDF through the callback into out. The surface's
            // status is therefore checked after it, and commit comes only once all bytes have
            // arrived.
            cairo_surface_finish(surface);
            if (ok && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) ok = false;
            cairo_surface_destroy(surface);
            // A failed commit clears ok as well, so the abort after it covers errors from drawing,
            // writing and committing alike.
            if (ok) ok = out.commit(&err);
            if (!ok) out.abort();
        }
        if (!ok) {
            // Errors from cairo leave err empty; the message then ends with a full stop instead of
            // a reason.
            wxMessageBox(wxString::Format(UT("Die Datei \"%s\" kann nicht geschrieben werden%s"), U(path),
                                          err.empty() ? wxString(".") : U(": " + err)),
                         UT("Drucken"), wxOK | wxICON_ERROR, this);
            return false;
        }
        setstatus(
            wxString::Format(UTN("%d Seiten gedruckt: %s", "%d Seiten gedruckt: %s", job->doc->page_count()),
                             job->doc->page_count(), U(path)));
        return true;
    }
    wxPrinter printer(&print_settings());
    if (!printer.Print(this, &printout, true)) {
        // Print also returns false when the user cancels the dialog, which needs no message; only
        // a real error gets one.
        if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
            wxMessageBox(UT("Drucken fehlgeschlagen: Der Drucker hat den Auftrag nicht angenommen."),
                         UT("Drucken"), wxOK | wxICON_ERROR, this);
        return false;
    }
    // Keeps what was chosen in the dialog for the next job; after a cancel or an error the
    // settings stay as they were.
    print_settings() = printer.GetPrintDialogData();
    setstatus(wxString::Format(UTN("%d Seiten gedruckt", "%d Seiten gedruckt", job->doc->page_count()),
                               job->doc->page_count()));
    return true;
}

void Project2Frm::print_preview(PrintKind kind) {
    ZXTRACE(static_cast<int>(kind));
    std::shared_ptr<PrintJob> job = make_job(this, kind, std::string());
    if (!job) return;
    // The preview takes over both printouts, one to draw on the screen and one to print from its
    // window. Deleting the preview in the error branch frees them too.
    wxPrintPreview* preview =
        new wxPrintPreview(new ZovPrintout(job), new ZovPrintout(job), &print_settings());
    if (!preview->IsOk()) {
        delete preview;
        wxMessageBox(UT("Die Seitenansicht kann nicht gezeigt werden."), UT("Seitenansicht"),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    // The frame takes over the preview and deletes it when it is closed, so nothing is freed here.
    wxPreviewFrame* frame = new wxPreviewFrame(preview, this, UT("Seitenansicht: ") + U(job->title),
                                               wxDefaultPosition, wxSize(900, 1000));
    frame->Centre(wxBOTH);
    // Builds the frame's canvas and button bar, so it has to come before Show.
    frame->Initialize();
    frame->Show(true);
}

void Project2Frm::Mnudrucken1601Click(wxCommandEvent&) {
    ZXTRACE();
    print_pages(PrintKind::Listing);
}

void Project2Frm::Mnueinrichteblatt1602Click(wxCommandEvent&) {
    ZXTRACE();
    print_pages(PrintKind::Sheet);
}

void Project2Frm::Mnuetikett1603Click(wxCommandEvent&) {
    ZXTRACE();
    print_pages(PrintKind::Label);
}

void Project2Frm::Mnuseitenansicht1604Click(wxCommandEvent&) {
    ZXTRACE();
    print_preview(PrintKind::Listing);
}

void Project2Frm::Mnuseiteeinrichten1605Click(wxCommandEvent&) {
    ZXTRACE();
    // The dialog works on a copy, so Cancel leaves the settings alone. After OK the print data is
    // written back, and the next make_job lays its pages out for the new paper.
    wxPageSetupDialogData data(print_settings().GetPrintData());
    wxPageSetupDialog dlg(this, &data);
    if (dlg.ShowModal() != wxID_OK) return;
    print_settings().SetPrintData(dlg.GetPageSetupDialogData().GetPrintData());
}
