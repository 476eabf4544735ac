/*
 * Keeps a Latin-1 copy of the editor's text in step with the control. The constructor reads the
 * whole text once; after that the control's listener leads each change through edited(), which
 * patches the copy before calling on_edit. replace() and revert() touch only the control and rely
 * on that listener.
 */
#include "editor/edittext.h"

EditorText::EditorText(EditorCtrl* txt) : txt_(txt) {
    const wxCharBuffer now = txt_->GetTextRaw();
    bytes_.assign(zov::utf8_to_latin1(now.data(), now.length(), '\0'));
    listener_ = txt_->add_listener([this](long pos, const std::string& removed, const std::string& inserted) {
        edited(pos, removed, inserted);
    });
}

EditorText::~EditorText() { txt_->remove_listener(listener_); }

void EditorText::edited(long pos, const std::string& removed, const std::string& inserted) {
    if (clearing_) return;
    // The copy holds one byte per character, so the UTF-8 is counted in characters: "ä" is two
    // bytes but erases one.
    if (!removed.empty())
        bytes_.erase(static_cast<size_t>(pos), static_cast<size_t>(zov::utf8_length(removed)));
    if (!inserted.empty()) {
        const std::string b = zov::utf8_to_latin1(inserted.data(), inserted.size(), '\0');
        bytes_.insert(static_cast<size_t>(pos), b.data(), b.size());
    }
    if (on_edit) on_edit(pos, removed, inserted);
}

void EditorText::clear_unrecorded() {
    clearing_ = true;
    txt_->ChangeValue(wxEmptyString);
    clearing_ = false;
    bytes_.assign(std::string());
}

zov::GapText& EditorText::bytes() { return bytes_; }

void EditorText::replace(long pos, long len, const std::string& utf8) {
    // Both offsets are converted before the deletion shifts the text behind a.
    const long a = txt_->to_byte(pos), b = txt_->to_byte(pos + len);
    if (b > a) txt_->DeleteRange(static_cast<int>(a), static_cast<int>(b - a));
    if (!utf8.empty()) {
        txt_->SetTargetStart(static_cast<int>(a));
        txt_->SetTargetEnd(static_cast<int>(a));
        txt_->ReplaceTargetRaw(utf8.data(), static_cast<int>(utf8.size()));
    }
}

long EditorText::revert(const std::vector<zov::TextEdit>& step, bool redo) {
    long first = -1;
    auto one = [&](long pos, const std::string& gone, const std::string& put) {
        replace(pos, zov::utf8_length(gone), put);
        if (first < 0 || pos < first) first = pos;
    };
    // Each offset counts in the text its predecessors left: after "ab" at 0 and "c" at 2, undo
    // must take "c" first. It returns the smaller offset, 0.
    if (redo)
        for (const zov::TextEdit& e : step) one(e.pos, e.removed, e.inserted);
    else
        for (auto it = step.rbegin(); it != step.rend(); ++it) one(it->pos, it->inserted, it->removed);
    return first;
}
