#pragma once
// The rule for file names inside a store: 1 to 11 characters of A-Z, 0-9 and "_".
#include <string>

#include "app/messages.h"

namespace zov {

// An empty problem when the name passes (1-11 chars of A-Z 0-9 _), else NameEmpty, NameTooLong
// (the length) or NameBadChar (the first refused byte, as a name). The checks run in that order
// and a later finding replaces an earlier one, so a long name with a bad character reports the
// character.
Problem name_rule(const std::string& name);
// The same as text: "" when the name passes, else message(name_rule(name)) with the byte as it is.
std::string name_problem(const std::string& name);

void upper_ascii(std::string& s);  // a-z -> A-Z, all other bytes unchanged
void upper_ascii(char* s);

}  // namespace zov
