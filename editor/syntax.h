#pragma once
// Word classes and style ranges of the program text highlighter.
// Plain C++: the wx class Highlight applies these ranges to the editor.
#include <string>
#include <vector>

namespace zov {

// Class of a word: 0 plain, 1 comment start, 2 block number.
// 'N' followed only by digits (or nothing) is a block number; a word that
// begins with ';' starts a comment; everything else (also "") is plain.
// Case-sensitive: "n10" is plain.
int keyword(const char* word);
int keyword(const char* word, size_t len);

enum class StyleKind { Plain, Block, Comment };

struct StyleRange {
    long start, end;  // text offsets, end excluded
    StyleKind kind;
};

inline bool operator==(const StyleRange& a, const StyleRange& b) {
    return a.start == b.start && a.end == b.end && a.kind == b.kind;
}

// Ranges of the one line that begins at `start` (text offset), appended to
// `out` in the order they are applied: the words' ranges in word order
// (empty words give none), then the line's comment range, which replaces
// the words' attributes it covers. Words are cut at ' ' and '\n' only; a
// last word of the text that is not followed by ' ' or '\n' is not styled.
// The comment runs from the last word of the line that begins with ';' to
// the end of the line, the line feed excluded.
// Returns the offset at which the next line begins, or -1 after the last line.
long line_ranges(const char* text, size_t len, long start, std::vector<StyleRange>& out);

// The ranges one line leaves behind once its comment range has replaced the
// word ranges it covers: sorted, non-overlapping. Same return as line_ranges.
long line_final_ranges(const char* text, size_t len, long start, std::vector<StyleRange>& out);

// One whole pass over `text` (line breaks are single '\n'), ranges in
// application order; one linear walk.
std::vector<StyleRange> highlight_ranges(const std::string& text);

// The attributes a pass leaves behind: the ranges of highlight_ranges with
// every comment range cut out of the word ranges it replaces. Sorted by
// offset, non-overlapping; adjacent ranges are not merged.
std::vector<StyleRange> final_ranges(const std::string& text);

}  // namespace zov
