#pragma once
// Text search of the editor's find and replace commands.
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

// Offset of a match of `s` in `text`, or -1. An empty `s` matches nowhere.
// Bytes compare exactly; without `case_sensitiv` only 'a'..'z' are folded to
// 'A'..'Z' (bytes above 127, umlauts included, compare exactly).
// forward: the first match at an offset start+1, start+2, ... (no wrap-around;
//          overlapping matches count, so "aa" in "aaa" is found at 0, then 1).
// backward: start == -1 finds the last match in the text; otherwise the
//          nearest match that begins before `start`.
long s_search(const std::string& text, const std::string& s, long start, bool case_sensitiv, bool forward);

// The same over a byte range.
long s_search(const char* text, size_t len, const char* s, size_t slen, long start, bool case_sensitiv,
              bool forward);

// The run of "replace all" over `text` as it stands, worked out before anything is changed.
// Each step replaces the selection when it is the find string `s` (under the case rule), then
// searches on in the direction given: downwards from right behind the replacement, upwards from
// its start (s_search's start rule); a match becomes the selection of the next step. The run ends
// at the first search that finds nothing. `sel_from`/`sel_to` is the selection at the start and
// `searchstart` the search position before the run.
struct ReplaceRun {
    std::vector<long> at;      // each replacement's offset, in the text as it is at that moment
    std::vector<long> starts;  // the start of each search of the run, in order
    long searchstart;          // the search position after the run
};
ReplaceRun replace_all_run(const char* text, size_t len, const std::string& s, const std::string& repl,
                           long sel_from, long sel_to, long searchstart, bool case_sensitiv, bool forward);

}  // namespace zov
