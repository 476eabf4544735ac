#include "editor/edittext.h"

#include <algorithm>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

std::string latin1_of(const char* s, size_t n) { return zov::utf8_to_latin1(s, n, '\0'); }

}  // namespace

void* native_text_view(wxTextCtrl* txt) {
#ifdef __WXGTK__
    GtkWidget* w = txt ? txt->GetConnectWidget() : nullptr;
    if (!w || !GTK_IS_TEXT_VIEW(w)) {
        // The control's own widget is a scrolled window around the text view.
        GtkWidget* outer = txt ? txt->GetHandle() : nullptr;
        w = (outer && GTK_IS_BIN(outer)) ? gtk_bin_get_child(GTK_BIN(outer)) : nullptr;
        if (!w || !GTK_IS_TEXT_VIEW(w)) return nullptr;
    }
    return w;
#else
    (void)txt;
    return nullptr;
#endif
}

void* native_text_buffer(wxTextCtrl* txt) {
#ifdef __WXGTK__
    void* view = native_text_view(txt);
    return view ? gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)) : nullptr;
#else
    (void)txt;
    return nullptr;
#endif
}

#ifdef __WXGTK__
// Both run before the buffer makes the change, so offsets and the text taken away are those of
// the text as it was.
struct EditorTextSignals {
    static void inserting(GtkTextBuffer*, GtkTextIter* at, gchar* text, gint len, gpointer self) {
        static_cast<EditorText*>(self)->edited(gtk_text_iter_get_offset(at), std::string(),
                                               std::string(text, static_cast<size_t>(len)));
    }
    static void deleting(GtkTextBuffer* buf, GtkTextIter* a, GtkTextIter* b, gpointer self) {
        if (static_cast<EditorText*>(self)->clearing_) return;
        if (gtk_text_iter_compare(a, b) > 0) std::swap(a, b);
        gchar* gone = gtk_text_buffer_get_slice(buf, a, b, TRUE);
        std::string removed = gone ? gone : "";
        g_free(gone);
        static_cast<EditorText*>(self)->edited(gtk_text_iter_get_offset(a), std::move(removed),
                                               std::string());
    }
};
#endif

EditorText::EditorText(wxTextCtrl* txt) : txt_(txt) {
    const wxScopedCharBuffer now = txt_->GetValue().utf8_str();
    bytes_.assign(latin1_of(now.data(), now.length()));
#ifdef __WXGTK__
    if (GtkTextBuffer* buf = static_cast<GtkTextBuffer*>(native_text_buffer(txt_))) {
        g_object_ref(buf);
        buffer_ = buf;
        g_signal_connect(buf, "insert-text", G_CALLBACK(EditorTextSignals::inserting), this);
        g_signal_connect(buf, "delete-range", G_CALLBACK(EditorTextSignals::deleting), this);
        return;
    }
#endif
    last_ = txt_->GetValue();
}

EditorText::~EditorText() {
#ifdef __WXGTK__
    if (buffer_) {
        g_signal_handlers_disconnect_by_data(buffer_, this);
        g_object_unref(buffer_);
    }
#endif
}

void EditorText::edited(long pos, std::string removed, std::string inserted) {
    if (!removed.empty())
        bytes_.erase(static_cast<size_t>(pos), static_cast<size_t>(zov::utf8_length(removed)));
    if (!inserted.empty()) {
        const std::string b = latin1_of(inserted.data(), inserted.size());
        bytes_.insert(static_cast<size_t>(pos), b.data(), b.size());
    }
    if (on_edit) on_edit(pos, std::move(removed), std::move(inserted));
}

void EditorText::clear_unrecorded() {
    clearing_ = true;
    txt_->ChangeValue(wxEmptyString);
    clearing_ = false;
    bytes_.assign(std::string());
    last_.clear();
}

void EditorText::sync() {
    if (buffer_) return;
    const wxString now = txt_->GetValue();
    if (now == last_) return;
    size_t p = 0;
    while (p < now.length() && p < last_.length() && now[p] == last_[p]) ++p;
    size_t a = last_.length(), b = now.length();
    while (a > p && b > p && last_[a - 1] == now[b - 1]) --a, --b;
    const wxString removed = last_.Mid(p, a - p), inserted = now.Mid(p, b - p);
    last_ = now;
    if (!removed.empty()) edited(static_cast<long>(p), std::string(removed.utf8_str()), std::string());
    if (!inserted.empty()) edited(static_cast<long>(p), std::string(), std::string(inserted.utf8_str()));
}

zov::GapText& EditorText::bytes() {
    sync();
    return bytes_;
}

void EditorText::replace(long pos, long len, const std::string& utf8) {
#ifdef __WXGTK__
    if (buffer_) {
        GtkTextBuffer* buf = static_cast<GtkTextBuffer*>(buffer_);
        GtkTextIter a, b;
        if (len > 0) {
            gtk_text_buffer_get_iter_at_offset(buf, &a, static_cast<gint>(pos));
            gtk_text_buffer_get_iter_at_offset(buf, &b, static_cast<gint>(pos + len));
            gtk_text_buffer_delete(buf, &a, &b);
        }
        if (!utf8.empty()) {
            gtk_text_buffer_get_iter_at_offset(buf, &a, static_cast<gint>(pos));
            gtk_text_buffer_insert(buf, &a, utf8.data(), static_cast<gint>(utf8.size()));
        }
        return;
    }
#endif
    txt_->Replace(pos, pos + len, wxString::FromUTF8(utf8.data(), utf8.size()));
    sync();
}

long EditorText::revert(const std::vector<zov::TextEdit>& step, bool redo) {
    long first = -1;
    auto one = [&](long pos, const std::string& gone, const std::string& put) {
        replace(pos, zov::utf8_length(gone), put);
        if (first < 0 || pos < first) first = pos;
    };
    if (redo)
        for (const zov::TextEdit& e : step) one(e.pos, e.removed, e.inserted);
    else
        for (auto it = step.rbegin(); it != step.rend(); ++it) one(it->pos, it->inserted, it->removed);
    return first;
}
