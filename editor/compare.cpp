#include "editor/compare.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace zov {

namespace {

// Numbers the distinct lines (or keys): the same id for the same key on either side. Open
// addressing over ids, with each id's hash and a reference from which its key is found again
// (`rep`): about 16 bytes per line, where a node-based map costs several times that.
class Interner {
  public:
    explicit Interner(size_t keys) {
        size_t cap = 16;
        while (cap < 2 * keys) cap *= 2;
        slots_.assign(cap, 0);
        hashes_.reserve(keys);
        reps_.reserve(keys);
    }
    // The id of the key with `hash` for which same(rep of the id) holds; else a new id whose
    // key is found by `rep`.
    template <class Same>
    uint32_t id(size_t hash, uint32_t rep, const Same& same) {
        const size_t mask = slots_.size() - 1;
        const uint32_t h = static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash >> 7);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint32_t s = slots_[i];
            if (s == 0) {
                hashes_.push_back(h);
                reps_.push_back(rep);
                slots_[i] = count();
                return count() - 1;
            }
            if (hashes_[s - 1] == h && same(reps_[s - 1])) return s - 1;
        }
    }
    uint32_t count() const { return static_cast<uint32_t>(reps_.size()); }

  private:
    std::vector<uint32_t> slots_;  // 0 empty, else id + 1
    std::vector<uint32_t> hashes_, reps_;
};

// Counting arrays over all ids, made once and reset after each use, so that anchoring a small
// gap costs its own size and not the number of distinct lines.
struct AnchorScratch {
    explicit AnchorScratch(uint32_t ids) : nx(ids, 0), ny(ids, 0), where(ids, -1) {}
    std::vector<unsigned char> nx, ny;  // occurrences on each side, 2 meaning "more than one"
    std::vector<int32_t> where;         // place on the right
};

// Lines that occur exactly once on each side and keep their order on both: pairs (left, right)
// of an increasing run of such lines, the longest one (patience sorting). Between these anchors
// the texts are compared piece by piece, which keeps the diff's time and memory small on long
// programs with changes spread all over (a whole-text diff costs about lines x changes).
std::vector<std::pair<int32_t, int32_t>> anchors(const int32_t* x, int32_t nx, const int32_t* y, int32_t ny,
                                                 AnchorScratch& s) {
    for (int32_t i = 0; i < nx; ++i) {
        unsigned char& n = s.nx[static_cast<size_t>(x[i])];
        if (n < 2) ++n;
    }
    for (int32_t i = 0; i < ny; ++i) {
        unsigned char& n = s.ny[static_cast<size_t>(y[i])];
        if (n < 2) ++n;
        s.where[static_cast<size_t>(y[i])] = i;
    }
    std::vector<std::pair<int32_t, int32_t>> cand;
    for (int32_t i = 0; i < nx; ++i) {
        const size_t v = static_cast<size_t>(x[i]);
        if (s.nx[v] == 1 && s.ny[v] == 1) cand.push_back({i, s.where[v]});
    }
    for (int32_t i = 0; i < nx; ++i) s.nx[static_cast<size_t>(x[i])] = 0;
    for (int32_t i = 0; i < ny; ++i) {
        s.ny[static_cast<size_t>(y[i])] = 0;
        s.where[static_cast<size_t>(y[i])] = -1;
    }
    // Longest run increasing on the right: tails[k] is the candidate ending the best run of k+1.
    std::vector<int32_t> tails, prev(cand.size(), -1);
    for (size_t i = 0; i < cand.size(); ++i) {
        size_t lo = 0, hi = tails.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (cand[static_cast<size_t>(tails[mid])].second < cand[i].second)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo) prev[i] = tails[lo - 1];
        if (lo == tails.size())
            tails.push_back(static_cast<int32_t>(i));
        else
            tails[lo] = static_cast<int32_t>(i);
    }
    std::vector<std::pair<int32_t, int32_t>> out(tails.size());
    int32_t k = tails.empty() ? -1 : tails.back();
    for (size_t n = out.size(); n-- > 0; k = prev[static_cast<size_t>(k)]) out[n] = cand[static_cast<size_t>(k)];
    return out;
}

// Myers' difference of two id sequences in linear space (the divide-and-conquer form with the
// middle snake), for gaps too long for dtl, whose table grows with lines x differences. Where
// the search for a middle snake goes beyond `too_expensive` rounds, the diagonal that reached
// furthest is taken as the split: the result is still a correct diff, not always the shortest.
// It marks the lines that are common; the k-th marked line of `a` pairs with the k-th of `b`.
class Myers {
  public:
    Myers(const int32_t* a, int32_t n, const int32_t* b, int32_t m)
        : common_a(static_cast<size_t>(n), 0), common_b(static_cast<size_t>(m), 0), a_(a), b_(b), n_(n), m_(m),
          fd_(static_cast<size_t>(n) + m + 3), bd_(fd_.size()) {
        // About the square root of the lines, at least 4096 (as diff(1) does).
        too_expensive_ = 1;
        for (size_t d = fd_.size(); d != 0; d >>= 2) too_expensive_ <<= 1;
        too_expensive_ = std::max<int64_t>(4096, too_expensive_);
    }
    void run() {
        // An explicit stack: the depth of the splits is not bounded by the C++ stack.
        std::vector<std::array<int32_t, 4>> todo{{0, n_, 0, m_}};
        while (!todo.empty()) {
            auto [xoff, xlim, yoff, ylim] = todo.back();
            todo.pop_back();
            while (xoff < xlim && yoff < ylim && a_[xoff] == b_[yoff]) mark(xoff++, yoff++);
            while (xoff < xlim && yoff < ylim && a_[xlim - 1] == b_[ylim - 1]) mark(--xlim, --ylim);
            if (xoff == xlim || yoff == ylim) continue;
            int32_t xmid = 0, ymid = 0;
            split(xoff, xlim, yoff, ylim, xmid, ymid);
            todo.push_back({xoff, xmid, yoff, ymid});
            todo.push_back({xmid, xlim, ymid, ylim});
        }
    }
    std::vector<char> common_a, common_b;

  private:
    const int32_t *a_, *b_;
    int32_t n_, m_;
    std::vector<int32_t> fd_, bd_;  // furthest x on each diagonal k = x - y, at [k + m_ + 1]
    int64_t too_expensive_;

    void mark(int32_t x, int32_t y) {
        common_a[static_cast<size_t>(x)] = 1;
        common_b[static_cast<size_t>(y)] = 1;
    }
    int32_t& fd(int32_t k) { return fd_[static_cast<size_t>(k + m_ + 1)]; }
    int32_t& bd(int32_t k) { return bd_[static_cast<size_t>(k + m_ + 1)]; }

    // A point (xmid, ymid) on a shortest path (or, past the cost limit, on a good one) strictly
    // inside the box; both ranges are non-empty and differ at both ends.
    void split(int32_t xoff, int32_t xlim, int32_t yoff, int32_t ylim, int32_t& xmid, int32_t& ymid) {
        const int32_t dmin = xoff - ylim, dmax = xlim - yoff;
        const int32_t fmid = xoff - yoff, bmid = xlim - ylim;
        int32_t fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        const bool odd = (fmid - bmid) & 1;
        fd(fmid) = xoff;
        bd(bmid) = xlim;
        for (int64_t c = 1;; ++c) {
            if (fmin > dmin)
                fd(--fmin - 1) = -1;
            else
                ++fmin;
            if (fmax < dmax)
                fd(++fmax + 1) = -1;
            else
                --fmax;
            for (int32_t d = fmax; d >= fmin; d -= 2) {
                const int32_t tlo = fd(d - 1), thi = fd(d + 1);
                int32_t x = tlo >= thi ? tlo + 1 : thi;
                int32_t y = x - d;
                while (x < xlim && y < ylim && a_[x] == b_[y]) ++x, ++y;
                fd(d) = x;
                if (odd && bmin <= d && d <= bmax && bd(d) <= x) {
                    xmid = x, ymid = y;
                    return;
                }
            }
            if (bmin > dmin)
                bd(--bmin - 1) = INT32_MAX;
            else
                ++bmin;
            if (bmax < dmax)
                bd(++bmax + 1) = INT32_MAX;
            else
                --bmax;
            for (int32_t d = bmax; d >= bmin; d -= 2) {
                const int32_t tlo = bd(d - 1), thi = bd(d + 1);
                int32_t x = tlo < thi ? tlo : thi - 1;
                int32_t y = x - d;
                while (xoff < x && yoff < y && a_[x - 1] == b_[y - 1]) --x, --y;
                bd(d) = x;
                if (!odd && fmin <= d && d <= fmax && x <= fd(d)) {
                    xmid = x, ymid = y;
                    return;
                }
            }
            if (c < too_expensive_) continue;
            // Too long a search: the forward diagonal that got furthest (x + y largest) or the
            // backward one that did, whichever got further from its corner.
            int64_t fxybest = -1, bxybest = INT64_MAX;
            int32_t fxbest = 0, bxbest = 0;
            for (int32_t d = fmax; d >= fmin; d -= 2) {
                int32_t x = std::min(fd(d), xlim), y = x - d;
                if (ylim < y) x = ylim + d, y = ylim;
                if (fxybest < int64_t(x) + y) fxybest = int64_t(x) + y, fxbest = x;
            }
            for (int32_t d = bmax; d >= bmin; d -= 2) {
                int32_t x = std::max(xoff, bd(d)), y = x - d;
                if (y < yoff) x = yoff + d, y = yoff;
                if (int64_t(x) + y < bxybest) bxybest = int64_t(x) + y, bxbest = x;
            }
            if ((int64_t(xlim) + ylim) - bxybest < fxybest - (int64_t(xoff) + yoff)) {
                xmid = fxbest, ymid = static_cast<int32_t>(fxybest - fxbest);
            } else {
                xmid = bxbest, ymid = static_cast<int32_t>(bxybest - bxbest);
            }
            return;
        }
    }
};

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
void nc_words(std::string_view line, bool drop_n, std::vector<NcWord>& out) {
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

bool same_word(std::string_view a, const NcWord& x, std::string_view b, const NcWord& y, double tol) {
    if (x.letter != y.letter) return false;
    if (x.letter) return std::fabs(x.value - y.value) <= tol + 1e-12;
    return a.compare(x.span.begin, x.span.end - x.span.begin, b, y.span.begin, y.span.end - y.span.begin) == 0;
}

// The key of a line under NC comparison: letters upper case, numbers on the tolerance's grid.
void nc_key(std::string_view line, double tol, std::vector<NcWord>& words, std::string& key) {
    nc_words(line, true, words);
    key.clear();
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
}

std::string hunk_range(long before, long count) {
    // The first line of the range (the line before it when the range is empty), 1-based.
    std::string s = std::to_string(count ? before + 1 : before);
    if (count != 1) s += "," + std::to_string(count);
    return s;
}

}  // namespace

bool TextLines::assign(std::string text) {
    text_ = std::move(text);
    starts_.clear();
    size_t lines = 0;
    for (const char* p = text_.data(), *end = p + text_.size(); p < end; ++lines) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        p = p ? p + 1 : end;
    }
    starts_.reserve(lines + 1);
    size_t b = 0;
    while (b < text_.size()) {
        starts_.push_back(b);
        const char* nl = static_cast<const char*>(std::memchr(text_.data() + b, '\n', text_.size() - b));
        if (!nl) {
            starts_.push_back(text_.size() + 1);  // the last line, without a line feed
            return true;
        }
        b = static_cast<size_t>(nl - text_.data()) + 1;
    }
    if (!starts_.empty()) starts_.push_back(text_.size());
    return false;
}

TextComparison compare_texts(std::string a, std::string b, const CompareOptions& opt) {
    TextComparison c;
    c.left_open_end = c.left.assign(std::move(a));
    c.right_open_end = c.right.assign(std::move(b));
    const int32_t nl = static_cast<int32_t>(c.left.size()), nr = static_cast<int32_t>(c.right.size());

    // Each line as the id of its kind: lines (or NC keys) that are the same have the same id.
    std::vector<int32_t> x(static_cast<size_t>(nl)), y(static_cast<size_t>(nr));
    uint32_t next_id = 0;
    {
        Interner ids(static_cast<size_t>(nl) + static_cast<size_t>(nr));
        const std::hash<std::string_view> hash;
        if (opt.nc) {
            // Lines are the same when their keys are; a missing last line feed does not count.
            // The key of each id is kept once, in `arena`.
            std::string arena, key;
            std::vector<size_t> at{0};  // key r is arena[at[r], at[r + 1])
            std::vector<NcWord> words;
            auto key_id = [&](std::string_view line) {
                nc_key(line, opt.tolerance, words, key);
                const uint32_t before = ids.count();
                const uint32_t id = ids.id(hash(key), static_cast<uint32_t>(at.size() - 1), [&](uint32_t r) {
                    return std::string_view(arena).substr(at[r], at[r + 1] - at[r]) == key;
                });
                if (ids.count() != before) {
                    arena += key;
                    at.push_back(arena.size());
                }
                return static_cast<int32_t>(id);
            };
            for (int32_t i = 0; i < nl; ++i) x[static_cast<size_t>(i)] = key_id(c.left[static_cast<size_t>(i)]);
            for (int32_t i = 0; i < nr; ++i) y[static_cast<size_t>(i)] = key_id(c.right[static_cast<size_t>(i)]);
        } else {
            // A last line without a line feed is a line of its own kind. A line is found again by
            // its number on both sides together (left first).
            const uint32_t total = static_cast<uint32_t>(nl) + static_cast<uint32_t>(nr);
            auto line_of = [&](uint32_t r) {
                return r < static_cast<uint32_t>(nl) ? c.left[r] : c.right[r - static_cast<uint32_t>(nl)];
            };
            auto open_of = [&](uint32_t r) {
                return (c.left_open_end && r + 1 == static_cast<uint32_t>(nl)) ||
                       (c.right_open_end && r + 1 == total);
            };
            for (uint32_t g = 0; g < total; ++g) {
                const std::string_view line = line_of(g);
                const bool open = open_of(g);
                const size_t h = hash(line) ^ (open ? size_t(0x9E3779B97F4A7C15ull) : 0);
                const int32_t id = static_cast<int32_t>(
                    ids.id(h, g, [&](uint32_t r) { return open_of(r) == open && line_of(r) == line; }));
                if (g < static_cast<uint32_t>(nl))
                    x[g] = id;
                else
                    y[g - static_cast<uint32_t>(nl)] = id;
            }
        }
        next_id = ids.count();
    }

    c.rows.reserve(static_cast<size_t>(std::max(nl, nr)));
    // Between two Same rows, the lines left out on each side are one run: [l0, li) on the left
    // and [r0, ri) on the right.
    int32_t li = 0, ri = 0, l0 = 0, r0 = 0;
    std::vector<NcWord> wa, wb;
    // Under NC comparison, a pair of lines whose numbers differ by no more than the tolerance (but
    // fell on both sides of a step of the key's grid) is the same.
    auto same_nc = [&](int32_t l, int32_t r) {
        if (!opt.nc) return false;
        const std::string_view sa = c.left[static_cast<size_t>(l)], sb = c.right[static_cast<size_t>(r)];
        nc_words(sa, true, wa);
        nc_words(sb, true, wb);
        if (wa.size() != wb.size()) return false;
        for (size_t i = 0; i < wa.size(); ++i)
            if (!same_word(sa, wa[i], sb, wb[i], opt.tolerance)) return false;
        return true;
    };
    auto flush = [&]() {
        const int32_t dels = li - l0, adds = ri - r0;
        if (!dels && !adds) return;
        bool open = false;
        auto open_block = [&]() {
            if (!open) c.blocks.push_back(c.rows.size());
            open = true;
        };
        const int32_t pairs = std::min(dels, adds);
        for (int32_t i = 0; i < pairs; ++i) {
            if (same_nc(l0 + i, r0 + i)) {
                c.rows.push_back({RowKind::Same, l0 + i, r0 + i});
                open = false;
                continue;
            }
            open_block();
            c.rows.push_back({RowKind::Changed, l0 + i, r0 + i});
            ++c.changed;
        }
        for (int32_t i = pairs; i < dels; ++i) {
            open_block();
            c.rows.push_back({RowKind::Removed, l0 + i, -1});
        }
        for (int32_t i = pairs; i < adds; ++i) {
            open_block();
            c.rows.push_back({RowKind::Added, -1, r0 + i});
        }
        c.removed += dels - pairs;
        c.added += adds - pairs;
        l0 = li;
        r0 = ri;
    };
    auto common = [&]() {
        flush();
        c.rows.push_back({RowKind::Same, li++, ri++});
        l0 = li;
        r0 = ri;
    };
    AnchorScratch scratch(next_id);
    // Lines of x[li, xe) against y[ri, ye): a long gap is anchored again by the lines unique
    // within it; the pieces are compared with Myers' diff (dtl for short ones, the linear-space
    // form with its cost limit for long ones).
    constexpr int32_t kHugeGap = 20000;
    constexpr size_t kSmallGap = 2000;  // lines of a piece that dtl compares
    std::function<void(int32_t, int32_t, int)> diff_gap = [&](int32_t xe, int32_t ye, int depth) {
        if (li == xe || ri == ye) {
            li = xe;
            ri = ye;
            return;
        }
        if ((xe - li) + (ye - ri) > kHugeGap && depth < 8) {
            const int32_t bl = li, br = ri;
            const std::vector<std::pair<int32_t, int32_t>> inner =
                anchors(x.data() + li, xe - li, y.data() + ri, ye - ri, scratch);
            if (!inner.empty()) {
                for (const auto& an : inner) {
                    diff_gap(bl + an.first, br + an.second, depth + 1);
                    common();
                }
                diff_gap(xe, ye, depth + 1);
                return;
            }
        }
        const int32_t gn = xe - li, gm = ye - ri;
        if (static_cast<size_t>(gn) + static_cast<size_t>(gm) > kSmallGap) {
            // Lines without a partner of their kind on the other side are certainly removed or
            // added: they are left out of the search (two unrelated texts share only a few lines
            // such as "G0 Z5."), which then runs on the rest in linear memory and bounded time.
            const int32_t* gx = x.data() + li;
            const int32_t* gy = y.data() + ri;
            for (int32_t i = 0; i < gn; ++i) scratch.nx[static_cast<size_t>(gx[i])] = 1;
            for (int32_t j = 0; j < gm; ++j) scratch.ny[static_cast<size_t>(gy[j])] = 1;
            std::vector<int32_t> ra, rb, ia, ib;  // the lines kept and where they stand in the gap
            for (int32_t i = 0; i < gn; ++i)
                if (scratch.ny[static_cast<size_t>(gx[i])]) ra.push_back(gx[i]), ia.push_back(i);
            for (int32_t j = 0; j < gm; ++j)
                if (scratch.nx[static_cast<size_t>(gy[j])]) rb.push_back(gy[j]), ib.push_back(j);
            for (int32_t i = 0; i < gn; ++i) scratch.nx[static_cast<size_t>(gx[i])] = 0;
            for (int32_t j = 0; j < gm; ++j) scratch.ny[static_cast<size_t>(gy[j])] = 0;
            std::vector<char> ca(static_cast<size_t>(gn), 0), cb(static_cast<size_t>(gm), 0);
            if (!ra.empty()) {
                Myers my(ra.data(), static_cast<int32_t>(ra.size()), rb.data(), static_cast<int32_t>(rb.size()));
                my.run();
                for (size_t k = 0; k < ia.size(); ++k) ca[static_cast<size_t>(ia[k])] = my.common_a[k];
                for (size_t k = 0; k < ib.size(); ++k) cb[static_cast<size_t>(ib[k])] = my.common_b[k];
            }
            const int32_t end_l = xe, end_r = ye;
            int32_t i = 0, j = 0;
            while (li < end_l || ri < end_r) {
                if (li < end_l && !ca[static_cast<size_t>(i)]) {
                    ++li, ++i;
                } else if (ri < end_r && !cb[static_cast<size_t>(j)]) {
                    ++ri, ++j;
                } else {
                    common();
                    ++i, ++j;
                }
            }
            return;
        }
        const std::vector<int> gx(x.begin() + li, x.begin() + xe), gy(y.begin() + ri, y.begin() + ye);
        dtl::Diff<int, std::vector<int>> diff(gx, gy);
        diff.compose();
        for (const auto& e : diff.getSes().getSequence()) {
            if (e.second.type == dtl::SES_DELETE)
                ++li;
            else if (e.second.type == dtl::SES_ADD)
                ++ri;
            else
                common();
        }
    };
    for (const auto& an : anchors(x.data(), nl, y.data(), nr, scratch)) {
        diff_gap(an.first, an.second, 0);
        common();
    }
    diff_gap(nl, nr, 0);
    flush();
    return c;
}

bool write_unified_diff(const TextComparison& c, const std::string& label_a, const std::string& label_b,
                        const std::function<bool(const char*, size_t)>& sink, int context) {
    if (c.equal()) return true;
    if (context < 0) context = 0;
    std::string out = "--- " + label_a + "\n+++ " + label_b + "\n";
    constexpr size_t kPiece = 64 * 1024;
    auto flush = [&]() {
        const bool ok = out.empty() || sink(out.data(), out.size());
        out.clear();
        return ok;
    };
    const size_t n = c.rows.size();
    // Lines of each side before row `at`, counted as the hunks go forward.
    size_t at = 0;
    long lbefore = 0, rbefore = 0;
    auto advance = [&](size_t to) {
        for (; at < to; ++at) {
            lbefore += c.rows[at].left >= 0;
            rbefore += c.rows[at].right >= 0;
        }
    };
    auto line = [&](char mark, bool left, long idx) {
        const TextLines& v = left ? c.left : c.right;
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
        advance(s);
        const long ls = lbefore, rs = rbefore;
        advance(e);
        out += "@@ -" + hunk_range(ls, lbefore - ls) + " +" + hunk_range(rs, rbefore - rs) + " @@\n";
        for (size_t i = s; i < e;) {
            if (c.rows[i].kind == RowKind::Same) {
                line(' ', true, c.rows[i].left);
                ++i;
            } else {
                size_t j = i;
                while (j < e && c.rows[j].kind != RowKind::Same) ++j;
                for (size_t k = i; k < j; ++k) {
                    if (c.rows[k].left >= 0) line('-', true, c.rows[k].left);
                    if (out.size() >= kPiece && !flush()) return false;
                }
                for (size_t k = i; k < j; ++k) {
                    if (c.rows[k].right >= 0) line('+', false, c.rows[k].right);
                    if (out.size() >= kPiece && !flush()) return false;
                }
                i = j;
            }
            if (out.size() >= kPiece && !flush()) return false;
        }
    }
    return flush();
}

std::string unified_diff(const TextComparison& c, const std::string& label_a, const std::string& label_b,
                         int context) {
    std::string all;
    write_unified_diff(
        c, label_a, label_b,
        [&](const char* p, size_t len) {
            all.append(p, len);
            return true;
        },
        context);
    return all;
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

void changed_words(std::string_view left, std::string_view right, const CompareOptions& opt,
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
