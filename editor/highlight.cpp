#include "editor/highlight.h"

#include <string>
#include <vector>

#include <wx/font.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

// The editor's text, one byte per character: program text is Latin-1, so a
// character below 256 is its byte; any other character (typed by the user)
// becomes '?', which is neither a word separator nor a comment start, so the
// offsets of all ranges stay character offsets.
std::string text_bytes(const wxTextCtrl* txt) {
  const wxString value = txt->GetValue();
  std::string out;
  out.reserve(value.length());
  for (wxString::const_iterator it = value.begin(); it != value.end(); ++it) {
    const wxUniChar c = *it;
    const wxUint32 v = c.GetValue();
    out.push_back(v < 256 ? static_cast<char>(static_cast<unsigned char>(v)) : '?');
  }
  return out;
}

#ifdef __WXGTK__

// The three attribute sets as text tags of the editor's buffer, made once per
// buffer and found again by name. Applying prepared tags costs time for the
// range only, where wxTextCtrl::SetStyle costs time for the whole text per call.
const char* const kTagNames[3] = {"zov-highlight-plain", "zov-highlight-block",
                                  "zov-highlight-comment"};

GtkTextBuffer* editor_buffer(wxTextCtrl* txt) {
  GtkWidget* w = txt->GetConnectWidget();
  if (!w || !GTK_IS_TEXT_VIEW(w)) {
    // The control's own widget is a scrolled window around the text view.
    GtkWidget* outer = txt->GetHandle();
    w = (outer && GTK_IS_BIN(outer)) ? gtk_bin_get_child(GTK_BIN(outer)) : nullptr;
    if (!w || !GTK_IS_TEXT_VIEW(w)) return nullptr;
  }
  return gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
}

GtkTextTag* make_tag(GtkTextBuffer* buf, const char* name, const wxTextAttr& attr) {
  const wxFont font = attr.GetFont();
  const wxColour fg = attr.GetTextColour();
  GdkRGBA rgba;
  rgba.red = fg.Red() / 255.0;
  rgba.green = fg.Green() / 255.0;
  rgba.blue = fg.Blue() / 255.0;
  rgba.alpha = 1.0;
  const PangoStyle style = font.GetStyle() == wxFONTSTYLE_ITALIC ? PANGO_STYLE_ITALIC
                           : font.GetStyle() == wxFONTSTYLE_SLANT ? PANGO_STYLE_OBLIQUE
                                                                   : PANGO_STYLE_NORMAL;
  const wxCharBuffer face = font.GetFaceName().utf8_str();
  return gtk_text_buffer_create_tag(buf, name, "family", face.data(), "size-points",
                                    static_cast<double>(font.GetPointSize()), "weight",
                                    static_cast<int>(font.GetNumericWeight()), "style", style,
                                    "underline", PANGO_UNDERLINE_NONE, "foreground-rgba", &rgba,
                                    static_cast<char*>(nullptr));
}

struct Tags {
  GtkTextBuffer* buf = nullptr;
  GtkTextTag* tag[3] = {nullptr, nullptr, nullptr};
  GtkTextTag* of(zov::StyleKind k) const { return tag[static_cast<int>(k)]; }
};

// Finds or makes the tags and gives them the highest priorities of the buffer,
// so they win over attributes set through wxTextCtrl::SetStyle.
bool editor_tags(wxTextCtrl* txt, Tags& t) {
  t.buf = editor_buffer(txt);
  if (!t.buf) return false;
  GtkTextTagTable* table = gtk_text_buffer_get_tag_table(t.buf);
  const zov::StyleKind kinds[3] = {zov::StyleKind::Plain, zov::StyleKind::Block,
                                   zov::StyleKind::Comment};
  for (int i = 0; i < 3; ++i) {
    t.tag[i] = gtk_text_tag_table_lookup(table, kTagNames[i]);
    if (!t.tag[i]) t.tag[i] = make_tag(t.buf, kTagNames[i], Highlight::style_attr(kinds[i]));
    if (!t.tag[i]) return false;
  }
  const int top = gtk_text_tag_table_get_size(table) - 1;
  for (GtkTextTag* tag : t.tag) gtk_text_tag_set_priority(tag, top);
  return true;
}

// Removes the tags from [from, to) and applies `ranges` (sorted, non-overlapping,
// inside [from, to)), walking one iterator forward through the text.
void apply_tags(const Tags& t, long from, long to, const std::vector<zov::StyleRange>& ranges) {
  GtkTextIter a, b;
  gtk_text_buffer_get_iter_at_offset(t.buf, &a, static_cast<gint>(from));
  gtk_text_buffer_get_iter_at_offset(t.buf, &b, static_cast<gint>(to));
  for (GtkTextTag* tag : t.tag) gtk_text_buffer_remove_tag(t.buf, tag, &a, &b);
  GtkTextIter it = a;
  long at = from;
  for (const zov::StyleRange& r : ranges) {
    gtk_text_iter_forward_chars(&it, static_cast<gint>(r.start - at));
    GtkTextIter end = it;
    gtk_text_iter_forward_chars(&end, static_cast<gint>(r.end - r.start));
    gtk_text_buffer_apply_tag(t.buf, t.of(r.kind), &it, &end);
    it = end;
    at = r.end;
  }
}

#endif  // __WXGTK__

// Toolkits without native tags: the attribute sets through SetStyle. Where the
// control counts a line break as two positions, each line feed before an
// offset adds one.
void apply_setstyle(wxTextCtrl* txt, const std::string& text,
                    const std::vector<zov::StyleRange>& ranges) {
#ifdef __WXMSW__
  const bool two = true;
#else
  const bool two = false;
#endif
  const wxTextAttr sets[3] = {Highlight::style_attr(zov::StyleKind::Plain),
                              Highlight::style_attr(zov::StyleKind::Block),
                              Highlight::style_attr(zov::StyleKind::Comment)};
  long lf = 0, scanned = 0;
  for (const zov::StyleRange& r : ranges) {
    if (two)
      for (; scanned < r.start; ++scanned) lf += text[scanned] == '\n';
    txt->SetStyle(r.start + lf, r.end + lf, sets[static_cast<int>(r.kind)]);
  }
}

}  // namespace

Highlight::Highlight(wxTextCtrl* t) : activated(FALSE), txt(t), highlighting(FALSE) {}

wxTextAttr Highlight::style_attr(zov::StyleKind kind) {
  const bool block = kind == zov::StyleKind::Block;
  const bool comment = kind == zov::StyleKind::Comment;
  wxFont font(10, wxFONTFAMILY_SWISS, comment ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
              block ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false, "Courier New");
  return wxTextAttr(comment ? wxColour(0, 93, 4) : *wxBLACK, wxNullColour, font);
}

void Highlight::activate(BOOL activ) {
  activated = activ;
  if (activated) {
    updateall();
    return;
  }
  if (!txt) return;
  // The whole text, as positions 0 to the last one (SetStyle rejects -1 on GTK).
  txt->SetStyle(0, txt->GetLastPosition(), txt->GetDefaultStyle());
#ifdef __WXGTK__
  // Keep the highlighting's attributes above what SetStyle just added, so
  // switching off leaves what is shown in place.
  Tags t;
  editor_tags(txt, t);
#endif
}

void Highlight::updateall() {
  if (!activated || !txt) return;
  highlighting = TRUE;
  const std::string text = text_bytes(txt);
  const std::vector<zov::StyleRange> ranges = zov::final_ranges(text);
#ifdef __WXGTK__
  Tags t;
  if (editor_tags(txt, t))
    apply_tags(t, 0, static_cast<long>(text.size()), ranges);
  else
    apply_setstyle(txt, text, ranges);
#else
  apply_setstyle(txt, text, ranges);
#endif
  highlighting = FALSE;
}

void Highlight::updateln() { updateall(); }

int Highlight::parseline(int start, int newline) {
  (void)newline;  // positions are found by counting line feeds where needed
  if (!txt) return -1;
  const std::string text = text_bytes(txt);
  std::vector<zov::StyleRange> ranges;
  const long next = zov::line_final_ranges(text.data(), text.size(), start, ranges);
  if (start < 0 || static_cast<size_t>(start) > text.size()) return -1;
#ifdef __WXGTK__
  Tags t;
  if (editor_tags(txt, t)) {
    apply_tags(t, start, next >= 0 ? next - 1 : static_cast<long>(text.size()), ranges);
    return static_cast<int>(next);
  }
#endif
  apply_setstyle(txt, text, ranges);
  return static_cast<int>(next);
}

int Highlight::keyword(const char* word) { return zov::keyword(word); }

BOOL Highlight::isHighlighting() { return highlighting; }
