// zovdisk plot
#include <cstdio>

#include "app/fileio.h"
#include "cli/common.h"
#include "cli/program_arg.h"
#include "editor/toolpath.h"

using namespace zov;

namespace zovcli {
namespace {

// Computes the tool path of one program and writes it as an SVG, as a text report, or both.
// run_plot settles the options and the output name first, then loads the program, has
// make_toolpath evaluate it once, and feeds both outputs from that one result. Problems in the
// program are always shown, either inside the report or as messages, but they do not stop the
// drawing or change the exit code. Only bad arguments, a refused output name, a failed load or a
// failed write end the command with an error.
const char* const HELP = N_(
    "Aufruf: zovdisk plot QUELLE -o AUSGABE.svg [--plane xy|xz|yz] [--axes] [-f]\n"
    "       zovdisk plot QUELLE --info\n"
    "\n"
    "Zeichnet den Werkzeugweg eines Programmes als SVG, wie die Vorschau des Programmes:\n"
    "Vorschub als <path class=\"feed\">, Eilgang als <path class=\"rapid\">, viewBox = die\n"
    "Grenzen in mm. Ausgewertet werden G0 G1 G2 G3 (I/J/K oder R), G17 G18 G19, G90 G91,\n"
    "G70/G20 G71/G21, G80, G4, G10, G28, G54-G59, G92, X Y Z und F; alle anderen Wörter\n"
    "werden gezählt und übergangen. Leerzeichen innerhalb eines Wortes (\"X 10\") zählen nicht.\n"
    "\n"
    "QUELLE ist eine .prog/.uprog Datei (jede andere Datei gilt als reiner Text) oder\n"
    "PFAD::NAME, das Programm NAME auf der Diskette / im Image PFAD oder in der\n"
    "Projektdatei PFAD (z.B. disk.img::BOHRUNG, hd.prj::TEIL1, a:::DECKEL).\n"
    "\n"
    "  -o AUSGABE.svg   SVG-Datei schreiben (\"-\" schreibt auf die Standardausgabe)\n"
    "  --plane EBENE    xy (Vorgabe), xz oder yz\n"
    "  --axes           Achsen durch den Nullpunkt und einen Maßstab mitzeichnen\n"
    "  --info           Grenzen, Weglängen, Bearbeitungszeit, Werkzeuge, nicht ausgewertete\n"
    "                   Wörter und Probleme ausgeben\n"
    "  -f               eine vorhandene AUSGABE ersetzen\n"
    "\n"
    "Sätze, die die Steuerung ablehnen würde (unlesbare Wörter, Radius zu klein, ...),\n"
    "werden mit ihrer Zeile gemeldet; gezeichnet wird trotzdem. Zahlen über ±1000000 mm\n"
    "werden gemeldet und nicht ausgeführt.\n"
    "\n"
    "Die Bearbeitungszeit rechnet Vorschub mit F, Eilgang mit dem Wert \"Eilgang\" aus den\n"
    "Einstellungen des Programmes (mm/min, Vorgabe 5000) und Verweilzeiten (G4); Beschleunigung\n"
    "zählt nicht, die wirkliche Zeit ist länger. Sind in den Einstellungen Verfahrwege\n"
    "(\"Verfahrweg X/Y/Z\") eingetragen, werden Bewegungen ausserhalb mit ihrer Zeile gemeldet.\n");

int run_plot(const Args& a) {
    if (a.pos.size() != 1) return usage_error(_("plot braucht genau eine QUELLE"), "plot");
    // Either option is enough and both may be given together; with neither there would be nothing
    // to produce.
    if (!a.has("o") && !a.flag("info"))
        return usage_error(_("plot braucht -o AUSGABE.svg oder --info"), "plot");
    View view = View::XY;
    if (a.has("plane")) {
        // Both letters must have the same case: "xz" and "XZ" are accepted, "Xz" is refused as
        // unknown.
        const std::string p = a.value("plane");
        if (p == "xy" || p == "XY")
            view = View::XY;
        else if (p == "xz" || p == "XZ")
            view = View::XZ;
        else if (p == "yz" || p == "YZ")
            view = View::YZ;
        else
            return usage_error(tf(_("Unbekannte Ebene \"%s\" (xy, xz oder yz)"), p), "plot");
    }
    const std::string out = a.value("o");
    // An explicit empty name is refused here, so from this point on an empty out means only that
    // no drawing was asked for. The later tests rely on this.
    if (a.has("o") && out.empty()) return usage_error(_("-o braucht einen Dateinamen"), "plot");
    // Refuse before any work: an existing file (perhaps a program) is only replaced with -f.
    if (!out.empty() && out != "-" && file_size(out) >= 0 && !a.flag("f")) {
        msg(out, _("Datei ist schon vorhanden (-f ersetzt sie)"));
        return EXIT_FAIL;
    }
    ProgramArg prog;
    if (!load_program_arg(a.pos[0], prog)) return EXIT_FAIL;
    // A plain text file is read where it lies, without a copy of its text; without a drawing
    // only the facts are kept, not the path.
    ToolpathOptions topt = machine_options();
    topt.keep_path = !out.empty();
    // For typ 1 and 2 the text is taken out of the program with text(). For any other typ the
    // loaded bytes themselves are the text and are passed with their length, so they need no
    // terminating zero.
    const Toolpath tp = prog.typ == 1 || prog.typ == 2
                            ? make_toolpath(prog.text(), topt)
                            : make_toolpath(reinterpret_cast<const char*>(prog.data.data()), prog.data.size(), topt);

    if (!out.empty()) {
        SvgOptions so;
        so.axes = a.flag("axes");
        // The drawing is complete in memory before the first byte is written.
        const std::string svg = toolpath_svg(tp, view, so);
        if (out == "-") {
            std::fwrite(svg.data(), 1, svg.size(), stdout);
        } else {
            std::string err;
            // A failed write returns here, so no --info report follows a drawing that does not
            // exist.
            if (!write_file_atomic(out, svg.data(), svg.size(), &err)) {
                msg(out, _("Datei kann nicht geschrieben werden") + reason(err));
                return EXIT_FAIL;
            }
        }
    }
    if (a.flag("info")) {
        // With the SVG on stdout the facts go to stderr, so that the drawing stays whole.
        FILE* to = out == "-" ? stderr : stdout;
        // fputs prints the finished line as it is, so a percent sign in a label or name cannot be
        // taken for a format.
        const auto put = [to](const std::string& line) { std::fputs(line.c_str(), to); };
        put(tf(_("Programm: %s\n"), printable(prog.label)));
        put(tf(_("Grenzen: %s\n"), limits_text(tp)));
        std::fprintf(to, "%s\n", lengths_text(tp).c_str());
        put(tf(_("Bewegungen: %s\n"), tp.moves));
        const ToolpathSummary& s = tp.summary;
        put(tf(_("Bearbeitungszeit: %s\n"), duration_text(s.time())));
        char rate[64];
        // Rounded to whole mm/min: a rate of 4999.6 is shown as 5000. The times above and below
        // are not affected by this rounding.
        std::snprintf(rate, sizeof rate, "%.0f", s.rapid_rate);
        put(tf(_("  Vorschub %s, Eilgang %s (%s mm/min), Verweilen %s; ohne Beschleunigung\n"),
               duration_text(s.feed_time), duration_text(s.rapid_time), rate, duration_text(s.dwell_time)));
        // These moves add nothing to the feed time, so the line tells the reader that the total is
        // too short.
        if (s.feed_moves_without_f)
            put(tf(_("  %s Vorschubsätze ohne F (ohne Zeit gerechnet)\n"), s.feed_moves_without_f));
        put(tf(_("Werkzeuge: %s\n"), s.tools.size()));
        for (const ToolUse& t : s.tools) std::fprintf(to, "  %s\n", printable(tool_text(t)).c_str());
        // The count appears only when some move leaves the travel range; the loop after it then
        // names each one and prints nothing for an empty list.
        if (!s.outside.empty()) put(tf(_("Ausserhalb des Verfahrwegs: %s\n"), s.outside.size()));
        for (const PathProblem& p : s.outside) std::fprintf(to, "%s\n", printable(problem_text(p)).c_str());
        const std::string ignored = ignored_text(tp);
        if (!ignored.empty()) std::fprintf(to, "%s\n", printable(ignored).c_str());
        for (const PathProblem& p : tp.problems) std::fprintf(to, "%s\n", printable(problem_text(p)).c_str());
        if (tp.truncated_line >= 0) std::fprintf(to, "%s\n", printable(truncated_text(tp)).c_str());
    } else {
        // Never silent about a program the machine would refuse.
        for (const PathProblem& p : tp.problems) msg(prog.label, problem_text(p));
        for (const PathProblem& p : tp.summary.outside) msg(prog.label, problem_text(p));
        if (tp.truncated_line >= 0) msg(prog.label, truncated_text(tp));
        // A program without a move still gets its SVG and EXIT_OK; the message explains the empty
        // picture.
        if (!tp.has_start()) msg(prog.label, _("keine Bewegung im Programm"));
    }
    return EXIT_OK;
}

// The options ending in "=" are those run_plot reads with value(); the others are plain switches
// read with flag(). A new option has to be added here in the form that matches how it is read.
const Register reg({"plot", run_plot, "-o= --plane= --info --axes -f", HELP,
                    N_("plot QUELLE -o AUS.svg [--plane xy|xz|yz] [--axes] | --info"),
                    N_("Werkzeugweg als SVG zeichnen / Grenzen"), 95});

}  // namespace
}  // namespace zovcli
