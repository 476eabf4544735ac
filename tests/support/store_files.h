#pragma once
// Stores written for a test as the program writes them: records of a main program with a
// plain header, saved in one store file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/progfile.h"
#include "project/container.h"

namespace guitest {

// A main program's store record holding `text`.
inline std::vector<unsigned char> rec(const std::string& text) {
    std::string h(zov::text_offset(1), ' ');
    h[0] = '%';
    return zov::build_store_record(h.data(), static_cast<int>(h.size()), 1, text);
}

inline void writestore(const std::string& path, const std::vector<zov::ContainerEntry>& entries,
                       const std::string& project_name = std::string()) {
    zov::Container c;
    c.projektname = project_name;
    c.entries = entries;
    ASSERT_TRUE(zov::save_container(path, c));
}

}  // namespace guitest
