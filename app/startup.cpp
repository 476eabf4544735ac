#include "app/startup.h"
#include "app/memory.h"
#include "app/paths.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/utils.h>
#include <wx/stdpaths.h>
#include <wx/log.h>
#include <wx/image.h>

#include <clocale>
#include <memory>

#include "app/i18n.h"

void zov_prepare_process() {
    if (wxTheApp) {
        wxTheApp->SetAppName(wxT("Zov Floppy"));
        wxTheApp->SetVendorName(wxEmptyString);
    }
    // The toolkit's own buttons and dialogs speak the program's language, whatever the system's.
    // A machine without that locale keeps its own and says nothing about it.
    zov::keep_freed_memory();
    static bool handlers = false;
    if (!handlers) {
        wxInitAllImageHandlers();
        handlers = true;
    }
    static wxLocale* locale = nullptr;
    if (!locale) {
        wxLogNull quiet;
        // The toolkit's own texts (stock buttons, its dialogs) follow the chosen language: its
        // English is its source text, its German comes from the system's catalogue.
        const bool english = zov_configured_language() == "en";
        const wxLanguage lang = english ? wxLANGUAGE_ENGLISH_US : wxLANGUAGE_GERMAN;
        if (wxLocale::IsAvailable(lang)) {
            locale = new wxLocale();
            locale->Init(lang, wxLOCALE_LOAD_DEFAULT);
            // Numbers in files and logs keep the plain C form.
            std::setlocale(LC_NUMERIC, "C");
        }
        zov::use_language(english ? "en" : "de");
    }
}

std::string zov_configured_language() {
    std::unique_ptr<wxConfigBase> cfg(zov_make_config());
    return cfg->Read(wxT("Sprache"), wxT("de")) == wxT("en") ? "en" : "de";
}

wxString zov_find_data(const wxString& name) {
    wxArrayString dirs;
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    dirs.Add(exe.GetPath() + wxT("/../share/zovfloppy"));
#ifdef ZOV_INSTALL_DATADIR
    dirs.Add(wxT(ZOV_INSTALL_DATADIR));
#endif
#ifdef ZOV_SOURCE_DATADIR
    dirs.Add(wxT(ZOV_SOURCE_DATADIR));
#endif
    for (const wxString& d : dirs) {
        wxFileName f(join_path(d, name));
        if (f.FileExists()) {
            f.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
            return f.GetFullPath();
        }
    }
    return wxEmptyString;
}

wxString zov_template_file(const wxString& configured, const wxString& def) {
    if (!configured.empty() && wxFileName::FileExists(configured)) {
        wxFileName f(configured);
        f.MakeAbsolute();
        return f.GetFullPath();
    }
    // A full path names the user's own file: when it is missing, that is said, not covered up.
    if (wxFileName(configured).IsAbsolute()) return wxString();
    return zov_find_data(def);
}

wxString zov_config_path() {
    wxString base;
    if (!wxGetEnv(wxT("XDG_CONFIG_HOME"), &base) || base.empty()) {
        wxString home;
        if (!wxGetEnv(wxT("HOME"), &home) || home.empty()) home = wxGetHomeDir();
        base = home + wxT("/.config");
    }
    return base + wxT("/Zov Floppy.conf");
}

wxConfigBase* zov_make_config() {
    wxString local = zov_config_path();
    wxFileName fn(local);
    if (!fn.DirExists()) wxFileName::Mkdir(fn.GetPath(), 0700, wxPATH_MKDIR_FULL);
    wxFileConfig* cfg =
        new wxFileConfig(wxT("Zov Floppy"), wxEmptyString, local, wxT("/etc/xdg/Zov Floppy.conf"),
                         wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    // Keys are flat and values are stored as they are (no environment expansion).
    cfg->SetExpandEnvVars(false);
    cfg->SetPath(wxT("/"));
    return cfg;
}
