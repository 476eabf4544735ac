#pragma once
// Paths between the window and the file system.
//
// - A path leaves the window (for the core, the disk, the configuration's readers) as the file
//   system's own bytes: the toolkit's file-name conversion (UTF-8 on this host, whatever the
//   locale), never Latin-1. Program contents stay Latin-1; paths are not program contents.
// - The file a user chose in a file dialog is the dialog's GetPath(): a path typed into the
//   location bar may lie in another folder than the one being browsed, so directory + file name
//   would name another file.
// - Tests cannot make the toolkit's dialog return a path (GetPath() stays empty after a test hook
//   on GTK); they feed `chosen_path` instead, on the same line of code that the user's choice takes.
#include <wx/string.h>

#include <functional>
#include <string>

#include "app/fileio.h"

class wxFileDialog;
class wxDirDialog;

// dir + "/" + file, as zov::join_path joins them ("" + f = f, "d/" + f = "d/f").
wxString join_path(const wxString& dir, const wxString& file);

// The bytes of a path for open()/stat() and the core.
std::string path_bytes(const wxString& path);
// A path's bytes as the window shows and stores them.
wxString path_text(const char* bytes);
inline wxString path_text(const std::string& bytes) { return path_text(bytes.c_str()); }

// The file chosen in `dlg` after ShowModal() returned wxID_OK.
wxString chosen_path(const wxFileDialog& dlg);

// Tests only: while set, `chosen_path` returns what `feed` says for the dialog in place of its
// GetPath(). An empty function restores the toolkit's answer.
using ChosenPathFeed = std::function<wxString(const wxFileDialog& dlg)>;
void feed_chosen_path(ChosenPathFeed feed);

// The folder chosen in a folder dialog after ShowModal() returned wxID_OK, with a feed of its own
// for the tests, as above.
wxString chosen_path(const wxDirDialog& dlg);
using ChosenDirFeed = std::function<wxString(const wxDirDialog& dlg)>;
void feed_chosen_dir(ChosenDirFeed feed);

// The second line of a message about a file that could not be written: "\n" and the system's
// reason, first letter upper-case, e.g. "Kein Platz mehr auf dem Datenträger". `reason` is a
// file error of the core ("<step>: <reason>"); its step is dropped, since the first line says
// what failed. Empty when there is no reason.
wxString reason_line(const std::string& reason);

class wxWindow;

// Replacing a file that another program may have changed since this program read or last saved
// it. `attempt` writes only when the file is still the one `agreed` describes. While it finds
// another program's change, the user is asked "Datei geändert" (parent `parent`, may be null):
// "Ja" agrees to the file as it is now and tries again, "Nein" writes nothing. Ten changes in a
// row count as a failure.
enum class Attempt { Saved, Changed, Failed };
enum class AskedSave { Saved, Refused, Failed };
AskedSave save_asking_if_changed(const std::string& path, zov::FileStamp agreed, wxWindow* parent,
                                 const std::function<Attempt(const zov::FileStamp& agreed)>& attempt);

// Makes a dialog's control at least as large as it needs to be (its best size), so that the
// toolkit never has to draw it into less room than its text takes (GTK would leave the text out
// and complain on standard error). With `keep_right` it grows to the left, keeping its right
// edge, and moves vertically so that its centre stays where it was (a "..." button at the edge
// of a dialog beside a text field).
void grow_to_best(wxWindow* ctl, bool keep_right = false);
