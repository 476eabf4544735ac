#include "editor/highlight.h"

#include "editor/edithistory.h"
#include "editor/edittext.h"

#include <algorithm>
#include <cstring>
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

// The block number and comment sets as text tags of the editor's buffer, made once per buffer
// and found again by name. Applying prepared tags costs time for the range only, where
// wxTextCtrl::SetStyle costs time for the whole text per call. Plain words get no tag: the
// plain set is the editor's own font (the main window sets it from style_attr), so a tag would
// show nothing new, and every tagged stretch costs the view time to lay out, to draw and to take
// away again.
const char* const kTagNames[3] = {nullptr, "zov-highlight-block", "zov-highlight-comment"};

GtkTextTag* make_tag(GtkTextBuffer* buf, const char* name, const wxTextAttr& attr) {
    const wxFont font = attr.GetFont();
    const wxColour fg = attr.GetTextColour();
    GdkRGBA rgba;
    rgba.red = fg.Red() / 255.0;
    rgba.green = fg.Green() / 255.0;
    rgba.blue = fg.Blue() / 255.0;
    rgba.alpha = 1.0;
    const PangoStyle style = font.GetStyle() == wxFONTSTYLE_ITALIC  ? PANGO_STYLE_ITALIC
                             : font.GetStyle() == wxFONTSTYLE_SLANT ? PANGO_STYLE_OBLIQUE
                                                                    : PANGO_STYLE_NORMAL;
    const wxCharBuffer face = font.GetFaceName().utf8_str();
    return gtk_text_buffer_create_tag(
        buf, name, "family", face.data(), "size-points", static_cast<double>(font.GetPointSize()), "weight",
        static_cast<int>(font.GetNumericWeight()), "style", style, "underline", PANGO_UNDERLINE_NONE,
        "foreground-rgba", &rgba, static_cast<char*>(nullptr));
}

// tag[k] is the tag of StyleKind k; none for Plain.
struct Tags {
    GtkTextBuffer* buf = nullptr;
    GtkTextTag* tag[3] = {nullptr, nullptr, nullptr};
};

// Finds or makes the tags and keeps them at the highest priorities of the
// buffer, so they win over attributes set through wxTextCtrl::SetStyle.
// Priorities are only touched when needed: a change restyles all tagged text.
bool editor_tags(GtkTextBuffer* buf, Tags& t) {
    t.buf = buf;
    if (!t.buf) return false;
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(t.buf);
    const zov::StyleKind kinds[3] = {zov::StyleKind::Plain, zov::StyleKind::Block, zov::StyleKind::Comment};
    for (int i = 1; i < 3; ++i) {
        t.tag[i] = gtk_text_tag_table_lookup(table, kTagNames[i]);
        if (!t.tag[i]) t.tag[i] = make_tag(t.buf, kTagNames[i], Highlight::style_attr(kinds[i]));
        if (!t.tag[i]) return false;
    }
    const int size = gtk_text_tag_table_get_size(table);
    bool on_top = true;
    for (int i = 1; i < 3; ++i) on_top = on_top && gtk_text_tag_get_priority(t.tag[i]) >= size - 2;
    if (!on_top)
        for (int i = 1; i < 3; ++i) gtk_text_tag_set_priority(t.tag[i], size - 1);
    return true;
}

// The text between two places of the buffer, one byte per character (see text_bytes).
std::string slice_bytes(GtkTextBuffer* buf, const GtkTextIter* a, const GtkTextIter* b) {
    gchar* utf8 = gtk_text_buffer_get_slice(buf, a, b, TRUE);
    if (!utf8) return std::string();
    std::string out = zov::utf8_to_latin1(utf8, std::strlen(utf8), '?');
    g_free(utf8);
    return out;
}

// The whole text of the buffer, one byte per character, straight from the buffer.
std::string buffer_bytes(GtkTextBuffer* buf) {
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buf, &a, &b);
    return slice_bytes(buf, &a, &b);
}

// Lines changed since the last pass carry the dirty mark; lines still to be styled when they come
// into view carry the pending mark. Marks have no attributes of their own and the lowest
// priorities, so they change nothing that is shown.
const char* const kDirtyTag = "zov-highlight-dirty";
const char* const kPendingTag = "zov-highlight-pending";

GtkTextTag* marker_tag(GtkTextBuffer* buf, const char* name) {
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buf);
    GtkTextTag* tag = gtk_text_tag_table_lookup(table, name);
    if (!tag) {
        tag = gtk_text_buffer_create_tag(buf, name, static_cast<char*>(nullptr));
        gtk_text_tag_set_priority(tag, 0);
    }
    return tag;
}

GtkTextTag* dirty_tag(GtkTextBuffer* buf) { return marker_tag(buf, kDirtyTag); }

// Marks the whole lines from the line of `a` to the line of `b`, line feed included.
void mark_lines(GtkTextBuffer* buf, GtkTextIter a, GtkTextIter b) {
    gtk_text_iter_set_line_offset(&a, 0);
    if (!gtk_text_iter_ends_line(&b)) gtk_text_iter_forward_to_line_end(&b);
    if (!gtk_text_iter_is_end(&b)) gtk_text_iter_forward_char(&b);
    if (gtk_text_iter_compare(&a, &b) < 0) gtk_text_buffer_apply_tag(buf, dirty_tag(buf), &a, &b);
}

struct Span {
    long start, end;
};

// Where `tag` is applied within [from, to).
void tagged_spans(const Tags& t, GtkTextTag* tag, long from, long to, std::vector<Span>& out) {
    GtkTextIter it;
    gtk_text_buffer_get_iter_at_offset(t.buf, &it, static_cast<gint>(from));
    bool on = gtk_text_iter_has_tag(&it, tag);
    long begin = from;
    while (gtk_text_iter_forward_to_tag_toggle(&it, tag)) {
        const long at = gtk_text_iter_get_offset(&it);
        if (at >= to) break;
        if (on) {
            if (at > begin) out.push_back({begin, at});
        } else {
            begin = at;
        }
        on = !on;
    }
    if (on && to > begin) out.push_back({begin, to});
}

// a without b; both sorted and disjoint.
void subtract(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out) {
    size_t j = 0;
    for (const Span& x : a) {
        long s = x.start;
        while (j < b.size() && b[j].end <= s) ++j;
        for (size_t k = j; s < x.end; ++k) {
            if (k < b.size() && b[k].start < x.end) {
                if (b[k].start > s) out.push_back({s, b[k].start});
                if (b[k].end > s) s = b[k].end;
            } else {
                out.push_back({s, x.end});
                break;
            }
        }
    }
}

struct TagOp {
    long start, end;
    GtkTextTag* tag;
    bool apply;
};

// Gives every range of `ranges` (sorted, non-overlapping, inside [from, to))
// its set and no other (a plain range: no tag at all); characters outside the
// ranges (spaces and line feeds outside comments, a last word without a line
// end) keep what they show, as they would under SetStyle. Only the characters whose tags differ are touched,
// so a pass over a text that is already highlighted leaves the layout alone
// except where the text was edited; a fresh text gets one tag application per range.
void apply_tags(const Tags& t, long from, long to, const std::vector<zov::StyleRange>& ranges) {
    std::vector<TagOp> ops;
    std::vector<Span> have, want, diff, covered, outside, inside;
    ops.reserve(ranges.size());
    want.reserve(ranges.size());
    covered.reserve(ranges.size());
    for (const zov::StyleRange& r : ranges) covered.push_back({r.start, r.end});
    for (int k = 1; k < 3; ++k) {
        have.clear();
        want.clear();
        tagged_spans(t, t.tag[k], from, to, have);
        for (const zov::StyleRange& r : ranges)
            if (static_cast<int>(r.kind) == k) want.push_back({r.start, r.end});
        // A set is taken away only inside a range that gives the characters another one.
        diff.clear();
        subtract(have, want, diff);
        outside.clear();
        subtract(diff, covered, outside);
        inside.clear();
        subtract(diff, outside, inside);
        for (const Span& d : inside) ops.push_back({d.start, d.end, t.tag[k], false});
        diff.clear();
        subtract(want, have, diff);
        for (const Span& d : diff) ops.push_back({d.start, d.end, t.tag[k], true});
    }
    std::sort(ops.begin(), ops.end(), [](const TagOp& a, const TagOp& b) { return a.start < b.start; });
    // One iterator walks forward through the text (tag changes keep it valid).
    GtkTextIter it;
    gtk_text_buffer_get_iter_at_offset(t.buf, &it, static_cast<gint>(from));
    long at = from;
    for (const TagOp& op : ops) {
        gtk_text_iter_forward_chars(&it, static_cast<gint>(op.start - at));
        at = op.start;
        GtkTextIter end = it;
        gtk_text_iter_forward_chars(&end, static_cast<gint>(op.end - op.start));
        if (op.apply)
            gtk_text_buffer_apply_tag(t.buf, op.tag, &it, &end);
        else
            gtk_text_buffer_remove_tag(t.buf, op.tag, &it, &end);
    }
}

// A pass over the whole lines in [from, to): `to` is the end of the text or just behind a line feed.
void pass_lines(const Tags& t, long from, long to) {
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(t.buf, &a, static_cast<gint>(from));
    gtk_text_buffer_get_iter_at_offset(t.buf, &b, static_cast<gint>(to));
    const std::string text = slice_bytes(t.buf, &a, &b);
    std::vector<zov::StyleRange> ranges;
    long start = 0;
    while (start >= 0 && static_cast<size_t>(start) < text.size())
        start = zov::line_final_ranges(text.data(), text.size(), start, ranges);
    for (zov::StyleRange& r : ranges) {
        r.start += from;
        r.end += from;
    }
    apply_tags(t, from, from + static_cast<long>(text.size()), ranges);
}

// The changed lines, as whole lines, sorted and joined where they meet.
std::vector<Span> dirty_lines(GtkTextBuffer* buf, GtkTextTag* dirty) {
    std::vector<Span> out;
    GtkTextIter it;
    gtk_text_buffer_get_start_iter(buf, &it);
    // Tag toggles alternate: from a place outside the tag the next toggle begins a marked run,
    // from the beginning of a run the next one ends it (or the text ends).
    if (!gtk_text_iter_has_tag(&it, dirty) && !gtk_text_iter_forward_to_tag_toggle(&it, dirty)) return out;
    for (;;) {
        GtkTextIter a = it, b = it;
        const bool more = gtk_text_iter_forward_to_tag_toggle(&b, dirty);
        it = b;
        gtk_text_iter_set_line_offset(&a, 0);
        if (gtk_text_iter_get_line_offset(&b) != 0) {
            if (!gtk_text_iter_ends_line(&b)) gtk_text_iter_forward_to_line_end(&b);
            if (!gtk_text_iter_is_end(&b)) gtk_text_iter_forward_char(&b);
        }
        const long from = gtk_text_iter_get_offset(&a), to = gtk_text_iter_get_offset(&b);
        if (!out.empty() && from <= out.back().end)
            out.back().end = std::max(out.back().end, to);
        else if (from < to)
            out.push_back({from, to});
        if (!more || !gtk_text_iter_forward_to_tag_toggle(&it, dirty)) break;
    }
    return out;
}

void clear_marker(GtkTextBuffer* buf, const char* name) {
    GtkTextTag* tag = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buf), name);
    if (!tag) return;
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buf, &a, &b);
    gtk_text_buffer_remove_tag(buf, tag, &a, &b);
}

void clear_dirty(GtkTextBuffer* buf) { clear_marker(buf, kDirtyTag); }

// Whole lines: `from` back to the start of its line, `to` on to just behind its line's line feed
// (or the end of the text), unless it already stands at the start of a line.
void whole_lines(GtkTextBuffer* buf, long& from, long& to) {
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buf, &a, static_cast<gint>(from));
    gtk_text_buffer_get_iter_at_offset(buf, &b, static_cast<gint>(to));
    gtk_text_iter_set_line_offset(&a, 0);
    if (!gtk_text_iter_starts_line(&b)) {
        if (!gtk_text_iter_ends_line(&b)) gtk_text_iter_forward_to_line_end(&b);
        if (!gtk_text_iter_is_end(&b)) gtk_text_iter_forward_char(&b);
    }
    from = gtk_text_iter_get_offset(&a);
    to = gtk_text_iter_get_offset(&b);
}

// Styles the pending lines within [from, to) as a pass does and takes their marks (the dirty
// marks there too: the lines are styled from their text as it is now).
void style_pending(const Tags& t, long from, long to) {
    GtkTextTag* pending = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(t.buf), kPendingTag);
    if (!pending || from >= to) return;
    std::vector<Span> runs, lines;
    tagged_spans(t, pending, from, to, runs);
    for (Span r : runs) {
        whole_lines(t.buf, r.start, r.end);
        if (!lines.empty() && r.start <= lines.back().end)
            lines.back().end = std::max(lines.back().end, r.end);
        else
            lines.push_back(r);
    }
    GtkTextTag* dirty = dirty_tag(t.buf);
    for (const Span& l : lines) {
        pass_lines(t, l.start, l.end);
        GtkTextIter a, b;
        gtk_text_buffer_get_iter_at_offset(t.buf, &a, static_cast<gint>(l.start));
        gtk_text_buffer_get_iter_at_offset(t.buf, &b, static_cast<gint>(l.end));
        gtk_text_buffer_remove_tag(t.buf, pending, &a, &b);
        gtk_text_buffer_remove_tag(t.buf, dirty, &a, &b);
    }
}

// The lines in the editor's view: from the line at its top edge, as many lines as the view is
// high in lines of 8 pixels (more than any 10-point line shows), at least `least`.
bool lines_in_view(GtkTextView* view, GtkTextBuffer* buf, long least, long& from, long& to) {
    if (!view || gtk_text_view_get_buffer(view) != buf) return false;  // frozen: another buffer shows
    GdkRectangle r;
    gtk_text_view_get_visible_rect(view, &r);
    GtkTextIter a;
    gtk_text_view_get_line_at_y(view, &a, r.y, nullptr);
    GtkTextIter b = a;
    gtk_text_iter_forward_lines(&b, static_cast<gint>(std::max<long>(least, r.height / 8 + 2)));
    from = gtk_text_iter_get_offset(&a);
    to = gtk_text_iter_get_offset(&b);
    whole_lines(buf, from, to);
    return true;
}

// The lines that came into view are styled after the view moved or changed its size and before
// it lays out the lines on the screen (GTK_PRIORITY_RESIZE - 2) and draws them: they are drawn
// once, already styled. Not in the signal itself, which may come in the middle of a layout.
constexpr gint kViewPriority = G_PRIORITY_HIGH_IDLE + 5;
// Texts up to this many lines are styled in one go.
constexpr gint kInViewMinLines = 2000;

// Every change of the text marks its lines while highlighting is on (after the buffer made it,
// so the places are those of the new text).
void on_inserted(GtkTextBuffer* buf, GtkTextIter* end, gchar* text, gint len, gpointer self) {
    if (!static_cast<Highlight*>(self)->activated) return;
    GtkTextIter start = *end;
    gtk_text_iter_backward_chars(&start, static_cast<gint>(g_utf8_strlen(text, len)));
    mark_lines(buf, start, *end);
}

void on_deleted(GtkTextBuffer* buf, GtkTextIter* start, GtkTextIter*, gpointer self) {
    if (!static_cast<Highlight*>(self)->activated) return;
    mark_lines(buf, *start, *start);
}

void on_view_moved(GtkAdjustment*, gpointer self) { static_cast<Highlight*>(self)->view_moved(); }

GtkTextTag* pending_tag(GtkTextBuffer* buf) {
    return buf ? gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buf), kPendingTag) : nullptr;
}

#endif  // __WXGTK__

// Toolkits without native tags: the attribute sets through SetStyle. Where the
// control counts a line break as two positions, each line feed before an
// offset adds one.
void apply_setstyle(wxTextCtrl* txt, const std::string& text, const std::vector<zov::StyleRange>& ranges) {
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

Highlight::Highlight(wxTextCtrl* t) : activated(FALSE), txt(t), highlighting(FALSE) {
#ifdef __WXGTK__
    // The control's own buffer, found once: while the control is frozen its view shows another.
    GtkTextBuffer* buf = static_cast<GtkTextBuffer*>(native_text_buffer(txt));
    if (!buf) return;
    g_object_ref(buf);
    buffer_ = buf;
    g_signal_connect_after(buf, "insert-text", G_CALLBACK(on_inserted), this);
    g_signal_connect_after(buf, "delete-range", G_CALLBACK(on_deleted), this);
    // The view's vertical scrolling: its place ("value-changed") and its size or the text's
    // height ("changed") tell when other lines come into view.
    GtkWidget* view = static_cast<GtkWidget*>(native_text_view(txt));
    GtkAdjustment* adj = view ? gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view)) : nullptr;
    if (!adj) return;
    g_object_ref(adj);
    vadjustment_ = adj;
    g_signal_connect(adj, "value-changed", G_CALLBACK(on_view_moved), this);
    g_signal_connect(adj, "changed", G_CALLBACK(on_view_moved), this);
#endif
}

Highlight::~Highlight() {
#ifdef __WXGTK__
    if (idle_) g_source_remove(idle_);
    if (vadjustment_) {
        g_signal_handlers_disconnect_by_data(vadjustment_, this);
        g_object_unref(vadjustment_);
    }
    if (!buffer_) return;
    GtkTextBuffer* buf = static_cast<GtkTextBuffer*>(buffer_);
    g_signal_handlers_disconnect_by_data(buf, this);
    g_object_unref(buf);
#endif
}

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
        updateall_in_view();
        return;
    }
    if (!txt) return;
    // The whole text, as positions 0 to the last one (SetStyle rejects -1 on GTK).
    txt->SetStyle(0, txt->GetLastPosition(), txt->GetDefaultStyle());
#ifdef __WXGTK__
    // Keep the highlighting's attributes above what SetStyle just added, so
    // switching off leaves what is shown in place. Lines not styled yet stay as they are.
    Tags t;
    if (editor_tags(static_cast<GtkTextBuffer*>(buffer_), t)) clear_marker(t.buf, kPendingTag);
#endif
}

void Highlight::updateall() {
    if (!activated || !txt) return;
    highlighting = TRUE;
#ifdef __WXGTK__
    Tags t;
    if (editor_tags(static_cast<GtkTextBuffer*>(buffer_), t)) {
        const std::string text = buffer_bytes(t.buf);
        apply_tags(t, 0, static_cast<long>(text.size()), zov::final_ranges(text));
        clear_dirty(t.buf);
        clear_marker(t.buf, kPendingTag);  // no line is left to style when it comes into view
        highlighting = FALSE;
        return;
    }
#endif
    const std::string text = text_bytes(txt);
    apply_setstyle(txt, text, zov::final_ranges(text));
    highlighting = FALSE;
}

void Highlight::updateall_in_view() {
    if (!activated || !txt) return;
#ifdef __WXGTK__
    Tags t;
    if (editor_tags(static_cast<GtkTextBuffer*>(buffer_), t) &&
        gtk_text_buffer_get_line_count(t.buf) > kInViewMinLines) {
        highlighting = TRUE;
        // Every line is still to be styled: one pending mark over the whole text instead of the
        // dirty marks the new text brought, so that Enter meanwhile restyles only its own lines.
        GtkTextIter a, b;
        gtk_text_buffer_get_bounds(t.buf, &a, &b);
        clear_dirty(t.buf);
        gtk_text_buffer_apply_tag(t.buf, marker_tag(t.buf, kPendingTag), &a, &b);
        // The view may not have measured the new text yet: at least the first screenful.
        long from = 0, to = 0;
        if (lines_in_view(static_cast<GtkTextView*>(native_text_view(txt)), t.buf, 200, from, to))
            style_pending(t, from, to);
        highlighting = FALSE;
        view_moved();  // and again once the view has placed the text
        return;
    }
#endif
    updateall();
}

bool Highlight::lines_pending() {
#ifdef __WXGTK__
    GtkTextBuffer* buf = static_cast<GtkTextBuffer*>(buffer_);
    GtkTextTag* pending = pending_tag(buf);
    if (!pending) return false;
    GtkTextIter it;
    gtk_text_buffer_get_start_iter(buf, &it);
    return gtk_text_iter_has_tag(&it, pending) || gtk_text_iter_forward_to_tag_toggle(&it, pending);
#else
    return false;
#endif
}

void Highlight::view_moved() {
#ifdef __WXGTK__
    if (!activated || idle_ || !pending_tag(static_cast<GtkTextBuffer*>(buffer_))) return;
    idle_ = g_idle_add_full(kViewPriority, view_idle, this, nullptr);
#endif
}

int Highlight::view_idle(void* self) {
    Highlight* h = static_cast<Highlight*>(self);
    h->idle_ = 0;
    h->style_view();
    return 0;  // G_SOURCE_REMOVE
}

void Highlight::style_view() {
#ifdef __WXGTK__
    Tags t;
    if (!activated || !txt || !editor_tags(static_cast<GtkTextBuffer*>(buffer_), t)) return;
    long from = 0, to = 0;
    if (!lines_in_view(static_cast<GtkTextView*>(native_text_view(txt)), t.buf, 0, from, to)) return;
    highlighting = TRUE;
    style_pending(t, from, to);
    highlighting = FALSE;
#endif
}

void Highlight::updateln() {
    if (!activated || !txt) return;
#ifdef __WXGTK__
    Tags t;
    if (editor_tags(static_cast<GtkTextBuffer*>(buffer_), t)) {
        highlighting = TRUE;
        for (const Span& lines : dirty_lines(t.buf, dirty_tag(t.buf))) pass_lines(t, lines.start, lines.end);
        clear_dirty(t.buf);
        highlighting = FALSE;
        return;
    }
#endif
    updateall();
}

int Highlight::parseline(int start, int newline) {
    (void)newline;  // positions are found by counting line feeds where needed
    if (!txt) return -1;
#ifdef __WXGTK__
    Tags t;
    const bool native = editor_tags(static_cast<GtkTextBuffer*>(buffer_), t);
    const std::string text = native ? buffer_bytes(t.buf) : text_bytes(txt);
#else
    const std::string text = text_bytes(txt);
#endif
    if (start < 0 || static_cast<size_t>(start) > text.size()) return -1;
    std::vector<zov::StyleRange> ranges;
    const long next = zov::line_final_ranges(text.data(), text.size(), start, ranges);
#ifdef __WXGTK__
    if (native) {
        apply_tags(t, start, next >= 0 ? next - 1 : static_cast<long>(text.size()), ranges);
        return static_cast<int>(next);
    }
#endif
    apply_setstyle(txt, text, ranges);
    return static_cast<int>(next);
}

int Highlight::keyword(const char* word) { return zov::keyword(word); }

BOOL Highlight::isHighlighting() { return highlighting; }
