// zovdisk print
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/fileio.h"
#include "cli/common.h"
#include "cli/disk.h"
#include "cli/program_arg.h"
#include "disk/emulator.h"
#include "disk/stick.h"
#include "editor/printcairo.h"
#include "editor/progfile.h"
#include "editor/toolpath.h"

using namespace zov;

namespace zovcli {
namespace {

// Lays out a listing, setup sheet, disk label or slot index and writes it as a PDF. run_print
// rejects bad option combinations and an existing output file before it reads the source, then
// follows one of four branches, each of which fills a document object. write_pdf_output is the
// shared last step and sends that document to stdout or to a file. The branches with a length test
// make it before this step, so a refused print leaves an earlier PDF untouched.
const char* const HELP = N_(
    "Aufruf: zovdisk print QUELLE -o AUSGABE.pdf [--sheet] [--farbig] [--papier a4|a5|letter] [-f]\n"
    "       zovdisk print DISK --label -o AUSGABE.pdf [--etikett] [-f]\n"
    "       zovdisk print --slots ORDNER|STICK -o AUSGABE.pdf [--papier FORMAT] [-f]\n"
    "\n"
    "Druckt als PDF, ohne Bildschirm, dieselben Seiten wie \"Datei > Drucken...\" des Programmes:\n"
    "\n"
    "  (ohne Option)  das Programmlisting: Kopfzeile mit Name, Typ, Kommentar, Quelle, Datum und\n"
    "                 \"Seite N von M\", nummerierte Zeilen; zu lange Zeilen werden umbrochen und\n"
    "                 die Fortsetzung mit \xE2\x86\xAA markiert\n"
    "  --sheet        das Einrichteblatt: Werkzeugweg (Draufsicht XY, Seitenansicht XZ), Grenzen,\n"
    "                 Weglängen, Bearbeitungszeit, Werkzeuge und der Anfang des Programmes\n"
    "  --label        das Etikett einer Diskette, eines Images, eines Slots (ORDNER@N) oder aller\n"
    "                 Slots eines Emulator-Sticks (ORDNER oder STICK): Name, Typ und Größe jedes\n"
    "                 Programmes\n"
    "  --slots        das Slot-Verzeichnis eines Emulator-Sticks (ORDNER mit Images oder STICK\n"
    "                 ohne Dateisystem, Gerät oder Datei mit seiner Kopie): welches Programm auf\n"
    "                 welchem Slot liegt, für die Beschriftung des Sticks und den Ordner an der\n"
    "                 Maschine (wie zovdisk slots --list)\n"
    "\n"
    "QUELLE ist eine .prog/.uprog Datei (jede andere Datei gilt als reiner Text) oder\n"
    "PFAD::NAME, das Programm NAME auf der Diskette / im Image PFAD oder in der Projektdatei\n"
    "PFAD (z.B. disk.img::BOHRUNG, hd.prj::TEIL1, a:::DECKEL).\n"
    "\n"
    "  -o AUSGABE.pdf   PDF-Datei schreiben (\"-\" schreibt auf die Standardausgabe)\n"
    "  --papier FORMAT  a4 (Vorgabe), a5 oder letter\n"
    "  --etikett        mit --label: Seiten in der Größe eines Diskettenetiketts (70 x 70 mm)\n"
    "                   statt A4\n"
    "  --farbig         Satznummern und Kommentare in den Farben des Editors\n"
    "  -f               eine vorhandene AUSGABE ersetzen\n"
    "\n"
    "Ein Ausdruck hat höchstens 5000 Seiten; ein längerer wird abgelehnt, bevor etwas\n"
    "geschrieben wird. Die Bearbeitungszeit rechnet wie plot --info mit dem Eilgang aus den\n"
    "Einstellungen des Programmes.\n");

// Sources larger than this cannot fit into the page limit and are refused before reading.
constexpr long long kMaxPrintSource = 32LL << 20;

// Sizes are width and height in millimetres, upright. An empty word gives A4, which covers a call
// without --papier. On an unknown word out is left unchanged, so the caller must not use it after
// false.
bool paper_of(const std::string& word, PaperSize& out) {
    if (word.empty() || word == "a4" || word == "A4") out = {210, 297};
    else if (word == "a5" || word == "A5") out = {148, 210};
    else if (word == "letter" || word == "Letter") out = {215.9, 279.4};
    else return false;
    return true;
}

// Writes the PDF of `doc` to `out` ("-": standard output). false after a message.
bool write_pdf_output(const std::string& out, bool force, const PrintDocument& doc, const std::string& title) {
    if (out == "-") {
        std::string err;
        // Keeps the errno of the failed write, because later calls may change it before the
        // message is made. If it is still 0, the failure came from write_pdf itself and err holds
        // the reason.
        int e = 0;
        const bool ok = write_pdf(
            doc, title,
            [&](const unsigned char* d, size_t n) {
                if (std::fwrite(d, 1, n, stdout) == n) return true;
                e = errno;
                return false;
            },
            &err);
        if (!ok) msg("", _("Ausgabe kann nicht geschrieben werden") + reason(e ? io_reason(e) : err));
        return ok;
    }
    // Only a regular file (or a symbolic link, which is replaced itself) is ever replaced:
    // a folder, FIFO or device stays as it is, whatever -f says.
    struct stat st;
    // A name that does not exist yet makes lstat fail and passes this test.
    if (lstat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        msg(out, S_ISDIR(st.st_mode) ? _("ist ein Ordner")
                                     : _("ist keine gewöhnliche Datei (FIFO, Gerät oder Socket)"));
        return false;
    }
    // The callback writes to the path it is handed, while the messages keep naming out, the name
    // the user typed.
    return write_output(out, force, [&](const std::string& path) {
        AtomicFileWriter w;
        std::string err;
        if (!w.open(path, &err)) {
            msg(out, _("Datei kann nicht geschrieben werden") + reason(err));
            return false;
        }
        // Two separate reasons: werr for the file, err for making the PDF. A failed append also
        // makes write_pdf fail, so the message prefers werr, which holds the cause.
        std::string werr;
        const bool ok = write_pdf(
            doc, title, [&](const unsigned char* d, size_t n) { return w.append(d, n, &werr); }, &err);
        // commit is reached only after a complete PDF. If either step fails, abort gives up the
        // new file.
        if (!ok || !w.commit(&werr)) {
            w.abort();
            msg(out, _("Datei kann nicht geschrieben werden") + reason(!werr.empty() ? werr : err));
            return false;
        }
        return true;
    });
}

// The result is false in every case, so the conditional in each caller yields EXIT_FAIL once the
// message is out.
bool refuse_long(const std::string& label, long long pages) {
    msg(label,
        tf(_("zu lang zum Drucken: %s Seiten, höchstens %s"), fmt_int(pages), fmt_int(kMaxPrintPages)));
    return false;
}

// The label's disks: one disk, image or slot, or every slot of a stick's folder.
bool label_disks(const std::string& arg, std::vector<LabelDisk>& out) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as that folder.
    const bool folder = stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // A raw stick as a whole (no @N): every slot of it.
    const bool raw = !folder && stat(arg.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) &&
                     looks_like_raw_stick(arg);
    if (folder || raw) {
        std::vector<SlotInfo> slots;
        if (!stick_slots(arg, slots)) return false;
        if (slots.empty()) {
            msg(arg, _("Ordner enthält keine Diskettenimages"));
            return false;
        }
        for (const SlotInfo& s : slots) {
            LabelDisk d;
            // A raw stick has only slot numbers. In a folder the file name is added, as in "Slot 3
            // (X.img)", and a file without a slot number (negative slot) is titled by its name in
            // brackets alone.
            d.title = raw           ? tf(_("Slot %s"), s.slot)
                      : s.slot >= 0 ? tf(_("Slot %s (%s)"), s.slot, latin1_shown(s.file))
                                    : "(" + latin1_shown(s.file) + ")";
            // The order matters: the most specific reason wins, and a format is set only for a
            // slot that passed all three tests. Such a slot gets a note only when it holds no
            // programs.
            if (!s.kind.empty())
                d.note = tf(_("kein Diskettenimage (%s)"), s.kind);
            else if (!s.readable)
                d.note = _("kein Diskettenimage");
            else if (!s.floppy_typ)
                d.note = _("keine Zov Diskette");
            else {
                d.format = size_word(s.floppy_typ);
                if (s.programs.empty()) d.note = _("leer");
            }
            for (const SlotProgram& p : s.programs) d.programs.push_back({p.name, p.typ, p.size});
            out.push_back(std::move(d));
        }
        return true;
    }
    // From here on the argument is a single disk, image or slot, and it yields exactly one label.
    if (!slot_arg_usable(arg)) return false;
    Disk disk;
    if (!disk.open(arg, false) || !disk.recognise()) return false;
    ReadResult r;
    if (!read_whole(disk, r)) return false;
    // Read problems are reported but do not stop the label; it lists the programs that were read.
    for (const ReadProblem& p : r.problems) msg(arg, problem_text(p));
    LabelDisk d;
    d.title = _("Zov Diskette");
    d.format = size_word(disk.typ);
    if (r.disk_files.empty()) d.note = _("leer");
    for (const DiskFile& f : r.disk_files) d.programs.push_back({f.name, f.typ, f.data.size()});
    out.push_back(std::move(d));
    return true;
}

int run_print(const Args& a) {
    if (a.pos.size() != 1)
        return usage_error(a.flag("slots")   ? _("print --slots braucht genau einen ORDNER oder STICK")
                           : a.flag("label") ? _("print --label braucht genau eine DISK")
                                             : _("print braucht genau eine QUELLE"),
                           "print");
    if (!a.has("o")) return usage_error(_("print braucht -o AUSGABE.pdf"), "print");
    const std::string out = a.value("o");
    if (out.empty()) return usage_error(_("-o braucht einen Dateinamen"), "print");
    // The flags add up as 0 or 1, so --label with --sheet gives 2 and is refused. A sum of 0
    // selects the listing.
    if (a.flag("label") + a.flag("sheet") + a.flag("slots") > 1)
        return usage_error(_("--label, --sheet und --slots schliessen sich aus"), "print");
    if (a.flag("etikett") && !a.flag("label"))
        return usage_error(_("--etikett gilt nur mit --label"), "print");
    PaperSize paper;
    if (!paper_of(a.value("papier"), paper))
        return usage_error(tf(_("Unbekanntes Papierformat \"%s\" (a4, a5 oder letter)"), a.value("papier")),
                           "print");
    // Refuse before any work: an existing file is only replaced with -f.
    struct stat st;
    // Covers regular files only; folders, devices and the like are turned away later in
    // write_pdf_output.
    if (out != "-" && lstat(out.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !a.flag("f")) {
        msg(out, _("Datei ist schon vorhanden (-f ersetzt sie)"));
        return EXIT_FAIL;
    }
    const std::string& src = a.pos[0];

    if (a.flag("slots")) {
        // The whole stick; a slot of it (STICK@N, ORDNER@N) is no stick.
        std::string stick, dir;
        int slot = 0;
        // A raw stick with a slot number is refused at once. The folder form is tested only when
        // nothing of that name exists, so a real folder whose own name ends in "@3" is still
        // accepted.
        if (parse_raw_slot_arg(src, stick, slot) != RawArg::NotRaw ||
            (stat(src.c_str(), &st) != 0 && parse_slot_arg(src, dir, slot))) {
            msg(src, _("--slots druckt das Verzeichnis eines ganzen Sticks: ORDNER oder STICK ohne @N"));
            return EXIT_FAIL;
        }
        std::vector<SlotInfo> slots;
        if (!stick_slots(src, slots)) return EXIT_FAIL;
        SlotIndexOptions so;
        so.paper = paper;
        so.heading = src;
        so.date = print_date_now();
        SlotIndexDocument doc(slots, so);
        // The number in the message is the limit plus one, not a measured length; only the listing
        // branch passes its own page count.
        if (doc.too_long()) return refuse_long(src, kMaxPrintPages + 1LL) ? EXIT_OK : EXIT_FAIL;
        return write_pdf_output(out, a.flag("f"), doc, tf(_("Slot-Verzeichnis %s"), src)) ? EXIT_OK
                                                                                          : EXIT_FAIL;
    }
    if (a.flag("label")) {
        std::vector<LabelDisk> disks;
        if (!label_disks(src, disks)) return EXIT_FAIL;
        LabelOptions lo;
        // --etikett takes precedence over --papier, whose value is still checked above but then
        // has no effect.
        lo.paper = a.flag("etikett") ? kLabelPaper : paper;
        lo.heading = src;
        lo.date = print_date_now();
        // The disks are moved into the document, so the local vector must not be used afterwards.
        LabelDocument doc(std::move(disks), lo);
        if (doc.too_long()) return refuse_long(src, kMaxPrintPages + 1LL) ? EXIT_OK : EXIT_FAIL;
        return write_pdf_output(out, a.flag("f"), doc, src) ? EXIT_OK : EXIT_FAIL;
    }

    // The limit applies to plain files only. With PFAD::NAME the size would be that of the whole
    // image or project file and say nothing about the program. 32 << 20 is 33554432 bytes, and
    // shifting back by 20 gives the 32 MB of the message.
    if (src.rfind("::") == std::string::npos && file_size(src) > kMaxPrintSource) {
        msg(src, tf(_("zu groß zum Drucken (höchstens %s MB)"), fmt_int(kMaxPrintSource >> 20)));
        return EXIT_FAIL;
    }
    ProgramArg prog;
    if (!load_program_arg(src, prog)) return EXIT_FAIL;
    ProgramHeading head;
    head.name = prog.name;
    head.typ = prog.typ;
    std::string text;
    // Only typ 1 and 2 are parsed, which separates the comment for the heading from the text. Any
    // other file is printed whole and has no comment.
    if (prog.typ == 1 || prog.typ == 2) {
        const Program p = Program::parse(prog.data, prog.typ);
        head.comment = p.comment();
        text = p.text;
    } else {
        text.assign(prog.data.begin(), prog.data.end());
    }
    // text now holds its own copy, so the loaded bytes are released before the layout needs
    // memory. clear() alone would keep the capacity.
    prog.data.clear();
    prog.data.shrink_to_fit();
    head.where = src;
    head.date = print_date_now();
    const std::string title = latin1_shown(prog.name);

    if (a.flag("sheet")) {
        const Toolpath tp = make_toolpath(text, machine_options());
        SheetOptions so;
        so.paper = paper;
        SetupSheetDocument doc(head, text, tp, so);
        // Blocks that could not be evaluated are reported, but the sheet is still written and the
        // exit code depends on the writing alone.
        for (const PathProblem& p : tp.problems) msg(src, problem_text(p));
        return write_pdf_output(out, a.flag("f"), doc, tf(_("Einrichteblatt %s"), title)) ? EXIT_OK
                                                                                          : EXIT_FAIL;
    }
    ListingOptions lo;
    lo.paper = paper;
    lo.colours = a.flag("farbig");
    ListingDocument doc(head, text, lo);
    // The length is known once the document is laid out, so a listing that is too long is refused
    // with its real page count before the output is opened.
    if (doc.too_long()) return refuse_long(src, doc.pages_needed()) ? EXIT_OK : EXIT_FAIL;
    return write_pdf_output(out, a.flag("f"), doc, title) ? EXIT_OK : EXIT_FAIL;
}

// As with the other commands, "=" marks the options that carry a value, here -o and --papier.
// --etikett is accepted by this list in any mode; run_print ties it to --label.
const Register reg({"print", run_print, "-o= --sheet --label --slots --etikett --farbig --papier= -f", HELP,
                    N_("print QUELLE -o AUS.pdf [--sheet] | DISK --label | --slots STICK"),
                    N_("Listing, Einrichteblatt, Etikett oder Slot-Verzeichnis als PDF"), 96});

}  // namespace
}  // namespace zovcli
