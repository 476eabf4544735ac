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
// - Comparing NC blocks (option `nc`): a line is read as a block of words; block numbers (N and
//   digits), spaces and tabs, a CR at the line's end and the way a number is written ("X10.",
//   "X10.000", "X+10", "x10") do not count, and two numbers are the same when they differ by no
//   more than `tolerance`. Comments and words that are no address and number are compared as
//   written. Lines that are the same this way are Same rows even when their bytes differ.
// - Long gaps between anchors: a long gap is anchored again by the lines unique within it; a
//   long piece is compared without its lines that have no partner on the other side (they are
//   removed or added in any case) by a linear-space Myers diff which, past a cost limit, takes a
//   good split instead of the shortest one. So two unrelated large files compare in bounded time
//   and memory; the result stays a correct diff.
// - The unified diff has the usual form (---/+++ lines, @@ -a,b +c,d @@ hunks with three lines
//   of context, "\ No newline at end of file"), so the usual tools read it.
// - Memory: each text is kept once, its lines as offsets into it; lines are numbered by a
//   compact hash table (an id per distinct line) and compared as numbers. Texts of fewer than
//   2^31 lines.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

enum class RowKind : unsigned char { Same, Changed, Removed, Added };

struct DiffRow {
    RowKind kind;
    int32_t left;   // 0-based line of the left text, -1 for an added row
    int32_t right;  // 0-based line of the right text, -1 for a removed row
};

// The lines of one text: the text kept whole, with the offset where each line starts.
class TextLines {
  public:
    // Takes the text; true when its last line has no line feed.
    bool assign(std::string text);
    size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    // Line i without its line feed.
    std::string_view operator[](size_t i) const {
        return std::string_view(text_.data() + starts_[i], starts_[i + 1] - 1 - starts_[i]);
    }

  private:
    std::string text_;
    std::vector<size_t> starts_;  // line i is [starts_[i], starts_[i + 1] - 1)
};

struct TextComparison {
    TextLines left, right;                               // the lines, without their line feeds
    bool left_open_end = false, right_open_end = false;  // last line without a line feed
    std::vector<DiffRow> rows;
    std::vector<size_t> blocks;                // first row of each place of difference, in order
    long changed = 0, removed = 0, added = 0;  // rows of each kind
    bool equal() const { return blocks.empty(); }
};

struct CompareOptions {
    bool nc = false;           // compare NC blocks, not bytes
    double tolerance = 0.001;  // with `nc`: numbers closer than this are the same
};

TextComparison compare_texts(std::string a, std::string b, const CompareOptions& opt = CompareOptions());

// Byte ranges [begin, end) of one line.
struct Span {
    size_t begin, end;
};
// The words of two lines that differ: for a Changed row, the words of the left line that are not
// in the right one and the other way round (words as `nc` reads them, or cut at spaces and address
// letters without it). Block numbers never count with `nc`.
void changed_words(std::string_view left, std::string_view right, const CompareOptions& opt,
                   std::vector<Span>& left_out, std::vector<Span>& right_out);

// The unified diff of a comparison ("" when equal); labels go on the ---/+++ lines.
std::string unified_diff(const TextComparison& c, const std::string& label_a, const std::string& label_b,
                         int context = 3);
// The same, handed to `out` in pieces of about 64 KB as it is made (a large diff is never held
// whole). Stops and returns false as soon as `out` returns false.
bool write_unified_diff(const TextComparison& c, const std::string& label_a, const std::string& label_b,
                        const std::function<bool(const char*, size_t)>& out, int context = 3);

// The next / previous place of difference after / before `row` (-1 when there is none).
long next_block(const TextComparison& c, long row);
long previous_block(const TextComparison& c, long row);

}  // namespace zov
