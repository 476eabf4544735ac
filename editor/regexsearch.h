#pragma once
// Regular-expression search of the find and replace commands (ECMAScript syntax, std::regex).
//
// - The pattern is matched within each line, never across a line feed: '^' and '$' are a line's
//   start and end, and the matcher's depth stays bounded by the length of a line.
// - Without `case_sensitiv` letters are compared without case.
// - A match never has length 0 (such matches are passed over), so find-next always moves on.
// - Forward: the first match that begins at an offset after `start` (start -1: anywhere).
//   Backward: the last match that begins before `start` (start -1: the last one in the text).
// - The replacement takes $1..$99 for the groups, $& for the whole match and $$ for a '$'.
#include <regex>
#include <string>

namespace zov {

class RegexSearch {
  public:
    // false with a German reason when the pattern is no valid expression.
    bool compile(const std::string& pattern, bool case_sensitiv, std::string* err = nullptr);

    // Offset and length of a match, or false.
    bool find(const std::string& text, long start, bool forward, long& at, long& len) const;
    // Whether [at, at+len) of `text` is a match (as find-next finds it), and its replacement then.
    bool match_at(const std::string& text, long at, long len, const std::string& repl,
                  std::string* replaced = nullptr) const;
    // Replaces every match that begins in [from, to) and ends by `to`; returns their count and
    // sets `end` to the offset behind the last replacement in the new text.
    long replace_all(std::string& text, const std::string& repl, long from, long to,
                     long* end = nullptr) const;

  private:
    bool next(const std::string& text, long start, std::smatch& m) const;
    std::regex re_;
};

}  // namespace zov
