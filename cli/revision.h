#pragma once
// Programs of a project file's history on zovdisk's command line: "NAME@N" is revision N of the
// program NAME (NAME@1 its first), wherever a program of a project file is named.
#include <string>
#include <vector>

#include "project/history.h"

namespace zovcli {

// Revision N of NAME (as written, else upper-cased) in the history of `project`; false after a
// message naming the project file.
bool load_revision(const std::string& project, const std::string& name, long n, zov::Revision& rev,
                   std::vector<unsigned char>& data);

}  // namespace zovcli
