/*
 * Holds undo and redo as two stacks of steps, plus an open step that gathers edits until it is
 * closed. Closing pushes the open step onto the undo stack, empties the redo stack and trims the
 * oldest steps; undo and redo only move whole steps between the stacks. The UTF-8 helpers count
 * and convert by character.
 */
#include "editor/edithistory.h"

#include <utility>

#include "app/strutil.h"

namespace zov {

long utf8_length(const char* s, size_t bytes) {
    long n = 0;
    for (size_t i = 0; i < bytes; ++i) n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return n;
}

long utf8_length(const std::string& s) { return utf8_length(s.data(), s.size()); }

std::string utf8_to_latin1(const char* s, size_t n, char other) {
    std::string out;
    out.reserve(n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            out.push_back(static_cast<char>(p[i]));
            ++i;
            continue;
        }
        unsigned long cp = 0;
        const size_t len = utf8_sequence(p + i, n - i, &cp);
        // Length 0 marks bytes that form no character: the bad byte and the continuation bytes
        // after it become one `other`.
        if (len) {
            out.push_back(cp <= 0xFF ? static_cast<char>(cp) : other);
            i += len;
        } else {
            out.push_back(other);
            ++i;
            while (i < n && (p[i] & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

size_t EditHistory::size_of(const std::vector<TextEdit>& step) {
    size_t n = 0;
    for (const TextEdit& e : step) n += e.removed.size() + e.inserted.size() + sizeof(TextEdit);
    return n;
}

void EditHistory::record(long pos, std::string removed, std::string inserted) {
    if (removed.empty() && inserted.empty()) return;
    open_.push_back({pos, std::move(removed), std::move(inserted)});
}

bool EditHistory::close_step() {
    if (open_.empty()) return false;
    // bytes_ covers both stacks, so the cost of the redo steps comes off before they are dropped.
    for (const auto& step : redo_) bytes_ -= size_of(step);
    redo_.clear();
    bytes_ += size_of(open_);
    undo_.push_back(std::move(open_));
    open_.clear();
    trim();
    return true;
}

// Steps to drop are counted first and erased in one go, so the rest shift once: 501 small steps
// give drop = 1.
void EditHistory::trim() {
    size_t drop = 0;
    while (undo_.size() - drop > 1 && (undo_.size() - drop > kMaxSteps || bytes_ > kMaxBytes)) {
        bytes_ -= size_of(undo_[drop]);
        ++drop;
    }
    if (drop) undo_.erase(undo_.begin(), undo_.begin() + static_cast<long>(drop));
}

void EditHistory::reset() {
    undo_.clear();
    redo_.clear();
    open_.clear();
    bytes_ = 0;
}

const std::vector<TextEdit>* EditHistory::undo() {
    if (undo_.empty()) return nullptr;
    // bytes_ stays as it is, since it counts the step on either side.
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return &redo_.back();
}

const std::vector<TextEdit>* EditHistory::redo() {
    if (redo_.empty()) return nullptr;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return &undo_.back();
}

}  // namespace zov
