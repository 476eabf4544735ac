// zovdisk renumber
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/fileio.h"
#include "cli/common.h"
#include "editor/progfile.h"
#include "editor/renumber.h"

using namespace zov;

namespace zovcli {
namespace {

// Renumbers or removes the N numbers in one program file and writes the file back under its own
// name. The options are checked first, then the bytes are read and parsed, and only the program
// text goes to renumber(). The new text is put into a copy of the parsed program, which supplies
// the rest of the file. Every refusal comes before the write, so a rejected option, file or text
// leaves the file as it was.
const char* const HELP = N_(
// xgettext:no-c-format
    "Aufruf: zovdisk renumber DATEI [--start N] [--step N] [--all|--remove] [--targets]\n"
    "\n"
    "Nummeriert die Satznummern (N am Zeilenanfang) einer Programmdatei (.prog/.uprog) neu.\n"
    "Alles andere auf jeder Zeile bleibt Byte für Byte, der Programmkopf bleibt wie er ist;\n"
    "die Datei wird über eine temporäre Datei geschrieben. Satznummern, auf die ein Sprung\n"
    "zeigt (GOTO, GOTOF, GOTOB, GOTOC, M99 P), bleiben, und keine andere Zeile bekommt ihre\n"
    "Nummer; sie werden genannt.\n"
    "\n"
    "  --start N   erste Nummer (Vorgabe 10)\n"
    "  --step N    Schrittweite (Vorgabe 10)\n"
    "  --all       jede Zeile nummerieren, die nicht leer, eine %-Zeile oder nur Kommentar\n"
    "              ((...) oder ;...) ist\n"
    "              (Vorgabe: nur Zeilen, die schon eine Nummer haben)\n"
    "  --remove    alle Satznummern entfernen (Sprungziele bleiben)\n"
    "  --targets   auch Sprungziele neu nummerieren und die Sprünge anpassen\n");

// Succeeds without touching v when the option is absent, so the default in RenumberOptions stands.
// Otherwise the whole value must be a number: "10" gives 10, "10x" fails because end stops at the
// x, and an empty value needs its own test because end would then already point at the terminating
// zero.
bool number_option(const Args& a, const char* name, long long& v) {
    if (!a.has(name)) return true;
    const std::string s = a.value(name);
    char* end = nullptr;
    // strtoll() sets errno when a number is out of range but does not clear it on success, so an
    // old error would make a good number fail.
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && *end == 0 && errno == 0;
}

int run_renumber(const Args& a) {
    if (a.pos.size() != 1) return usage_error(_("renumber braucht genau eine DATEI"), "renumber");
    const std::string& path = a.pos[0];
    RenumberOptions o;
    // A minus sign parses without error, so the lower bound has to be tested separately; 0 is a
    // valid first number.
    if (!number_option(a, "start", o.start) || o.start < 0)
        return usage_error(_("--start erwartet eine Zahl ab 0"), "renumber");
    // A step of 0 would parse too, but the numbers would then not advance from line to line.
    if (!number_option(a, "step", o.step) || o.step < 1)
        return usage_error(_("--step erwartet eine Zahl ab 1"), "renumber");
    if (a.flag("all") && a.flag("remove"))
        return usage_error(_("--all und --remove schliessen sich aus"), "renumber");
    o.mode = a.flag("all")      ? RenumberMode::All
             : a.flag("remove") ? RenumberMode::Remove
                                : RenumberMode::Existing;
    o.targets = a.flag("targets");

    const NameType nt = type_from_name(path);
    if (nt == NameType::Unknown) {
        msg(path, _("nur .prog- und .uprog-Dateien (Textdateien erst mit \"zovdisk import\" umwandeln)"));
        return EXIT_FAIL;
    }
    // The same typ must go to the parser and to text_offset() below, since the length of the
    // header depends on it.
    const char typ = nt == NameType::Subprogram ? 2 : 1;
    std::vector<unsigned char> bytes;
    std::string err;
    if (!read_file(path, bytes, &err)) {
        msg(path, _("Datei kann nicht gelesen werden") + reason(err));
        return EXIT_FAIL;
    }
    const Program prog = Program::parse(bytes, typ);
    // A file of exactly the header length is refused as well, because no text follows the header.
    if (bytes.size() <= static_cast<size_t>(text_offset(typ))) {
        msg(path, _("Die Datei ist kürzer als ihr Programmkopf"));
        return EXIT_FAIL;
    }
    if (prog.cut) {
        // Writing back would drop what stands behind the zero byte.
        msg(path, _("Der Programmtext enthält ein Nullbyte; die Datei bleibt unverändert"));
        return EXIT_FAIL;
    }
    const std::string& text = prog.text;
    RenumberResult r = renumber(text, o);
    if (!r.error.empty()) {
        msg(path, r.error);
        return EXIT_FAIL;
    }
    const std::string kept = describe_kept(r.kept);
    // Unchanged text skips the write, so the file is not replaced for nothing; the summary below
    // is still printed.
    if (r.text != text) {
        Program renumbered = prog;
        renumbered.text = r.text;
        const std::vector<unsigned char> out = renumbered.file_bytes();
        if (!write_file_atomic(path, out.data(), out.size(), &err)) {
            msg(path, _("Datei kann nicht geschrieben werden") + reason(err));
            return EXIT_FAIL;
        }
    }
    // The line is put out in pieces, without a newline here, so that the count of adjusted jumps
    // can follow on the same line.
    std::fputs(tf(_("%s: %s Satznummern geändert"), printable(path), r.changed).c_str(), stdout);
    if (r.references) std::fputs(tf(_(", %s Sprünge angepasst"), r.references).c_str(), stdout);
    std::printf("\n");
    if (!kept.empty()) std::printf("%s\n", kept.c_str());
    return EXIT_OK;
}

const Register reg({"renumber", run_renumber, "--start= --step= --all --remove --targets", HELP,
                    N_("renumber DATEI [--start N] [--step N] [--all|--remove]"), N_("Satznummern neu nummerieren"),
                    101});

}  // namespace
}  // namespace zovcli
