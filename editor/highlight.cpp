/*
 * Styles the editor's text from the top down and restyles what edits touch. Two records in byte
 * offsets drive this: styled_to_ ends the part that already has its styles, and
 * dirty_from_/dirty_to_ span the edits waiting for updateln(), -1 meaning none. The listener
 * shifts both with each edit, so they stay valid while the text changes. Scrolling and Scintilla's
 * own requests push styled_to_ further down; style_lines() does the parsing for all of them. While
 * styling is switched off, requests are answered with the styles already there.
 */
#include "editor/highlight.h"

#include "editor/edithistory.h"
#include "editor/editorctrl.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/font.h>

namespace {

// Texts up to this many lines are styled in one go.
constexpr int kInViewMinLines = 2000;
// Lines still styled as their text are confirmed rather than styled again from this many bytes.
constexpr long kConfirmFrom = 64 * 1024;

}  // namespace

Highlight::Highlight(EditorCtrl* t) : activated(FALSE), txt(t), highlighting(FALSE) {
    if (!txt) return;
    txt->Bind(wxEVT_STC_STYLENEEDED, &Highlight::style_needed, this);
    txt->Bind(wxEVT_STC_UPDATEUI, &Highlight::view_changed, this);
    listener_ = txt->add_listener([this](long pos, const std::string& removed, const std::string& inserted) {
        edited(pos, removed, inserted);
    });
    styled_to_ = txt->GetEndStyled();
}

// The listener captures this object, so it has to be removed here, and the control must still
// exist at that point.
Highlight::~Highlight() {
    if (!txt) return;
    txt->Unbind(wxEVT_STC_STYLENEEDED, &Highlight::style_needed, this);
    txt->Unbind(wxEVT_STC_UPDATEUI, &Highlight::view_changed, this);
    txt->remove_listener(listener_);
}

// Takes a character position and turns it into bytes, the unit of the stored offsets. With styling
// off just styled_to_ is followed; the dirty span can be left out because activate() styles anew
// when switched on.
void Highlight::edited(long pos, const std::string& removed, const std::string& inserted) {
    const long b = txt->to_byte(pos);
    const long n = static_cast<long>(inserted.size()), gone = static_cast<long>(removed.size());
    // Moves one offset across the edit: the insertion is added first, then the removal taken off,
    // but never to before the edit itself. With an offset of 100 and an edit at 40 that inserts 3
    // bytes and removes 5, it goes to 103 and then 98. An offset inside the removed text ends up
    // at the edit, and -1 stays -1.
    auto shift = [&](long& x, bool at_too) {
        if (x < 0) return;
        if (n > 0 && (x > b || (at_too && x == b))) x += n;
        if (gone > 0 && x > b) x -= std::min(gone, x - b);
    };
    // Text put in where the styled part ends belongs to it: the changed lines are restyled.
    shift(styled_to_, true);
    if (!activated) return;
    shift(dirty_from_, false);
    shift(dirty_to_, false);
    if (dirty_from_ < 0) {
        dirty_from_ = b;
        dirty_to_ = b + n;
    } else {
        dirty_from_ = std::min(dirty_from_, b);
        dirty_to_ = std::max(dirty_to_, b + n);
    }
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
    // What is shown stays; nothing is left to style.
    dirty_from_ = dirty_to_ = -1;
    if (txt) styled_to_ = txt->GetTextLength();
}

// Parses the bytes from..to in a one-byte-per-character copy, then lays the found ranges over the
// styles already shown and writes them back in one call. An empty or reversed range does nothing.
void Highlight::style_lines(long from, long to) {
    if (to <= from) return;
    const bool was = highlighting;
    highlighting = TRUE;
    const wxCharBuffer raw = txt->GetTextRangeRaw(static_cast<int>(from), static_cast<int>(to));
    const std::string text = zov::utf8_to_latin1(raw.data(), raw.length(), '?');
    const bool wide = text.size() != raw.length();
    // Characters outside every range (spaces, line feeds) keep the style they show.
    const wxMemoryBuffer cells = txt->GetStyledText(static_cast<int>(from), static_cast<int>(to));
    std::string styles(raw.length(), '\0');
    const char* c = static_cast<const char*>(cells.GetData());
    // The styled text alternates character and style bytes, so the style of byte i is at 2 * i +
    // 1.
    for (size_t i = 0; i < styles.size() && 2 * i + 1 < cells.GetDataLen(); ++i) styles[i] = c[2 * i + 1];
    std::vector<zov::StyleRange> ranges;
    long start = 0;
    while (start >= 0 && static_cast<size_t>(start) < text.size())
        start = zov::line_final_ranges(text.data(), text.size(), start, ranges);
    // The byte of each character where the text holds characters of more than one byte.
    std::vector<long> at;
    if (wide) {
        at.reserve(text.size() + 1);
        for (size_t i = 0; i < raw.length(); ++i)
            if ((static_cast<unsigned char>(raw.data()[i]) & 0xC0) != 0x80)
                at.push_back(static_cast<long>(i));
        // The extra entry lets a range end at the end of the text. For "ä=1" the four bytes give
        // 0, 2, 3, 4, so characters 1 to 3 become bytes 2 to 4.
        at.push_back(static_cast<long>(raw.length()));
    }
    for (const zov::StyleRange& r : ranges) {
        const long a = wide ? at[r.start] : r.start, e = wide ? at[r.end] : r.end;
        std::fill(styles.begin() + a, styles.begin() + e, static_cast<char>(r.kind));
    }
    txt->set_styles(from, styles);
    // Restored rather than cleared, since updateall() and others set the flag around this call.
    highlighting = was;
}

// Extends the styled part to the end of the line holding `to`. It restarts at the beginning of the
// line where styling stopped, because an edit can leave styled_to_ in the middle of a line.
void Highlight::style_up_to(long to) {
    to = std::min(to, static_cast<long>(txt->GetTextLength()));
    if (styled_to_ >= to) return;
    const long from = txt->PositionFromLine(txt->LineFromPosition(static_cast<int>(styled_to_)));
    const int last = txt->LineFromPosition(static_cast<int>(to));
    const long end = last + 1 < txt->GetLineCount() ? txt->PositionFromLine(last + 1) : txt->GetTextLength();
    style_lines(from, end);
    styled_to_ = end;
}

// Sets the style bytes that are already there once more, which spares the parsing.
void Highlight::confirm(long from, long to) {
    if (to <= from) return;
    const wxMemoryBuffer cells = txt->GetStyledText(static_cast<int>(from), static_cast<int>(to));
    std::string styles(static_cast<size_t>(to - from), '\0');
    const char* c = static_cast<const char*>(cells.GetData());
    for (size_t i = 0; i < styles.size() && 2 * i + 1 < cells.GetDataLen(); ++i) styles[i] = c[2 * i + 1];
    txt->set_styles(from, styles);
}

// Scintilla asks for the lines from the first it holds unstyled (the line of the last change)
// to the last it is about to show. They are styled from their text; only a long stretch of lines
// whose styles are still the text's (a change far above the view) is confirmed as it is.
void Highlight::style_needed(wxStyledTextEvent& e) {
    const long len = txt->GetTextLength();
    const int last = txt->LineFromPosition(std::min<int>(e.GetPosition(), static_cast<int>(len)));
    const long to = last + 1 < txt->GetLineCount() ? txt->PositionFromLine(last + 1) : len;
    const long from = txt->PositionFromLine(txt->LineFromPosition(txt->GetEndStyled()));
    if (to <= from) return;
    if (!activated) {
        confirm(from, to);
        return;
    }
    const bool dirty_far = dirty_from_ >= 0 && dirty_to_ >= from && dirty_from_ < to;
    long keep_to = from;
    // Keeping styles needs a stretch without waiting edits and more than 64 KB already styled.
    // With from 0, styled_to_ 200000 and to 210000, the lines before the one holding byte 200000
    // are confirmed and the rest is parsed. Rounding down to a line start has a half-styled line
    // parsed whole.
    if (!dirty_far && std::min(styled_to_, to) - from > kConfirmFrom)
        keep_to = txt->PositionFromLine(txt->LineFromPosition(static_cast<int>(std::min(styled_to_, to))));
    confirm(from, keep_to);
    style_lines(keep_to, to);
    styled_to_ = std::max(styled_to_, to);
}

void Highlight::updateall() {
    if (!activated || !txt) return;
    highlighting = TRUE;
    style_lines(0, txt->GetTextLength());
    styled_to_ = txt->GetTextLength();
    dirty_from_ = dirty_to_ = -1;
    highlighting = FALSE;
}

void Highlight::updateall_in_view() {
    if (!activated || !txt) return;
    if (txt->GetLineCount() <= kInViewMinLines) {
        updateall();
        return;
    }
    highlighting = TRUE;
    dirty_from_ = dirty_to_ = -1;
    // Every line is still to be styled; the first screenful (at least) now.
    styled_to_ = 0;
    const int first = txt->GetFirstVisibleLine();
    const int last = first + std::max(200, txt->LinesOnScreen() + 2);
    const long to = last < txt->GetLineCount() ? txt->PositionFromLine(last) : txt->GetTextLength();
    style_lines(0, to);
    styled_to_ = to;
    highlighting = FALSE;
}

void Highlight::view_changed(wxStyledTextEvent& e) {
    e.Skip();
    if (e.GetUpdated() & wxSTC_UPDATE_V_SCROLL) view_moved();
}

bool Highlight::lines_pending() { return txt && activated && styled_to_ < txt->GetTextLength(); }

void Highlight::view_moved() {
    if (!activated || !txt) return;
    const int last = txt->GetFirstVisibleLine() + txt->LinesOnScreen() + 1;
    const int doc = txt->DocLineFromVisible(last);
    const long to = doc < txt->GetLineCount() ? txt->PositionFromLine(doc) : txt->GetTextLength();
    style_up_to(to);
}

// Restyles whole lines over the dirty span, so it belongs after a run of edits: replacements at
// the start and end of a text are merged into one span, and the lines between them are parsed too.
void Highlight::updateln() {
    if (!activated || !txt || dirty_from_ < 0) return;
    // Cut off at styled_to_, because lines beyond it get their styles when they come into view.
    long a = std::min(dirty_from_, styled_to_), b = std::min(dirty_to_, styled_to_);
    dirty_from_ = dirty_to_ = -1;
    const long len = txt->GetTextLength();
    a = std::min(a, len);
    b = std::min(b, len);
    const long from = txt->PositionFromLine(txt->LineFromPosition(static_cast<int>(a)));
    const int last = txt->LineFromPosition(static_cast<int>(b));
    const long to = last + 1 < txt->GetLineCount() ? txt->PositionFromLine(last + 1) : len;
    highlighting = TRUE;
    if (from < styled_to_ || from == 0) style_lines(from, std::max(to, from));
    highlighting = FALSE;
}

// Styles from character position `start` to the end of its line and returns the character position
// of the next line. The result is -1 on the last line, without an editor, or when `start` lies
// outside the text. It works with styling switched off too.
int Highlight::parseline(int start, int newline) {
    (void)newline;  // positions are found by counting line feeds where needed
    if (!txt) return -1;
    const long len = txt->GetLastPosition();
    if (start < 0 || start > len) return -1;
    const long b = txt->to_byte(start);
    const int line = txt->LineFromPosition(static_cast<int>(b));
    const bool more = line + 1 < txt->GetLineCount();
    const long end = more ? txt->PositionFromLine(line + 1) : txt->GetTextLength();
    style_lines(b, end);
    return more ? static_cast<int>(txt->to_char(end)) : -1;
}

int Highlight::keyword(const char* word) { return zov::keyword(word); }

BOOL Highlight::isHighlighting() { return highlighting; }
