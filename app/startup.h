#pragma once
#include <wx/config.h>
#include <wx/string.h>

#include <string>

// Process-wide preparation before the main window is made (application name, locale and the
// language of the texts from the setting "Sprache").
void zov_prepare_process();
// The setting "Sprache": "en" for English, "de" (the default, and for any other value) for German.
std::string zov_configured_language();
// The configuration store: ~/.config/Zov Floppy.conf (honouring XDG_CONFIG_HOME), with the
// machine-wide /etc/xdg/Zov Floppy.conf as read-only fallback.
wxConfigBase* zov_make_config();
wxString zov_config_path();

// Folders that may hold the program's data files (templates "new.prog"/"new.uprog", the icon):
// the installed data folder next to the executable (../share/zovfloppy), the install folder
// chosen at build time, and the source tree's data/ folder for a program started from its build.
wxString zov_find_data(const wxString& name);

// The template file that "Programm"/"Unterprogramm" really use for the configured name
// ("NewProgramm"/"NewUProgramm", default `def` = "new.prog"/"new.uprog"): the configured file
// when it exists (a relative name counts from the working directory); for a name (or an empty
// value) that names no file there, the installed template `def`. Empty when none is found, also
// for a full path that does not exist.
wxString zov_template_file(const wxString& configured, const wxString& def);
