#include "editor/regexsearch.h"

namespace zov {

namespace {

// Lines as [begin, end) offsets, from the line holding `from`.
inline size_t line_start(const std::string& t, size_t p) {
    const size_t nl = p == 0 ? std::string::npos : t.rfind('\n', p - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}
inline size_t line_end(const std::string& t, size_t p) {
    const size_t nl = t.find('\n', p);
    return nl == std::string::npos ? t.size() : nl;
}

// The first non-empty match in the line [b, e) that begins at or after `from`.
bool first_in_line(const std::regex& re, const std::string& t, size_t b, size_t e, size_t from,
                   std::smatch& m) {
    auto flags = std::regex_constants::match_default;
    for (size_t p = from; p <= e; ++p) {
        auto f = flags;
        if (p > b) f |= std::regex_constants::match_prev_avail;
        if (!std::regex_search(t.begin() + static_cast<long>(p), t.begin() + static_cast<long>(e), m, re, f))
            return false;
        if (m.length(0) > 0) return true;
        p = static_cast<size_t>(m.position(0)) + p;  // an empty match: try again one further on
    }
    return false;
}

}  // namespace

bool RegexSearch::compile(const std::string& pattern, bool case_sensitiv, std::string* err) {
    try {
        auto flags = std::regex::ECMAScript;
        if (!case_sensitiv) flags |= std::regex::icase;
        re_.assign(pattern, flags);
        return true;
    } catch (const std::regex_error& e) {
        if (err) *err = "Ungültiger regulärer Ausdruck \"" + pattern + "\"";
        return false;
    }
}

bool RegexSearch::next(const std::string& text, long start, std::smatch& m) const {
    size_t p = start < 0 ? 0 : static_cast<size_t>(start) + 1;
    while (p <= text.size()) {
        const size_t b = line_start(text, p), e = line_end(text, p);
        if (first_in_line(re_, text, b, e, p, m)) return true;
        if (e >= text.size()) return false;
        p = e + 1;
    }
    return false;
}

bool RegexSearch::find(const std::string& text, long start, bool forward, long& at, long& len) const {
    try {
        std::smatch m;
        if (forward) {
            if (!next(text, start, m)) return false;
            at = static_cast<long>(m[0].first - text.begin());
            len = static_cast<long>(m.length(0));
            return true;
        }
        // Backward: the last match of each line, from the line of `start` upwards.
        const size_t limit = start < 0 ? text.size() + 1 : static_cast<size_t>(start);
        if (limit == 0) return false;
        size_t b = line_start(text, limit - 1 < text.size() ? limit - 1 : text.size());
        for (;;) {
            const size_t e = line_end(text, b);
            long best = -1, bestlen = 0;
            size_t p = b;
            while (first_in_line(re_, text, b, e, p, m)) {
                const size_t mb = static_cast<size_t>(m[0].first - text.begin());
                if (mb >= limit) break;
                best = static_cast<long>(mb);
                bestlen = static_cast<long>(m.length(0));
                p = mb + 1;
            }
            if (best >= 0) {
                at = best;
                len = bestlen;
                return true;
            }
            if (b == 0) return false;
            b = line_start(text, b - 1);
        }
    } catch (const std::regex_error&) {
        return false;  // too complex for the matcher: no match
    }
}

bool RegexSearch::match_at(const std::string& text, long at, long len, const std::string& repl,
                           std::string* replaced) const {
    try {
        std::smatch m;
        if (!next(text, at - 1, m) || m[0].first - text.begin() != at || m.length(0) != len) return false;
        if (replaced) *replaced = m.format(repl);
        return true;
    } catch (const std::regex_error&) {
        return false;
    }
}

long RegexSearch::replace_all(std::string& text, const std::string& repl, long from, long to,
                              long* end) const {
    std::string out;
    long count = 0;
    size_t copied = 0;
    long after = -1;
    try {
        std::smatch m;
        long p = from - 1;
        while (next(text, p, m)) {
            const long at = static_cast<long>(m[0].first - text.begin()),
                       len = static_cast<long>(m.length(0));
            if (at + len > to) break;
            if (!count) out.reserve(text.size());
            out.append(text, copied, static_cast<size_t>(at) - copied);
            out += m.format(repl);
            copied = static_cast<size_t>(at + len);
            after = static_cast<long>(out.size());
            ++count;
            p = at + len - 1;
        }
    } catch (const std::regex_error&) {}
    if (!count) return 0;
    out.append(text, copied, std::string::npos);
    text.swap(out);
    if (end) *end = after;
    return count;
}

}  // namespace zov
