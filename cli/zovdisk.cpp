// zovdisk: Zov disks, disk images and project files from the command line.
//
// Every format and algorithm comes from the core: the reader and writer of disks, formatting
// and imaging, the project container, the name rule and the file type of a program file.
// This file only parses the command line, runs the checks that keep disks and files whole,
// and prints German results and messages.
//
// Exit status: 0 success, 1 the operation failed (or `check` found problems), 2 wrong usage.
//
// Images are changed in memory and written back through a temporary file and a rename while
// the image is locked, so an image is either entirely old or entirely new. Drives are written
// in place by the core's writer and read back afterwards to confirm what was written.
#include "app/memory.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/sector_device.h"
#include "disk/writer.h"
#include "editor/progfile.h"
#include "project/container.h"
#include "project/namerule.h"

using namespace zov;

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAIL = 1;
constexpr int EXIT_USAGE = 2;

// ---- messages ---------------------------------------------------------------------------------

// One line on stderr: "zovdisk: SUBJECT: TEXT".
void msg(const std::string& subject, const std::string& text) {
    if (subject.empty())
        std::fprintf(stderr, "zovdisk: %s\n", text.c_str());
    else
        std::fprintf(stderr, "zovdisk: %s: %s\n", subject.c_str(), text.c_str());
}

int usage_error(const std::string& text, const std::string& command = "") {
    std::string hilfe = command.empty() ? "zovdisk --help" : "zovdisk " + command + " --help";
    msg("", text + " (Hilfe: " + hilfe + ")");
    return EXIT_USAGE;
}

std::string fmt_int(long long v) { return std::to_string(v); }

// ---- help -------------------------------------------------------------------------------------

const char* const HELP_MAIN =
    "zovdisk - Zov Disketten, Diskettenimages und Projektdateien bearbeiten\n"
    "\n"
    "Aufruf: zovdisk BEFEHL [OPTIONEN] ARGUMENTE...\n"
    "\n"
    "DISK ist eine Imagedatei (737280 Bytes für 720k, 1474560 Bytes für 1.44MB)\n"
    "oder a: / b: für das erste / zweite Diskettenlaufwerk (/dev/fd0, /dev/fd1).\n"
    "\n"
    "Befehle:\n"
    "  ls DISK [-l]                  Dateien der Diskette auflisten\n"
    "  get DISK [NAME...] [-o VERZ] [-f]\n"
    "                                Dateien als NAME.prog / NAME.uprog auslesen\n"
    "  put DISK DATEI...             .prog/.uprog Dateien auf die Diskette schreiben\n"
    "  rm DISK NAME...               Dateien von der Diskette löschen\n"
    "  format DISK --size 720k|1.44m Leere Zov Diskette bzw. leeres Image erstellen\n"
    "  image DISK AUSGABE            Ganze Diskette in eine Imagedatei kopieren\n"
    "  check DISK                    Diskette und Index prüfen\n"
    "  read DISK PROJEKT.prj         Diskette in eine Projektdatei einlesen\n"
    "  write PROJEKT.prj DISK        Projektdatei auf die Diskette schreiben\n"
    "  prj ls|get|put|rm PROJEKT.prj ...\n"
    "                                Dasselbe für Projektdateien (z.B. hd.prj)\n"
    "\n"
    "  zovdisk BEFEHL --help zeigt die Hilfe zu einem Befehl.\n"
    "\n"
    "Eine Diskette wird erst geschrieben, wenn alle Prüfungen bestanden sind; passt nicht\n"
    "alles auf die Diskette, bleibt sie unverändert. Dateien werden über eine temporäre\n"
    "Datei geschrieben und erst am Ende umbenannt.\n"
    "\n"
    "Rückgabewert: 0 Erfolg, 1 Fehler (bei check: Probleme gefunden), 2 falscher Aufruf.\n";

struct CommandHelp {
    const char* name;
    const char* text;
};

const CommandHelp HELP_COMMANDS[] = {
    {"ls",
     "Aufruf: zovdisk ls DISK [-l]\n"
     "\n"
     "Listet die Dateien der Diskette: Typ (Programm/Unterprogramm), Name, Grösse in Bytes,\n"
     "Anzahl der Indexeinträge und der belegten Einheiten. Die letzte Zeile nennt die Anzahl\n"
     "der Dateien, die belegten und freien Einheiten und die freien Indexeinträge.\n"
     "\n"
     "  -l   zusätzlich die Nummern der belegten Einheiten\n"},
    {"get",
     "Aufruf: zovdisk get DISK [NAME...] [-o VERZEICHNIS] [-f]\n"
     "\n"
     "Schreibt jede genannte Datei (ohne NAME alle Dateien) als NAME.prog (Programm) oder\n"
     "NAME.uprog (Unterprogramm) in das Verzeichnis, Byte für Byte wie auf der Diskette.\n"
     "Kleinbuchstaben im NAME werden zu Grossbuchstaben.\n"
     "\n"
     "  -o VERZEICHNIS   Zielverzeichnis (Vorgabe: das aktuelle Verzeichnis)\n"
     "  -f               vorhandene Dateien überschreiben\n"},
    {"put",
     "Aufruf: zovdisk put DISK DATEI...\n"
     "\n"
     "Fügt Dateien hinzu oder ersetzt gleichnamige. Der Name ist der Dateiname ohne Endung\n"
     "in Grossbuchstaben; er darf 1 bis 11 Zeichen aus A-Z, 0-9 und _ haben. Die Endung\n"
     ".prog ergibt ein Programm, .uprog ein Unterprogramm; andere Endungen werden\n"
     "abgelehnt. Eine Datei darf höchstens 18432 Bytes gross sein und muss aus ganzen\n"
     "Sätzen zu 128 Bytes bestehen. Danach wird die ganze Diskette neu geschrieben;\n"
     "passt nicht alles darauf, wird nichts geschrieben.\n"},
    {"rm",
     "Aufruf: zovdisk rm DISK NAME...\n"
     "\n"
     "Löscht die genannten Dateien und schreibt die Diskette neu. Ist ein Name nicht auf\n"
     "der Diskette, wird nichts geändert.\n"},
    {"format",
     "Aufruf: zovdisk format DISK --size 720k|1.44m [-f]\n"
     "\n"
     "Macht aus DISK eine leere Zov Diskette der angegebenen Grösse. Gibt es die Datei DISK\n"
     "noch nicht, wird ein Image erstellt. Eine vorhandene Datei, die keine Imagegrösse hat,\n"
     "wird nur mit -f überschrieben.\n"},
    {"image",
     "Aufruf: zovdisk image DISK AUSGABE\n"
     "\n"
     "Kopiert die ganze Diskette (oder ein Image) in die Imagedatei AUSGABE. Nicht lesbare\n"
     "Sektoren werden mit dem Text \"DEFEKTER SEKTOR\" gefüllt und gemeldet (Rückgabewert 1).\n"},
    {"check",
     "Aufruf: zovdisk check DISK\n"
     "\n"
     "Erkennt die Diskette und prüft den Index: jede Einheit in der Adresstabelle, keine\n"
     "Einheit doppelt belegt, Satzanzahl passend zu den Einheiten, Namen nach der Namensregel,\n"
     "gleichnamige Einträge, lesbare Sektoren. Jedes Problem wird in einer Zeile ausgegeben;\n"
     "Rückgabewert 1, wenn es eines gibt.\n"},
    {"read",
     "Aufruf: zovdisk read DISK PROJEKT.prj\n"
     "\n"
     "Liest die Diskette ein und speichert alle Dateien als Projektdatei\n"
     "(wie \"Diskette einlesen\" und \"Diskette als Projekt speichern\").\n"},
    {"write",
     "Aufruf: zovdisk write PROJEKT.prj DISK\n"
     "\n"
     "Schreibt alle Dateien der Projektdatei auf die Diskette (wie \"auf Diskette speichern\").\n"
     "Bisherige Dateien der Diskette werden ersetzt. Passt nicht alles darauf, wird nichts\n"
     "geschrieben.\n"},
    {"prj",
     "Aufruf: zovdisk prj ls PROJEKT.prj\n"
     "        zovdisk prj get PROJEKT.prj [NAME...] [-o VERZEICHNIS] [-f]\n"
     "        zovdisk prj put PROJEKT.prj DATEI...\n"
     "        zovdisk prj rm PROJEKT.prj NAME...\n"
     "\n"
     "Auflisten, Auslesen, Hinzufügen und Löschen in Projektdateien, z.B. im HD-Speicher\n"
     "hd.prj. Namen und Endungen wie bei get/put; put legt eine fehlende Projektdatei an.\n"},
};

const char* command_help(const std::string& name) {
    for (const CommandHelp& h : HELP_COMMANDS)
        if (name == h.name) return h.text;
    return nullptr;
}

// ---- command line -----------------------------------------------------------------------------

struct Args {
    std::vector<std::string> pos;
    bool l = false, f = false, help = false;
    std::string o;     // -o DIR
    std::string size;  // --size
    bool has_o = false, has_size = false;
};

// Options may stand anywhere after the command; "--" ends them. `allowed` lists the options
// the command takes ("l", "f", "o", "size").
bool parse_args(int argc, char** argv, int first, const std::set<std::string>& allowed, Args& a,
                std::string& err) {
    bool options = true;
    for (int i = first; i < argc; ++i) {
        std::string s = argv[i];
        if (options && s == "--") {
            options = false;
            continue;
        }
        if (options && (s == "--help" || s == "-h")) {
            a.help = true;
            continue;
        }
        if (options && s.size() > 1 && s[0] == '-') {
            std::string key, value;
            bool has_value = false;
            if (s == "-l")
                key = "l";
            else if (s == "-f")
                key = "f";
            else if (s == "-o")
                key = "o";
            else if (s.compare(0, 2, "-o") == 0 && s.size() > 2) {
                key = "o";
                value = s.substr(2);
                has_value = true;
            } else if (s == "--size")
                key = "size";
            else if (s.compare(0, 7, "--size=") == 0) {
                key = "size";
                value = s.substr(7);
                has_value = true;
            } else {
                err = "Unbekannte Option " + s;
                return false;
            }
            if (!allowed.count(key)) {
                err = "Option " + s + " passt nicht zu diesem Befehl";
                return false;
            }
            if (key == "l")
                a.l = true;
            else if (key == "f")
                a.f = true;
            else {
                if (!has_value) {
                    if (i + 1 >= argc) {
                        err = "Option " + s + " braucht einen Wert";
                        return false;
                    }
                    value = argv[++i];
                }
                if (key == "o") {
                    a.o = value;
                    a.has_o = true;
                } else {
                    a.size = value;
                    a.has_size = true;
                }
            }
            continue;
        }
        a.pos.push_back(s);
    }
    return true;
}

// ---- names and program files ------------------------------------------------------------------

const char* type_word(char typ) {
    if (typ == 1) return "Programm";
    if (typ == 2) return "Unterprogramm";
    return "unbekannt";
}

const char* extension_of(char typ) { return typ == 2 ? ".uprog" : ".prog"; }

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A program file given on the command line, checked for name, type and readability.
struct InputFile {
    std::string path, name;
    char typ = 1;
    std::vector<unsigned char> data;
};

// Name from the file name (base name without extension, upper-cased, name rule), type from
// the extension, bytes from the file. false after a message naming the file.
bool load_input_file(const std::string& path, InputFile& out) {
    out.path = path;
    // The extension must be exactly "prog" or "uprog" after the last dot.
    std::string base = base_name(path);
    size_t dot = base.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : base.substr(dot + 1);
    NameType nt = ext == "prog" || ext == "uprog" ? type_from_name(ext) : NameType::Unknown;
    if (nt == NameType::Unknown) {
        msg(path, "Unbekannte Dateiendung, nur .prog (Programm) und .uprog (Unterprogramm) sind erlaubt");
        return false;
    }
    out.typ = nt == NameType::Subprogram ? 2 : 1;
    std::string name = base.substr(0, dot);
    upper_ascii(name);
    std::string problem = name_problem(name);
    if (!problem.empty()) {
        msg(path, "Name \"" + name + "\" abgelehnt: " + problem);
        return false;
    }
    out.name = name;
    std::string err;
    if (!read_file(path, out.data, &err)) {
        msg(path, "Datei kann nicht gelesen werden" + (err.empty() ? std::string() : ": " + err));
        return false;
    }
    return true;
}

// Files named twice on one command line would silently replace each other.
bool unique_input_names(const std::vector<InputFile>& in) {
    std::map<std::string, std::string> seen;
    bool ok = true;
    for (const InputFile& f : in) {
        auto it = seen.find(f.name);
        if (it != seen.end()) {
            msg(f.path, "Name " + f.name + " ist schon durch " + it->second + " vergeben");
            ok = false;
        } else {
            seen[f.name] = f.path;
        }
    }
    return ok;
}

// A name from a disk or a project may hold any byte; it becomes part of a file name only when
// it cannot leave the target directory or hide in control characters.
bool usable_as_file_name(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// Exact match first, then the upper-cased form of what the user typed.
std::string wanted_name(const std::string& typed, const std::set<std::string>& present) {
    if (present.count(typed)) return typed;
    std::string up = typed;
    upper_ascii(up);
    return up;
}

std::string join_path(const std::string& dir, const std::string& file) {
    if (dir.empty()) return file;
    return dir.back() == '/' ? dir + file : dir + "/" + file;
}

struct OutFile {
    std::string name;
    char typ;
    const std::vector<unsigned char>* data;
};

// Writes the chosen files into `dir`. Every target is checked first (usable name, no
// collision, no existing file without -f), so on a foreseeable problem nothing is written.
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
                msg(source, "Datei " + n + " nicht gefunden");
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
            msg(dir, "Verzeichnis nicht gefunden");
            return EXIT_FAIL;
        }
    }
    std::set<std::string> targets;
    std::vector<std::string> paths;
    for (const OutFile* f : chosen) {
        if (!usable_as_file_name(f->name)) {
            msg(source, "Name \"" + f->name + "\" kann nicht als Dateiname verwendet werden");
            ok = false;
            paths.push_back("");
            continue;
        }
        std::string p = join_path(dir, f->name + extension_of(f->typ));
        if (!targets.insert(p).second && !force) {
            msg(p,
                "Name " + f->name + " kommt mehrfach vor; mit -f überschreibt die spätere Datei die frühere");
            ok = false;
        } else if (!force && file_size(p) >= 0) {
            msg(p, "Datei existiert bereits (mit -f überschreiben)");
            ok = false;
        }
        paths.push_back(p);
    }
    if (!ok) return EXIT_FAIL;
    for (size_t i = 0; i < chosen.size(); ++i) {
        std::string err;
        const std::vector<unsigned char>& d = *chosen[i]->data;
        if (!write_file_atomic(paths[i], d.data(), d.size(), &err)) {
            msg(paths[i], "Datei kann nicht geschrieben werden" + (err.empty() ? std::string() : ": " + err));
            return EXIT_FAIL;
        }
    }
    return EXIT_OK;
}

// ---- disks ------------------------------------------------------------------------------------

std::string disk_path(const std::string& arg) {
    if (arg == "a:" || arg == "A:") return "/dev/fd0";
    if (arg == "b:" || arg == "B:") return "/dev/fd1";
    return arg;
}

const char* size_word(int typ) { return typ == 1 ? "720k" : "1.44MB"; }

// An opened disk: an image file held in memory (changed there and written back atomically
// under an exclusive lock) or a drive reached through the sector access of the core.
class Disk {
  public:
    std::string arg, path;
    int typ = 0;

    ~Disk() {
        if (lock_fd_ >= 0) close(lock_fd_);
    }

    // Opens DISK; `for_write` takes the image's exclusive lock for the whole command.
    bool open(const std::string& a, bool for_write) {
        arg = a;
        path = disk_path(a);
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            int e = errno;
            msg(arg, e == ENOENT ? std::string("Datei nicht gefunden") : io_reason(e));
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            msg(arg, "ist ein Verzeichnis, keine Diskette");
            return false;
        }
        if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) {
            path_dev_.reset(new PathDevice(path));
            return true;
        }
        if (for_write && !lock(true)) return false;
        std::vector<unsigned char> bytes;
        std::string err;
        if (!read_file(path, bytes, &err)) {
            msg(arg, "Image kann nicht gelesen werden" + (err.empty() ? std::string() : ": " + err));
            return false;
        }
        if (!is_standard_image_size(static_cast<long long>(bytes.size()))) {
            msg(arg, "Das Image hat keine Standardgrösse (720k, 1.44MB), Grösse: " +
                         fmt_int(static_cast<long long>(bytes.size())) + " Bytes");
            return false;
        }
        mem_.reset(new MemoryDevice());
        mem_->bytes.swap(bytes);
        return true;
    }

    // Takes the exclusive lock of an image file (creating it when asked), as the program's own
    // sector access does, so that a disk is never changed by two programs at once.
    bool lock(bool must_exist) {
        int flags = O_RDWR | O_CLOEXEC | (must_exist ? 0 : O_CREAT);
        lock_fd_ = ::open(path.c_str(), flags, 0666);
        if (lock_fd_ < 0) {
            msg(arg, "Image kann nicht geöffnet werden: " + io_reason(errno));
            return false;
        }
        if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
            msg(arg, "Image wird gerade von einem anderen Programm benutzt");
            return false;
        }
        return true;
    }

    bool is_image() const { return static_cast<bool>(mem_); }
    SectorDevice& dev() { return mem_ ? static_cast<SectorDevice&>(*mem_) : *path_dev_; }
    MemoryDevice* memory() { return mem_.get(); }
    void set_memory(std::unique_ptr<MemoryDevice> m) { mem_ = std::move(m); }

    // Recognises the disk by its boot sector; false after a message when it is no Zov disk.
    bool recognise(const char* not_zov = "Dies ist keine bekannte Zov Diskette (Bootsektor nicht erkannt)") {
        unsigned char sec[512];
        if (!dev().read(0, sec)) {
            msg(arg, "Sektor 0 (Bootsektor) kann nicht gelesen werden");
            return false;
        }
        typ = recognise_boot_sector(sec);
        if (typ == 0) {
            msg(arg, not_zov);
            return false;
        }
        return true;
    }

    // Writes a changed image back: temporary file, flush, rename. Drives are already written.
    bool commit() {
        if (!mem_) return true;
        std::string err;
        if (!write_file_atomic(path, mem_->bytes.data(), mem_->bytes.size(), &err)) {
            msg(arg, "Image kann nicht geschrieben werden" + (err.empty() ? std::string() : ": " + err));
            return false;
        }
        return true;
    }

  private:
    std::unique_ptr<MemoryDevice> mem_;
    std::unique_ptr<PathDevice> path_dev_;
    int lock_fd_ = -1;
};

// Reads the whole disk. false after a message when the index cannot be read.
bool read_whole(Disk& d, ReadResult& r) {
    r = read_disk(d.dev(), d.typ);
    if (!r.ok) {
        int L = r.problems.empty() ? -1 : r.problems.back().value;
        msg(d.arg, "Fehler beim lesen der Diskette bei Sektor " + fmt_int(L) + " (Index)");
        return false;
    }
    return true;
}

std::string problem_text(const ReadProblem& p) {
    switch (p.kind) {
        case ReadProblemKind::UnknownUnit:
            return "Datei " + p.name + ": Einheit " + fmt_int(p.value) +
                   " liegt ausserhalb der Adresstabelle";
        case ReadProblemKind::BadSector:
            return "Datei " + p.name + ": Sektor " + fmt_int(p.value) + " kann nicht gelesen werden";
        case ReadProblemKind::BadIndexSector:
            return "Indexsektor " + fmt_int(p.value) + " kann nicht gelesen werden";
    }
    return "";
}

// The index entries of each file the reader assembled: runs of consecutive same-named entries.
std::vector<std::vector<const files*>> entries_per_file(const ReadResult& r) {
    std::vector<std::vector<const files*>> out;
    for (size_t i = 0; i < r.entries.size(); ++i) {
        if (i == 0 || std::strcmp(r.entries[i].name, r.entries[i - 1].name) != 0) out.emplace_back();
        out.back().push_back(&r.entries[i]);
    }
    return out;
}

std::vector<int> units_of(const std::vector<const files*>& es) {
    std::vector<int> u;
    for (const files* e : es)
        for (int s = 0; s < 8 && e->adressen[s] != 0; ++s) u.push_back(e->adressen[s]);
    return u;
}

// Writes `list` as the disk's new content: every file checked, the plan must fit, then the
// core writer, then a read-back that must give the same files. An image is committed only
// after the read-back matched.
int rewrite_disk(Disk& d, const std::vector<WriteFile>& list) {
    bool ok = true;
    std::set<std::string> names;
    for (const WriteFile& f : list) {
        if (!names.insert(f.name).second) {
            msg(d.arg,
                "Name " + f.name + " kommt mehrfach vor; die Dateien würden beim Lesen zusammengefügt");
            ok = false;
        }
        if (f.data.size() > MAX_WRITE_FILE) {
            msg(d.arg, "Datei " + f.name + " ist zu gross für die Diskette (" +
                           fmt_int((long long)f.data.size()) + " Bytes, höchstens " +
                           fmt_int((long long)MAX_WRITE_FILE) + ")");
            ok = false;
        } else if (f.data.size() % RECORD_SIZE != 0) {
            msg(d.arg, "Datei " + f.name + " besteht nicht aus ganzen Sätzen zu 128 Bytes (" +
                           fmt_int((long long)f.data.size()) + " Bytes)");
            ok = false;
        }
        if (f.typ != 1 && f.typ != 2) {
            msg(d.arg, "Datei " + f.name + " hat den unbekannten Typ " + fmt_int(f.typ));
            ok = false;
        }
    }
    if (!ok) return EXIT_FAIL;
    WritePlan plan = plan_write(list, d.typ);
    if (!plan.fits()) {
        for (int i : plan.not_fitting)
            msg(d.arg,
                "Datei " + list[i].name + " passt nicht mehr auf die Diskette; nichts wurde geschrieben");
        return EXIT_FAIL;
    }
    WriteResult w = write_disk(d.dev(), d.typ, list);
    switch (w.status) {
        case WriteStatus::Ok:
            break;
        case WriteStatus::NotFormatted:
            msg(d.arg, "Die Diskette ist nicht formatiert!");
            return EXIT_FAIL;
        case WriteStatus::DoesNotFit:
            msg(d.arg, "Die Dateien passen nicht auf die Diskette; nichts wurde geschrieben");
            return EXIT_FAIL;
        case WriteStatus::DataSectorsFailed:
            msg(d.arg, "Fehler beim schreiben: " + fmt_int(w.failed_data_sectors) + " Datensektoren");
            return EXIT_FAIL;
        case WriteStatus::IndexSectorFailed:
            msg(d.arg, "Fehler beim schreiben der Diskette bei Sektor " + fmt_int(w.failed_index_sector));
            return EXIT_FAIL;
        case WriteStatus::FlushFailed:
            msg(d.arg, "Die Daten konnten nicht auf die Diskette geschrieben werden (flush)");
            return EXIT_FAIL;
    }
    ReadResult back = read_disk(d.dev(), d.typ);
    bool same = back.ok && back.problems.empty() && back.disk_files.size() == list.size();
    for (size_t i = 0; same && i < list.size(); ++i) {
        const DiskFile& b = back.disk_files[i];
        if (b.name != list[i].name || b.typ != list[i].typ || b.data != list[i].data) {
            msg(d.arg, "Überprüfung nach dem Schreiben: Datei " + list[i].name + " weicht ab");
            return EXIT_FAIL;
        }
    }
    if (!same) {
        msg(d.arg, "Überprüfung nach dem Schreiben fehlgeschlagen");
        return EXIT_FAIL;
    }
    return d.commit() ? EXIT_OK : EXIT_FAIL;
}

// The files of a disk that will be written back must have read without problems.
bool kept_files_whole(const Disk& d, const ReadResult& r, const std::set<std::string>& dropped) {
    bool ok = true;
    for (const ReadProblem& p : r.problems) {
        if (dropped.count(p.name)) continue;
        msg(d.arg, problem_text(p) + "; die Diskette wird nicht verändert");
        ok = false;
    }
    return ok;
}

// ---- disk commands ----------------------------------------------------------------------------

int cmd_ls(const Args& a) {
    if (a.pos.size() != 1) return usage_error("ls braucht genau eine DISK", "ls");
    Disk d;
    if (!d.open(a.pos[0], false) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    auto groups = entries_per_file(r);
    const Geometry* g = geometry(d.typ);
    std::printf("%-14s %-11s %7s %9s %10s\n", "Typ", "Name", "Bytes", "Einträge", "Einheiten");
    std::set<int> used;
    for (size_t i = 0; i < groups.size() && i < r.disk_files.size(); ++i) {
        const DiskFile& f = r.disk_files[i];
        std::vector<int> units = units_of(groups[i]);
        for (int u : units) used.insert(u);
        // "Einträge" holds one two-byte character, so its column is one byte wider.
        std::printf("%-14s %-11s %7zu %8zu %10zu", type_word(f.typ), f.name.c_str(), f.data.size(),
                    groups[i].size(), units.size());
        if (a.l) {
            std::printf("  ");
            for (size_t k = 0; k < units.size(); ++k) std::printf(k ? " %d" : "%d", units[k]);
        }
        std::printf("\n");
    }
    int total_units = g->last_unit - g->first_unit + 1;
    int used_inside = 0;
    for (int u : used)
        if (u >= g->first_unit && u <= g->last_unit) ++used_inside;
    int free_entries = g->index_sectors * ENTRIES_PER_SECTOR - static_cast<int>(r.entries.size());
    std::printf("%zu %s, %d Einheiten belegt, %d Einheiten frei, %d Indexeinträge frei (%s)\n",
                r.disk_files.size(), r.disk_files.size() == 1 ? "Datei" : "Dateien", used_inside,
                total_units - used_inside, free_entries, size_word(d.typ));
    for (const ReadProblem& p : r.problems) msg(d.arg, problem_text(p));
    return r.problems.empty() ? EXIT_OK : EXIT_FAIL;
}

std::vector<OutFile> out_files(const std::vector<DiskFile>& fs) {
    std::vector<OutFile> out;
    for (const DiskFile& f : fs) out.push_back(OutFile{f.name, f.typ, &f.data});
    return out;
}

int cmd_get(const Args& a) {
    if (a.pos.empty()) return usage_error("get braucht eine DISK", "get");
    Disk d;
    if (!d.open(a.pos[0], false) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    std::vector<std::string> names(a.pos.begin() + 1, a.pos.end());
    int rc = extract_files(d.arg, out_files(r.disk_files), names, a.o, a.f);
    // Files with unreadable parts were written with spaces in their place: say so.
    if (rc == EXIT_OK && !r.problems.empty()) {
        std::set<std::string> wanted;
        for (const std::string& n : names) {
            std::string u = n;
            upper_ascii(u);
            wanted.insert(n);
            wanted.insert(u);
        }
        for (const ReadProblem& p : r.problems)
            if (names.empty() || wanted.count(p.name)) {
                msg(d.arg, problem_text(p) + " (mit Leerzeichen gefüllt)");
                rc = EXIT_FAIL;
            }
    }
    return rc;
}

int cmd_put(const Args& a) {
    if (a.pos.size() < 2) return usage_error("put braucht eine DISK und mindestens eine DATEI", "put");
    std::vector<InputFile> in;
    bool ok = true;
    for (size_t i = 1; i < a.pos.size(); ++i) {
        InputFile f;
        if (load_input_file(a.pos[i], f))
            in.push_back(std::move(f));
        else
            ok = false;
    }
    if (!ok || !unique_input_names(in)) return EXIT_FAIL;
    Disk d;
    if (!d.open(a.pos[0], true) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    std::set<std::string> replaced;
    for (const InputFile& f : in) replaced.insert(f.name);
    if (!kept_files_whole(d, r, replaced)) return EXIT_FAIL;
    std::vector<WriteFile> list;
    std::set<std::string> placed;
    for (const DiskFile& f : r.disk_files) {
        if (!replaced.count(f.name)) {
            list.push_back(WriteFile{f.name, f.typ, f.data});
            continue;
        }
        if (!placed.insert(f.name).second) continue;  // a replaced name keeps its first place only
        for (const InputFile& n : in)
            if (n.name == f.name) list.push_back(WriteFile{n.name, n.typ, n.data});
    }
    for (const InputFile& n : in)
        if (!placed.count(n.name)) list.push_back(WriteFile{n.name, n.typ, n.data});
    return rewrite_disk(d, list);
}

int cmd_rm(const Args& a) {
    if (a.pos.size() < 2) return usage_error("rm braucht eine DISK und mindestens einen NAME", "rm");
    Disk d;
    if (!d.open(a.pos[0], true) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    std::set<std::string> present, gone;
    for (const DiskFile& f : r.disk_files) present.insert(f.name);
    bool ok = true;
    for (size_t i = 1; i < a.pos.size(); ++i) {
        std::string n = wanted_name(a.pos[i], present);
        if (!present.count(n)) {
            msg(d.arg, "Datei " + n + " nicht gefunden; nichts wurde gelöscht");
            ok = false;
        }
        gone.insert(n);
    }
    if (!ok || !kept_files_whole(d, r, gone)) return EXIT_FAIL;
    std::vector<WriteFile> list;
    for (const DiskFile& f : r.disk_files)
        if (!gone.count(f.name)) list.push_back(WriteFile{f.name, f.typ, f.data});
    return rewrite_disk(d, list);
}

int parse_size(const std::string& s) {
    std::string v;
    for (char c : s) v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (v == "720k" || v == "720kb" || v == "720") return 1;
    if (v == "1.44m" || v == "1.44mb" || v == "1.44" || v == "1440k") return 2;
    return 0;
}

std::string format_error(const FormatResult& r) {
    switch (r.status) {
        case FormatStatus::Ok:
            return "";
        case FormatStatus::BadType:
            return "Unbekannte Diskettengrösse";
        case FormatStatus::BootSectorFailed:
            return "Fehler beim schreiben (1)" + (r.error.empty() ? std::string() : ": " + r.error);
        case FormatStatus::SectorFailed:
            return "Fehler beim schreiben (2) bei Sektor " + fmt_int(r.sector);
        case FormatStatus::Aborted:
            return "Formatieren abgebrochen bei Sektor " + fmt_int(r.sector);
        case FormatStatus::FlushFailed:
            return "Die Daten konnten nicht auf die Diskette geschrieben werden (flush)";
    }
    return "";
}

int cmd_format(const Args& a) {
    if (a.pos.size() != 1) return usage_error("format braucht genau eine DISK", "format");
    if (!a.has_size) return usage_error("format braucht --size 720k oder --size 1.44m", "format");
    int typ = parse_size(a.size);
    if (typ == 0)
        return usage_error("Unbekannte Grösse \"" + a.size + "\", erlaubt sind 720k und 1.44m", "format");
    Disk d;
    d.arg = a.pos[0];
    d.path = disk_path(d.arg);
    struct stat st;
    bool exists = stat(d.path.c_str(), &st) == 0;
    if (exists && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))) {
        PathDevice dev(d.path);
        FormatResult r = format_disk(dev, typ);
        dev.reset();
        if (r.status != FormatStatus::Ok) {
            msg(d.arg, format_error(r));
            return EXIT_FAIL;
        }
        return EXIT_OK;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        msg(d.arg, "ist ein Verzeichnis, keine Diskette");
        return EXIT_FAIL;
    }
    if (exists && !a.f && !is_standard_image_size(static_cast<long long>(st.st_size))) {
        msg(d.arg, "Datei ist kein Diskettenimage (" + fmt_int(static_cast<long long>(st.st_size)) +
                       " Bytes); mit -f trotzdem formatieren");
        return EXIT_FAIL;
    }
    // A new image is created empty first so that it can be locked like an existing one.
    if (!d.lock(false)) return EXIT_FAIL;
    std::unique_ptr<MemoryDevice> m(new MemoryDevice(geometry(typ)->total_sectors, 0));
    FormatResult r = format_disk(*m, typ);
    if (r.status != FormatStatus::Ok) {
        if (!exists) unlink(d.path.c_str());
        msg(d.arg, format_error(r));
        return EXIT_FAIL;
    }
    d.set_memory(std::move(m));
    if (!d.commit()) {
        if (!exists) unlink(d.path.c_str());
        return EXIT_FAIL;
    }
    return EXIT_OK;
}

int cmd_image(const Args& a) {
    if (a.pos.size() != 2) return usage_error("image braucht DISK und AUSGABE", "image");
    Disk d;
    if (!d.open(a.pos[0], false)) return EXIT_FAIL;
    ImageResult r = make_image(d.dev(), a.pos[1]);
    switch (r.status) {
        case ImageStatus::Ok:
            break;
        case ImageStatus::SourceUnreadable:
            msg(d.arg, "Kein Sektor der Diskette kann gelesen werden");
            return EXIT_FAIL;
        case ImageStatus::WrongSize:
            msg(d.arg,
                "Das Image hat keine Standardgrösse (720k, 1.44MB), Grösse: " + fmt_int(r.size) + " Bytes");
            return EXIT_FAIL;
        default:
            msg(a.pos[1],
                "Image kann nicht geschrieben werden" + (r.error.empty() ? std::string() : ": " + r.error));
            return EXIT_FAIL;
    }
    for (int L : r.unreadable)
        msg(d.arg, "Sektor " + fmt_int(L) + " kann nicht gelesen werden (im Image als DEFEKTER SEKTOR)");
    return r.unreadable.empty() ? EXIT_OK : EXIT_FAIL;
}

// Checks the index entry by entry, in index order, naming the index sector and entry of each
// problem. Data sectors are checked through the reader.
int cmd_check(const Args& a) {
    if (a.pos.size() != 1) return usage_error("check braucht genau eine DISK", "check");
    Disk d;
    if (!d.open(a.pos[0], false)) return EXIT_FAIL;
    unsigned char boot[512];
    if (!d.dev().read(0, boot)) {
        std::printf("Sektor 0 (Bootsektor) kann nicht gelesen werden\n1 Problem gefunden\n");
        return EXIT_FAIL;
    }
    d.typ = recognise_boot_sector(boot);
    if (d.typ == 0) {
        std::printf("Bootsektor: keine Zov Diskette (\"ZOV\" fehlt)\n1 Problem gefunden\n");
        return EXIT_FAIL;
    }
    const Geometry* g = geometry(d.typ);
    std::vector<std::string> problems;
    auto problem = [&](const std::string& where, const std::string& text) {
        problems.push_back(where + ": " + text);
    };

    std::map<int, std::string> unit_owner;
    struct Seen {
        files e;
        std::string where;
    };
    std::vector<Seen> used;
    const int32_t* table = index_table(d.typ);
    for (int m = 0; table[m] > 0; ++m) {
        unsigned char sec[512];
        if (!d.dev().read(table[m], sec)) {
            problem("Indexsektor " + fmt_int(table[m]), "kann nicht gelesen werden");
            continue;
        }
        for (int k = 0; k < ENTRIES_PER_SECTOR; ++k) {
            const unsigned char* raw = sec + ENTRY_SIZE * k;
            if (raw[0] != 1 && raw[0] != 2) continue;
            files e;
            decode_entry(raw, e);
            std::string where =
                "Sektor " + fmt_int(table[m]) + ", Eintrag " + fmt_int(k) + " (" + e.name + ")";
            std::string np = name_problem(e.name);
            if (!np.empty()) problem(where, "Name abgelehnt: " + np);
            int slots = 0;
            bool gap = false;
            for (int s = 0; s < UNITS_PER_ENTRY; ++s) {
                int u = e.adressen[s];
                if (u == 0) {
                    gap = true;
                    continue;
                }
                if (gap) {
                    problem(where, "Einheit " + fmt_int(u) + " in Platz " + fmt_int(s) +
                                       " folgt auf einen leeren Platz und wird nicht gelesen");
                    continue;
                }
                ++slots;
                int32_t addr[4];
                if (!unit_addresses(u, d.typ, addr))
                    problem(where, "Einheit " + fmt_int(u) + " liegt ausserhalb der Adresstabelle (" +
                                       fmt_int(g->first_unit) + ".." + fmt_int(g->last_unit) + ")");
                auto it = unit_owner.find(u);
                if (it != unit_owner.end())
                    problem(where, "Einheit " + fmt_int(u) + " wird doppelt benutzt, auch von " + it->second);
                else
                    unit_owner[u] = where;
            }
            long long need = static_cast<long long>(e.groesse) * RECORD_SIZE;
            if (need > static_cast<long long>(slots) * UNIT_SIZE)
                problem(where, "Satzanzahl " + fmt_int(e.groesse) + " ist zu gross für " + fmt_int(slots) +
                                   " Einheiten (höchstens " + fmt_int(slots * UNIT_SIZE / RECORD_SIZE) + ")");
            used.push_back(Seen{e, where});
        }
    }
    // Same-named entries: consecutive ones form one file and must agree in type; a name that
    // returns after another file makes two files of one name.
    std::map<std::string, size_t> first_file;
    for (size_t i = 0; i < used.size(); ++i) {
        const files& e = used[i].e;
        bool continues = i > 0 && std::strcmp(e.name, used[i - 1].e.name) == 0;
        if (continues) {
            if (e.typ != used[i - 1].e.typ)
                problem(used[i].where, "gehört zur Datei des vorigen Eintrags, hat aber einen anderen Typ");
            continue;
        }
        auto it = first_file.find(e.name);
        if (it != first_file.end())
            problem(used[i].where,
                    std::string("Name kommt mehrfach vor, zuerst bei ") + used[it->second].where);
        else
            first_file[e.name] = i;
    }
    // Data sectors, read through the reader; units outside the map are already named above.
    ReadResult r = read_disk(d.dev(), d.typ);
    for (const ReadProblem& p : r.problems)
        if (p.kind == ReadProblemKind::BadSector)
            problem("Datei " + p.name, "Sektor " + fmt_int(p.value) + " kann nicht gelesen werden");

    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    if (problems.empty())
        std::printf("Zov Diskette %s, %zu %s: keine Probleme gefunden\n", size_word(d.typ),
                    r.disk_files.size(), r.disk_files.size() == 1 ? "Datei" : "Dateien");
    else
        std::printf("Zov Diskette %s: %zu %s gefunden\n", size_word(d.typ), problems.size(),
                    problems.size() == 1 ? "Problem" : "Probleme");
    return problems.empty() ? EXIT_OK : EXIT_FAIL;
}

// ---- project files ----------------------------------------------------------------------------

bool load_project(const std::string& path, Container& c) {
    ContainerError e = load_container(path, c);
    switch (e) {
        case ContainerError::None:
            return true;
        case ContainerError::CannotOpen:
            msg(path, file_size(path) < 0 ? "Projektdatei nicht gefunden"
                                          : "Projektdatei kann nicht gelesen werden");
            return false;
        case ContainerError::BadMagic:
            msg(path, "Dies ist keine Lesbare Projektdatei");
            return false;
        case ContainerError::Incomplete:
            msg(path, "Projektdatei ist unvollständig!");
            return false;
        case ContainerError::BadPosition:
            msg(path, "Dateiposition konnte nicht gefunden werden!");
            return false;
    }
    return false;
}

bool save_project(const std::string& path, const Container& c) {
    std::string err;
    if (!save_container(path, c, &err)) {
        msg(path, "Projekt konnte nicht gespeichert werden" + (err.empty() ? std::string() : ": " + err));
        return false;
    }
    return true;
}

int cmd_read(const Args& a) {
    if (a.pos.size() != 2) return usage_error("read braucht DISK und PROJEKT.prj", "read");
    Disk d;
    if (!d.open(a.pos[0], false) || !d.recognise()) return EXIT_FAIL;
    ReadResult r;
    if (!read_whole(d, r)) return EXIT_FAIL;
    Container c;
    int rc = EXIT_OK;
    for (const DiskFile& f : r.disk_files) {
        // A name that returns replaces the earlier file, as adding it to a store does.
        for (size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i].name == f.name) {
                msg(d.arg, "Datei " + f.name + " kommt mehrfach vor; die spätere ersetzt die frühere");
                c.entries.erase(c.entries.begin() + static_cast<long>(i));
                rc = EXIT_FAIL;
                break;
            }
        c.entries.push_back(ContainerEntry{f.name, f.typ, f.data});
    }
    for (const ReadProblem& p : r.problems) {
        msg(d.arg, problem_text(p) + " (mit Leerzeichen gefüllt)");
        rc = EXIT_FAIL;
    }
    if (!save_project(a.pos[1], c)) return EXIT_FAIL;
    return rc;
}

int cmd_write(const Args& a) {
    if (a.pos.size() != 2) return usage_error("write braucht PROJEKT.prj und DISK", "write");
    Container c;
    if (!load_project(a.pos[0], c)) return EXIT_FAIL;
    bool ok = true;
    std::vector<WriteFile> list;
    for (const ContainerEntry& e : c.entries) {
        std::string np = name_problem(e.name);
        if (!np.empty()) {
            msg(a.pos[0], "Name \"" + e.name + "\" abgelehnt: " + np);
            ok = false;
        }
        list.push_back(WriteFile{e.name, e.typ, e.data});
    }
    if (!ok) return EXIT_FAIL;
    Disk d;
    if (!d.open(a.pos[1], true)) return EXIT_FAIL;
    if (!d.recognise("Die Diskette ist nicht formatiert!")) return EXIT_FAIL;
    return rewrite_disk(d, list);
}

int cmd_prj(int argc, char** argv) {
    if (argc < 3) return usage_error("prj braucht ls, get, put oder rm", "prj");
    std::string sub = argv[2];
    if (sub == "--help" || sub == "-h") {
        std::fputs(command_help("prj"), stdout);
        return EXIT_OK;
    }
    std::set<std::string> allowed;
    if (sub == "get")
        allowed = {"o", "f"};
    else if (sub != "ls" && sub != "put" && sub != "rm")
        return usage_error("Unbekannter prj-Befehl \"" + sub + "\"", "prj");
    Args a;
    std::string err;
    if (!parse_args(argc, argv, 3, allowed, a, err)) return usage_error(err, "prj");
    if (a.help) {
        std::fputs(command_help("prj"), stdout);
        return EXIT_OK;
    }
    if (a.pos.empty()) return usage_error("prj " + sub + " braucht eine PROJEKT.prj", "prj");
    const std::string& path = a.pos[0];
    Container c;
    if (sub == "ls") {
        if (a.pos.size() != 1) return usage_error("prj ls braucht genau eine PROJEKT.prj", "prj");
        if (!load_project(path, c)) return EXIT_FAIL;
        std::printf("Projekt: %s\n", c.projektname.c_str());
        std::printf("%-14s %-11s %7s\n", "Typ", "Name", "Bytes");
        size_t total = 0;
        for (const ContainerEntry& e : c.entries) {
            std::printf("%-14s %-11s %7zu\n", type_word(e.typ), e.name.c_str(), e.data.size());
            total += e.data.size();
        }
        std::printf("%zu %s, %zu Bytes\n", c.entries.size(), c.entries.size() == 1 ? "Datei" : "Dateien",
                    total);
        return EXIT_OK;
    }
    if (sub == "get") {
        if (!load_project(path, c)) return EXIT_FAIL;
        std::vector<OutFile> all;
        for (const ContainerEntry& e : c.entries) all.push_back(OutFile{e.name, e.typ, &e.data});
        return extract_files(path, all, std::vector<std::string>(a.pos.begin() + 1, a.pos.end()), a.o, a.f);
    }
    if (sub == "put") {
        if (a.pos.size() < 2)
            return usage_error("prj put braucht PROJEKT.prj und mindestens eine DATEI", "prj");
        std::vector<InputFile> in;
        bool ok = true;
        for (size_t i = 1; i < a.pos.size(); ++i) {
            InputFile f;
            if (load_input_file(a.pos[i], f))
                in.push_back(std::move(f));
            else
                ok = false;
        }
        if (!ok || !unique_input_names(in)) return EXIT_FAIL;
        // A missing project file is created; a broken one is never replaced.
        if (file_size(path) >= 0 && !load_project(path, c)) return EXIT_FAIL;
        for (InputFile& f : in) {
            bool replaced = false;
            for (ContainerEntry& e : c.entries)
                if (e.name == f.name) {
                    if (!replaced) {
                        e.typ = f.typ;
                        e.data = f.data;
                        replaced = true;
                    }
                }
            // Later entries of the same name would shadow the replaced one: drop them.
            bool first = true;
            for (size_t i = 0; i < c.entries.size();) {
                if (c.entries[i].name == f.name) {
                    if (first) {
                        first = false;
                        ++i;
                        continue;
                    }
                    c.entries.erase(c.entries.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
            if (!replaced) c.entries.push_back(ContainerEntry{f.name, f.typ, std::move(f.data)});
        }
        return save_project(path, c) ? EXIT_OK : EXIT_FAIL;
    }
    // rm
    if (a.pos.size() < 2) return usage_error("prj rm braucht PROJEKT.prj und mindestens einen NAME", "prj");
    if (!load_project(path, c)) return EXIT_FAIL;
    std::set<std::string> present, gone;
    for (const ContainerEntry& e : c.entries) present.insert(e.name);
    bool ok = true;
    for (size_t i = 1; i < a.pos.size(); ++i) {
        std::string n = wanted_name(a.pos[i], present);
        if (!present.count(n)) {
            msg(path, "Datei " + n + " nicht gefunden; nichts wurde gelöscht");
            ok = false;
        }
        gone.insert(n);
    }
    if (!ok) return EXIT_FAIL;
    std::vector<ContainerEntry> kept;
    for (ContainerEntry& e : c.entries)
        if (!gone.count(e.name)) kept.push_back(std::move(e));
    c.entries.swap(kept);
    return save_project(path, c) ? EXIT_OK : EXIT_FAIL;
}

}  // namespace

int main(int argc, char** argv) {
    zov::keep_freed_memory();
    if (argc < 2) return usage_error("Kein Befehl angegeben");
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        const char* h = argc > 2 ? command_help(argv[2]) : nullptr;
        std::fputs(h ? h : HELP_MAIN, stdout);
        return EXIT_OK;
    }
    if (cmd == "prj") return cmd_prj(argc, argv);
    std::set<std::string> allowed;
    int (*run)(const Args&) = nullptr;
    if (cmd == "ls") {
        run = cmd_ls;
        allowed = {"l"};
    } else if (cmd == "get") {
        run = cmd_get;
        allowed = {"o", "f"};
    } else if (cmd == "put")
        run = cmd_put;
    else if (cmd == "rm")
        run = cmd_rm;
    else if (cmd == "format") {
        run = cmd_format;
        allowed = {"size", "f"};
    } else if (cmd == "image")
        run = cmd_image;
    else if (cmd == "check")
        run = cmd_check;
    else if (cmd == "read")
        run = cmd_read;
    else if (cmd == "write")
        run = cmd_write;
    else
        return usage_error("Unbekannter Befehl \"" + cmd + "\"");
    Args a;
    std::string err;
    if (!parse_args(argc, argv, 2, allowed, a, err)) return usage_error(err, cmd);
    if (a.help) {
        std::fputs(command_help(cmd), stdout);
        return EXIT_OK;
    }
    return run(a);
}
