#pragma once
// Text search of the editor's find and replace commands.
#include <string>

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

}  // namespace zov
