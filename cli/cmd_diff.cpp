// zovdisk diff
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/memory.h"
#include "cli/common.h"
#include "cli/program_arg.h"
#include "editor/compare.h"
#include "editor/textimport.h"

using namespace zov;

namespace zovcli {
namespace {

const char* const HELP = N_(
    "Aufruf: zovdisk diff A B [--nc] [--toleranz T]\n"
    "\n"
    "Vergleicht zwei Programme Zeile für Zeile und gibt die Unterschiede als \"unified\n"
    "diff\" aus (wie diff -u). A und B sind Programmdateien (.prog/.uprog), Textdateien\n"
    "oder PFAD::NAME, das Programm NAME auf der Diskette, dem Image oder in der\n"
    "Projektdatei PFAD, z.B. zovdisk diff a::WELLE hd.prj::WELLE\n"
    "Verglichen wird der Programmtext ohne Programmkopf; bei Textdateien gelten CR LF und\n"
    "CR als Zeilenende wie beim Importieren. Die Zeilen werden Byte für Byte ausgegeben.\n"
    "\n"
    "  --nc           NC-Sätze vergleichen: Satznummern (N...), Leerzeichen und die\n"
    "                 Schreibweise der Zahlen (X10. = X10.000 = X+10) zählen nicht\n"
    "  --toleranz T   mit --nc: Zahlen, die sich um höchstens T unterscheiden, sind gleich\n"
    "                 (Vorgabe 0.001)\n"
    "\n"
    "Rückgabewert: 0 gleich, 1 verschieden, 2 Fehler.\n");

// The text as the editor would show it; a plain text file is read as "import" reads it.
bool text_of_arg(const ProgramArg& p, std::string& text) {
    if (p.typ == 1 || p.typ == 2) {
        text = p.text();
        return true;
    }
    ImportedText t = import_text(p.data);
    if (!t.ok) {
        msg(p.label, t.error);
        return false;
    }
    text = std::move(t.text);
    return true;
}

int run_diff(const Args& a) {
    if (a.pos.size() != 2) return usage_error(_("diff braucht genau zwei Programme A und B"), "diff");
    // Two large files: what is freed on the way (each file's bytes) goes back at once, so the
    // peak is that of the comparison, not the sum of every buffer ever used.
    give_back_freed_memory();
    ProgramArg left, right;
    std::string ta, tb;
    // Every failure here is exit status 2: 1 means "different".
    // Each file's bytes go as soon as its text is made: two large files are held once, not twice.
    if (!load_program_arg(a.pos[0], left) || !text_of_arg(left, ta)) return EXIT_USAGE;
    std::vector<unsigned char>().swap(left.data);
    if (!load_program_arg(a.pos[1], right) || !text_of_arg(right, tb)) return EXIT_USAGE;
    std::vector<unsigned char>().swap(right.data);
    CompareOptions opt;
    opt.nc = a.flag("nc");
    if (a.has("toleranz")) {
        const std::string t = a.value("toleranz");
        double v = -1;
        char* end = nullptr;
        errno = 0;
        if (!t.empty()) v = std::strtod(t.c_str(), &end);
        if (t.empty() || errno || !end || *end || !(v >= 0 && v <= 1000))
            return usage_error(_("--toleranz braucht eine Zahl von 0 bis 1000"), "diff");
        if (!opt.nc) return usage_error(_("--toleranz gilt nur mit --nc"), "diff");
        opt.tolerance = v;
    }
    // The comparison keeps the texts (moved, not copied); the diff goes out in pieces as it is made.
    const TextComparison c = compare_texts(std::move(ta), std::move(tb), opt);
    if (c.equal()) return EXIT_OK;
    const bool written = write_unified_diff(c, a.pos[0], a.pos[1], [](const char* p, size_t n) {
        return std::fwrite(p, 1, n, stdout) == n;
    });
    // Output that did not arrive (a full disk, a closed pipe) is an error, not "different".
    // (main says so when it finds the stream's error).
    return written && std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_FAIL : EXIT_USAGE;
}

const Register reg({"diff", run_diff, "--nc --toleranz=", HELP, N_("diff A B [--nc [--toleranz T]]"), N_("Zwei Programme vergleichen (auch PFAD::NAME)"),
                    102});

}  // namespace
}  // namespace zovcli
