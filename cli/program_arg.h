#pragma once
// A program named on zovdisk's command line, for the commands that read one program's text
// (plot, and any that compare or show programs).
//
// - "FILE": a ".prog" / ".uprog" file (header, text, end marker), any other file as plain text.
// - "PFAD::NAME": the program NAME on the disk, image, emulator slot or drive PFAD (as DISK
//   elsewhere), or in the project file PFAD (recognised by its content, not its name). NAME is
//   matched as written first, then upper-cased. The last "::" splits, so PFAD may hold one.
// - Failures are said in one message naming what was asked for; nothing is ever written.
#include <string>
#include <vector>

#include "editor/toolpath.h"

namespace zovcli {

struct ProgramArg {
    std::string label;                // how messages name it: the argument as given
    std::string name;                 // the program's name (NAME, or the file's base name)
    char typ = 1;                     // 1 program, 2 subprogram, 0 plain text
    std::vector<unsigned char> data;  // the bytes as they are stored
    // The program text: after the header up to the end marker (plain text: everything).
    std::string text() const;
};

bool load_program_arg(const std::string& arg, ProgramArg& out);

// The machine's settings from the window's configuration: rapid rate and travel limits (what
// the preview, `plot --info` and the setup sheet compute the machining time with).
zov::ToolpathOptions machine_options();

}  // namespace zovcli
