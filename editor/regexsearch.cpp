#include "editor/regexsearch.h"

#include "app/i18n_mark.h"

#include <re2/re2.h>

#include <vector>

namespace zov {

struct RegexSearch::Match {
    std::vector<re2::StringPiece> g;  // the whole match, then each group (empty data: did not take part)
    size_t b = 0, e = 0;              // the line it lies in
    size_t at(const std::string& t) const { return static_cast<size_t>(g[0].data() - t.data()); }
    size_t len() const { return g[0].size(); }
};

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

// Forms the old matcher took that RE2 does not have, named so that the user learns why; empty
// when there is none. Character classes are passed over (a digit there is no back reference).
std::string unsupported(const std::string& p) {
    bool in_class = false;
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 < p.size() && !in_class && p[i + 1] >= '1' && p[i + 1] <= '9')
                return _("Rückverweise wie \\") + std::string(1, p[i + 1]) + _(" werden nicht unterstützt.");
            ++i;
        } else if (in_class) {
            if (c == ']') in_class = false;
        } else if (c == '[') {
            in_class = true;
            if (i + 1 < p.size() && p[i + 1] == '^') ++i;
            if (i + 1 < p.size() && p[i + 1] == ']') ++i;  // a ']' first in a class is a character
        } else if (c == '(' && p.compare(i, 2, "(?") == 0) {
            for (const char* look : {"(?=", "(?!", "(?<=", "(?<!"})
                if (p.compare(i, std::char_traits<char>::length(look), look) == 0)
                    return std::string(_("Vorausschau und Rückschau wie ")) + look +
                           _(" werden nicht unterstützt.");
        }
    }
    return std::string();
}

// Latin-1 bytes as UTF-8, for a message that quotes the pattern.
std::string utf8_of(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

RegexSearch::RegexSearch() = default;
RegexSearch::~RegexSearch() = default;

bool RegexSearch::compile(const std::string& pattern, bool case_sensitiv, std::string* err) {
    re_.reset();
    groups_ = 0;
    // The pattern as it is quoted: a very long one is cut short.
    const std::string quoted =
        pattern.size() > 80 ? utf8_of(pattern.substr(0, 80)) + "..." : utf8_of(pattern);
    const std::string head = _("Ungültiger regulärer Ausdruck \"") + quoted + "\"";
    std::string why = unsupported(pattern);
    if (why.empty()) {
        re2::RE2::Options o;
        o.set_encoding(re2::RE2::Options::EncodingLatin1);
        o.set_case_sensitive(case_sensitiv);
        o.set_log_errors(false);
        // The compiled program and the matcher's state tables stay small; a larger pattern is
        // refused as too large rather than run slowly.
        o.set_max_mem(4 << 20);
        auto re = std::make_unique<re2::RE2>(pattern, o);
        if (re->ok()) {
            groups_ = re->NumberOfCapturingGroups();
            re_ = std::move(re);
            return true;
        }
        switch (re->error_code()) {
            case re2::RE2::ErrorRepeatSize:
                why = _("Wiederholungen über 1000 (auch ineinander geschachtelt) werden nicht unterstützt.");
                break;
            case re2::RE2::ErrorPatternTooLarge:
                why = _("Der Ausdruck ist zu groß.");
                break;
            default:
                break;
        }
    }
    if (err) *err = why.empty() ? head : head + ": " + why;
    return false;
}

bool RegexSearch::go_on(size_t done, size_t total) const {
    if (cancelled_) return false;
    if (progress && !progress(static_cast<long>(done), static_cast<long>(total))) cancelled_ = true;
    return !cancelled_;
}

// The first non-empty match in the line [b, e) that begins at or after `from`.
bool RegexSearch::first_in_line(const std::string& t, size_t b, size_t e, size_t from, Match& m) const {
    if (!re_) return false;
    m.g.assign(static_cast<size_t>(groups_) + 1, re2::StringPiece());
    m.b = b;
    m.e = e;
    const re2::StringPiece line(t.data() + b, e - b);
    for (size_t p = from; p <= e;) {
        if (!re_->Match(line, p - b, e - b, re2::RE2::UNANCHORED, m.g.data(), groups_ + 1)) return false;
        if (!m.g[0].empty()) return true;
        p = m.at(t) + 1;  // an empty match: try again one further on
        if (!go_on(p, t.size())) return false;
    }
    return false;
}

bool RegexSearch::next(const std::string& text, long start, Match& m) const {
    size_t p = start < 0 ? 0 : static_cast<size_t>(start) + 1;
    while (p <= text.size()) {
        if (!go_on(p, text.size())) return false;
        const size_t b = line_start(text, p), e = line_end(text, p);
        if (first_in_line(text, b, e, p, m)) return true;
        if (e >= text.size()) return false;
        p = e + 1;
    }
    return false;
}

bool RegexSearch::find(const std::string& text, long start, bool forward, long& at, long& len) const {
    cancelled_ = false;
    Match m;
    if (forward) {
        if (!next(text, start, m)) return false;
        at = static_cast<long>(m.at(text));
        len = static_cast<long>(m.len());
        return true;
    }
    // Backward: the last match of each line, from the line of `start` upwards. A line's matches
    // are taken one after the other as a pass from its start finds them (each behind the one
    // before), so a line costs one pass, not one search per character.
    const size_t limit = start < 0 ? text.size() + 1 : static_cast<size_t>(start);
    if (limit == 0) return false;
    size_t b = line_start(text, limit - 1 < text.size() ? limit - 1 : text.size());
    for (;;) {
        if (!go_on(text.size() - b, text.size())) return false;
        const size_t e = line_end(text, b);
        long best = -1, bestlen = 0;
        size_t p = b;
        while (first_in_line(text, b, e, p, m)) {
            const size_t mb = m.at(text);
            if (mb >= limit) break;
            best = static_cast<long>(mb);
            bestlen = static_cast<long>(m.len());
            p = mb + m.len();
            if (!go_on(text.size() - b, text.size())) return false;
        }
        if (cancelled_) return false;
        if (best >= 0) {
            at = best;
            len = bestlen;
            return true;
        }
        if (b == 0) return false;
        b = line_start(text, b - 1);
    }
}

// The replacement of one match: $1..$99 (two digits when two follow), $&, $`, $', $$; any other
// '$' stands for itself. A group that did not take part gives nothing.
std::string RegexSearch::format(const std::string& text, const Match& m, const std::string& repl) const {
    std::string out;
    for (size_t i = 0; i < repl.size(); ++i) {
        const char c = repl[i];
        if (c != '$' || i + 1 == repl.size()) {
            out += c;
            continue;
        }
        const char d = repl[i + 1];
        if (d == '$') {
            out += '$';
            ++i;
        } else if (d == '&') {
            out.append(m.g[0].data(), m.g[0].size());
            ++i;
        } else if (d == '`') {
            out.append(text, m.b, m.at(text) - m.b);
            ++i;
        } else if (d == '\'') {
            const size_t after = m.at(text) + m.len();
            out.append(text, after, m.e - after);
            ++i;
        } else if (d >= '0' && d <= '9') {
            int n = d - '0';
            ++i;
            if (i + 1 < repl.size() && repl[i + 1] >= '0' && repl[i + 1] <= '9')
                n = n * 10 + (repl[++i] - '0');
            if (n <= groups_ && m.g[static_cast<size_t>(n)].data()) out.append(m.g[n].data(), m.g[n].size());
        } else {
            out += c;
        }
    }
    return out;
}

bool RegexSearch::match_at(const std::string& text, long at, long len, const std::string& repl,
                           std::string* replaced) const {
    cancelled_ = false;
    Match m;
    if (at < 0 || !next(text, at - 1, m) || static_cast<long>(m.at(text)) != at ||
        static_cast<long>(m.len()) != len)
        return false;
    if (replaced) *replaced = format(text, m, repl);
    return true;
}

long RegexSearch::replace_all(const std::string& text, const std::string& repl, long from, long to,
                              std::vector<Edit>& edits) const {
    cancelled_ = false;
    edits.clear();
    Match m;
    long p = from - 1;
    while (next(text, p, m)) {
        const long at = static_cast<long>(m.at(text)), len = static_cast<long>(m.len());
        if (at + len > to) break;
        edits.push_back(Edit{at, len, format(text, m, repl)});
        p = at + len - 1;
    }
    if (cancelled_) edits.clear();
    return static_cast<long>(edits.size());
}

long RegexSearch::replace_all(std::string& text, const std::string& repl, long from, long to,
                              long* end) const {
    std::vector<Edit> edits;
    if (replace_all(static_cast<const std::string&>(text), repl, from, to, edits) == 0) return 0;
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (const Edit& e : edits) {
        out.append(text, copied, static_cast<size_t>(e.at) - copied);
        out += e.with;
        copied = static_cast<size_t>(e.at + e.len);
    }
    const long after = static_cast<long>(out.size());
    out.append(text, copied, std::string::npos);
    text.swap(out);
    if (end) *end = after;
    return static_cast<long>(edits.size());
}

}  // namespace zov
