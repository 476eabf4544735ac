#pragma once
// Recently used files: the desktop's list (GtkRecentManager, the list that file managers show
// under "Recent"), of which the window shows its own entries under "Datei > Zuletzt geöffnet".
//
// - Programs and projects are added when they are opened or saved, with their MIME type, the
//   program's name and a display name (a project's name); the list is written at once, so an
//   entry survives a crash right after.
// - The menu lists only entries that this program added and whose file is still a regular file
//   (deleted files, folders, FIFOs and devices are left out), newest first.
#include <wx/string.h>

#include <string>
#include <vector>

struct RecentEntry {
    std::string path;       // the file's path, the file system's bytes
    wxString display_name;  // a project's name, or empty
    bool project = false;
};

// `path` is the file system's bytes; `display_name` is shown in the menu beside the file name.
void recent_add(const std::string& path, const wxString& display_name, bool project);
// Up to `max` of this program's entries, newest first.
std::vector<RecentEntry> recent_list(size_t max);
// Tests only: the list is kept in `xbel` (empty: the desktop's own list again).
void recent_use_file(const std::string& xbel);
