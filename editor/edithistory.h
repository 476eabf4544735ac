#pragma once
// Undo and redo of the editor's text, kept as the edits themselves.
// - An edit is a place (a character offset), the text it took away and the text it put in
//   (UTF-8, as the editor hands them over). A step costs what it changed, never a copy of the
//   whole text.
// - Edits collect in an open step until close_step() ends it; a step with no edit is no step.
// - undo() hands back the last step's edits (in the order they were made; the caller reverts
//   them last first) and moves the step to the redo side; redo() the way back.
// - Closing a new step ends the redo history.
// - Bounded: at most kMaxSteps steps and about kMaxBytes of edit text; the oldest steps go first,
//   the newest step is always kept.
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

struct TextEdit {
    long pos;              // character offset where the edit took place
    std::string removed;   // the text taken away there (UTF-8)
    std::string inserted;  // the text put in its place (UTF-8)
};

// Number of characters of a UTF-8 text.
long utf8_length(const std::string& s);
long utf8_length(const char* s, size_t bytes);
// A UTF-8 text as one byte per character: Latin-1 characters as their byte, every other
// character as `other`, so offsets in the bytes are character offsets.
std::string utf8_to_latin1(const char* s, size_t bytes, char other);

class EditHistory {
  public:
    static constexpr size_t kMaxSteps = 500;
    static constexpr size_t kMaxBytes = 32u << 20;

    void record(long pos, std::string removed, std::string inserted);
    // Ends the open step; true when it held an edit.
    bool close_step();
    // Forgets everything, the open step too.
    void reset();

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    bool step_open() const { return !open_.empty(); }
    // Null when there is nothing to undo / redo. The pointer stays valid until the next call.
    const std::vector<TextEdit>* undo();
    const std::vector<TextEdit>* redo();

    size_t steps() const { return undo_.size(); }
    size_t bytes() const { return bytes_; }

  private:
    static size_t size_of(const std::vector<TextEdit>& step);
    void trim();

    std::vector<std::vector<TextEdit>> undo_, redo_;
    std::vector<TextEdit> open_;
    size_t bytes_ = 0;  // edit text held in undo_ and redo_
};

}  // namespace zov
