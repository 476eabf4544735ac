#pragma once
// The rule for file names inside a store: 1 to 11 characters of A-Z, 0-9 and "_".
#include <string>

namespace zov {

// "" when the name passes (1-11 chars of A-Z 0-9 _), else the problem text, exactly:
// "Der Name muss mindestens ein Zeichen lang sein!", "Der Name ist zu lang! (%i Zeichen)",
// "Der Name enthält das Ungültige Zeichen \"%c\"!"  (%c is the raw byte; tests compare bytes)
// The checks run in that order and a later finding replaces an earlier one, so a long name
// with a bad character reports the character.
std::string name_problem(const std::string& name);

void upper_ascii(std::string& s);  // a-z -> A-Z, all other bytes unchanged
void upper_ascii(char* s);

}  // namespace zov
