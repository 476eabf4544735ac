#pragma once
// Regular-expression search of the find and replace commands, on RE2 (an engine made for
// patterns from outside: its time is linear in the text, it keeps no stack per character).
//
// - Syntax: the Perl/ECMAScript forms users type (classes, \d \w \s \b, groups, alternatives,
//   greedy and lazy repetition, {n,m} up to 1000). What RE2 cannot do is refused with a German
//   reason instead of being matched with another meaning: back references (\1), look-around
//   ((?= (?! (?<= (?<!), repetition counts above 1000, patterns too large to compile.
// - Text and pattern are Latin-1 bytes, one byte per character.
// - The pattern is matched within each line, never across a line feed: '^' and '$' are a line's
//   start and end.
// - Without `case_sensitiv` letters are compared without case (Latin-1 letters with umlauts too).
// - A match never has length 0 (such matches are passed over), so find-next always moves on.
// - Forward: the first match that begins at an offset after `start` (start -1: anywhere).
//   Backward: the last match that begins before `start` (start -1: the last one in the text),
//   of the matches a pass through each line finds one behind the other.
// - The replacement takes $1..$99 for the groups, $& for the whole match, $` and $' for the
//   line before and after the match, and $$ for a '$'.
// - A long search reports its progress (bytes of the text passed of all) through `progress`,
//   at least once per line and per match tried; a false answer stops it: find reports no match,
//   replace_all changes nothing and `cancelled()` says so.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace re2 {
class RE2;
}

namespace zov {

class RegexSearch {
  public:
    RegexSearch();
    ~RegexSearch();
    RegexSearch(const RegexSearch&) = delete;
    RegexSearch& operator=(const RegexSearch&) = delete;

    // false with a German reason when the pattern is no valid expression or uses a form the
    // engine does not have.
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
    // The same run as edits of the unchanged text, in text order (`at` and `len` in the text as
    // it is now), for an editor that makes them one by one.
    struct Edit {
        long at, len;
        std::string with;
    };
    long replace_all(const std::string& text, const std::string& repl, long from, long to,
                     std::vector<Edit>& edits) const;

    // Called with the bytes passed and the text's size; false stops the search.
    std::function<bool(long done, long total)> progress;
    bool cancelled() const { return cancelled_; }

  private:
    struct Match;
    bool first_in_line(const std::string& t, size_t b, size_t e, size_t from, Match& m) const;
    bool next(const std::string& text, long start, Match& m) const;
    bool go_on(size_t done, size_t total) const;
    std::string format(const std::string& text, const Match& m, const std::string& repl) const;

    std::unique_ptr<re2::RE2> re_;
    int groups_ = 0;
    mutable bool cancelled_ = false;
};

}  // namespace zov
