#pragma once
// Pages drawn with cairo: onto any cairo context (the window's printer and preview) or into a
// PDF (zovdisk print, "Drucken" into a file). No wxWidgets here.
//
// - Text is cairo's own: fontconfig picks "DejaVu Sans Mono" for program text and "DejaVu Sans"
//   for the rest (or what the system offers in their place). Program text is drawn as glyphs
//   with their text attached, so a PDF reader copies and searches it as it was.
// - A PDF is written page by page into a stream: memory does not grow with the page count.
// - `progress` is asked after each page; false stops (the output is then incomplete and the
//   caller throws it away).
#include <functional>
#include <memory>
#include <string>

#include "editor/printpages.h"

typedef struct _cairo cairo_t;

namespace zov {

class CairoPainter : public Painter {
  public:
    // `cr` is drawn on in millimetres: the caller has scaled it so that one unit is one mm.
    explicit CairoPainter(cairo_t* cr);
    ~CairoPainter() override;
    void text(double x, double y, FontKind f, double size_pt, const std::string& utf8, Rgb c) override;
    double text_width(FontKind f, double size_pt, const std::string& utf8) override;
    void mono(double x, double y, double size_pt, const char* latin1, size_t n, Rgb c) override;
    void line(double x0, double y0, double x1, double y1, double width, Rgb c) override;
    void rect(double x, double y, double w, double h, double width, Rgb c) override;
    void polyline(const float* xy, size_t n, double width, Rgb c, bool dashed) override;

  private:
    struct Fonts;
    cairo_t* cr_;
    std::unique_ptr<Fonts> fonts_;
};

// Draws page `page` of `doc` onto `cr`, whose units are `unit_per_mm` per millimetre of paper.
void draw_page_cairo(cairo_t* cr, double unit_per_mm, const PrintDocument& doc, int page);

// Writes every page of `doc` as PDF through `write` (called with pieces of the file; false from
// it stops with a write error). `title` goes into the PDF's metadata. false with a German reason.
bool write_pdf(const PrintDocument& doc, const std::string& title,
               const std::function<bool(const unsigned char*, size_t)>& write, std::string* err,
               const std::function<bool(int page, int pages)>& progress = nullptr);

}  // namespace zov
