#pragma once
// The shared layer of zovdisk's commands: the command table, the command line, messages and
// the output of program files.
//
// - A command is one row of the table: {name, run, options, help} plus its line in the command
//   list of `zovdisk --help`. Each command file registers its own row with `Register`, so adding
//   a command is adding one file; `main`, `--help` and the tests read the same table.
// - Options may stand anywhere after the command; "--" ends them. A command names the options it
//   takes in `options` (e.g. "-o= -f", "--size= -f"; "=" marks an option with a value); an option
//   another command takes is refused as not fitting, any other as unknown (exit 2).
// - Messages go to stderr as one line "zovdisk: SUBJECT: TEXT". Exit status: 0 success, 1 the
//   operation failed (or `check` found problems), 2 wrong usage.
// - A group (e.g. `prj`) has subcommands of its own, each a row like a command.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "app/i18n_mark.h"

namespace zovcli {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAIL = 1;
constexpr int EXIT_USAGE = 2;

// Written sectors are read back from the medium and compared unless --no-verify was given.
extern bool verify_writes;

// ---- the command line -------------------------------------------------------------------------

struct Args {
    std::vector<std::string> pos;               // positional arguments in order
    std::set<std::string> flags;                // options without a value that were given ("l", "f")
    std::map<std::string, std::string> values;  // options with a value ("o", "size")
    bool help = false;                          // --help or -h

    bool flag(const std::string& name) const { return flags.count(name) != 0; }
    bool has(const std::string& name) const { return values.count(name) != 0; }
    // The value of an option, "" when it was not given.
    std::string value(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

struct Command;
using RunFn = int (*)(const Args&);

struct Command {
    const char* name;                // "ls"
    RunFn run;                       // nullptr for a group
    const char* options;             // options it takes: "-l", "-o= -f", "--size= -f", "" for none
    const char* help;                // text of `zovdisk NAME --help`
    const char* usage;               // left column of the command list in `zovdisk --help`
    const char* summary;             // right column
    int order;                       // place in the command list (then by name)
    std::vector<Command> subs = {};  // subcommands of a group, in the order they are named
};

// Adds a command to the table; a file-scope `Register` object in each command file does it.
struct Register {
    explicit Register(Command c);
};

// The table, in list order.
const std::vector<Command>& commands();
const Command* find_command(const std::string& name);

// Parses argv[first..] with the options `c` takes. false with `err` set on wrong usage.
bool parse_args(int argc, char** argv, int first, const Command& c, Args& a, std::string& err);

// Runs the command named in argv[first - 1] (with its arguments from argv[first]) and returns
// its exit status; groups pick their subcommand from argv[first].
int run_command(const Command& c, int argc, char** argv, int first);

// ---- messages ---------------------------------------------------------------------------------

// One line on stderr: "zovdisk: SUBJECT: TEXT" ("zovdisk: TEXT" without subject).
void msg(const std::string& subject, const std::string& text);
// Message with a pointer to the help; returns EXIT_USAGE.
int usage_error(const std::string& text, const std::string& command = "");
std::string fmt_int(long long v);

// A message filled in: each "%s" of `format` (a translated text, `_("...")`) takes the next
// argument (text or number) in order, "%%" is "%". Missing arguments leave nothing, extra ones
// are dropped, so a translation can never read past them.
std::string fill_in(const char* format, const std::vector<std::string>& args);
inline std::string fill_arg(const std::string& s) { return s; }
inline std::string fill_arg(const char* s) { return s ? s : ""; }
std::string fill_arg(char c) = delete;
template <typename N, typename = typename std::enable_if<std::is_integral<N>::value>::type>
std::string fill_arg(N n) {
    return std::to_string(n);
}
template <typename... A>
std::string tf(const char* format, const A&... a) {
    return fill_in(format, {fill_arg(a)...});
}
// Text as it may reach the terminal (paths, the user's words, the tool's own UTF-8 texts and
// names made readable by latin1_shown): in the terminal's encoding (UTF-8, or Latin-1 where the
// locale names it), with every C0 control, DEL, C1 control (U+0080..U+009F, also written as
// UTF-8) and byte that the terminal cannot show as \xNN, so no escape sequence reaches it raw.
std::string printable(const std::string& s);
// A name from a disk, a store or a project (Latin-1 bytes) as UTF-8 text: umlauts as characters,
// every C0 control, DEL and C1 control (0x80..0x9F) as \xNN. Safe to put into a message.
std::string latin1_shown(const std::string& name);
// The same, ready for the terminal: printable(latin1_shown(name)).
std::string shown_name(const std::string& name);
// `shown` filled with spaces to `width` characters (a UTF-8 character counts once).
std::string pad_shown(const std::string& shown, size_t width);
// ": REASON" or "" when there is no reason.
std::string reason(const std::string& err);

// The value of a top-level key of the program's configuration file ($XDG_CONFIG_HOME or
// ~/.config, "Zov Floppy.conf"); false when the key is not there.
bool config_value(const std::string& key, std::string& value);

// ---- names and program files ------------------------------------------------------------------

const char* type_word(char typ);     // "Programm", "Unterprogramm", "unbekannt"
const char* extension_of(char typ);  // ".uprog" for 2, ".prog" otherwise

// A program file given on the command line, checked for name, type and readability.
struct InputFile {
    std::string path, name;
    char typ = 1;
    std::vector<unsigned char> data;
};

// Name from the file name (base name without extension, upper-cased, name rule), type from
// the extension, bytes from the file. false after a message naming the file.
// Only a regular file of at most `max_bytes` is read (checked before reading).
bool load_input_file(const std::string& path, InputFile& out, size_t max_bytes);
// Loads every path; false after messages when one of them is refused or two share a name.
bool load_input_files(const std::vector<std::string>& paths, std::vector<InputFile>& out, size_t max_bytes);

// Exact match first, then the upper-cased form of what the user typed.
std::string wanted_name(const std::string& typed, const std::set<std::string>& present);
// The names to remove (`typed`, as wanted_name finds them among `present`) into `gone`; false
// after a message naming `source` for each name that is not there (then nothing is removed).
bool names_to_remove(const std::string& source, const std::vector<std::string>& typed,
                     const std::set<std::string>& present, std::set<std::string>& gone);

// Writes an output file named on the command line through `write` (which writes the file at
// the path it is given and reports its own failures). Something already there (a dangling
// symbolic link included) is replaced only with `force`, else refused with a message; a
// symbolic link is replaced itself (a new file beside it, renamed over it), never written
// through. false when refused or `write` failed.
bool write_output(const std::string& path, bool force, const std::function<bool(const std::string&)>& write);

struct OutFile {
    std::string name;
    char typ;
    const std::vector<unsigned char>* data;
};

// Writes the chosen files (all when `names` is empty) into `dir` as NAME.prog / NAME.uprog.
// Every target is checked first (usable name, no collision, no existing file without
// `force`), so on a foreseeable problem nothing is written.
int extract_files(const std::string& source, const std::vector<OutFile>& all,
                  const std::vector<std::string>& names, const std::string& dir, bool force);

}  // namespace zovcli
