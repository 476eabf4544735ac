#pragma once
// What a desktop user expects of the window beyond its commands: file dialogs that open in the
// folder last used for their kind of file, and the width of the tree's pane on a first start.
#include <wx/config.h>
#include <wx/string.h>

// Kinds of files whose dialogs remember their folder, each under a key of its own:
// "OrdnerProgramme", "OrdnerProjekte", "OrdnerImages", "OrdnerImport".
enum class DirKind { Programme, Projekte, Images, Import };

// The folder a file dialog of `kind` opens in: the one last used for that kind while it still
// is a folder, else the user's home folder (never the working directory).
wxString last_dir(wxConfigBase* settings, DirKind kind);
// Remembers the folder of `chosen` (a file chosen in a dialog of that kind).
void remember_dir(wxConfigBase* settings, DirKind kind, const wxString& chosen);

// Text for a title or a menu: control characters (a line break or an escape in a file name)
// become "?", so a name can neither break the line nor act on a terminal.
wxString shown_text(const wxString& s);
