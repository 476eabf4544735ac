/*
 * Lays out four printed documents (program listing, setup sheet, disk label and slot index) and
 * draws them through the abstract Painter, in millimetres with y growing downwards. The
 * constructors of the listing, the label and the index divide their content into pages beforehand,
 * so that draw_page can draw any page on its own; the setup sheet is a single page. Constructor
 * and draw_page must work from the same row heights and widths, or the rows counted would not be
 * the rows drawn. Program text is broken into rows by take_row for both the listing and the setup
 * sheet. Program text and names are Latin-1 and go to mono() as bytes, or are converted to UTF-8
 * for text().
 */
#include "editor/printpages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/i18n_mark.h"
#include "app/strutil.h"
#include "editor/syntax.h"

namespace zov {

namespace {

constexpr double kPtMm = 25.4 / 72;   // one point in mm
// CairoPainter::mono spaces its glyphs by the same 0.6 em; the two values have to change together.
constexpr double kMonoAdvance = 0.6;  // em
constexpr unsigned char kDot = 0xB7;  // middle dot (Latin-1) for control bytes
const Rgb kGrey{0.35, 0.35, 0.35};
const Rgb kLight{0.6, 0.6, 0.6};
const Rgb kBlockColour{0.0, 0.0, 0.7};     // block numbers, as the editor shows them
const Rgb kCommentColour{0.0, 0.45, 0.0};  // comments
const char* const kMark = "\xE2\x86\xAA";  // "↪" on a continuation line

// Covers the control ranges below 0x20 and from 0x80 to 0x9F, and DEL.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// Width of one monospaced cell in mm: 2.12 at 10 pt.
double mono_cell(double pt) { return kMonoAdvance * pt * kPtMm; }

// One row of a program line: from byte `off` (at column `col` of its line) at most `cols`
// cells. Returns the byte after the row; `end_of_line` tells whether the line ends there.
// With `cells` the row's cells are appended (tabs expanded, control bytes as dots), with
// `cell_byte` the byte each cell comes from.
size_t take_row(const std::string& t, size_t off, long col, int cols, bool& end_of_line, long& col_after,
                std::string* cells = nullptr, std::vector<size_t>* cell_byte = nullptr) {
    const size_t n = t.size();
    int used = 0;
    size_t i = off;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == '\n') break;
        // The '\r' of a line end takes no cell. A lone '\r' goes on as a control byte and is shown
        // as a dot.
        if (c == '\r' && i + 1 < n && t[i + 1] == '\n') {
            ++i;
            continue;
        }
        int w = 1;
        // Tab stops lie every 8 columns of the program line, not of the printed row, so `col` has
        // to be carried across continued rows. A tab at column 5 fills 3 cells, one at column 8
        // fills 8.
        if (c == '\t') w = static_cast<int>(8 - (col % 8));
        // What no longer fits starts the next row. An empty row takes the item anyway, clipped to
        // the width, so that each call moves forward.
        if (used + w > cols) {
            if (used == 0)
                w = cols;  // a tab wider than the row: what fits
            else
                break;
        }
        if (cells) {
            if (c == '\t')
                cells->append(static_cast<size_t>(w), ' ');
            else
                cells->push_back(is_control(c) ? static_cast<char>(kDot) : static_cast<char>(c));
            // Keeps one entry per cell, so a tab repeats its own byte index and cells and bytes
            // can be matched by position.
            if (cell_byte) cell_byte->insert(cell_byte->end(), static_cast<size_t>(w), i);
        }
        used += w;
        col += w;
        ++i;
    }
    // A '\r' of a "\r\n" is no part of the line.
    size_t j = i;
    if (j < n && t[j] == '\r' && j + 1 < n && t[j + 1] == '\n') ++j;
    // The '\n' is seen before the width is tested, so a line that exactly fills the row ends there
    // and leaves no empty continuation. The end of the text counts as the end of a line.
    end_of_line = j >= n || t[j] == '\n';
    col_after = col;
    return end_of_line ? j : i;
}

// Moves the reading position past a row that take_row ended at `next`: to the start of the next
// line (past its '\n', or past the end) when the line ended there, else into the rest of the line.
void advance_row(size_t next, bool eol, long col_after, size_t& off, long& col, long& line, bool& continued) {
    continued = !eol;
    if (eol) {
        // Without a final '\n' this lands one past the end of the text, which is why the callers
        // loop on `off < n`.
        off = next + 1;
        col = 0;
        ++line;
    } else {
        off = next;
        // Keeps the column so that tabs in the rest of the line still reach the stops of the whole
        // line.
        col = col_after;
    }
}

// Shortens UTF-8 `s` with "…" until it fits `width` mm.
std::string fitted(Painter& p, FontKind f, double pt, std::string s, double width) {
    if (p.text_width(f, pt, s) <= width) return s;
    while (!s.empty()) {
        // Steps back over continuation bytes so that a whole character is removed and the text
        // stays valid UTF-8.
        size_t cut = s.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s.erase(cut);
        if (p.text_width(f, pt, s + "\xE2\x80\xA6") <= width) return s + "\xE2\x80\xA6";
    }
    // Reached with an empty string, when not even the "…" alone fits.
    return s;
}

// Pages are counted from 0 inside and from 1 on paper: page 0 of 3 reads "Seite 1 von 3".
std::string page_text(int page, int pages) {
    return _("Seite ") + std::to_string(page + 1) + _(" von ") + std::to_string(pages);
}

// Pads with blanks on the left: 37 at width 4 gets two. A longer number is kept whole.
std::string right_align_pad(size_t width, long n) {
    std::string s = std::to_string(n);
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

}  // namespace

std::string print_date_now() {
    time_t t = std::time(nullptr);
    // SOURCE_DATE_EPOCH replaces the clock, so that repeated runs can print the same date. The
    // value counts only if it is entirely a number and not negative; with "12x" or an empty value
    // the current time stays. Either way the result is shown in local time.
    if (const char* e = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long v = std::strtoll(e, &end, 10);
        if (end != e && *end == '\0' && v >= 0) t = static_cast<time_t>(v);
    }
    struct tm tmv;
    localtime_r(&t, &tmv);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M", &tmv);
    return buf;
}

std::string latin1_to_utf8_printable(const std::string& s) {
    std::string out;
    // Bytes from 0x80 up need two bytes in UTF-8; the extra quarter leaves room for some of them.
    out.reserve(s.size() + s.size() / 4);
    for (unsigned char c : s) append_latin1_as_utf8(out, is_control(c) ? kDot : c);
    return out;
}

// Compares with the numbers 1 and 2, not with the digits as characters. Any other value is called
// text.
const char* print_type_word(char typ) {
    return typ == 1 ? _("Programm") : typ == 2 ? _("Unterprogramm") : _("Text");
}

// ---- listing ----------------------------------------------------------------------------------

namespace {
constexpr double kMarginL = 15, kMarginR = 12, kMarginT = 12, kMarginB = 12;
constexpr double kHeaderH = 14;  // header lines and rule, mm
}  // namespace

// Finds out in advance where each page begins, so that draw_page can start at any page without
// laying out those before it.
ListingDocument::ListingDocument(const ProgramHeading& head, const std::string& text,
                                 const ListingOptions& opt)
    : head_(head), text_(text), opt_(opt) {
    const size_t n = text_.size();
    long lines = 0;
    // Counts a last line that lacks its '\n': "a\\nb" and "a\\nb\\n" both have two lines.
    if (n)
        lines =
            static_cast<long>(std::count(text_.begin(), text_.end(), '\n')) + (text_.back() == '\n' ? 0 : 1);
    // Digits of the highest line number, at least one; 120 lines need three.
    num_width_ = static_cast<int>(std::to_string(std::max(1L, lines)).size());
    const double cell = mono_cell(opt_.font_pt);
    const double line_h = opt_.font_pt * kPtMm * 1.25;
    const double width = opt_.paper.w - kMarginL - kMarginR;
    const double height = opt_.paper.h - kMarginT - kMarginB - kHeaderH;
    // Two cells separate the line numbers from the text. On A4 at 10 pt, 183 mm hold 86 cells;
    // with three-digit numbers 81 remain for the program. The 259 mm of height give 58 rows. The
    // lower bounds keep both values positive on very small paper.
    cols_ = std::max(10, static_cast<int>(width / cell) - (num_width_ + 2));
    rows_ = std::max(5, static_cast<int>(height / line_h));

    // One pass: where each page begins.
    starts_.push_back({0, 1, false});
    // The first page start is stored before the loop, so an empty text has one as well.
    int row = 0;
    long line = 1;
    size_t off = 0;
    long col = 0;
    bool continued = false;
    long long pages = 1;
    while (off < n) {
        // A new page begins only when another row is waiting, so a text that exactly fills a page
        // is not followed by an empty one.
        if (row == rows_) {
            row = 0;
            ++pages;
            // Past the limit no more starts are stored, but counting goes on so that pages_needed_
            // gives the full number.
            if (pages > kMaxPrintPages) too_long_ = true;
            if (!too_long_) starts_.push_back({off, line, continued});
        }
        bool eol = false;
        long col_after = 0;
        // Only measures here. draw_page calls it with the same `cols_`, and therefore breaks the
        // lines at the same places.
        const size_t next = take_row(text_, off, col, cols_, eol, col_after);
        ++row;
        advance_row(next, eol, col_after, off, col, line, continued);
    }
    pages_needed_ = pages;
    // A listing that is too long keeps no page starts at all, not even those of the first pages.
    if (too_long_) starts_.clear();
}

void ListingDocument::draw_page(int page, Painter& p) const {
    // Also guards the access to `starts_` further down.
    if (page < 0 || page >= page_count()) return;
    const double w = opt_.paper.w;
    const double right = w - kMarginR;
    // Header: name, type and comment; where and when; the page.
    double y = kMarginT + 4;
    // Measured first, because the title row on the left may only use what the page number leaves.
    const std::string pg = page_text(page, page_count());
    const double pg_w = p.text_width(FontKind::Sans, 9, pg);
    p.text(right - pg_w, y, FontKind::Sans, 9, pg);
    std::string title = latin1_to_utf8_printable(head_.name);
    const double title_w = p.text_width(FontKind::SansBold, 11, title);
    p.text(kMarginL, y, FontKind::SansBold, 11, title);
    std::string rest = std::string("  ") + print_type_word(head_.typ);
    // Trailing blanks are dropped, so a comment made of blanks alone disappears along with its
    // quotation marks.
    std::string comment = head_.comment;
    while (!comment.empty() && comment.back() == ' ') comment.pop_back();
    if (!comment.empty()) rest += "  \xE2\x80\x9E" + latin1_to_utf8_printable(comment) + "\xE2\x80\x9C";
    // Leaves a gap of 5 mm before the page number. A long name can use up the space; the width is
    // then 0 rather than negative.
    rest = fitted(p, FontKind::Sans, 10, rest, std::max(0.0, right - pg_w - 5 - kMarginL - title_w));
    p.text(kMarginL + title_w, y, FontKind::Sans, 10, rest);
    y += 5;
    const std::string date = head_.date;
    const double date_w = p.text_width(FontKind::Sans, 8, date);
    p.text(right - date_w, y, FontKind::Sans, 8, date, kGrey);
    p.text(kMarginL, y, FontKind::Sans, 8,
           fitted(p, FontKind::Sans, 8, head_.where, right - date_w - 5 - kMarginL), kGrey);
    y += 2.5;
    p.line(kMarginL, y, right, y, 0.25, kGrey);

    // Rows.
    const double cell = mono_cell(opt_.font_pt);
    // Must be the line height the constructor used to work out `rows_`.
    const double line_h = opt_.font_pt * kPtMm * 1.25;
    const double num_x = kMarginL;
    // The same two-cell gap that was taken off `cols_`.
    const double text_x = kMarginL + (num_width_ + 2) * cell;
    // Text is placed by its baseline, so the first row sits one font size below the header.
    double base = kMarginT + kHeaderH + opt_.font_pt * kPtMm;
    const Start& s = starts_[static_cast<size_t>(page)];
    size_t off = s.offset;
    long line = s.line;
    bool continued = s.continued;
    // The column at which a continued row begins: count the line's cells before it.
    long col = 0;
    // A page start stores no column, so it is counted again from the beginning of the line.
    // Without it, tabs on the first row of a page could end at other stops than when the pages
    // were laid out.
    if (continued) {
        size_t ls = off;
        while (ls > 0 && text_[ls - 1] != '\n') --ls;
        for (size_t i = ls; i < off; ++i)
            col += text_[i] == '\t' ? 8 - (col % 8) : (text_[i] == '\r' ? 0 : 1);
    }
    const size_t n = text_.size();
    std::string cells;
    std::vector<size_t> cell_byte;
    std::vector<StyleRange> ranges;
    // A value no line can start at, so the first coloured row computes its ranges.
    size_t ranges_line_start = static_cast<size_t>(-1);
    for (int row = 0; row < rows_ && off < n; ++row, base += line_h) {
        if (continued) {
            // A continued row has no number; the mark stands in the gap between the numbers and
            // the text.
            p.text(text_x - 1.5 * cell, base, FontKind::Mono, opt_.font_pt, kMark, kLight);
        } else {
            const std::string num = right_align_pad(static_cast<size_t>(num_width_), line);
            p.mono(num_x, base, opt_.font_pt, num.data(), num.size(), kGrey);
        }
        cells.clear();
        cell_byte.clear();
        bool eol = false;
        long col_after = 0;
        const size_t next =
            take_row(text_, off, col, cols_, eol, col_after, &cells, opt_.colours ? &cell_byte : nullptr);
        if (!opt_.colours) {
            p.mono(text_x, base, opt_.font_pt, cells.data(), cells.size());
        } else {
            // Colours are worked out for the whole program line, so a comment that began on an
            // earlier row is still recognised on a continued one. Continued rows on the same page
            // reuse the ranges.
            size_t ls = off;
            while (ls > 0 && text_[ls - 1] != '\n') --ls;
            if (ls != ranges_line_start) {
                ranges.clear();
                line_final_ranges(text_.data(), n, static_cast<long>(ls), ranges);
                ranges_line_start = ls;
            }
            // Ranges are half open, with `end` being the first byte after them. The first range
            // that contains the byte decides.
            auto kind_at = [&](size_t b) {
                for (const StyleRange& r : ranges)
                    if (static_cast<long>(b) >= r.start && static_cast<long>(b) < r.end) return r.kind;
                return StyleKind::Plain;
            };
            size_t i = 0;
            // Joins neighbouring cells of one kind into a single call. Each run starts at its own
            // cell (the sixth at text_x + 5 * cell), so a change of colour cannot shift the
            // columns.
            while (i < cells.size()) {
                const StyleKind k = kind_at(cell_byte[i]);
                size_t j = i + 1;
                while (j < cells.size() && kind_at(cell_byte[j]) == k) ++j;
                const Rgb c = k == StyleKind::Block     ? kBlockColour
                              : k == StyleKind::Comment ? kCommentColour
                                                        : Rgb();
                p.mono(text_x + i * cell, base, opt_.font_pt, cells.data() + i, j - i, c);
                i = j;
            }
        }
        // The same step as in the constructor, so the last row of a page ends where the next page
        // begins.
        advance_row(next, eol, col_after, off, col, line, continued);
    }
}

// ---- setup sheet ------------------------------------------------------------------------------

SetupSheetDocument::SetupSheetDocument(const ProgramHeading& head, const std::string& text,
                                       const Toolpath& tp, const SheetOptions& opt)
    : head_(head), text_(text), tp_(tp), opt_(opt) {}

namespace {

// The path in one view, fitted into the box (x, y, w, h) in mm, with its frame and caption.
void draw_view(Painter& p, const Toolpath& tp, View view, double x, double y, double w, double h,
               const std::string& caption) {
    p.rect(x, y, w, h, 0.2, kLight);
    p.text(x + 1.5, y + 3.5, FontKind::Sans, 8, caption, kGrey);
    // Without a start point only the frame, the caption and a note are drawn; returning here also
    // keeps the first projected point from being used further down.
    if (!tp.has_start()) {
        const std::string none = _("keine Bewegung");
        p.text(x + (w - p.text_width(FontKind::Sans, 9, none)) / 2, y + h / 2, FontKind::Sans, 9, none,
               kGrey);
        return;
    }
    const Projection pr = project(tp, view);
    ViewTransform t;
    // The box is in millimetres, so the screen coordinates of the transform are millimetres inside
    // it. That is why x and y are added to every point below.
    t.fit(pr.limits, w, h, 6);
    ScreenRuns runs;
    screen_runs(tp, pr, t, w, h, runs, 0.05);
    std::vector<float> pts;
    for (const ScreenRuns::Run& r : runs.runs) {
        // `end` is exclusive; a run of a single point has no line to draw.
        if (r.end <= r.begin + 1) continue;
        pts.clear();
        for (size_t i = r.begin; i < r.end; ++i) {
            pts.push_back(static_cast<float>(x + runs.xy[2 * i]));
            pts.push_back(static_cast<float>(y + runs.xy[2 * i + 1]));
        }
        // Rapid moves are thin, blue and dashed, feed moves thicker and solid.
        p.polyline(pts.data(), r.end - r.begin, r.rapid ? 0.15 : 0.25, r.rapid ? Rgb{0.1, 0.3, 0.9} : Rgb(),
                   r.rapid);
    }
    // The start point as a small cross.
    const Point2 s0 = t.to_screen(pr.pts[0]);
    p.line(x + s0.x - 1.2, y + s0.y, x + s0.x + 1.2, y + s0.y, 0.2, Rgb{0.8, 0, 0});
    p.line(x + s0.x, y + s0.y - 1.2, x + s0.x, y + s0.y + 1.2, 0.2, Rgb{0.8, 0, 0});
    // Scale bar at the lower right.
    const double len = scale_bar_length(t.scale, 12);
    // Turns the bar's length on the machine into its length on paper: 50 mm at a scale of 0.4
    // takes 20 mm.
    const double bar = len * t.scale;
    const double bx = x + w - 3 - bar, by = y + h - 3;
    p.line(bx, by, bx + bar, by, 0.3, kGrey);
    p.line(bx, by - 1, bx, by + 0.5, 0.3, kGrey);
    p.line(bx + bar, by - 1, bx + bar, by + 0.5, 0.3, kGrey);
    const std::string label = length_label(len);
    p.text(bx + (bar - p.text_width(FontKind::Sans, 7, label)) / 2, by - 1.5, FontKind::Sans, 7, label,
           kGrey);
    // Names the horizontal axis with an arrow to the right and the vertical one with an arrow
    // upwards.
    std::string axes =
        std::string(view_axis(view, 0)) + " \xE2\x86\x92  " + view_axis(view, 1) + " \xE2\x86\x91";
    p.text(x + 1.5, y + h - 2, FontKind::Sans, 7, axes, kGrey);
}

}  // namespace

// Works down the page with `y` as the running baseline. Optional rows advance it only when they
// are printed, so the sections below move up, and the program's first lines get what remains.
void SetupSheetDocument::draw_page(int page, Painter& p) const {
    if (page != 0) return;
    const double W = opt_.paper.w, H = opt_.paper.h;
    // 15 mm on A4, less on narrower paper: 148 mm of width gives 10.6.
    const double m = std::min(15.0, W / 14);
    const double right = W - m;
    const double cw = right - m;
    double y = m + 5;
    p.text(m, y, FontKind::SansBold, 16, _("Einrichteblatt"));
    const double dw = p.text_width(FontKind::Sans, 9, head_.date);
    p.text(right - dw, y, FontKind::Sans, 9, head_.date, kGrey);
    y += 8;
    const std::string name = latin1_to_utf8_printable(head_.name);
    p.text(m, y, FontKind::SansBold, 12, name);
    const double nw = p.text_width(FontKind::SansBold, 12, name);
    p.text(m + nw, y, FontKind::Sans, 11, std::string("  ") + print_type_word(head_.typ));
    y += 5.5;
    // A comment that is empty or made of blanks alone is reported as missing.
    p.text(m, y, FontKind::Sans, 10,
           fitted(p, FontKind::Sans, 10,
                  head_.comment.find_first_not_of(' ') == std::string::npos
                      ? std::string(_("Kommentar: (keiner)"))
                      : _("Kommentar: ") + latin1_to_utf8_printable(head_.comment),
                  cw));
    y += 5;
    p.text(m, y, FontKind::Sans, 9, fitted(p, FontKind::Sans, 9, _("Quelle: ") + head_.where, cw), kGrey);
    y += 3;
    p.line(m, y, right, y, 0.25, kGrey);
    y += 3;

    // The drawing: top view and one side view.
    const double top_h = H * 0.34, side_h = H * 0.15;
    // Both heights are shares of the paper: on A4 the top view is 101 mm high and the side view
    // 44.6 mm.
    draw_view(p, tp_, View::XY, m, y, cw, top_h, _("Draufsicht XY"));
    y += top_h + 3;
    draw_view(p, tp_, View::XZ, m, y, cw, side_h, _("Seitenansicht XZ"));
    y += side_h + 6;

    // The facts.
    const ToolpathSummary& s = tp_.summary;
    const double lh = 4.6;
    p.text(m, y, FontKind::Sans, 10, _("Grenzen: ") + limits_text(tp_));
    y += lh;
    p.text(m, y, FontKind::Sans, 10, lengths_text(tp_));
    y += lh;
    p.text(m, y, FontKind::SansBold, 10, _("Bearbeitungszeit: ") + duration_text(s.time()));
    // Shares the row with the total time and starts 55 mm in, so that much is taken off its width.
    p.text(
        m + 55, y, FontKind::Sans, 9,
        fitted(p, FontKind::Sans, 9,
               _("Vorschub ") + duration_text(s.feed_time) + _(", Eilgang ") + duration_text(s.rapid_time) +
                   _(", Verweilen ") + duration_text(s.dwell_time) + _("; ohne Beschleunigung"),
               cw - 55),
        kGrey);
    y += lh;
    if (s.feed_moves_without_f) {
        p.text(m, y, FontKind::Sans, 9,
               std::to_string(s.feed_moves_without_f) + _(" Vorschubsätze ohne F (ohne Zeit gerechnet)"),
               kGrey);
        y += lh;
    }
    const size_t problems = tp_.problems.size() + s.outside.size();
    if (problems) {
        // A problem from the path itself is named ahead of a move outside the travel limits. The
        // count above makes sure that one of the two lists has an entry.
        const PathProblem& first = !tp_.problems.empty() ? tp_.problems.front() : s.outside.front();
        p.text(m, y, FontKind::Sans, 9,
               fitted(p, FontKind::Sans, 9,
                      _("Probleme: ") + std::to_string(problems) + _(", zuerst ") + problem_text(first), cw),
               Rgb{0.8, 0, 0});
        y += lh;
    }
    // A negative line means that the path was not cut short.
    if (tp_.truncated_line >= 0) {
        p.text(m, y, FontKind::Sans, 9, truncated_text(tp_), Rgb{0.8, 0, 0});
        y += lh;
    }
    y += 1.5;
    p.text(m, y, FontKind::SansBold, 10, _("Werkzeuge: ") + std::to_string(s.tools.size()));
    y += lh;
    // The program's first lines take what is left, at least six lines; tools beyond are counted.
    const double prog_lh = 8 * kPtMm * 1.25;
    const double bottom = H - m;
    // Room for the heading and six program lines at 8 pt: 6 mm plus 6 times 3.53 mm, about 27 mm.
    const double keep_for_lines = 6 + 6 * prog_lh;
    size_t shown = 0;
    for (const ToolUse& t : s.tools) {
        // Stops when another tool would take the room kept for the program lines. The last tool is
        // printed all the same, since a row saying that one more follows would need as much space.
        if (y + lh + keep_for_lines > bottom && shown + 1 < s.tools.size()) break;
        p.text(m + 4, y, FontKind::Sans, 9, fitted(p, FontKind::Sans, 9, tool_text(t), cw - 4));
        y += lh - 0.4;
        ++shown;
    }
    // With five of nine tools printed, the row speaks of 4 more.
    if (shown < s.tools.size()) {
        p.text(
            m + 4, y, FontKind::Sans, 9,
            "\xE2\x80\xA6" + std::string(_(" und ")) + std::to_string(s.tools.size() - shown) + _(" weitere"),
            kGrey);
        y += lh;
    }
    y += 2;
    p.line(m, y, right, y, 0.25, kGrey);
    y += 4.5;
    p.text(m, y, FontKind::SansBold, 10, _("Programmanfang"));
    y += 1.5;
    // First lines, each cut at the width.
    const int cols = std::max(10, static_cast<int>(cw / mono_cell(8)));
    size_t off = 0;
    const size_t n = text_.size();
    int count = 0;
    std::string cells;
    // Ends at the wanted number of lines, at the bottom margin or at the end of the text,
    // whichever comes first.
    while (off < n && count < opt_.first_lines && y + prog_lh <= bottom) {
        y += prog_lh;
        cells.clear();
        bool eol = false;
        long col_after = 0;
        size_t next = take_row(text_, off, 0, cols, eol, col_after, &cells);
        p.mono(m, y, 8, cells.data(), cells.size());
        // Each program line gets only one row here, so the rest of a long line is skipped up to
        // its '\n'. If there is none, `off` ends up past the text and the loop stops.
        if (!eol) {
            const char* nl = static_cast<const char*>(std::memchr(text_.data() + next, '\n', n - next));
            next = nl ? static_cast<size_t>(nl - text_.data()) : n;
        }
        off = next + 1;
        ++count;
    }
    // Stands for whole lines left out; a line cut at the width gets no mark. The minimum keeps it
    // above the bottom margin.
    if (off < n) p.text(m, std::min(bottom, y + prog_lh), FontKind::Sans, 8, "\xE2\x80\xA6", kGrey);
}

// ---- label ------------------------------------------------------------------------------------

namespace {
// Margin and heights are in mm, the two font sizes in points.
struct LabelMetrics {
    double margin, head_pt, row_pt, row_h, head_h;
};
LabelMetrics label_metrics(const PaperSize& paper) {
    // One short side is enough for the compact layout. The constructor and draw_page both take
    // their measures from here, so the rows counted are the rows that fit.
    const bool small = paper.w < 120 || paper.h < 120;
    LabelMetrics m;
    m.margin = small ? 4 : 15;
    m.head_pt = small ? 8 : 13;
    m.row_pt = small ? 6.5 : 10;
    m.row_h = m.row_pt * kPtMm * 1.3;
    m.head_h = small ? 7 : 14;
    return m;
}
std::string label_size(size_t n) { return std::to_string(n); }
}  // namespace

LabelDocument::LabelDocument(std::vector<LabelDisk> disks, const LabelOptions& opt)
    : disks_(std::move(disks)), opt_(opt) {
    const LabelMetrics m = label_metrics(opt_.paper);
    // Paper of 100 x 60 mm leaves 45 mm for rows of 2.98 mm, which makes 15.
    const int rows = std::max(3, static_cast<int>((opt_.paper.h - 2 * m.margin - m.head_h) / m.row_h));
    std::vector<Row> all;
    for (size_t d = 0; d < disks_.size(); ++d) {
        // In a row, -1 stands for the title of the disk, -2 for its note and 0 or more for the
        // index of a program. draw_page tells the rows apart by these values.
        all.push_back({static_cast<int>(d), -1});
        if (!disks_[d].note.empty()) all.push_back({static_cast<int>(d), -2});
        for (size_t i = 0; i < disks_[d].programs.size(); ++i)
            all.push_back({static_cast<int>(d), static_cast<int>(i)});
    }
    // Cuts the flat list into pages: 20 rows at 15 per page give 15 and 5. A disk may run on to
    // the next page without its title being repeated.
    for (size_t i = 0; i < all.size(); i += static_cast<size_t>(rows)) {
        if (pages_.size() >= static_cast<size_t>(kMaxPrintPages)) {
            // The pages made so far are kept; the rest is dropped and the flag tells of it.
            too_long_ = true;
            break;
        }
        pages_.emplace_back(
            all.begin() + static_cast<long>(i),
            all.begin() + static_cast<long>(std::min(all.size(), i + static_cast<size_t>(rows))));
    }
    // With no disks there is still one page, which carries the heading and the date.
    if (pages_.empty()) pages_.emplace_back();
}

void LabelDocument::draw_page(int page, Painter& p) const {
    if (page < 0 || page >= page_count()) return;
    const LabelMetrics m = label_metrics(opt_.paper);
    const double right = opt_.paper.w - m.margin;
    const double cw = right - m.margin;
    double y = m.margin + m.head_pt * kPtMm;
    std::string pg = opt_.date;
    // The page number appears only when there is more than one page.
    if (page_count() > 1) pg = page_text(page, page_count()) + "  " + pg;
    const double pw = p.text_width(FontKind::Sans, m.row_pt * 0.9, pg);
    p.text(right - pw, y, FontKind::Sans, m.row_pt * 0.9, pg, kGrey);
    p.text(m.margin, y, FontKind::SansBold, m.head_pt,
           fitted(p, FontKind::SansBold, m.head_pt, opt_.heading, cw - pw - 2));
    // Brings `y` to the margin plus the heading height, the same point from which the constructor
    // counted its rows.
    y += m.head_h - m.head_pt * kPtMm;
    p.line(m.margin, y - m.row_h * 0.6, right, y - m.row_h * 0.6, 0.2, kGrey);
    const double cell = mono_cell(m.row_pt);
    for (const Row& r : pages_[static_cast<size_t>(page)]) {
        y += m.row_h;
        const LabelDisk& d = disks_[static_cast<size_t>(r.disk)];
        if (r.program == -1) {
            std::string t = d.title;
            if (!d.format.empty()) t += "  " + d.format;
            // The number of files is given only for a disk without a note.
            if (d.note.empty())
                t += "  " + std::to_string(d.programs.size()) +
                     (d.programs.size() == 1 ? _(" Datei") : _(" Dateien"));
            p.text(m.margin, y, FontKind::SansBold, m.row_pt, fitted(p, FontKind::SansBold, m.row_pt, t, cw));
        } else if (r.program == -2) {
            p.text(m.margin + 2, y, FontKind::Sans, m.row_pt,
                   fitted(p, FontKind::Sans, m.row_pt, d.note, cw - 2), kGrey);
        } else {
            const LabelProgram& lp = d.programs[static_cast<size_t>(r.program)];
            // Builds fixed columns for the monospaced font: 12 cells for the name, 14 for the type
            // and 10 for the size. Eleven characters of the name leave at least one blank before
            // the type.
            std::string row = lp.name.substr(0, 11);
            for (char& c : row)
                if (is_control(static_cast<unsigned char>(c))) c = static_cast<char>(kDot);
            row.resize(12, ' ');
            std::string typ = print_type_word(lp.typ);
            typ.resize(14, ' ');
            row += typ;
            std::string size = label_size(lp.size) + " B";
            // Right-aligns the size, so "1234 B" gets four blanks. A longer one keeps all its
            // digits and widens the row.
            if (size.size() < 10) size.insert(0, 10 - size.size(), ' ');
            row += size;
            // Cuts the row at the paper's edge. The bound of 1 is applied before the conversion,
            // because a negative width must not become an unsigned number.
            const size_t fit = static_cast<size_t>(std::max(1.0, (cw - 2) / cell));
            if (row.size() > fit) row.resize(fit);
            p.mono(m.margin + 2, y, m.row_pt, row.data(), row.size());
        }
    }
}

// ---- slot index ------------------------------------------------------------------------------

std::string number_ranges(const std::vector<int>& n) {
    // Joins numbers that rise by one: 1, 2, 3, 7 becomes "1 bis 3, 7". The input should be
    // ascending, since numbers out of order are listed one by one.
    std::string t;
    for (size_t i = 0; i < n.size();) {
        size_t j = i;
        while (j + 1 < n.size() && n[j + 1] == n[j] + 1) ++j;
        if (!t.empty()) t += ", ";
        t += std::to_string(n[i]) + (j > i ? _(" bis ") + std::to_string(n[j]) : "");
        i = j + 1;
    }
    return t;
}

namespace {
constexpr double kIndexMargin = 15;
constexpr double kIndexRowPt = 10;
constexpr double kIndexRowH = kIndexRowPt * kPtMm * 1.45;
constexpr double kIndexHeadH = 22;  // title, date, column heads
// Up to three summary lines plus the note about a shortened index. The room is kept free on every
// page, so the last one can take them however full it is.
constexpr int kIndexSummaryRows = 4;
}  // namespace

SlotIndexDocument::SlotIndexDocument(const std::vector<SlotInfo>& slots, const SlotIndexOptions& opt)
    : opt_(opt) {
    size_t programs = 0, used = 0;
    std::vector<int> empty, other;
    for (const SlotInfo& s : slots) {
        if (s.programs.empty()) {
            // A slot without programs gets no row and is named only in the summary, sorted by
            // whether it holds a disk of the right type. An entry without a slot number is left
            // out there.
            if (s.slot >= 0) (s.floppy_typ ? empty : other).push_back(s.slot);
            continue;
        }
        ++used;
        // An entry without a slot number is named by its file.
        const std::string slot = s.slot >= 0 ? std::to_string(s.slot) : latin1_to_utf8_printable(s.file);
        for (size_t i = 0; i < s.programs.size(); ++i) {
            const SlotProgram& p = s.programs[i];
            // Only the first program of a slot carries the slot's name. draw_page relies on the
            // empty ones to find rows that continue a slot.
            rows_.push_back({i == 0 ? slot : std::string(), p.name, p.typ, p.size, i == 0});
            ++programs;
        }
    }
    summary_.push_back(std::to_string(programs) +
                       (programs == 1 ? _(" Programm auf ") : _(" Programme auf ")) + std::to_string(used) +
                       (used == 1 ? _(" Slot") : _(" Slots")));
    if (!empty.empty()) summary_.push_back(_("Leer: ") + number_ranges(empty));
    if (!other.empty()) summary_.push_back(_("Keine Zov Diskette: ") + number_ranges(other));
    // On A4, 224.5 mm remain for rows of 5.12 mm, which makes 43.
    rows_per_page_ = std::max(
        5, static_cast<int>((opt_.paper.h - 2 * kIndexMargin - kIndexHeadH - kIndexSummaryRows * kIndexRowH) /
                            kIndexRowH));
    const size_t per = static_cast<size_t>(rows_per_page_);
    // Rounds up: 44 rows at 43 per page need two pages. An index without rows still gets one page
    // for its summary.
    pages_ = std::max<size_t>(1, (rows_.size() + per - 1) / per);
    if (pages_ > static_cast<size_t>(kMaxPrintPages)) {
        too_long_ = true;
        // The first pages are still printed, and the last of them says that the index was
        // shortened. The summary counts all programs, including those no longer shown.
        pages_ = static_cast<size_t>(kMaxPrintPages);
    }
}

void SlotIndexDocument::draw_page(int page, Painter& p) const {
    if (page < 0 || page >= page_count()) return;
    const double m = kIndexMargin, right = opt_.paper.w - m, cw = right - m;
    double y = m + 13 * kPtMm;
    const std::string pg = page_text(page, page_count()) + "  " + opt_.date;
    const double pw = p.text_width(FontKind::Sans, 9, pg);
    p.text(right - pw, y, FontKind::Sans, 9, pg, kGrey);
    p.text(m, y, FontKind::SansBold, 13,
           fitted(p, FontKind::SansBold, 13, _("Slot-Verzeichnis ") + opt_.heading, cw - pw - 3));
    y += 12;
    // Columns: slot, name, type, bytes (right-aligned).
    const double x_name = m + 22, x_typ = m + 60, x_bytes = std::min(right, m + 125);
    p.text(m, y, FontKind::SansBold, kIndexRowPt, "Slot");
    p.text(x_name, y, FontKind::SansBold, kIndexRowPt, "Name");
    p.text(x_typ, y, FontKind::SansBold, kIndexRowPt, _("Typ"));
    p.text(x_bytes - p.text_width(FontKind::SansBold, kIndexRowPt, "Bytes"), y, FontKind::SansBold,
           kIndexRowPt, "Bytes");
    y += 2;
    p.line(m, y, right, y, 0.3);
    // Takes off the 14 mm already used below the title, and one row more because the loop moves
    // down before it draws.
    y += kIndexHeadH - 12 - 2 - kIndexRowH;
    const size_t per = static_cast<size_t>(rows_per_page_);
    const size_t from = static_cast<size_t>(page) * per, to = std::min(rows_.size(), from + per);
    for (size_t i = from; i < to; ++i) {
        const SlotIndexRow& r = rows_[i];
        y += kIndexRowH;
        // A thin line above each new slot, except at the top of a page, where the header rule
        // already stands.
        if (r.first && i != from) p.line(m, y - kIndexRowH + 1.2, right, y - kIndexRowH + 1.2, 0.15, kLight);
        // The slot of a row continued from the last page is said again, in grey.
        if (!r.slot.empty()) {
            p.text(m, y, FontKind::SansBold, kIndexRowPt,
                   fitted(p, FontKind::SansBold, kIndexRowPt, r.slot, x_name - m - 2));
        } else if (i == from) {
            // Goes back to the row that carries the name. The very first row always has one, so
            // the search ends there at the latest.
            size_t k = i;
            while (k > 0 && rows_[k].slot.empty()) --k;
            p.text(m, y, FontKind::Sans, kIndexRowPt,
                   fitted(p, FontKind::Sans, kIndexRowPt, rows_[k].slot, x_name - m - 2), kGrey);
        }
        std::string name = r.name.substr(0, 11);
        for (char& c : name)
            if (is_control(static_cast<unsigned char>(c))) c = static_cast<char>(kDot);
        p.mono(x_name, y, kIndexRowPt, name.data(), name.size());
        p.text(x_typ, y, FontKind::Sans, kIndexRowPt, print_type_word(r.typ));
        const std::string bytes = std::to_string(r.size);
        // Digits of the proportional font are right-aligned by measuring each number.
        p.text(x_bytes - p.text_width(FontKind::Sans, kIndexRowPt, bytes), y, FontKind::Sans, kIndexRowPt,
               bytes);
    }
    // The summary follows directly after the last row and appears on the last page only.
    if (page + 1 == page_count()) {
        y += kIndexRowH * 0.6;
        p.line(m, y, right, y, 0.3);
        for (const std::string& line : summary_) {
            y += kIndexRowH;
            p.text(m, y, FontKind::Sans, kIndexRowPt, fitted(p, FontKind::Sans, kIndexRowPt, line, cw));
        }
        if (too_long_) {
            y += kIndexRowH;
            p.text(m, y, FontKind::Sans, kIndexRowPt,
                   _("Gekürzt: mehr als ") + std::to_string(kMaxPrintPages) + _(" Seiten"), Rgb{0.8, 0, 0});
        }
    }
}

}  // namespace zov
