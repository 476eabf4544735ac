// zovdisk: Zov disks, disk images and project files from the command line.
//
// Every format and algorithm comes from the core: the reader and writer of disks, formatting
// and imaging, the project container, the name rule and the file type of a program file.
// The commands are the rows of one table (cli/common.h), one file per command (cli/cmd_*.cpp)
// over a shared layer for arguments, messages, program files (cli/common.cpp) and disks
// (cli/disk.cpp). This file runs the table: `main` finds the command and `--help` lists it.
//
// Exit status: 0 success, 1 the operation failed (or `check` found problems), 2 wrong usage.
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/fileio.h"
#include "app/memory.h"
#include "cli/common.h"
#include "editor/edithistory.h"

using namespace zovcli;

namespace {

const char* const HELP_HEAD = N_(
    "zovdisk - Zov Disketten, Diskettenimages und Projektdateien bearbeiten\n"
    "\n"
    "Aufruf: zovdisk BEFEHL [OPTIONEN] ARGUMENTE...\n"
    "\n"
    "DISK ist eine Imagedatei (737280 Bytes für 720k, 1474560 Bytes für 1.44MB)\n"
    "oder a: / b: für das erste / zweite Diskettenlaufwerk (/dev/fd0, /dev/fd1), ein\n"
    "USB-Diskettenlaufwerk (/dev/sdX, siehe zovdisk drives) oder ORDNER@N, Slot N eines\n"
    "USB-Sticks für einen Diskettenemulator (ORDNER/DSKA000N.IMG, siehe zovdisk slots).\n"
    "\n"
    "Befehle:\n");

const char* const HELP_TAIL = N_(
    "\n"
    "  zovdisk BEFEHL --help zeigt die Hilfe zu einem Befehl.\n"
    "  zovdisk --version zeigt die Version.\n"
    "\n"
    "Eine Diskette wird erst geschrieben, wenn alle Prüfungen bestanden sind; passt nicht\n"
    "alles auf die Diskette, bleibt sie unverändert. Dateien werden über eine temporäre\n"
    "Datei geschrieben und erst am Ende umbenannt.\n"
    "\n"
    "Nach dem Schreiben werden die geschriebenen Sektoren zurückgelesen und verglichen;\n"
    "--no-verify lässt das weg.\n"
    "\n"
    "Rückgabewert: 0 Erfolg, 1 Fehler (bei check: Probleme gefunden), 2 falscher Aufruf.\n");

// The command list: usage in a column of 30, the summary beside it or on the next line. At least
// two spaces part the usage from the summary, so readers (and help2man, which makes the manual
// page from this help) can tell where one ends and the other begins.
void print_main_help() {
    std::fputs(_(HELP_HEAD), stdout);
    const int column = 30;
    for (const Command& c : commands()) {
        // The column counts characters, not bytes: translated usages may hold other letters.
        const std::string usage = _(c.usage);
        const int width = static_cast<int>(zov::utf8_length(usage));
        if (width + 2 <= column)
            std::printf("  %s%*s%s\n", usage.c_str(), column - width, "", _(c.summary));
        else
            std::printf("  %s\n  %-*s%s\n", usage.c_str(), column, "", _(c.summary));
    }
    std::fputs(_(HELP_TAIL), stdout);
}

}  // namespace

// Output that did not reach its file (a full disk, a closed pipe) is a failure.
static int finish(int rc) {
    const int flushed = std::fflush(stdout);
    const int e = errno;
    if (flushed != 0 || std::ferror(stdout)) {
        msg("", _("Ausgabe kann nicht geschrieben werden") + (flushed != 0 ? ": " + zov::io_reason(e) : ""));
        return rc == EXIT_OK ? EXIT_FAIL : rc;
    }
    return rc;
}

static int run(int argc, char** argv) {
    zov::keep_freed_memory();
    zov::heap_in_large_pages();
    zov::use_environment_language();
    // --no-verify belongs to every writing command: taken out before the command sees its options.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-verify")
            verify_writes = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (argc < 2) return usage_error(_("Kein Befehl angegeben"));
    std::string cmd = argv[1];
    if (cmd == "--version") {
        std::printf("zovdisk %s\n", ZOV_VERSION);
        return EXIT_OK;
    }
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        const Command* c = argc > 2 ? find_command(argv[2]) : nullptr;
        if (c)
            std::fputs(_(c->help), stdout);
        else
            print_main_help();
        return EXIT_OK;
    }
    const Command* c = find_command(cmd);
    if (!c) return usage_error(tf(_("Unbekannter Befehl \"%s\""), cmd));
    return run_command(*c, argc, argv, 2);
}

int main(int argc, char** argv) { return finish(run(argc, argv)); }
