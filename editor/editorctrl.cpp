/*
 * Wraps Scintilla, which counts in bytes, so that callers can work in character offsets as with a
 * plain text control. The conversions to_byte() and to_char() rely on `wide_`, the running count
 * of multi-byte characters that modified() keeps up to date. Insertions and deletions reach
 * modified(), which tells the listeners what changed and where, then raises a text event unless
 * `quiet_` is set. `raising_` marks the events the control raises itself, so that text_event() can
 * stop the others.
 */
#include "editor/editorctrl.h"

#include <algorithm>

#include "editor/highlight.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

// Characters that take more than one byte in UTF-8: their lead bytes.
long wide_in(const char* s, size_t n) {
    long k = 0;
    for (size_t i = 0; i < n; ++i) k += (static_cast<unsigned char>(s[i]) & 0xC0) == 0xC0;
    return k;
}

std::string raw_range(const wxStyledTextCtrl* c, long from, long to) {
    if (to <= from) return std::string();
    const wxCharBuffer b =
        const_cast<wxStyledTextCtrl*>(c)->GetTextRangeRaw(static_cast<int>(from), static_cast<int>(to));
    return std::string(b.data(), b.length());
}

}  // namespace

EditorCtrl::EditorCtrl(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxStyledTextCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style, name) {
    // The container lexer leaves colouring to the program, which hands in style numbers through
    // set_styles().
    SetLexer(wxSTC_LEX_CONTAINER);
    // Scintilla's own undo stays off; the listeners receive the text of each change, which is
    // enough to keep a history outside.
    SetUndoCollection(false);
    SetMarginWidth(0, 0);
    SetMarginWidth(1, 0);
    SetMarginWidth(2, 0);
    SetWrapMode(wxSTC_WRAP_NONE);
    SetEOLMode(wxSTC_EOL_LF);
    SetScrollWidthTracking(true);
    SetScrollWidth(1);
    SetCaretLineVisible(false);
    const wxTextAttr sets[3] = {Highlight::style_attr(zov::StyleKind::Plain),
                                Highlight::style_attr(zov::StyleKind::Block),
                                Highlight::style_attr(zov::StyleKind::Comment)};
    StyleSetFont(wxSTC_STYLE_DEFAULT, sets[0].GetFont());
    StyleSetForeground(wxSTC_STYLE_DEFAULT, sets[0].GetTextColour());
    // Copies the default style into every style, so styles 1 and 2 must get their fonts and
    // colours after it or they would lose them.
    StyleClearAll();
    for (int k = 1; k < 3; ++k) {
        StyleSetFont(k, sets[k].GetFont());
        StyleSetForeground(k, sets[k].GetTextColour());
    }
    // Keys the window does not offer do nothing (Scintilla's line commands, case changes).
    // Undo, redo, cut, copy, paste and select all are the window's commands (its menu keys):
    // the control passes their keys on.
    for (int key : {'Z', 'Y', 'A', 'C', 'V', 'X', 'L', 'D', 'T', 'U'}) {
        CmdKeyClear(key, wxSTC_KEYMOD_CTRL);
        CmdKeyClear(key, wxSTC_KEYMOD_CTRL | wxSTC_KEYMOD_SHIFT);
    }
    SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT | wxSTC_MOD_BEFOREDELETE);
    Bind(wxEVT_STC_MODIFIED, &EditorCtrl::modified, this);
    Bind(wxEVT_TEXT, &EditorCtrl::text_event, this);
    Bind(wxEVT_KEY_DOWN, &EditorCtrl::key_down, this);
}

void EditorCtrl::key_down(wxKeyEvent& e) {
#ifdef __WXGTK__
    // The window's menu keys (Ctrl+S, Ctrl+Z, ...) and mnemonics (Alt+letter) first: the
    // control would take every key with Ctrl or Alt for itself.
    if (e.ControlDown() || e.AltDown()) {
        wxWindow* top = wxGetTopLevelParent(this);
        GtkWidget* w = top ? top->GetHandle() : nullptr;
        const guint keyval = e.GetRawKeyCode();
        int mods = 0;
        if (e.ControlDown()) mods |= GDK_CONTROL_MASK;
        if (e.ShiftDown()) mods |= GDK_SHIFT_MASK;
        if (e.AltDown()) mods |= GDK_MOD1_MASK;
        if (w && GTK_IS_WINDOW(w)) {
            // A key taken by the window's accelerators ends here without Skip(), so the control
            // does not act on it too.
            if (gtk_accel_groups_activate(G_OBJECT(w), keyval, static_cast<GdkModifierType>(mods))) return;
            if (e.AltDown() && !e.ControlDown() &&
                gtk_window_mnemonic_activate(GTK_WINDOW(w), keyval, static_cast<GdkModifierType>(mods)))
                return;
        }
    }
#endif
    e.Skip();
}

// Keys count up and are not reused, so an old key cannot remove a later listener.
int EditorCtrl::add_listener(EditListener f) {
    listeners_.push_back({next_key_, std::move(f)});
    return next_key_++;
}

void EditorCtrl::remove_listener(int key) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [key](const Listener& l) { return l.key == key; }),
                     listeners_.end());
}

long EditorCtrl::to_byte(long chr) const {
    if (chr <= 0) return 0;
    const long len = GetTextLength();
    // Without multi-byte characters both offsets are the same, which spares a walk through the
    // text. In "é1" (3 bytes) character 1 is byte 2; character 9 lies past the end,
    // PositionRelative() gives 0 and the result is 3.
    if (wide_ == 0) return std::min(chr, len);
    const long b = const_cast<EditorCtrl*>(this)->PositionRelative(0, static_cast<int>(chr));
    return b > 0 ? b : len;  // beyond the end: the end
}

long EditorCtrl::to_char(long byte) const {
    if (byte <= 0) return 0;
    if (wide_ == 0) return byte;
    return const_cast<EditorCtrl*>(this)->CountCharacters(0, static_cast<int>(byte));
}

// Takes one style number per byte of text, not per character.
void EditorCtrl::set_styles(long from_byte, const std::string& styles) {
    if (styles.empty()) return;
    StartStyling(static_cast<int>(from_byte));
    SetStyleBytes(static_cast<int>(styles.size()), const_cast<char*>(styles.data()));
}

void EditorCtrl::modified(wxStyledTextEvent& e) {
    e.Skip();
    const int type = e.GetModificationType();
    const long pos = e.GetPosition(), len = e.GetLength();
    if (type & wxSTC_MOD_BEFOREDELETE) {
        // Kept for the deletion notice that follows, when the text can no longer be read from the
        // control. The offset is converted here too, while wide_ still matches the text.
        removing_ = raw_range(this, pos, pos + len);
        removing_at_ = to_char(pos);
        return;
    }
    std::string removed, inserted;
    long at = 0;
    if (type & wxSTC_MOD_DELETETEXT) {
        removed.swap(removing_);
        at = removing_at_;
        wide_ -= wide_in(removed.data(), removed.size());
    } else if (type & wxSTC_MOD_INSERTTEXT) {
        inserted = raw_range(this, pos, pos + len);
        // Updated before the listeners run, so that offsets they convert fit the new text:
        // inserting "aé" adds 1.
        wide_ += wide_in(inserted.data(), inserted.size());
        at = to_char(pos);
    } else {
        return;
    }
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i].f(at, removed, inserted);
    // The listeners have been told by now even when quiet; only the text event is held back.
    if (quiet_) return;
    wxCommandEvent ev(wxEVT_TEXT, GetId());
    ev.SetEventObject(this);
    raising_ = true;
    GetEventHandler()->ProcessEvent(ev);
    raising_ = false;
}

void EditorCtrl::text_event(wxCommandEvent& e) {
    // Only the text events raised above go on: one per change, none for ChangeValue.
    if (raising_) e.Skip();
}

void EditorCtrl::DoSetValue(const wxString& value, int flags) {
    // SetText() on a filled control makes a deletion and an insertion, which would raise two text
    // events. quiet_ drops both, and a single one is raised below if the flags ask for it.
    quiet_ = true;
    if (flags & SetValue_SelectionOnly)
        ReplaceSelection(value);
    else
        SetText(value);
    quiet_ = false;
    SetSavePoint();
    if (flags & SetValue_SendEvent) {
        wxCommandEvent ev(wxEVT_TEXT, GetId());
        ev.SetEventObject(this);
        raising_ = true;
        GetEventHandler()->ProcessEvent(ev);
        raising_ = false;
    }
}

void EditorCtrl::SetInsertionPoint(long pos) {
    const long b = pos < 0 ? GetTextLength() : to_byte(pos);
    GotoPos(static_cast<int>(b));
}

long EditorCtrl::GetInsertionPoint() const { return to_char(GetCurrentPos()); }

long EditorCtrl::GetLastPosition() const { return to_char(GetTextLength()); }

void EditorCtrl::SetSelection(long from, long to) {
    if (from == -1 && to == -1) {
        SelectAll();
        return;
    }
    // A negative `to` means the end of the text; a negative `from` becomes 0 in to_byte().
    const long a = to_byte(from), b = to < 0 ? GetTextLength() : to_byte(to);
    wxStyledTextCtrl::SetSelection(static_cast<int>(a), static_cast<int>(b));
}

void EditorCtrl::GetSelection(long* from, long* to) const {
    if (from) *from = to_char(GetSelectionStart());
    if (to) *to = to_char(GetSelectionEnd());
}

void EditorCtrl::Replace(long from, long to, const wxString& text) {
    // Both ends become bytes before the text changes; `a` still holds after the deletion, since
    // nothing before it moves. On "abcdefg", Replace(2, 5, "X") deletes 3 bytes at 2, inserts
    // there and leaves the caret at 3 in "abXfg".
    const long a = to_byte(from), b = to < 0 ? GetTextLength() : to_byte(to);
    // A deletion and an insertion, as a text control makes them (each its own text event).
    if (b > a) DeleteRange(static_cast<int>(a), static_cast<int>(b - a));
    if (!text.empty()) {
        const wxScopedCharBuffer u = text.utf8_str();
        SetTargetStart(static_cast<int>(a));
        SetTargetEnd(static_cast<int>(a));
        ReplaceTargetRaw(u.data(), static_cast<int>(u.length()));
    }
    GotoPos(static_cast<int>(a) + static_cast<int>(text.empty() ? 0 : text.utf8_str().length()));
}

void EditorCtrl::Remove(long from, long to) { Replace(from, to, wxString()); }

long EditorCtrl::XYToPosition(long x, long y) const {
    if (y < 0 || y >= GetLineCount() || x < 0) return -1;
    const long start = PositionFromLine(static_cast<int>(y));
    const long end = GetLineEndPosition(static_cast<int>(y));
    const long c0 = to_char(start);
    // x may equal the line's length, the place before its line feed, but not pass it: on a first
    // line "ab", x = 2 gives 2 and x = 3 gives -1.
    if (c0 + x > to_char(end)) return -1;
    return c0 + x;
}

bool EditorCtrl::PositionToXY(long pos, long* x, long* y) const {
    if (pos < 0 || pos > GetLastPosition()) return false;
    const long b = to_byte(pos);
    const int l = LineFromPosition(static_cast<int>(b));
    if (x) *x = pos - to_char(PositionFromLine(l));
    if (y) *y = l;
    return true;
}

void EditorCtrl::ShowPosition(long pos) {
    const int b = static_cast<int>(to_byte(pos));
    const int line = LineFromPosition(b);
    EnsureVisible(line);
    // Scrolls only as far as needed to show the place, like a text control.
    const int first = GetFirstVisibleLine(), shown = LinesOnScreen();
    if (line < first)
        SetFirstVisibleLine(line);
    else if (line >= first + shown)
        SetFirstVisibleLine(std::max(0, line - shown + 1));
}

wxTextCtrlHitTestResult EditorCtrl::HitTest(const wxPoint& pt, long* pos) const {
    // Scintilla gives the nearest place, so a point right of a line's end still counts as on the
    // text.
    const long l = PositionFromPoint(pt);
    if (l < 0) return wxTE_HT_BELOW;
    if (pos) *pos = to_char(l);
    return wxTE_HT_ON_TEXT;
}

bool EditorCtrl::GetStyle(long position, wxTextAttr& style) {
    if (position < 0 || position > GetLastPosition()) return false;
    const int s = GetStyleAt(static_cast<int>(to_byte(position)));
    style = wxTextAttr();
    if (s == 1) style = Highlight::style_attr(zov::StyleKind::Block);
    if (s == 2) style = Highlight::style_attr(zov::StyleKind::Comment);
    return true;
}

bool EditorCtrl::SetStyle(long start, long end, const wxTextAttr& style) {
    // The plain set (or the default attributes) over a range: the styles of the highlighter
    // are taken away there. Other attributes are not offered by this control.
    if (!style.HasTextColour() && !style.HasFont()) return true;  // sets nothing
    // Only a text colour joined with a bold or italic font is refused; other colours or fonts
    // count as plain and reset the range to style 0.
    const bool plain = !style.HasTextColour() ||
                       (!style.GetFont().IsOk() || (style.GetFont().GetWeight() != wxFONTWEIGHT_BOLD &&
                                                    style.GetFont().GetStyle() != wxFONTSTYLE_ITALIC));
    if (!plain) return false;
    const long a = to_byte(start), b = end < 0 ? GetTextLength() : to_byte(end);
    if (b <= a) return true;
    StartStyling(static_cast<int>(a));
    SetStyling(static_cast<int>(b - a), 0);
    return true;
}

// Accepts the attributes but ignores them: the styles set up in the constructor stay.
bool EditorCtrl::SetDefaultStyle(const wxTextAttr&) { return true; }
