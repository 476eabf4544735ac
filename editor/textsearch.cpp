#include "editor/textsearch.h"

#include <algorithm>
#include <cstring>

#include "app/strutil.h"

namespace zov {

namespace {

inline unsigned char fold(unsigned char c) {
    return static_cast<unsigned char>(upper_ascii(static_cast<char>(c)));
}

// Does s[0..m) equal text at p under the case rule (first byte already known equal)?
inline bool equal_at(const unsigned char* t, const unsigned char* s, size_t m, bool cs) {
    if (cs) return std::memcmp(t, s, m) == 0;
    for (size_t i = 0; i < m; ++i)
        if (fold(t[i]) != fold(s[i])) return false;
    return true;
}

// Next occurrence of byte `c` at or after `p`, remembered between candidates: `hit` is the last
// occurrence found and `clear` the end of the bytes already known not to hold `c`. Scans no
// byte twice and never beyond `lim`; nullptr when `c` is not in [p, lim).
inline const unsigned char* next_of(unsigned char c, const unsigned char* p, const unsigned char* lim,
                                    const unsigned char*& hit, const unsigned char*& clear) {
    if (hit && hit >= p) return hit;
    const unsigned char* from = clear > p ? clear : p;
    hit = nullptr;
    if (from < lim) {
        hit = static_cast<const unsigned char*>(std::memchr(from, c, static_cast<size_t>(lim - from)));
        clear = hit ? hit : lim;
    }
    return hit;
}

// First offset in [from, last] where s matches; -1 if none.
long find_forward(const unsigned char* t, size_t from, size_t last, const unsigned char* s, size_t m,
                  bool cs) {
    const unsigned char c0 = s[0];
    const unsigned char up = fold(c0);
    const unsigned char low = (up >= 'A' && up <= 'Z') ? static_cast<unsigned char>(up + ('a' - 'A')) : up;
    const unsigned char* end = t + last + 1;
    const unsigned char* p = t + from;
    if (cs || up == low) {
        while (p < end) {
            const unsigned char* hit =
                static_cast<const unsigned char*>(std::memchr(p, c0, static_cast<size_t>(end - p)));
            if (!hit) return -1;
            if (equal_at(hit + 1, s + 1, m - 1, cs)) return static_cast<long>(hit - t);
            p = hit + 1;
        }
        return -1;
    }
    // Two spellings of the first byte. Both are looked for in a window that doubles while it
    // holds neither, so a call costs about the distance to its match even when one spelling
    // does not occur at all (find-next calls this once per match).
    const unsigned char *hit_a = nullptr, *clear_a = p, *hit_b = nullptr, *clear_b = p;
    size_t window = 64;
    while (p < end) {
        const unsigned char* lim = static_cast<size_t>(end - p) > window ? p + window : end;
        const unsigned char* a = next_of(up, p, lim, hit_a, clear_a);
        const unsigned char* b = next_of(low, p, lim, hit_b, clear_b);
        if (!a && !b) {
            p = lim;
            if (window < (size_t(1) << 20)) window *= 2;
            continue;
        }
        const unsigned char* hit = !a ? b : !b ? a : (a < b ? a : b);
        if (equal_at(hit + 1, s + 1, m - 1, cs)) return static_cast<long>(hit - t);
        p = hit + 1;
    }
    return -1;
}

// Last offset in [0, last] where s matches; -1 if none.
long find_backward(const unsigned char* t, size_t last, const unsigned char* s, size_t m, bool cs) {
    const unsigned char up = fold(s[0]);
    for (size_t p = last + 1; p-- > 0;) {
        const unsigned char c = t[p];
        if ((cs ? c == s[0] : fold(c) == up) && equal_at(t + p + 1, s + 1, m - 1, cs))
            return static_cast<long>(p);
    }
    return -1;
}

}  // namespace

long s_search(const char* text, size_t len, const char* s, size_t slen, long start, bool case_sensitiv,
              bool forward) {
    if (slen == 0 || slen > len || !text || !s) return -1;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* pat = reinterpret_cast<const unsigned char*>(s);
    const size_t last_fit = len - slen;  // last offset at which s still fits
    if (forward) {
        const long from = start < -1 ? 0 : start + 1;
        if (static_cast<size_t>(from) > last_fit) return -1;
        return find_forward(t, static_cast<size_t>(from), last_fit, pat, slen, case_sensitiv);
    }
    size_t last = last_fit;
    if (start >= 0) {
        if (start == 0) return -1;
        if (static_cast<size_t>(start) - 1 < last) last = static_cast<size_t>(start) - 1;
    }
    return find_backward(t, last, pat, slen, case_sensitiv);
}

long s_search(const std::string& text, const std::string& s, long start, bool case_sensitiv, bool forward) {
    return s_search(text.data(), text.size(), s.data(), s.size(), start, case_sensitiv, forward);
}

namespace {

bool match_at(const char* text, size_t len, const std::string& s, long at, bool cs) {
    if (s.empty() || at < 0 || static_cast<size_t>(at) + s.size() > len) return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text) + at;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    return equal_at(t, p, s.size(), cs);
}

}  // namespace

ReplaceRun replace_all_run(const char* text, size_t len, const std::string& s, const std::string& repl,
                           long sel_from, long sel_to, long searchstart, bool case_sensitiv, bool forward) {
    ReplaceRun run;
    run.searchstart = searchstart;
    const long slen = static_cast<long>(s.size());
    const long rlen = static_cast<long>(repl.size());
    const bool first = sel_to - sel_from == slen && match_at(text, len, s, sel_from, case_sensitiv);
    if (forward) {
        // Downwards every search begins behind the last replacement, in text that is still as it
        // was: the searches run over the original text, each from where the last one matched,
        // and offsets move by the replacements made before.
        const long delta = rlen - slen;
        long orig_start = searchstart;  // the start in the original text
        if (first) {
            run.at.push_back(sel_from);
            run.searchstart = sel_from + rlen - 1;
            orig_start = sel_from + slen - 1;
        }
        for (;;) {
            run.starts.push_back(run.searchstart);
            const long m = s_search(text, len, s.data(), s.size(), orig_start, case_sensitiv, true);
            if (m < 0) break;
            const long at = m + static_cast<long>(run.at.size()) * delta;
            run.at.push_back(at);
            run.searchstart = at + rlen - 1;
            orig_start = m + slen - 1;
        }
        return run;
    }
    // Upwards every replacement lies before the ones made so far, so the text below the last one
    // (offsets [0, m)) is still the original and is searched there. Only a match that begins
    // less than |s| before m reaches into text the run has changed: that text, from m to the
    // end, is kept reversed (its first byte last), so a replacement in front of it costs the
    // bytes it adds and the whole run stays linear.
    const unsigned char* orig = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* pat = reinterpret_cast<const unsigned char*>(s.data());
    long m = static_cast<long>(len);
    std::string rev;
    auto byte_at = [&](long p) -> unsigned char {
        return p < m ? orig[p] : static_cast<unsigned char>(rev[rev.size() - 1 - static_cast<size_t>(p - m)]);
    };
    // s_search's backward rule over the text as the run has changed it.
    auto search = [&](long start) -> long {
        long last = m + static_cast<long>(rev.size()) - slen;
        if (slen == 0 || last < 0) return -1;
        if (start >= 0) {
            if (start == 0) return -1;
            if (start - 1 < last) last = start - 1;
        }
        for (long p = std::min(last, m - 1); p > m - slen && p >= 0; --p) {
            long i = 0;
            while (i < slen &&
                   (case_sensitiv ? byte_at(p + i) == pat[i] : fold(byte_at(p + i)) == fold(pat[i])))
                ++i;
            if (i == slen) return p;
        }
        const long top = std::min(last, m - slen);
        if (top < 0) return -1;
        return s_search(text, len, s.data(), s.size(), top + 1, case_sensitiv, false);
    };
    auto replace = [&](long p) {
        const long end = p + slen;
        if (end <= m)
            for (long i = m - 1; i >= end; --i) rev.push_back(static_cast<char>(orig[i]));
        else
            rev.resize(rev.size() - static_cast<size_t>(end - m));
        for (long i = rlen - 1; i >= 0; --i) rev.push_back(repl[static_cast<size_t>(i)]);
        m = p;
        run.at.push_back(p);
        run.searchstart = p;
    };
    if (first) replace(sel_from);
    for (;;) {
        run.starts.push_back(run.searchstart);
        const long p = search(run.searchstart);
        if (p < 0) break;
        replace(p);
    }
    return run;
}

}  // namespace zov
