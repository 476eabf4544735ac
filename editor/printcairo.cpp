/*
 * Draws pages with cairo, either onto a context the caller already has or into a PDF handed out in
 * pieces. Drawing calls take millimetres and points; the context is scaled beforehand so that one
 * unit is one millimetre, and font sizes are converted to match. write_pdf opens a surface over a
 * stream, lets the document draw its pages through one painter, and learns of failures from the
 * cairo status and from a flag the stream callback sets. The painter borrows the context and owns
 * its font faces, so it must be gone before the context is destroyed.
 */
#include "editor/printcairo.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <vector>

#include "app/lazylib.h"

// cairo is called through a table filled on first use (app/lazylib.h), so a process that never
// prints does not load it.
#define ZOV_CAIRO_FUNCTIONS(X)             \
    X(cairo_create)                        \
    X(cairo_destroy)                       \
    X(cairo_font_face_destroy)             \
    X(cairo_get_scaled_font)               \
    X(cairo_glyph_free)                    \
    X(cairo_line_to)                       \
    X(cairo_move_to)                       \
    X(cairo_pdf_surface_create_for_stream) \
    X(cairo_pdf_surface_set_metadata)      \
    X(cairo_rectangle)                     \
    X(cairo_restore)                       \
    X(cairo_save)                          \
    X(cairo_scale)                         \
    X(cairo_scaled_font_text_to_glyphs)    \
    X(cairo_set_dash)                      \
    X(cairo_set_font_face)                 \
    X(cairo_set_font_size)                 \
    X(cairo_set_line_join)                 \
    X(cairo_set_line_width)                \
    X(cairo_set_source_rgb)                \
    X(cairo_show_page)                     \
    X(cairo_show_text)                     \
    X(cairo_show_text_glyphs)              \
    X(cairo_status)                        \
    X(cairo_status_to_string)              \
    X(cairo_stroke)                        \
    X(cairo_surface_destroy)               \
    X(cairo_surface_finish)                \
    X(cairo_surface_status)                \
    X(cairo_text_extents)                  \
    X(cairo_toy_font_face_create)

namespace {
// Declared ahead of the macros below, which redirect the very names this list contains.
ZOV_LAZY_FUNCTIONS(CairoFunctions, cairo_functions, ZOV_CAIRO_SONAME, ZOV_CAIRO_FUNCTIONS)
}  // namespace

// From here on a plain cairo call goes through the table. The preprocessor does not expand a macro
// again inside its own result, so the member name on the right stays as it is. The defines must
// follow cairo.h, or they would rewrite its declarations. A newly used cairo function needs an
// entry in the list and a define here; without them the call bypasses the table.
#define cairo_create cairo_functions().cairo_create
#define cairo_destroy cairo_functions().cairo_destroy
#define cairo_font_face_destroy cairo_functions().cairo_font_face_destroy
#define cairo_get_scaled_font cairo_functions().cairo_get_scaled_font
#define cairo_glyph_free cairo_functions().cairo_glyph_free
#define cairo_line_to cairo_functions().cairo_line_to
#define cairo_move_to cairo_functions().cairo_move_to
#define cairo_pdf_surface_create_for_stream cairo_functions().cairo_pdf_surface_create_for_stream
#define cairo_pdf_surface_set_metadata cairo_functions().cairo_pdf_surface_set_metadata
#define cairo_rectangle cairo_functions().cairo_rectangle
#define cairo_restore cairo_functions().cairo_restore
#define cairo_save cairo_functions().cairo_save
#define cairo_scale cairo_functions().cairo_scale
#define cairo_scaled_font_text_to_glyphs cairo_functions().cairo_scaled_font_text_to_glyphs
#define cairo_set_dash cairo_functions().cairo_set_dash
#define cairo_set_font_face cairo_functions().cairo_set_font_face
#define cairo_set_font_size cairo_functions().cairo_set_font_size
#define cairo_set_line_join cairo_functions().cairo_set_line_join
#define cairo_set_line_width cairo_functions().cairo_set_line_width
#define cairo_set_source_rgb cairo_functions().cairo_set_source_rgb
#define cairo_show_page cairo_functions().cairo_show_page
#define cairo_show_text cairo_functions().cairo_show_text
#define cairo_show_text_glyphs cairo_functions().cairo_show_text_glyphs
#define cairo_status cairo_functions().cairo_status
#define cairo_status_to_string cairo_functions().cairo_status_to_string
#define cairo_stroke cairo_functions().cairo_stroke
#define cairo_surface_destroy cairo_functions().cairo_surface_destroy
#define cairo_surface_finish cairo_functions().cairo_surface_finish
#define cairo_surface_status cairo_functions().cairo_surface_status
#define cairo_text_extents cairo_functions().cairo_text_extents
#define cairo_toy_font_face_create cairo_functions().cairo_toy_font_face_create

namespace zov {

namespace {
// Millimetres per point, about 0.353.
constexpr double kPtMm = 25.4 / 72;

// Bold shares the name of the plain sans face; the weight is chosen when the face is created.
const char* family(FontKind f) { return f == FontKind::Mono ? "DejaVu Sans Mono" : "DejaVu Sans"; }

// Text from outside as cairo takes it: valid UTF-8 without control characters (an invalid
// string would put the whole surface into an error state). Anything else becomes '?'.
std::string clean_utf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence: C2 to DF two bytes, E0 to EF three, F0
        // to F4 four. Stray continuation bytes and C0 or C1, which could only start overlong
        // forms, give 0. F5 and above fall into the three-byte branch first and are put back to 0
        // on the next line.
        int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (c >= 0xF5) len = 0;
        // A sequence cut off by the end of the string is refused before its missing bytes are
        // read.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
        unsigned cp = 0;
        if (ok) {
            // Keeps the payload bits of the lead byte; each continuation byte then adds six. C3 A4
            // gives 3, then 3 * 64 + 0x24 = 0xE4.
            cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            for (int k = 1; k < len; ++k) {
                const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
                if ((d & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (d & 0x3F);
            }
        }
        // Refuses overlong forms, surrogates and values past the end of Unicode. E0 80 AF decodes
        // to 0x2F, which is below 0x800 and therefore overlong.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (ok && cp >= 0x80 && cp < 0xA0) ok = false;  // C1 controls
        // Only one byte is skipped, so a bad lead byte does not swallow the good text after it: E2
        // followed by 'A' becomes "?A". A refused sequence yields one '?' for each of its bytes.
        if (!ok) {
            out.push_back('?');
            ++i;
            continue;
        }
        out.append(s, i, static_cast<size_t>(len));
        i += static_cast<size_t>(len);
    }
    return out;
}
}  // namespace

// The three font faces and, for program text, each Latin-1 byte's glyph and UTF-8 form, found once.
struct CairoPainter::Fonts {
    // Indexed by the value of FontKind, so the order of the enumerators must match the order in
    // which the constructor fills the array. mono() relies on entry 0 being the monospaced face.
    cairo_font_face_t* face[3] = {nullptr, nullptr, nullptr};
    bool mono_ready = false;
    // An entry stays 0 when cairo finds no glyph for the byte.
    unsigned long glyph[256] = {};
    std::string utf8[256];
    // Reused buffers of one mono run.
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string text;
    ~Fonts() {
        for (cairo_font_face_t* f : face)
            if (f) cairo_font_face_destroy(f);
    }
};

// The context is borrowed and must outlive the painter. The faces are created here, while the
// glyph table waits for the first mono() call.
CairoPainter::CairoPainter(cairo_t* cr) : cr_(cr), fonts_(new Fonts) {
    const FontKind kinds[3] = {FontKind::Mono, FontKind::Sans, FontKind::SansBold};
    for (int i = 0; i < 3; ++i)
        fonts_->face[i] = cairo_toy_font_face_create(
            family(kinds[i]), CAIRO_FONT_SLANT_NORMAL,
            kinds[i] == FontKind::SansBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

// Defined here because deleting Fonts needs its complete type, which the header only declares.
CairoPainter::~CairoPainter() = default;

namespace {
// The context counts in millimetres, so the point size is converted: 10 pt becomes 3.53 units.
void use_font(cairo_t* cr, cairo_font_face_t* face, double size_pt) {
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size_pt * kPtMm);
}
void use_colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }
}  // namespace

void CairoPainter::text(double x, double y, FontKind f, double size_pt, const std::string& utf8, Rgb c) {
    if (utf8.empty()) return;
    use_font(cr_, fonts_->face[static_cast<int>(f)], size_pt);
    use_colour(cr_, c);
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, clean_utf8(utf8).c_str());
}

// Returns the advance, not the inked width, so trailing spaces count and a caller can put the next
// piece at x plus this value.
double CairoPainter::text_width(FontKind f, double size_pt, const std::string& utf8) {
    if (utf8.empty()) return 0;
    use_font(cr_, fonts_->face[static_cast<int>(f)], size_pt);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, clean_utf8(utf8).c_str(), &e);
    return e.x_advance;
}

// Places each glyph itself on a fixed grid instead of leaving the spacing to the font, so that
// columns line up even when another font stands in.
void CairoPainter::mono(double x, double y, double size_pt, const char* latin1, size_t n, Rgb c) {
    if (n == 0) return;
    Fonts& F = *fonts_;
    use_font(cr_, F.face[0], size_pt);
    // The font must already be set on the context, since the scaled font is taken from there.
    if (!F.mono_ready) {
        // Each byte's glyph once: the glyph index does not depend on the size.
        cairo_scaled_font_t* sf = cairo_get_scaled_font(cr_);
        for (int b = 0; b < 256; ++b) {
            const unsigned char ch = static_cast<unsigned char>(b);
            std::string u;
            if (ch < 0x80) {
                u.push_back(static_cast<char>(ch < 0x20 || ch == 0x7F ? '?' : ch));
            } else {
                // Latin-1 bytes from 0x80 up take two bytes in UTF-8: 0xE4 becomes C3 A4.
                u.push_back(static_cast<char>(0xC0 | (ch >> 6)));
                u.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
            }
            F.utf8[b] = u;
            // A null pointer makes cairo allocate the glyph array, which is why it is freed below.
            cairo_glyph_t* gs = nullptr;
            int ng = 0;
            if (cairo_scaled_font_text_to_glyphs(sf, 0, 0, u.data(), static_cast<int>(u.size()), &gs, &ng,
                                                 nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
                ng >= 1)
                F.glyph[b] = gs[0].index;
            if (gs) cairo_glyph_free(gs);
        }
        F.mono_ready = true;
    }
    // The cell width must equal mono_cell() in printpages.cpp, which computes columns and colour
    // runs with the same 0.6 em. At 8 pt a cell is 1.69 mm.
    const double adv = 0.6 * size_pt * kPtMm;
    F.glyphs.resize(n);
    F.clusters.resize(n);
    F.text.clear();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(latin1[i]);
        F.glyphs[i].index = F.glyph[b];
        F.glyphs[i].x = x + static_cast<double>(i) * adv;
        F.glyphs[i].y = y;
        // Each cluster ties one glyph to its one or two bytes of text. Together the clusters must
        // cover the whole text and all glyphs, or cairo reports an error.
        F.clusters[i].num_bytes = static_cast<int>(F.utf8[b].size());
        F.clusters[i].num_glyphs = 1;
        F.text += F.utf8[b];
    }
    use_colour(cr_, c);
    cairo_show_text_glyphs(cr_, F.text.data(), static_cast<int>(F.text.size()), F.glyphs.data(),
                           static_cast<int>(n), F.clusters.data(), static_cast<int>(n),
                           static_cast<cairo_text_cluster_flags_t>(0));
}

void CairoPainter::line(double x0, double y0, double x1, double y1, double width, Rgb c) {
    use_colour(cr_, c);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
}

void CairoPainter::rect(double x, double y, double w, double h, double width, Rgb c) {
    use_colour(cr_, c);
    cairo_set_line_width(cr_, width);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_stroke(cr_);
}

// `xy` holds n pairs, x before y. Fewer than two points make no line.
void CairoPainter::polyline(const float* xy, size_t n, double width, Rgb c, bool dashed) {
    if (n < 2) return;
    use_colour(cr_, c);
    cairo_set_line_width(cr_, width);
    // Bevelled joins keep sharp turns of the path from growing long mitre spikes.
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
    if (dashed) {
        const double d[2] = {1.0, 0.8};
        cairo_set_dash(cr_, d, 2, 0);
    }
    cairo_move_to(cr_, xy[0], xy[1]);
    for (size_t i = 1; i < n; ++i) cairo_line_to(cr_, xy[2 * i], xy[2 * i + 1]);
    cairo_stroke(cr_);
    // The dash pattern belongs to the context, so later lines and frames would be dashed too if it
    // stayed set.
    if (dashed) cairo_set_dash(cr_, nullptr, 0, 0);
}

// Save and restore give the caller back its own scale, font and colour. The painter lives for one
// page, so its glyph table is built anew in each call that draws program text.
void draw_page_cairo(cairo_t* cr, double unit_per_mm, const PrintDocument& doc, int page) {
    cairo_save(cr);
    cairo_scale(cr, unit_per_mm, unit_per_mm);
    {
        CairoPainter p(cr);
        doc.draw_page(page, p);
    }
    cairo_restore(cr);
}

namespace {
// Holds a pointer to the caller's function, so that function must live until the surface is
// finished.
struct Sink {
    const std::function<bool(const unsigned char*, size_t)>* write;
    bool failed = false;
};
cairo_status_t sink_write(void* closure, const unsigned char* data, unsigned int length) {
    Sink* s = static_cast<Sink*>(closure);
    // Once a write has failed, the caller's function is not called again.
    if (s->failed) return CAIRO_STATUS_WRITE_ERROR;
    if (!(*s->write)(data, length)) {
        s->failed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool write_pdf(const PrintDocument& doc, const std::string& title,
               const std::function<bool(const unsigned char*, size_t)>& write, std::string* err,
               const std::function<bool(int, int)>& progress) {
    Sink sink{&write};
    const PaperSize paper = doc.paper();
    // PDF surfaces are measured in points: 210 mm of paper width becomes 595.3.
    const double pt_per_mm = 72 / 25.4;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(sink_write, &sink, paper.w * pt_per_mm, paper.h * pt_per_mm);
    if (!title.empty())
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, clean_utf8(title).c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Zov Floppy");
    cairo_t* cr = cairo_create(surface);
    bool stopped = false;
    {
        // Set once for all pages. The single painter also keeps its glyph table from page to page.
        cairo_scale(cr, pt_per_mm, pt_per_mm);
        CairoPainter p(cr);
        const int pages = doc.page_count();
        for (int i = 0; i < pages; ++i) {
            doc.draw_page(i, p);
            cairo_show_page(cr);
            // Ends the loop at the first failure instead of drawing the remaining pages for
            // nothing.
            if (sink.failed || cairo_status(cr) != CAIRO_STATUS_SUCCESS) break;
            if (progress && !progress(i + 1, pages)) {
                stopped = true;
                break;
            }
        }
    }
    // Read before the context is destroyed. Finishing the surface writes the rest of the file and
    // can still fail, so the surface status and the sink flag are looked at only after that.
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (stopped) {
        if (err) *err = "abgebrochen";
        return false;
    }
    if (sink.failed || st != CAIRO_STATUS_SUCCESS) {
        // A reason already standing in `err`, for instance one left there by `write`, is kept.
        if (err && err->empty()) *err = sink.failed ? "Schreibfehler" : cairo_status_to_string(st);
        return false;
    }
    return true;
}

}  // namespace zov
