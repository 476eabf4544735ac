// Opening a project container from arbitrary bytes. Whatever is accepted must survive being
// written again: encoding the decoded store and decoding that gives the same store, and a
// second encoding gives the same bytes.
#include "fuzz/fuzz_check.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "project/container.h"

namespace {

bool same(const zov::Container& a, const zov::Container& b) {
    if (a.projektname != b.projektname || a.entries.size() != b.entries.size()) return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const zov::ContainerEntry& x = a.entries[i];
        const zov::ContainerEntry& y = b.entries[i];
        if (x.name != y.name || x.typ != y.typ || x.data != y.data) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zov::Container c;
    const zov::ContainerError e = zov::decode_container(data, size, c);
    if (e != zov::ContainerError::None) {
        check(c.entries.empty());
        return 0;
    }
    check(c.projektname.size() <= zov::kMaxProjectName);
    size_t total = 0;
    for (const zov::ContainerEntry& x : c.entries) {
        check(x.name.size() <= zov::kMaxEntryName);
        total += x.data.size();
    }
    check(total <= size);  // file bytes come from the input; nothing is invented

    const std::vector<unsigned char> once = zov::encode_container(c);
    check(!once.empty());
    zov::Container back;
    check(zov::decode_container(once.data(), once.size(), back) == zov::ContainerError::None);
    const std::vector<unsigned char> twice = zov::encode_container(back);
    check(twice == once);
    zov::Container again;
    check(zov::decode_container(twice.data(), twice.size(), again) == zov::ContainerError::None);
    check(same(back, again));
    return 0;
}
