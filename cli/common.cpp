// The shared layer of zovdisk's commands: table, command line, messages, program files.
#include "cli/common.h"

#include <cstdlib>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/fileio.h"
#include "app/strutil.h"
#include "editor/progfile.h"
#include "project/namerule.h"

using namespace zov;

namespace zovcli {

bool verify_writes = true;

namespace {

// How the terminal (the locale of the process) takes bytes above 0x7F.
enum class TermCode { Utf8, Latin1, Ascii };

TermCode term_code() {
    static const TermCode code = [] {
        // The locale's character set without making it the process's locale (which would change
        // what the character functions do to names).
        locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (!loc) return TermCode::Utf8;
        std::string cs = nl_langinfo_l(CODESET, loc);
        freelocale(loc);
        for (char& c : cs) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (cs == "ISO-8859-1" || cs == "ISO-8859-15" || cs == "CP1252") return TermCode::Latin1;
        // No character set named (C, POSIX): terminals of today take UTF-8.
        if (cs == "UTF-8" || cs == "ANSI_X3.4-1968" || cs == "ASCII") return TermCode::Utf8;
        return TermCode::Ascii;
    }();
    return code;
}

void escape_byte(std::string& out, unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
}

bool is_control(unsigned long cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

std::string printable(const std::string& s) {
    // Most names are plain ASCII: nothing to escape.
    if (std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return s;
    const TermCode code = term_code();
    std::string out;
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned long cp = 0;
        const size_t len = utf8_sequence(reinterpret_cast<const unsigned char*>(s.data()) + i, n - i, &cp);
        const bool ok = len != 0;
        if (ok && !is_control(cp)) {
            // A character: as it stands for a UTF-8 terminal, as its byte for a Latin-1 one.
            if (code == TermCode::Utf8 || len == 1)
                out.append(s, i, len);
            else if (code == TermCode::Latin1 && cp <= 0xFF)
                out += static_cast<char>(cp);
            else
                for (size_t k = 0; k < len; ++k) escape_byte(out, static_cast<unsigned char>(s[i + k]));
            i += len;
            continue;
        }
        // A byte that is no UTF-8 character: a character of its own for a Latin-1 terminal
        // (a path of a Latin-1 system), else escaped; controls (C0, DEL, C1) always escaped.
        if (code == TermCode::Latin1 && c >= 0xA0)
            out += static_cast<char>(c);
        else
            escape_byte(out, c);
        ++i;
    }
    return out;
}

std::string latin1_shown(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        if (is_control(c))
            escape_byte(out, c);
        else
            append_latin1_as_utf8(out, c);
    }
    return out;
}

std::string shown_name(const std::string& name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return name;
    return printable(latin1_shown(name));
}

std::string pad_shown(const std::string& shown, size_t width) {
    size_t chars = 0;
    for (unsigned char c : shown) chars += (c & 0xC0) != 0x80 || term_code() != TermCode::Utf8;
    return chars >= width ? shown : shown + std::string(width - chars, ' ');
}

// ---- the command table ------------------------------------------------------------------------

namespace {

std::vector<Command>& table() {
    static std::vector<Command> t;
    return t;
}

struct OptionDef {
    std::string key;  // "l", "o", "size"
    bool is_long;     // written "--key" (else "-k")
    bool has_value;
};

std::vector<OptionDef> options_of(const char* list) {
    std::vector<OptionDef> out;
    std::string s = list ? list : "";
    size_t i = 0;
    while (i < s.size()) {
        size_t end = s.find(' ', i);
        if (end == std::string::npos) end = s.size();
        std::string tok = s.substr(i, end - i);
        i = end + 1;
        if (tok.size() < 2 || tok[0] != '-') continue;
        OptionDef o;
        o.is_long = tok.compare(0, 2, "--") == 0;
        o.has_value = tok.back() == '=';
        if (o.has_value) tok.pop_back();
        o.key = tok.substr(o.is_long ? 2 : 1);
        out.push_back(o);
    }
    return out;
}

// Every option some command takes: an option of another command "does not fit", any other
// is unknown.
void collect_options(const Command& c, std::vector<OptionDef>& all) {
    for (const OptionDef& o : options_of(c.options)) all.push_back(o);
    for (const Command& s : c.subs) collect_options(s, all);
}

const OptionDef* find_option(const std::vector<OptionDef>& v, const std::string& key, bool is_long) {
    for (const OptionDef& o : v)
        if (o.key == key && o.is_long == is_long) return &o;
    return nullptr;
}

bool is_help(const std::string& s) { return s == "--help" || s == "-h"; }

// "ls, get, put oder rm"
std::string name_list(const std::vector<Command>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += i + 1 == v.size() ? _(" oder ") : ", ";
        out += v[i].name;
    }
    return out;
}

}  // namespace

Register::Register(Command c) {
    std::vector<Command>& t = table();
    t.push_back(std::move(c));
    std::stable_sort(t.begin(), t.end(), [](const Command& a, const Command& b) {
        return a.order != b.order ? a.order < b.order : std::string(a.name) < b.name;
    });
}

const std::vector<Command>& commands() { return table(); }

const Command* find_command(const std::string& name) {
    for (const Command& c : table())
        if (name == c.name) return &c;
    return nullptr;
}

bool parse_args(int argc, char** argv, int first, const Command& c, Args& a, std::string& err) {
    const std::vector<OptionDef> allowed = options_of(c.options);
    std::vector<OptionDef> known;
    for (const Command& k : table()) collect_options(k, known);
    bool options = true;
    for (int i = first; i < argc; ++i) {
        std::string s = argv[i];
        if (options && s == "--") {
            options = false;
            continue;
        }
        if (options && is_help(s)) {
            a.help = true;
            continue;
        }
        if (options && s.size() > 1 && s[0] == '-') {
            // "--key", "--key=VALUE", "-k", "-kVALUE" (the last only for options with a value)
            const bool is_long = s.compare(0, 2, "--") == 0;
            std::string key, value;
            bool has_value = false;
            if (is_long) {
                size_t eq = s.find('=');
                key = s.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
                if (eq != std::string::npos) {
                    value = s.substr(eq + 1);
                    has_value = true;
                }
            } else {
                key = s.substr(1, 1);
                if (s.size() > 2) {
                    value = s.substr(2);
                    has_value = true;
                }
            }
            // The command's own definition first: two commands may take one name differently
            // (stick prepare --slots N, print --slots).
            const OptionDef* def = find_option(allowed, key, is_long);
            if (!def) def = find_option(known, key, is_long);
            if (!def || (has_value && !def->has_value)) {
                err = tf(_("Unbekannte Option %s"), s);
                return false;
            }
            if (!find_option(allowed, key, is_long)) {
                err = tf(_("Option %s passt nicht zu diesem Befehl"), s);
                return false;
            }
            if (!def->has_value) {
                a.flags.insert(key);
                continue;
            }
            if (!has_value) {
                if (i + 1 >= argc) {
                    err = tf(_("Option %s braucht einen Wert"), s);
                    return false;
                }
                value = argv[++i];
            }
            a.values[key] = value;
            continue;
        }
        a.pos.push_back(s);
    }
    return true;
}

int run_command(const Command& c, int argc, char** argv, int first) {
    const Command* run = &c;
    if (!c.subs.empty()) {
        if (argc <= first) return usage_error(tf(_("%s braucht %s"), c.name, name_list(c.subs)), c.name);
        std::string sub = argv[first];
        if (is_help(sub)) {
            std::fputs(zov::tr(c.help), stdout);
            return EXIT_OK;
        }
        run = nullptr;
        for (const Command& s : c.subs)
            if (sub == s.name) run = &s;
        if (!run) return usage_error(tf(_("Unbekannter %s-Befehl \"%s\""), c.name, sub), c.name);
        ++first;
    }
    Args a;
    std::string err;
    if (!parse_args(argc, argv, first, *run, a, err)) return usage_error(err, c.name);
    if (a.help) {
        std::fputs(zov::tr(c.help), stdout);
        return EXIT_OK;
    }
    return run->run(a);
}

// ---- messages ---------------------------------------------------------------------------------

void msg(const std::string& subject, const std::string& text) {
    // Names from disks, stores and folders may hold control bytes: none reaches the terminal raw.
    if (subject.empty())
        std::fprintf(stderr, "zovdisk: %s\n", printable(text).c_str());
    else
        std::fprintf(stderr, "zovdisk: %s: %s\n", printable(subject).c_str(), printable(text).c_str());
}

int usage_error(const std::string& text, const std::string& command) {
    std::string hilfe = command.empty() ? "zovdisk --help" : "zovdisk " + command + " --help";
    msg("", tf(_("%s (Hilfe: %s)"), text, hilfe));
    return EXIT_USAGE;
}

std::string fmt_int(long long v) { return std::to_string(v); }

std::string fill_in(const char* format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (const char* s = format ? format : ""; *s; ++s) {
        if (s[0] == '%' && s[1] == 's') {
            if (next < args.size()) out += args[next];
            ++next;
            ++s;
        } else if (s[0] == '%' && s[1] == '%') {
            out += '%';
            ++s;
        } else {
            out += *s;
        }
    }
    return out;
}

std::string reason(const std::string& err) { return err.empty() ? std::string() : ": " + err; }

// ---- names and program files ------------------------------------------------------------------

const char* type_word(char typ) {
    if (typ == 1) return "Programm";
    if (typ == 2) return "Unterprogramm";
    return "unbekannt";
}

const char* extension_of(char typ) { return typ == 2 ? ".uprog" : ".prog"; }

namespace {

// A name from a disk or a project may hold any byte; it becomes part of a file name only when
// it cannot leave the target directory or hide in control characters.
// A dangling symbolic link counts as an existing file: writing there would create its target.
bool exists_as_link_or_file(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A name beside `path` that nothing has, for a file that will be renamed to `path`.
bool fresh_name_beside(const std::string& path, std::string& fresh, std::string* err) {
    struct stat st;
    for (int i = 0; i <= 100; ++i) {
        fresh = join_path(dir_name(path), "." + base_name(path) + ".zovdisk-" + std::to_string(getpid()) +
                                              "-" + std::to_string(i));
        if (lstat(fresh.c_str(), &st) != 0 && errno == ENOENT) return true;
    }
    if (err) *err = _("kein freier Name für die temporäre Datei");
    return false;
}

// Writes `data` as `path` (temporary file, flush, rename); a symbolic link at `path` is replaced
// itself, never written through, so an extracted file cannot land outside the target folder.
bool write_replacing_link(const std::string& path, const void* data, size_t len, std::string* err) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return write_file_atomic(path, data, len, err);
    // The atomic writer follows links: it writes a fresh name beside the link, which is then
    // renamed over the link.
    std::string fresh;
    if (!fresh_name_beside(path, fresh, err)) return false;
    if (!write_file_atomic(fresh, data, len, err)) return false;
    if (rename(fresh.c_str(), path.c_str()) != 0) {
        if (err) *err = io_reason(errno);
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

bool usable_as_file_name(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

namespace {

// The name rule's message for a name from the command line: a character the rule refuses is
// shown whole when the name is UTF-8 (as the terminal typed it), not as its first byte.
std::string command_line_name_problem(const std::string& name) {
    Problem problem = name_rule(name);
    // The rule names the first byte it refuses; only a byte of a multi-byte character is widened.
    size_t i = 0;
    while (i < name.size() && static_cast<unsigned char>(name[i]) < 0x80) ++i;
    if (problem.code == Msg::NameBadChar && i < name.size() && problem.args[0].text == name.substr(i, 1)) {
        unsigned long cp = 0;
        const size_t len =
            utf8_sequence(reinterpret_cast<const unsigned char*>(name.data()) + i, name.size() - i, &cp);
        if (len != 0) problem.args[0] = Arg::words(name.substr(i, len));
    }
    return message(problem);
}

}  // namespace

bool load_input_file(const std::string& path, InputFile& out, size_t max_bytes) {
    out.path = path;
    // The extension must be exactly "prog" or "uprog" after the last dot.
    std::string base = base_name(path);
    size_t dot = base.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : base.substr(dot + 1);
    NameType nt = ext == "prog" || ext == "uprog" ? type_from_name(ext) : NameType::Unknown;
    if (nt == NameType::Unknown) {
        msg(path, _("Unbekannte Dateiendung, nur .prog (Programm) und .uprog (Unterprogramm) sind erlaubt"));
        return false;
    }
    out.typ = nt == NameType::Subprogram ? 2 : 1;
    std::string name = base.substr(0, dot);
    upper_ascii(name);
    std::string problem = command_line_name_problem(name);
    if (!problem.empty()) {
        msg(path, tf(_("Name \"%s\" abgelehnt: %s"), name, problem));
        return false;
    }
    out.name = name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) > max_bytes) {
        msg(path, tf(_("Datei ist zu gross (%s Bytes, höchstens %s)"), fmt_int(st.st_size),
                     fmt_int(static_cast<long long>(max_bytes))));
        return false;
    }
    std::string err;
    if (!read_file(path, out.data, &err, max_bytes)) {
        msg(path, _("Datei kann nicht gelesen werden") + reason(err));
        return false;
    }
    return true;
}

bool load_input_files(const std::vector<std::string>& paths, std::vector<InputFile>& out, size_t max_bytes) {
    bool ok = true;
    for (const std::string& p : paths) {
        InputFile f;
        if (load_input_file(p, f, max_bytes))
            out.push_back(std::move(f));
        else
            ok = false;
    }
    if (!ok) return false;
    // Files named twice on one command line would silently replace each other.
    std::map<std::string, std::string> seen;
    for (const InputFile& f : out) {
        auto it = seen.find(f.name);
        if (it != seen.end()) {
            msg(f.path, tf(_("Name %s ist schon durch %s vergeben"), f.name, it->second));
            ok = false;
        } else {
            seen[f.name] = f.path;
        }
    }
    return ok;
}

std::string wanted_name(const std::string& typed, const std::set<std::string>& present) {
    if (present.count(typed)) return typed;
    std::string up = typed;
    upper_ascii(up);
    return up;
}

bool names_to_remove(const std::string& source, const std::vector<std::string>& typed,
                     const std::set<std::string>& present, std::set<std::string>& gone) {
    bool ok = true;
    for (const std::string& t : typed) {
        std::string n = wanted_name(t, present);
        if (!present.count(n)) {
            msg(source, tf(_("Datei %s nicht gefunden; nichts wurde gelöscht"), n));
            ok = false;
        }
        gone.insert(n);
    }
    return ok;
}

bool write_output(const std::string& path, bool force, const std::function<bool(const std::string&)>& write) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return write(path);
    if (!force) {
        msg(path, _("Datei ist schon vorhanden (-f ersetzt sie)"));
        return false;
    }
    if (!S_ISLNK(st.st_mode)) return write(path);
    std::string fresh, err;
    if (!fresh_name_beside(path, fresh, &err)) {
        msg(path, _("Datei kann nicht geschrieben werden") + reason(err));
        return false;
    }
    if (!write(fresh)) {
        unlink(fresh.c_str());
        return false;
    }
    if (rename(fresh.c_str(), path.c_str()) != 0) {
        msg(path, _("Datei kann nicht geschrieben werden") + reason(io_reason(errno)));
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

int extract_files(const std::string& source, const std::vector<OutFile>& all,
                  const std::vector<std::string>& names, const std::string& dir, bool force) {
    std::vector<const OutFile*> chosen;
    bool ok = true;
    if (names.empty()) {
        for (const OutFile& f : all) chosen.push_back(&f);
    } else {
        std::set<std::string> present;
        for (const OutFile& f : all) present.insert(f.name);
        std::set<std::string> done;
        for (const std::string& typed : names) {
            std::string n = wanted_name(typed, present);
            if (!present.count(n)) {
                msg(source, tf(_("Datei %s nicht gefunden"), n));
                ok = false;
                continue;
            }
            if (!done.insert(n).second) continue;
            for (const OutFile& f : all)
                if (f.name == n) chosen.push_back(&f);
        }
    }
    if (!dir.empty()) {
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            msg(dir, _("Verzeichnis nicht gefunden"));
            return EXIT_FAIL;
        }
    }
    std::set<std::string> targets;
    std::vector<std::string> paths;
    for (const OutFile* f : chosen) {
        if (!usable_as_file_name(f->name)) {
            msg(source, tf(_("Name \"%s\" kann nicht als Dateiname verwendet werden"), f->name));
            ok = false;
            paths.push_back("");
            continue;
        }
        std::string p = join_path(dir, f->name + extension_of(f->typ));
        if (!targets.insert(p).second && !force) {
            msg(p, tf(_("Name %s kommt mehrfach vor; mit -f überschreibt die spätere Datei die frühere"),
                      f->name));
            ok = false;
        } else if (!force && exists_as_link_or_file(p)) {
            msg(p, _("Datei existiert bereits (mit -f überschreiben)"));
            ok = false;
        }
        paths.push_back(p);
    }
    if (!ok) return EXIT_FAIL;
    for (size_t i = 0; i < chosen.size(); ++i) {
        std::string err;
        const std::vector<unsigned char>& d = *chosen[i]->data;
        if (!write_replacing_link(paths[i], d.data(), d.size(), &err)) {
            msg(paths[i], _("Datei kann nicht geschrieben werden") + reason(err));
            return EXIT_FAIL;
        }
    }
    return EXIT_OK;
}

// The value of a top-level key of the program's configuration file, as the toolkit's file
// configuration writes it (quotes around values with outer spaces, backslash escapes).
bool config_value(const std::string& key, std::string& value) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string path;
    if (xdg && *xdg)
        path = std::string(xdg) + "/Zov Floppy.conf";
    else if (home && *home)
        path = std::string(home) + "/.config/Zov Floppy.conf";
    else
        return false;
    // Only a regular file of sensible size is read (a FIFO there does not make a command wait).
    std::vector<unsigned char> bytes;
    if (!read_file(path, bytes, nullptr, size_t(4) << 20)) return false;
    std::istringstream f(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line[0] == '[') return false;  // groups follow; flat keys come first
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        value.clear();
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size()) {
                const char c = v[++i];
                value += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            } else {
                value += v[i];
            }
        }
        return true;
    }
    return false;
}

}  // namespace zovcli
