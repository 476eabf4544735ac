#include "editor/renumber.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "app/strutil.h"
#include "app/i18n_mark.h"

namespace zov {

namespace {

constexpr size_t kMaxDigits = 18;
constexpr long long kMaxNumber = 999999999999999999LL;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_word_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
char upper(char c) { return upper_ascii(c); }

// Value of a digit run, or -1 when it has more digits than a long long safely holds.
long long value_of(const std::string& t, size_t from, size_t to) {
    if (to - from > kMaxDigits) return -1;
    long long v = 0;
    for (size_t i = from; i < to; ++i) v = v * 10 + (t[i] - '0');
    return v;
}

// The number with leading zeros up to `width` digits (numbers here are never negative); to_chars
// rather than snprintf: this runs once per line of programs of tens of thousands of lines.
std::string format_number(long long v, size_t width) {
    char buf[32];
    const size_t n = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
    std::string out;
    out.reserve(n < width ? width : n);
    if (n < width) out.assign(width - n, '0');
    out.append(buf, n);
    return out;
}

// A number that a jump names: the digits at [from, to) of the text.
struct Reference {
    size_t from, to;
    long long value;
};

struct Line {
    size_t begin, end;      // the line without its line feed
    size_t word = 0;        // offset of the 'N' (valid when has_word)
    size_t digits_end = 0;  // end of the N word's digits
    bool has_word = false;
    bool numberable = false;     // neither empty nor a comment
    long long value = -1;        // the N word's number; -1 when too long to compare
    size_t refs = 0, nrefs = 0;  // its jump references in the common list
};

// True when [p, p+len) of `t` spells `kw` in any case.
bool keyword_at(const std::string& t, size_t p, size_t end, const char* kw) {
    size_t i = 0;
    for (; kw[i]; ++i)
        if (p + i >= end || upper(t[p + i]) != kw[i]) return false;
    return true;
}

// Digits after optional blanks and an optional prefix letter (N for GOTO, P for M99).
bool reference_after(const std::string& t, size_t p, size_t end, char prefix, bool prefix_required,
                     Reference& ref) {
    while (p < end && is_blank(t[p])) ++p;
    if (p < end && upper(t[p]) == prefix) {
        ++p;
        while (p < end && is_blank(t[p])) ++p;
    } else if (prefix_required) {
        return false;
    }
    size_t d = p;
    while (d < end && is_digit(t[d])) ++d;
    if (d == p || (d < end && is_word_char(t[d]))) return false;
    ref = {p, d, value_of(t, p, d)};
    return ref.value >= 0;
}

// Jump references in the code part of a line (up to the first ';').
void find_references(const std::string& t, size_t from, size_t end, std::vector<Reference>& out) {
    for (size_t p = from; p < end; ++p) {
        const char c = upper(t[p]);
        if (t[p] == ';') return;
        if (c != 'G' && c != 'M') continue;
        if (p > from && is_word_char(t[p - 1])) continue;
        Reference ref;
        if (c == 'G' && keyword_at(t, p, end, "GOTO")) {
            size_t q = p + 4;
            if (q < end && (upper(t[q]) == 'F' || upper(t[q]) == 'B' || upper(t[q]) == 'C')) ++q;
            if (reference_after(t, q, end, 'N', false, ref)) out.push_back(ref);
        } else if (c == 'M' && keyword_at(t, p, end, "M99") && !(p + 3 < end && is_digit(t[p + 3]))) {
            if (reference_after(t, p + 3, end, 'P', true, ref)) out.push_back(ref);
        }
    }
}

// True when [c, e) holds no block: blanks and CRs only, a '%' line (program start and end), or
// only comments, each "(...)" (an unclosed one runs to the end of the line) and ";..." to the end.
bool comment_only(const std::string& t, size_t c, size_t e) {
    while (c < e && (is_blank(t[c]) || t[c] == '\r')) ++c;
    if (c < e && t[c] == '%') return true;
    for (; c < e; ++c) {
        const char ch = t[c];
        if (ch == ';') return true;
        if (ch == '(') {
            const void* close = std::memchr(t.data() + c, ')', e - c);
            if (!close) return true;
            c = static_cast<size_t>(static_cast<const char*>(close) - t.data());
            continue;
        }
        if (!is_blank(ch) && ch != '\r') return false;
    }
    return true;
}

std::vector<Line> parse(const std::string& t, std::vector<Reference>& refs) {
    std::vector<Line> lines;
    size_t count = 1;
    for (const char* p = t.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', t.data() + t.size() - p))); ++p)
        ++count;
    lines.reserve(count);
    size_t b = 0;
    while (b < t.size()) {
        size_t e = t.find('\n', b);
        const bool last = e == std::string::npos;
        if (last) e = t.size();
        Line ln;
        ln.begin = b;
        ln.end = e;
        size_t c = b;
        while (c < e && is_blank(t[c])) ++c;
        ln.numberable = !comment_only(t, c, e);
        if (ln.numberable) {
            if (t[c] == 'N' && c + 1 < e && is_digit(t[c + 1])) {
                size_t d = c + 1;
                while (d < e && is_digit(t[d])) ++d;
                ln.has_word = true;
                ln.word = c;
                ln.digits_end = d;
                ln.value = value_of(t, c + 1, d);
                c = d;
            }
            ln.refs = refs.size();
            find_references(t, c, e, refs);
            ln.nrefs = refs.size() - ln.refs;
        }
        lines.push_back(std::move(ln));
        if (last) break;
        b = e + 1;
    }
    return lines;
}

}  // namespace

RenumberResult renumber(const std::string& text, const RenumberOptions& o) {
    RenumberResult r;
    std::vector<Reference> refs;
    const std::vector<Line> lines = parse(text, refs);

    std::unordered_set<long long> referenced;
    std::unordered_map<long long, int> carriers;  // number -> lines carrying it
    size_t pad = 0;                               // width of added numbers
    for (const Reference& ref : refs) referenced.insert(ref.value);
    for (const Line& ln : lines) {
        if (!ln.has_word) continue;
        if (ln.value >= 0 && referenced.count(ln.value)) ++carriers[ln.value];
        const size_t digits = ln.digits_end - ln.word - 1;
        // Added numbers take a padding only from a number within the 18 digits compared here.
        if (!pad && digits > 1 && digits <= kMaxDigits && text[ln.word + 1] == '0') pad = digits;
    }
    // Targets that are renumbered (and their references rewritten) and numbers that must not be
    // given to another line because a jump names them and they stay.
    auto movable = [&](long long v) {
        return o.targets && o.mode != RenumberMode::Remove && carriers[v] == 1;
    };
    std::unordered_set<long long> blocked;
    for (long long v : referenced)
        if (!movable(v)) blocked.insert(v);

    if (o.mode != RenumberMode::Remove &&
        (o.start < 0 || o.step < 1 || o.start > kMaxNumber || o.step > kMaxNumber)) {
        r.text = text;
        r.error = _("Start und Schritt müssen Zahlen ab 0 bzw. ab 1 mit höchstens 18 Stellen sein.");
        return r;
    }
    // Steps on without overflowing: past the largest number everything counts as too long.
    auto advance = [&](long long v) { return o.step > kMaxNumber - v ? kMaxNumber + 1 : v + o.step; };

    // Pass 1: the new number of every line that gets one.
    std::vector<long long> assigned(lines.size(), -1);
    std::unordered_map<long long, long long> moved;  // old target number -> new
    long long next = o.start;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& ln = lines[i];
        if (!ln.numberable || o.mode == RenumberMode::Remove) continue;
        if (!ln.has_word && o.mode == RenumberMode::Existing) continue;
        if (ln.has_word && ln.value >= 0 && referenced.count(ln.value) && !movable(ln.value)) continue;
        while (next <= kMaxNumber && blocked.count(next)) next = advance(next);
        if (next > kMaxNumber) {
            r.text = text;
            r.error = _("Die Satznummern würden länger als 18 Stellen; es wurde nichts geändert.");
            return r;
        }
        assigned[i] = next;
        if (ln.has_word && ln.value >= 0 && referenced.count(ln.value)) moved[ln.value] = next;
        next = advance(next);
    }

    // Pass 2: the text.
    r.text.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& ln = lines[i];
        size_t from = ln.begin;  // copied up to here
        auto copy_to = [&](size_t to) {
            r.text.append(text, from, to - from);
            from = to;
        };
        bool changed = false;
        if (ln.has_word) {
            const bool target = ln.value >= 0 && referenced.count(ln.value);
            if (o.mode == RenumberMode::Remove) {
                if (target) {
                    r.kept.push_back(
                        {static_cast<int>(i + 1), text.substr(ln.word, ln.digits_end - ln.word), false});
                } else {
                    copy_to(ln.word);
                    size_t skip = ln.digits_end;
                    while (skip < ln.end && is_blank(text[skip])) ++skip;
                    from = skip;
                    changed = true;
                }
            } else if (assigned[i] < 0) {
                r.kept.push_back({static_cast<int>(i + 1), text.substr(ln.word, ln.digits_end - ln.word),
                                  o.targets && carriers[ln.value] > 1});
            } else {
                const size_t digits = ln.digits_end - ln.word - 1;
                const size_t width = (digits > 1 && text[ln.word + 1] == '0') ? digits : 0;
                copy_to(ln.word + 1);
                const std::string num = format_number(assigned[i], width);
                changed = text.compare(ln.word + 1, digits, num) != 0;
                r.text += num;
                from = ln.digits_end;
            }
        } else if (assigned[i] >= 0) {
            size_t c = ln.begin;
            while (c < ln.end && is_blank(text[c])) ++c;
            copy_to(c);
            r.text += 'N';
            r.text += format_number(assigned[i], pad);
            r.text += ' ';
            changed = true;
        }
        if (o.targets && !moved.empty()) {
            for (size_t k = ln.refs; k < ln.refs + ln.nrefs; ++k) {
                const Reference& ref = refs[k];
                auto m = moved.find(ref.value);
                if (m == moved.end() || ref.from < from) continue;
                copy_to(ref.from);
                const size_t digits = ref.to - ref.from;
                const size_t width = (digits > 1 && text[ref.from] == '0') ? digits : 0;
                const std::string num = format_number(m->second, width);
                if (text.compare(ref.from, digits, num) != 0) ++r.references;
                r.text += num;
                from = ref.to;
            }
        }
        copy_to(ln.end);
        if (ln.end < text.size()) r.text += '\n';
        if (changed) ++r.changed;
    }
    return r;
}

std::string describe_kept(const std::vector<KeptWord>& kept, size_t limit) {
    std::string out;
    for (int ambiguous = 0; ambiguous < 2; ++ambiguous) {
        std::string part;
        size_t named = 0, total = 0;
        for (const KeptWord& k : kept) {
            if (k.ambiguous != (ambiguous == 1)) continue;
            ++total;
            if (named >= limit) continue;
            if (named++) part += ", ";
            // TRANSLATORS: between a block number word (N30) and its line number.
            part += k.word + _(" in Zeile ") + std::to_string(k.line);
        }
        if (!total) continue;
        if (total > named) part += _(" und ") + std::to_string(total - named) + _(" weitere");
        if (!out.empty()) out += "\n";
        out += ambiguous ? _("Nicht geändert (Nummer mehrfach vergeben, Sprünge nicht eindeutig): ")
                         : _("Nicht geändert (Sprungziele): ");
        out += part + ".";
    }
    return out;
}

}  // namespace zov
