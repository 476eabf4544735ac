#pragma once
// The review of a disk read against the HD store: for each program of the disk whether the HD
// store holds the same bytes, different bytes or no program of that name, and which programs of
// the HD store the disk does not hold. Only the HD programs that share a name with one of the
// disk's are read.
#include <string>
#include <vector>

#include "project/store.h"

namespace zov {

enum class ReviewKind { Same, Different, New, OnlyHd };

struct ReviewRow {
    std::string name;
    char typ = 1;
    ReviewKind kind = ReviewKind::Same;
};

struct ReviewProgram {
    std::string name;
    char typ;
    const std::vector<unsigned char>* data;
};

// Disk programs first (in the disk's order), then the HD programs the disk does not hold (in
// the store's order). false with `err` when an HD program cannot be read.
bool review_disk(const std::vector<ReviewProgram>& disk, Store& hd, std::vector<ReviewRow>& out,
                 std::string* err = nullptr);

// "gleich", "verschieden", "neu", "nicht auf der Diskette"
const char* review_word(ReviewKind k);

}  // namespace zov
