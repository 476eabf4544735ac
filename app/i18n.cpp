#include "app/i18n.h"

#include <libintl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <clocale>

namespace zov {
namespace {

const char* const DOMAIN = "zovfloppy";

std::string& lang() {
    static std::string l = "de";
    return l;
}

bool is_dir(const std::string& p) { return !p.empty() && access(p.c_str(), R_OK | X_OK) == 0; }

std::string exe_dir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string p(buf, static_cast<size_t>(n));
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The catalogue folder: the build tree's for a program started from its build, the one next to
// an installed program (../share/locale), else the folder chosen at build time.
std::string find_catalogue_dir() {
    const std::string exe = exe_dir();
#ifdef ZOV_BUILD_ROOT
    const std::string build = ZOV_BUILD_ROOT;
    if (!exe.empty() && starts_with(exe + "/", build + "/") && is_dir(build + "/locale"))
        return build + "/locale";
#endif
    if (!exe.empty() && is_dir(exe + "/../share/locale/en/LC_MESSAGES")) return exe + "/../share/locale";
#ifdef ZOV_INSTALL_LOCALEDIR
    return ZOV_INSTALL_LOCALEDIR;
#else
    return "/usr/share/locale";
#endif
}

// Whether a language list or locale name names English ("en", "en_US.UTF-8", "en:de").
bool names_english(const char* v) {
    return v && v[0] == 'e' && v[1] == 'n' && (v[2] == 0 || std::strchr("_.@:", v[2]));
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

const std::string& catalogue_dir() {
    static const std::string dir = find_catalogue_dir();
    return dir;
}

void init_translation() {
    static bool done = false;
    if (done) return;
    done = true;
    bindtextdomain(DOMAIN, catalogue_dir().c_str());
    bind_textdomain_codeset(DOMAIN, "UTF-8");
}

void use_environment_language() {
    // gettext itself reads LANGUAGE only when the messages' locale is not plain C; the choice
    // made here follows the same rule, so both agree.
    const char* loc = std::setlocale(LC_MESSAGES, "");
    if (!loc) loc = "C";
    const bool plain = std::strcmp(loc, "C") == 0 || std::strcmp(loc, "POSIX") == 0;
    const char* wanted = nullptr;
    if (!plain) wanted = env("LANGUAGE");
    if (!wanted) wanted = env("LC_ALL");
    if (!wanted) wanted = env("LC_MESSAGES");
    if (!wanted) wanted = env("LANG");
    use_language(names_english(wanted) ? "en" : "de");
}

void use_language(const std::string& code) {
    init_translation();
    lang() = code == "en" ? "en" : "de";
    // The catalogue is found through LANGUAGE; a German run finds none and keeps the source texts.
    setenv("LANGUAGE", lang().c_str(), 1);
    const char* loc = std::setlocale(LC_MESSAGES, nullptr);
    if (lang() == "en" && (!loc || std::strcmp(loc, "C") == 0 || std::strcmp(loc, "POSIX") == 0))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    // gettext caches its lookups; a changed LANGUAGE takes effect after this.
    textdomain(textdomain(nullptr));
}

const std::string& language() { return lang(); }

const char* tr(const char* german) {
    if (lang() != "en" || !german || !*german) return german;
    return dgettext(DOMAIN, german);
}

const char* trn(const char* singular, const char* plural, unsigned long n) {
    if (lang() != "en") return n == 1 ? singular : plural;
    return dngettext(DOMAIN, singular, plural, n);
}

}  // namespace zov
