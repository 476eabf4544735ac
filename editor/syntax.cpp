#include "editor/syntax.h"

#include <cstring>

namespace zov {

int keyword(const char* word, size_t len) {
    if (len == 0) return 0;
    if (word[0] == 'N') {
        for (size_t i = 1; i < len; ++i)
            if (word[i] < '0' || word[i] > '9') return 0;
        return 2;
    }
    if (word[0] == ';') return 1;
    return 0;
}

int keyword(const char* word) {
    if (!word) return 0;
    return keyword(word, std::strlen(word));
}

long line_ranges(const char* text, size_t len, long start, std::vector<StyleRange>& out) {
    if (start < 0 || static_cast<size_t>(start) > len) return -1;
    long comment = -1;
    long wordstart = start;
    size_t p = static_cast<size_t>(start);
    for (; p < len; ++p) {
        const char c = text[p];
        if (c != ' ' && c != '\n') continue;
        const long pl = static_cast<long>(p);
        if (pl > wordstart) {
            switch (keyword(text + wordstart, static_cast<size_t>(pl - wordstart))) {
                case 0:
                    out.push_back({wordstart, pl, StyleKind::Plain});
                    break;
                case 2:
                    out.push_back({wordstart, pl, StyleKind::Block});
                    break;
                default:
                    comment = wordstart;
                    break;
            }
        }
        wordstart = pl + 1;
        if (c == '\n') break;
    }
    // p is where the walk ended: at the line feed or at the end of the text.
    const long end = static_cast<long>(p);
    if (comment >= 0 && end > comment) out.push_back({comment, end, StyleKind::Comment});
    return p < len ? end + 1 : -1;
}

// A range takes at least two characters (a word and its separator), so this
// is never exceeded; pages that stay unused are never touched.
static size_t range_bound(const std::string& text) { return text.size() / 2 + 1; }

std::vector<StyleRange> highlight_ranges(const std::string& text) {
    std::vector<StyleRange> out;
    out.reserve(range_bound(text));
    long start = 0;
    while (start >= 0) start = line_ranges(text.data(), text.size(), start, out);
    return out;
}

long line_final_ranges(const char* text, size_t len, long start, std::vector<StyleRange>& out) {
    const size_t first = out.size();
    const long next = line_ranges(text, len, start, out);
    if (out.size() == first || out.back().kind != StyleKind::Comment) return next;
    // The comment range is the line's last range; words begin either before it
    // (and then end before it) or inside it.
    const StyleRange comment = out.back();
    size_t keep = first;
    for (size_t i = first; i + 1 < out.size(); ++i)
        if (out[i].start < comment.start) out[keep++] = out[i];
    out.resize(keep);
    out.push_back(comment);
    return next;
}

std::vector<StyleRange> final_ranges(const std::string& text) {
    std::vector<StyleRange> out;
    out.reserve(range_bound(text));
    long start = 0;
    while (start >= 0) start = line_final_ranges(text.data(), text.size(), start, out);
    return out;
}

}  // namespace zov
