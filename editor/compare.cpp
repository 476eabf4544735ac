#include "editor/compare.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace zov {

namespace {

void split_lines(const std::string& t, std::vector<std::string>& out, bool& open_end) {
    out.reserve(static_cast<size_t>(std::count(t.begin(), t.end(), '\n')) + 1);
    size_t b = 0;
    while (b < t.size()) {
        size_t e = t.find('\n', b);
        if (e == std::string::npos) {
            out.emplace_back(t, b);
            open_end = true;
            return;
        }
        out.emplace_back(t, b, e - b);
        b = e + 1;
    }
}

// The same number for the same line on either side; a last line without a line feed is a line
// of its own kind.
class Interner {
  public:
    explicit Interner(size_t lines) { closed_.reserve(lines); }
    int id(const std::string& line, bool open) {
        auto& map = open ? open_ : closed_;
        auto it = map.find(line);
        if (it != map.end()) return it->second;
        const int n = next_++;
        map.emplace(std::string_view(line), n);
        return n;
    }
    int count() const { return next_; }

  private:
    std::unordered_map<std::string_view, int> closed_, open_;
    int next_ = 0;
};

// Lines that occur exactly once on each side and keep their order on both: pairs (left, right)
// of an increasing run of such lines, the longest one (patience sorting). Between these anchors
// the texts are compared piece by piece, which keeps the diff's time and memory small on long
// programs with changes spread all over (a whole-text diff costs about lines x changes).
std::vector<std::pair<long, long>> anchors(const std::vector<int>& x, const std::vector<int>& y, int ids) {
    // For each line id: occurrences on the left and right, and its place on the right.
    std::vector<int> nx(static_cast<size_t>(ids), 0), ny(static_cast<size_t>(ids), 0);
    std::vector<long> where(static_cast<size_t>(ids), -1);
    for (int v : x) ++nx[static_cast<size_t>(v)];
    for (size_t i = 0; i < y.size(); ++i) {
        ++ny[static_cast<size_t>(y[i])];
        where[static_cast<size_t>(y[i])] = static_cast<long>(i);
    }
    std::vector<std::pair<long, long>> cand;
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t v = static_cast<size_t>(x[i]);
        if (nx[v] == 1 && ny[v] == 1) cand.push_back({static_cast<long>(i), where[v]});
    }
    // Longest run increasing on the right: tails[k] is the candidate ending the best run of k+1.
    std::vector<size_t> tails, prev(cand.size(), static_cast<size_t>(-1));
    for (size_t i = 0; i < cand.size(); ++i) {
        size_t lo = 0, hi = tails.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (cand[tails[mid]].second < cand[i].second)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo) prev[i] = tails[lo - 1];
        if (lo == tails.size())
            tails.push_back(i);
        else
            tails[lo] = i;
    }
    std::vector<std::pair<long, long>> out(tails.size());
    size_t k = tails.empty() ? static_cast<size_t>(-1) : tails.back();
    for (size_t n = out.size(); n-- > 0; k = prev[k]) out[n] = cand[k];
    return out;
}

bool nc_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool nc_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool nc_digit(char c) { return c >= '0' && c <= '9'; }

// One word of an NC block: its bytes in the line, its letter (0 for a comment or other text) and
// its number.
struct NcWord {
    Span span;
    char letter;
    double value;
};

// Cuts a line into NC words: an address letter with its number (spaces allowed between letter,
// sign and digits), a comment "(...)" or ";..." to its end, and any other run of bytes up to the
// next space or letter. Block numbers (N and digits) are left out when `drop_n`.
void nc_words(const std::string& line, bool drop_n, std::vector<NcWord>& out) {
    out.clear();
    const size_t n = line.size();
    size_t i = 0;
    while (i < n) {
        const char c = line[i];
        if (nc_space(c)) {
            ++i;
            continue;
        }
        if (c == '(' || c == ';') {
            size_t e = c == ';' ? n : line.find(')', i);
            e = e == std::string::npos ? n : (c == ';' ? n : e + 1);
            out.push_back({{i, e}, 0, 0});
            i = e;
            continue;
        }
        if (nc_alpha(c)) {
            size_t q = i + 1;
            while (q < n && (line[q] == ' ' || line[q] == '\t')) ++q;
            std::string num;
            if (q < n && (line[q] == '+' || line[q] == '-')) {
                if (line[q] == '-') num.push_back('-');
                ++q;
                while (q < n && (line[q] == ' ' || line[q] == '\t')) ++q;
            }
            bool digits = false;
            while (q < n && (nc_digit(line[q]) || line[q] == '.')) {
                digits = digits || nc_digit(line[q]);
                num.push_back(line[q++]);
            }
            double v = 0;
            if (digits && std::count(num.begin(), num.end(), '.') <= 1) {
                std::from_chars(num.data(), num.data() + num.size(), v);
                if (!(drop_n && (c == 'N' || c == 'n'))) out.push_back({{i, q}, static_cast<char>(c & ~0x20), v});
                i = q;
                continue;
            }
        }
        // Other text: up to the next space, letter or comment.
        size_t e = i + 1;
        while (e < n && !nc_space(line[e]) && !nc_alpha(line[e]) && line[e] != '(' && line[e] != ';') ++e;
        out.push_back({{i, e}, 0, 0});
        i = e;
    }
}

bool same_word(const std::string& a, const NcWord& x, const std::string& b, const NcWord& y, double tol) {
    if (x.letter != y.letter) return false;
    if (x.letter) return std::fabs(x.value - y.value) <= tol + 1e-12;
    return a.compare(x.span.begin, x.span.end - x.span.begin, b, y.span.begin, y.span.end - y.span.begin) == 0;
}

// The key of a line under NC comparison: letters upper case, numbers on the tolerance's grid.
std::string nc_key(const std::string& line, double tol, std::vector<NcWord>& words) {
    nc_words(line, true, words);
    std::string key;
    for (const NcWord& w : words) {
        if (!key.empty()) key.push_back(' ');
        if (!w.letter) {
            key.append(line, w.span.begin, w.span.end - w.span.begin);
            continue;
        }
        key.push_back(w.letter);
        const double g = tol > 0 ? std::round(w.value / tol) : w.value;
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, g);
        key.append(buf, r.ec == std::errc() ? r.ptr : buf);
    }
    return key;
}

std::string hunk_range(long before, long count) {
    // The first line of the range (the line before it when the range is empty), 1-based.
    std::string s = std::to_string(count ? before + 1 : before);
    if (count != 1) s += "," + std::to_string(count);
    return s;
}

}  // namespace

TextComparison compare_texts(const std::string& a, const std::string& b, const CompareOptions& opt) {
    TextComparison c;
    split_lines(a, c.left, c.left_open_end);
    split_lines(b, c.right, c.right_open_end);

    std::vector<int> x(c.left.size()), y(c.right.size());
    int next_id = 0;
    if (opt.nc) {
        // Lines are the same when their keys are; a missing last line feed does not count.
        std::vector<std::string> keys;
        keys.reserve(c.left.size() + c.right.size());
        std::vector<NcWord> words;
        for (const std::string& l : c.left) keys.push_back(nc_key(l, opt.tolerance, words));
        for (const std::string& l : c.right) keys.push_back(nc_key(l, opt.tolerance, words));
        Interner ids(keys.size());
        for (size_t i = 0; i < c.left.size(); ++i) x[i] = ids.id(keys[i], false);
        for (size_t i = 0; i < c.right.size(); ++i) y[i] = ids.id(keys[c.left.size() + i], false);
        next_id = ids.count();
    } else {
        Interner ids(c.left.size() + c.right.size());
        for (size_t i = 0; i < c.left.size(); ++i)
            x[i] = ids.id(c.left[i], c.left_open_end && i + 1 == c.left.size());
        for (size_t i = 0; i < c.right.size(); ++i)
            y[i] = ids.id(c.right[i], c.right_open_end && i + 1 == c.right.size());
        next_id = ids.count();
    }

    std::vector<long> dels, adds;
    std::vector<NcWord> wa, wb;
    // Under NC comparison, a pair of lines whose numbers differ by no more than the tolerance (but
    // fell on both sides of a step of the key's grid) is the same.
    auto same_nc = [&](long l, long r) {
        if (!opt.nc) return false;
        const std::string &sa = c.left[static_cast<size_t>(l)], &sb = c.right[static_cast<size_t>(r)];
        nc_words(sa, true, wa);
        nc_words(sb, true, wb);
        if (wa.size() != wb.size()) return false;
        for (size_t i = 0; i < wa.size(); ++i)
            if (!same_word(sa, wa[i], sb, wb[i], opt.tolerance)) return false;
        return true;
    };
    auto flush = [&]() {
        if (dels.empty() && adds.empty()) return;
        bool open = false;
        auto open_block = [&]() {
            if (!open) c.blocks.push_back(c.rows.size());
            open = true;
        };
        const size_t pairs = dels.size() < adds.size() ? dels.size() : adds.size();
        for (size_t i = 0; i < pairs; ++i) {
            if (same_nc(dels[i], adds[i])) {
                c.rows.push_back({RowKind::Same, dels[i], adds[i]});
                open = false;
                continue;
            }
            open_block();
            c.rows.push_back({RowKind::Changed, dels[i], adds[i]});
            ++c.changed;
        }
        for (size_t i = pairs; i < dels.size(); ++i) {
            open_block();
            c.rows.push_back({RowKind::Removed, dels[i], -1});
        }
        for (size_t i = pairs; i < adds.size(); ++i) {
            open_block();
            c.rows.push_back({RowKind::Added, -1, adds[i]});
        }
        c.removed += static_cast<long>(dels.size() - pairs);
        c.added += static_cast<long>(adds.size() - pairs);
        dels.clear();
        adds.clear();
    };
    long li = 0, ri = 0;
    auto common = [&]() {
        flush();
        c.rows.push_back({RowKind::Same, li++, ri++});
    };
    // Lines of x[li, xe) against y[ri, ye) through dtl's Myers diff. A gap too large for it (its
    // cost is lines x differences) is anchored again by the lines unique within it; what stays
    // too large is removed and added whole.
    constexpr long kHugeGap = 20000;
    std::function<void(long, long, int)> diff_gap = [&](long xe, long ye, int depth) {
        if (li == xe) {
            while (ri < ye) adds.push_back(ri++);
            return;
        }
        if (ri == ye) {
            while (li < xe) dels.push_back(li++);
            return;
        }
        std::vector<int> gx(x.begin() + li, x.begin() + xe), gy(y.begin() + ri, y.begin() + ye);
        if ((xe - li) + (ye - ri) > kHugeGap) {
            const long bl = li, br = ri;
            std::vector<std::pair<long, long>> inner;
            if (depth < 8) inner = anchors(gx, gy, next_id);
            gx.clear();
            gx.shrink_to_fit();
            gy.clear();
            gy.shrink_to_fit();
            if (!inner.empty()) {
                for (const auto& an : inner) {
                    diff_gap(bl + an.first, br + an.second, depth + 1);
                    common();
                }
                diff_gap(xe, ye, depth + 1);
                return;
            }
            while (li < xe) dels.push_back(li++);
            while (ri < ye) adds.push_back(ri++);
            return;
        }
        dtl::Diff<int, std::vector<int>> diff(gx, gy);
        // Bounded memory on long gaps (that mode reserves a large table up front, so not for short ones).
        if (gx.size() + gy.size() > 20000) diff.onHuge();
        diff.compose();
        for (const auto& e : diff.getSes().getSequence()) {
            if (e.second.type == dtl::SES_DELETE)
                dels.push_back(li++);
            else if (e.second.type == dtl::SES_ADD)
                adds.push_back(ri++);
            else
                common();
        }
    };
    for (const auto& a : anchors(x, y, next_id)) {
        diff_gap(a.first, a.second, 0);
        common();
    }
    diff_gap(static_cast<long>(x.size()), static_cast<long>(y.size()), 0);
    flush();
    return c;
}

std::string unified_diff(const TextComparison& c, const std::string& label_a, const std::string& label_b,
                         int context) {
    if (c.equal()) return std::string();
    if (context < 0) context = 0;
    std::string out = "--- " + label_a + "\n+++ " + label_b + "\n";
    const size_t n = c.rows.size();
    // Lines of each side before each row.
    std::vector<long> lbefore(n + 1, 0), rbefore(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        lbefore[i + 1] = lbefore[i] + (c.rows[i].left >= 0);
        rbefore[i + 1] = rbefore[i] + (c.rows[i].right >= 0);
    }
    auto line = [&](char mark, bool left, long idx) {
        const std::vector<std::string>& v = left ? c.left : c.right;
        out += mark;
        out += v[static_cast<size_t>(idx)];
        out += '\n';
        const bool open = left ? c.left_open_end : c.right_open_end;
        if (open && static_cast<size_t>(idx) + 1 == v.size()) out += "\\ No newline at end of file\n";
    };
    size_t bi = 0;
    while (bi < c.blocks.size()) {
        // A hunk: this block and every following block whose context touches the previous one.
        const size_t first = c.blocks[bi];
        size_t last = first;  // end (exclusive) of the last block in the hunk
        for (;;) {
            while (last < n && c.rows[last].kind != RowKind::Same) ++last;
            ++bi;
            if (bi < c.blocks.size() && c.blocks[bi] - last <= static_cast<size_t>(2 * context)) {
                last = c.blocks[bi];
                continue;
            }
            break;
        }
        const size_t s = first > static_cast<size_t>(context) ? first - context : 0;
        const size_t e = last + context < n ? last + context : n;
        out += "@@ -" + hunk_range(lbefore[s], lbefore[e] - lbefore[s]) + " +" +
               hunk_range(rbefore[s], rbefore[e] - rbefore[s]) + " @@\n";
        for (size_t i = s; i < e;) {
            if (c.rows[i].kind == RowKind::Same) {
                line(' ', true, c.rows[i].left);
                ++i;
                continue;
            }
            size_t j = i;
            while (j < e && c.rows[j].kind != RowKind::Same) ++j;
            for (size_t k = i; k < j; ++k)
                if (c.rows[k].left >= 0) line('-', true, c.rows[k].left);
            for (size_t k = i; k < j; ++k)
                if (c.rows[k].right >= 0) line('+', false, c.rows[k].right);
            i = j;
        }
    }
    return out;
}

long next_block(const TextComparison& c, long row) {
    for (size_t b : c.blocks)
        if (static_cast<long>(b) > row) return static_cast<long>(b);
    return -1;
}

long previous_block(const TextComparison& c, long row) {
    for (size_t i = c.blocks.size(); i-- > 0;)
        if (static_cast<long>(c.blocks[i]) < row) return static_cast<long>(c.blocks[i]);
    return -1;
}

void changed_words(const std::string& left, const std::string& right, const CompareOptions& opt,
                   std::vector<Span>& left_out, std::vector<Span>& right_out) {
    left_out.clear();
    right_out.clear();
    std::vector<NcWord> a, b;
    nc_words(left, opt.nc, a);
    nc_words(right, opt.nc, b);
    const double tol = opt.nc ? opt.tolerance : -1;
    auto same = [&](const NcWord& x, const NcWord& y) {
        if (opt.nc) return same_word(left, x, right, y, tol);
        return left.compare(x.span.begin, x.span.end - x.span.begin, right, y.span.begin,
                            y.span.end - y.span.begin) == 0;
    };
    // A line of very many words is marked whole: the table below grows with their product.
    if (a.size() * b.size() > 250000) {
        for (const NcWord& w : a) left_out.push_back(w.span);
        for (const NcWord& w : b) right_out.push_back(w.span);
        return;
    }
    // Longest common run of words (the lines are short), then the words outside it.
    const size_t n = a.size(), m = b.size();
    std::vector<unsigned> t((n + 1) * (m + 1), 0);
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            t[i * (m + 1) + j] = same(a[i], b[j]) ? t[(i + 1) * (m + 1) + j + 1] + 1
                                                  : std::max(t[(i + 1) * (m + 1) + j], t[i * (m + 1) + j + 1]);
    size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (same(a[i], b[j])) {
            ++i, ++j;
        } else if (t[(i + 1) * (m + 1) + j] >= t[i * (m + 1) + j + 1]) {
            left_out.push_back(a[i++].span);
        } else {
            right_out.push_back(b[j++].span);
        }
    }
    for (; i < n; ++i) left_out.push_back(a[i].span);
    for (; j < m; ++j) right_out.push_back(b[j].span);
}

}  // namespace zov
