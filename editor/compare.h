#pragma once
// Comparing two program texts line by line (Myers' diff, from the dtl library).
//
// - Lines that occur once on each side and stand in the same order on both anchor the
//   comparison; the pieces between anchors are compared with Myers' diff. On long programs with
//   changes all over, this keeps time and memory near linear; the result is a correct
//   line diff, though not always the shortest one.
// - Lines are compared byte for byte; a CR before the line feed is part of the line. A last
//   line without a line feed differs from the same line with one, so two texts compare equal
//   exactly when their bytes are equal.
// - The side-by-side rows pair the removed and added lines of one place of difference: as
//   many as possible are shown as changed, the rest as removed (left only) or added (right only).
// - The unified diff has the usual form (---/+++ lines, @@ -a,b +c,d @@ hunks with three lines
//   of context, "\ No newline at end of file"), so the usual tools read it.
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

enum class RowKind { Same, Changed, Removed, Added };

struct DiffRow {
    RowKind kind;
    long left;   // 0-based line of the left text, -1 for an added row
    long right;  // 0-based line of the right text, -1 for a removed row
};

struct TextComparison {
    std::vector<std::string> left, right;                // the lines, without their line feeds
    bool left_open_end = false, right_open_end = false;  // last line without a line feed
    std::vector<DiffRow> rows;
    std::vector<size_t> blocks;                // first row of each place of difference, in order
    long changed = 0, removed = 0, added = 0;  // rows of each kind
    bool equal() const { return blocks.empty(); }
};

TextComparison compare_texts(const std::string& a, const std::string& b);

// The unified diff of a comparison ("" when equal); labels go on the ---/+++ lines.
std::string unified_diff(const TextComparison& c, const std::string& label_a, const std::string& label_b,
                         int context = 3);

// The next / previous place of difference after / before `row` (-1 when there is none).
long next_block(const TextComparison& c, long row);
long previous_block(const TextComparison& c, long row);

}  // namespace zov
