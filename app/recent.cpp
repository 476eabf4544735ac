/*
 * Adds files to GTK's recent list and reads this application's entries back from the file behind
 * it. Both directions go through manager(), so recent_use_file redirects them together. They also
 * share kApp and the project MIME type: recent_add writes them, recent_list filters by the one and
 * sets the project flag from the other. Without __WXGTK__ adding does nothing and the list is
 * empty.
 */
#include "app/recent.h"

#include <sys/stat.h>

#include <algorithm>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

const char kApp[] = "Zov Floppy";

#ifdef __WXGTK__
// Holds one reference, released by recent_use_file; null selects GTK's default manager, which
// belongs to GTK and must not be unreferenced.
GtkRecentManager* g_own = nullptr;

GtkRecentManager* manager() { return g_own ? g_own : gtk_recent_manager_get_default(); }
#endif

// stat() follows symbolic links, so a link to a regular file passes and a dangling one fails.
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
    // g_filename_to_uri accepts only absolute paths.
    if (path.empty() || path[0] != '/') return;
    gchar* uri = g_filename_to_uri(path.c_str(), NULL, NULL);
    if (!uri) return;
    // d keeps bare pointers into this buffer, so it must live until the add call has returned.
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
    // Read from the manager's file itself: its times have microseconds, where the manager's
    // own view has whole seconds, and several files are often opened within one second.
    gchar* fn = NULL;
    g_object_get(manager(), "filename", &fn, NULL);
    if (!fn) return out;
    GBookmarkFile* bf = g_bookmark_file_new();
    const bool loaded = g_bookmark_file_load_from_file(bf, fn, NULL);
    g_free(fn);
    struct Item {
        gint64 modified;
        RecentEntry e;
    };
    std::vector<Item> items;
    // After a failed load n stays 0 and uris is null: the loop is skipped, and g_strfreev accepts
    // null.
    gsize n = 0;
    gchar** uris = loaded ? g_bookmark_file_get_uris(bf, &n) : NULL;
    for (gsize i = 0; i < n; ++i) {
        const gchar* uri = uris[i];
        if (!g_bookmark_file_has_application(bf, uri, kApp, NULL)) continue;
        gchar* file = g_filename_from_uri(uri, NULL, NULL);
        if (file && regular_file(file)) {
            Item it;
            GDateTime* when = g_bookmark_file_get_modified_date_time(bf, uri, NULL);
            // Microseconds since 1970: 5 s and 250000 µs give 5250000. An entry without a time
            // gets 0 and sorts last. The date object belongs to bf and is not freed here.
            it.modified = when ? g_date_time_to_unix(when) * 1000000 + g_date_time_get_microsecond(when) : 0;
            it.e.path = file;
            gchar* mime = g_bookmark_file_get_mime_type(bf, uri, NULL);
            it.e.project = mime && std::string(mime) == "application/x-zov-project";
            g_free(mime);
            gchar* title = g_bookmark_file_get_title(bf, uri, NULL);
            if (title) it.e.display_name = wxString::FromUTF8(title);
            g_free(title);
            items.push_back(it);
        }
        g_free(file);
    }
    g_strfreev(uris);
    g_bookmark_file_free(bf);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.modified > b.modified; });
    // The limit is applied after filtering and sorting, so the newest entries are the ones kept.
    for (size_t i = 0; i < items.size() && out.size() < max; ++i) out.push_back(items[i].e);
#endif
    return out;
}
