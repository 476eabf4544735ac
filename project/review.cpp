/*
 * Works in two passes. The first looks each disk program up in the store and collects its name;
 * the second walks the store and adds the entries whose names were not collected.
 */
#include "project/review.h"

#include <set>

namespace zov {

bool review_disk(const std::vector<ReviewProgram>& disk, Store& hd, std::vector<ReviewRow>& out, std::string* err) {
    out.clear();
    std::set<std::string> on_disk;
    for (const ReviewProgram& p : disk) {
        on_disk.insert(p.name);
        ReviewRow r{p.name, p.typ, ReviewKind::New};
        const int i = hd.find(p.name);
        if (i >= 0) {
            const std::vector<unsigned char>* b = hd.bytes(static_cast<size_t>(i), err);
            // A store program that cannot be read ends the review at once; out then keeps the rows
            // made so far.
            if (!b) return false;
            // Equal bytes under another type still count as Different.
            const bool same = hd.entries[static_cast<size_t>(i)].typ == p.typ && *b == *p.data;
            r.kind = same ? ReviewKind::Same : ReviewKind::Different;
        }
        out.push_back(std::move(r));
    }
    for (const StoreEntry& e : hd.entries)
        if (!on_disk.count(e.name)) out.push_back(ReviewRow{e.name, e.typ, ReviewKind::OnlyHd});
    return true;
}

const char* review_word(ReviewKind k) {
    switch (k) {
        case ReviewKind::Same:
            return "gleich";
        case ReviewKind::Different:
            return "verschieden";
        case ReviewKind::New:
            return "neu";
        case ReviewKind::OnlyHd:
            break;
    }
    return "nicht auf der Diskette";
}

}  // namespace zov
