#include "app/startup.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/utils.h>

void zov_prepare_process()
{
    if (wxTheApp) {
        wxTheApp->SetAppName(wxT("Zov Floppy"));
        wxTheApp->SetVendorName(wxEmptyString);
    }
}

wxString zov_config_path()
{
    wxString base;
    if (!wxGetEnv(wxT("XDG_CONFIG_HOME"), &base) || base.empty()) {
        wxString home;
        if (!wxGetEnv(wxT("HOME"), &home) || home.empty()) home = wxGetHomeDir();
        base = home + wxT("/.config");
    }
    return base + wxT("/Zov Floppy.conf");
}

wxConfigBase* zov_make_config()
{
    wxString local = zov_config_path();
    wxFileName fn(local);
    if (!fn.DirExists()) wxFileName::Mkdir(fn.GetPath(), 0700, wxPATH_MKDIR_FULL);
    wxFileConfig* cfg = new wxFileConfig(wxT("Zov Floppy"), wxEmptyString, local, wxT("/etc/xdg/Zov Floppy.conf"),
                                         wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    // Keys are flat and values are stored as they are (no environment expansion).
    cfg->SetExpandEnvVars(false);
    cfg->SetPath(wxT("/"));
    return cfg;
}
