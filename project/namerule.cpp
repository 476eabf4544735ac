#include "project/namerule.h"

#include "app/strutil.h"

namespace zov {

namespace {
bool allowed(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_'; }
}  // namespace

std::string name_problem(const std::string& name) {
    std::string problem;
    if (name.empty()) problem = "Der Name muss mindestens ein Zeichen lang sein!";
    if (name.size() > 11) problem = "Der Name ist zu lang! (" + std::to_string(name.size()) + " Zeichen)";
    for (unsigned char c : name) {
        if (!allowed(c)) {
            problem = "Der Name enthält das Ungültige Zeichen \"";
            problem += static_cast<char>(c);
            problem += "\"!";
            break;
        }
    }
    return problem;
}

void upper_ascii(std::string& s) {
    for (char& c : s) c = upper_ascii(c);
}

void upper_ascii(char* s) {
    if (!s) return;
    for (; *s; ++s) *s = upper_ascii(*s);
}

}  // namespace zov
