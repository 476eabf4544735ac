#include "app/recent.h"

#include <sys/stat.h>

#include <algorithm>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

const char kApp[] = "Zov Floppy";

#ifdef __WXGTK__
GtkRecentManager* g_own = nullptr;

GtkRecentManager* manager() { return g_own ? g_own : gtk_recent_manager_get_default(); }
#endif

bool regular_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void recent_use_file(const std::string& xbel) {
#ifdef __WXGTK__
    if (g_own) g_object_unref(g_own);
    g_own = nullptr;
    if (!xbel.empty())
        g_own = GTK_RECENT_MANAGER(g_object_new(GTK_TYPE_RECENT_MANAGER, "filename", xbel.c_str(), NULL));
#endif
}

void recent_add(const std::string& path, const wxString& display_name, bool project) {
#ifdef __WXGTK__
    if (path.empty() || path[0] != '/') return;
    gchar* uri = g_filename_to_uri(path.c_str(), NULL, NULL);
    if (!uri) return;
    const wxScopedCharBuffer name = display_name.utf8_str();
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool sub = lower.size() > 6 && lower.compare(lower.size() - 6, 6, ".uprog") == 0;
    GtkRecentData d = {};
    d.display_name = display_name.empty() ? NULL : const_cast<gchar*>(name.data());
    d.mime_type = const_cast<gchar*>(project ? "application/x-zov-project"
                                     : sub   ? "application/x-zov-subprogram"
                                             : "application/x-zov-program");
    d.app_name = const_cast<gchar*>(kApp);
    d.app_exec = const_cast<gchar*>("zovfloppy %f");
    GtkRecentManager* m = manager();
    if (gtk_recent_manager_add_full(m, uri, &d))
        // The list is written when "changed" is emitted; the manager waits a moment for more
        // changes first, which a crash or the end of the program right after would lose.
        g_signal_emit_by_name(m, "changed");
    g_free(uri);
#endif
}

std::vector<RecentEntry> recent_list(size_t max) {
    std::vector<RecentEntry> out;
#ifdef __WXGTK__
    struct Item {
        long modified;
        size_t order;  // place in the list: within one second, the later one is the newer
        RecentEntry e;
    };
    std::vector<Item> items;
    GList* all = gtk_recent_manager_get_items(manager());
    for (GList* l = all; l; l = l->next) {
        GtkRecentInfo* info = static_cast<GtkRecentInfo*>(l->data);
        if (gtk_recent_info_has_application(info, kApp) && gtk_recent_info_is_local(info)) {
            gchar* file = g_filename_from_uri(gtk_recent_info_get_uri(info), NULL, NULL);
            if (file && regular_file(file)) {
                Item it;
                it.modified = static_cast<long>(gtk_recent_info_get_modified(info));
                it.order = items.size();
                it.e.path = file;
                const char* mime = gtk_recent_info_get_mime_type(info);
                it.e.project = mime && std::string(mime) == "application/x-zov-project";
                const char* title = gtk_recent_info_get_display_name(info);
                // The display name falls back to the file's name when none was given.
                gchar* base = g_path_get_basename(file);
                gchar* shown = g_filename_display_name(base);
                if (title && std::string(title) != shown) it.e.display_name = wxString::FromUTF8(title);
                g_free(shown);
                g_free(base);
                items.push_back(it);
            }
            g_free(file);
        }
        gtk_recent_info_unref(info);
    }
    g_list_free(all);
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.order > b.order;
    });
    for (size_t i = 0; i < items.size() && out.size() < max; ++i) out.push_back(items[i].e);
#endif
    return out;
}
