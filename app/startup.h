#pragma once
#include <wx/config.h>
#include <wx/string.h>

// Process-wide preparation before the main window is made (application name, locale).
void zov_prepare_process();
// The configuration store: ~/.config/Zov Floppy.conf (honouring XDG_CONFIG_HOME), with the
// machine-wide /etc/xdg/Zov Floppy.conf as read-only fallback.
wxConfigBase* zov_make_config();
wxString zov_config_path();
