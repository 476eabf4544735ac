#pragma once
// Pages on paper and in PDF: the program listing, the setup sheet ("Einrichteblatt") and the
// label of a disk or an emulator stick. The layout is here, once, for the window's printing and
// for `zovdisk print`; each front end hands it a Painter that draws on its surface.
//
// Rules the pages keep:
// - Units are millimetres on the paper, origin top left, y down. A4 (210 x 297) unless the
//   caller names another size (the window: the paper of its page setup).
// - Program text is Latin-1 bytes as stored; it is drawn in a monospaced font with a fixed
//   advance of 0.6 em, so the layout does not depend on the surface's font metrics. A tab is
//   spaces to the next multiple of 8, a '\r' before a line break is dropped, and every other
//   control byte (C0, DEL, C1) is drawn as a middle dot.
// - Listing: every page has a header (name, type, comment, where the program lives, date, and
//   "Seite N von M") and numbered lines; a line longer than the page is wide goes on in
//   continuation lines that carry the mark "↪" instead of a number. Page breaks are found in
//   one pass before the first page is drawn (the page count must be known for "von M"); only
//   the start of each page is kept, so memory is the text plus a few bytes per page.
// - A document of more than `kMaxPrintPages` pages is refused before anything is drawn.
// - The setup sheet is one page; what does not fit (tools, program lines) is cut and counted
//   ("... und 3 weitere").
// - Texts from outside (names, comments, paths) are drawn as plain text, never interpreted.
#include <cstddef>
#include <string>
#include <vector>

#include "disk/emulator.h"
#include "editor/toolpath.h"

namespace zov {

constexpr int kMaxPrintPages = 5000;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

enum class FontKind { Mono, Sans, SansBold };

// What the pages are drawn with. Text positions are the left end of the baseline.
class Painter {
  public:
    virtual ~Painter() = default;
    virtual void text(double x, double y, FontKind f, double size_pt, const std::string& utf8, Rgb c = Rgb()) = 0;
    virtual double text_width(FontKind f, double size_pt, const std::string& utf8) = 0;
    // `n` Latin-1 bytes, byte i at x + i * 0.6 * size (in mm: size_pt * 25.4 / 72).
    virtual void mono(double x, double y, double size_pt, const char* latin1, size_t n, Rgb c = Rgb()) = 0;
    virtual void line(double x0, double y0, double x1, double y1, double width, Rgb c = Rgb()) = 0;
    virtual void rect(double x, double y, double w, double h, double width, Rgb c = Rgb()) = 0;
    // A polyline of `n` points (x, y pairs in mm); `dashed` for rapid moves.
    virtual void polyline(const float* xy, size_t n, double width, Rgb c, bool dashed) = 0;
};

struct PaperSize {
    double w = 210, h = 297;  // mm
};

// A document of pages, drawn one page at a time (any page, any order).
class PrintDocument {
  public:
    virtual ~PrintDocument() = default;
    virtual int page_count() const = 0;
    virtual PaperSize paper() const = 0;
    virtual void draw_page(int page, Painter& p) const = 0;  // page from 0
};

// What a page header says of a program.
struct ProgramHeading {
    std::string name;     // Latin-1, as stored
    char typ = 1;         // 1 Programm, 2 Unterprogramm, 0 plain text
    std::string comment;  // Latin-1, the header's comment field
    std::string where;    // UTF-8: a path, "hd.prj::NAME", "HD-Speicher", ...
    std::string date;     // UTF-8, e.g. "15.12.2026 21:30"
};

// "15.12.2026 21:30" of the local time now (or of `SOURCE_DATE_EPOCH` when set, for pages that
// must come out the same on every run).
std::string print_date_now();
// Latin-1 bytes as UTF-8 (every control byte as a middle dot).
std::string latin1_to_utf8_printable(const std::string& s);
// "Programm", "Unterprogramm", "Text".
const char* print_type_word(char typ);

struct ListingOptions {
    PaperSize paper;
    double font_pt = 9;
    bool colours = false;  // block numbers and comments in the highlighter's colours
};

class ListingDocument : public PrintDocument {
  public:
    // `text` is the program text (Latin-1, lines cut at '\n'); it is kept by reference and must
    // outlive the document.
    ListingDocument(const ProgramHeading& head, const std::string& text, const ListingOptions& opt);
    int page_count() const override { return static_cast<int>(starts_.size()); }
    PaperSize paper() const override { return opt_.paper; }
    void draw_page(int page, Painter& p) const override;
    // Pages the listing would have, counted without keeping them (stops counting beyond `limit`).
    int columns() const { return cols_; }
    int lines_per_page() const { return rows_; }
    bool too_long() const { return too_long_; }  // more than kMaxPrintPages pages
    long long pages_needed() const { return pages_needed_; }

  private:
    struct Start {
        size_t offset;  // byte of the text where the page's first row begins
        long line;      // its line number from 1
        bool continued; // the row is a continuation of that line
    };
    ProgramHeading head_;
    const std::string& text_;
    ListingOptions opt_;
    int cols_ = 80, rows_ = 60;
    int num_width_ = 1;  // digits of the largest line number
    std::vector<Start> starts_;
    bool too_long_ = false;
    long long pages_needed_ = 0;
};

struct SheetOptions {
    PaperSize paper;
    int first_lines = 25;  // program lines at most at the foot of the sheet
};

// The setup sheet of one program: one page.
class SetupSheetDocument : public PrintDocument {
  public:
    SetupSheetDocument(const ProgramHeading& head, const std::string& text, const Toolpath& tp,
                       const SheetOptions& opt);
    int page_count() const override { return 1; }
    PaperSize paper() const override { return opt_.paper; }
    void draw_page(int page, Painter& p) const override;

  private:
    ProgramHeading head_;
    const std::string& text_;
    const Toolpath& tp_;
    SheetOptions opt_;
};

// One program on a label.
struct LabelProgram {
    std::string name;  // Latin-1
    char typ = 1;
    size_t size = 0;
};
// One disk (or one slot of a stick) on a label.
struct LabelDisk {
    std::string title;     // UTF-8: "Slot 3 (DSKA0003.IMG)", "disk.img", "Laufwerk A:"
    std::string format;    // UTF-8: "1.44MB", "720k", "" when it is no Zov disk
    std::string note;      // UTF-8: "leer", "keine Zov Diskette", ... ("" when it holds programs)
    std::vector<LabelProgram> programs;
};

struct LabelOptions {
    PaperSize paper;       // A4, or the label's own size (kLabelPaper)
    std::string heading;   // UTF-8: what the label is of (the DISK as given)
    std::string date;
};
// A 3.5" disk label: 70 x 70 mm.
constexpr PaperSize kLabelPaper{70, 70};

// The label of a disk or of every slot of a stick; as many pages as the disks need.
class LabelDocument : public PrintDocument {
  public:
    LabelDocument(std::vector<LabelDisk> disks, const LabelOptions& opt);
    int page_count() const override { return static_cast<int>(pages_.size()); }
    PaperSize paper() const override { return opt_.paper; }
    void draw_page(int page, Painter& p) const override;
    bool too_long() const { return too_long_; }

  private:
    struct Row {
        int disk;     // index into disks_
        int program;  // -1: the disk's title row, -2: its note
    };
    std::vector<LabelDisk> disks_;
    LabelOptions opt_;
    std::vector<std::vector<Row>> pages_;
    bool too_long_ = false;
};

// ---- slot index ------------------------------------------------------------------------------

// The slot index of an emulator stick: which program is on which slot, for the label on the stick
// and the folder at the machine. One row per program (slot number on its slot's first row), then
// a summary and the slots that hold no program, in ranges ("0, 4 bis 9"). Slots come as
// disk/emulator.h lists them (image-file and raw sticks alike).
struct SlotIndexOptions {
    PaperSize paper;
    std::string heading;  // UTF-8: the stick as given (folder, device or file)
    std::string date;
};

struct SlotIndexRow {
    std::string slot;  // UTF-8: "3", or the file name of an image without a number; "" on further rows
    std::string name;  // Latin-1, as stored
    char typ = 1;
    size_t size = 0;
    bool first = false;  // first row of its slot (a rule is drawn above it)
};

class SlotIndexDocument : public PrintDocument {
  public:
    SlotIndexDocument(const std::vector<SlotInfo>& slots, const SlotIndexOptions& opt);
    int page_count() const override { return static_cast<int>(pages_); }
    PaperSize paper() const override { return opt_.paper; }
    void draw_page(int page, Painter& p) const override;
    bool too_long() const { return too_long_; }
    const std::vector<SlotIndexRow>& rows() const { return rows_; }
    // "12 Programme auf 3 Slots", and what holds no program ("Leer: 0, 4 bis 9").
    const std::vector<std::string>& summary() const { return summary_; }

  private:
    std::vector<SlotIndexRow> rows_;
    std::vector<std::string> summary_;
    SlotIndexOptions opt_;
    int rows_per_page_ = 50;
    size_t pages_ = 1;
    bool too_long_ = false;
};

// "5" or "5 bis 7" for each run of consecutive numbers, joined by ", ".
std::string number_ranges(const std::vector<int>& numbers);

}  // namespace zov
