#pragma once
// The editor control's text as the program follows it, edit by edit.
// - Every change of the control's text (typing, deleting, pasting, the program's own changes)
//   is handed to `on_edit` with its place, the text taken away and the text put in, as the
//   control makes it; nothing copies the whole text for it.
// - bytes(): the text, one byte per character (Latin-1; a character beyond Latin-1 becomes a
//   zero byte, which no find string holds), kept up to date by the same edits.
// - replace() and revert() change the text at character offsets the way typing does: each
//   change raises the control's text event.
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/edithistory.h"
#include "editor/gaptext.h"

// The native text view of a multi-line control (GtkTextView on GTK) and its text buffer
// (GtkTextBuffer), null elsewhere.
void* native_text_view(wxTextCtrl* txt);
void* native_text_buffer(wxTextCtrl* txt);

class EditorText {
  public:
    explicit EditorText(wxTextCtrl* txt);
    ~EditorText();
    EditorText(const EditorText&) = delete;
    EditorText& operator=(const EditorText&) = delete;

    std::function<void(long pos, std::string removed, std::string inserted)> on_edit;

    zov::GapText& bytes();
    // Replaces `len` characters at `pos` with `utf8`.
    void replace(long pos, long len, const std::string& utf8);
    // Takes back the edits of one step, last first (or makes them again, first first, for redo).
    // Returns the offset of the first place where the text changed, -1 for an empty step.
    long revert(const std::vector<zov::TextEdit>& step, bool redo);

    // Without native signals: hands the difference since the last call to on_edit.
    void sync();

    // Empties the control without handing the text to on_edit: a closed document has nothing
    // to undo, and copying a large text only to drop it would cost as much as loading it.
    void clear_unrecorded();

  private:
    friend struct EditorTextSignals;
    void edited(long pos, std::string removed, std::string inserted);

    wxTextCtrl* txt_;
    void* buffer_ = nullptr;  // the control's text buffer (GTK), held while this lives
    zov::GapText bytes_;
    wxString last_;  // without native signals: the text as last seen
    bool clearing_ = false;  // clear_unrecorded() is emptying the control
};
