#pragma once
// The editor's text as one byte per character, kept up to date edit by edit, so that a search
// reads it in place instead of copying the whole text out of the editor.
// - A gap buffer: an edit costs the distance from the previous edit, so edits that walk through
//   the text (replace all) cost the text's length once, not once per edit.
// - data() closes the gap (moves it to the end) and returns the text contiguous; repeated calls
//   without edits cost nothing.
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

class GapText {
  public:
    size_t size() const { return buf_.size() - (gap_end_ - gap_begin_); }
    void assign(const std::string& text);
    void insert(size_t pos, const char* bytes, size_t n);
    void erase(size_t pos, size_t n);
    const char* data();
    std::string str() { return std::string(data(), size()); }

  private:
    void move_gap(size_t pos);
    void reserve_gap(size_t n);

    std::vector<char> buf_;
    size_t gap_begin_ = 0, gap_end_ = 0;
};

}  // namespace zov
