/*
 * Keeps the text in one vector as two runs with a free gap between them. An edit first brings the
 * gap to its position; insert() then fills its front, while erase() just widens it over the bytes
 * behind. data() pushes the gap past the text, and its pointer holds until the next edit, which
 * may shift or reallocate the bytes.
 */
#include "editor/gaptext.h"

#include <algorithm>
#include <cstring>

namespace zov {

void GapText::assign(const std::string& text) {
    buf_.assign(text.begin(), text.end());
    gap_begin_ = gap_end_ = buf_.size();
}

void GapText::move_gap(size_t pos) {
    if (pos < gap_begin_) {
        const size_t n = gap_begin_ - pos;
        std::memmove(buf_.data() + gap_end_ - n, buf_.data() + pos, n);
        gap_begin_ -= n;
        gap_end_ -= n;
    } else if (pos > gap_begin_) {
        const size_t n = pos - gap_begin_;
        std::memmove(buf_.data() + gap_begin_, buf_.data() + gap_end_, n);
        gap_begin_ += n;
        gap_end_ += n;
    }
}

void GapText::reserve_gap(size_t n) {
    if (gap_end_ - gap_begin_ >= n) return;
    // Grow by at least half the text, so a run of insertions costs linear time.
    const size_t grow = std::max(n, buf_.size() / 2 + 64);
    // The tail is measured before the resize and moved to the new end, so the added room joins the
    // gap.
    const size_t tail = buf_.size() - gap_end_;
    buf_.resize(buf_.size() + grow);
    std::memmove(buf_.data() + buf_.size() - tail, buf_.data() + gap_end_, tail);
    gap_end_ = buf_.size() - tail;
}

void GapText::insert(size_t pos, const char* bytes, size_t n) {
    if (pos > size()) pos = size();
    reserve_gap(n);
    move_gap(pos);
    if (n) std::memcpy(buf_.data() + gap_begin_, bytes, n);
    gap_begin_ += n;
}

void GapText::erase(size_t pos, size_t n) {
    if (pos >= size()) return;
    n = std::min(n, size() - pos);
    move_gap(pos);
    gap_end_ += n;
}

const char* GapText::data() {
    move_gap(size());
    return buf_.data();
}

}  // namespace zov
