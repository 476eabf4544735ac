#pragma once
// The editor control's text as the program follows it, edit by edit.
// - Every change of the control's text (typing, deleting, pasting, the program's own changes)
//   is handed to `on_edit` with its place, the text taken away and the text put in, as the
//   control makes it; nothing copies the whole text for it.
// - bytes(): the text, one byte per character (Latin-1; a character beyond Latin-1 becomes a
//   zero byte, which no find string holds), kept up to date by the same edits.
// - replace() and revert() change the text at character offsets the way typing does: each
//   change raises the control's text event.
#include <functional>
#include <string>
#include <vector>

#include "editor/edithistory.h"
#include "editor/editorctrl.h"
#include "editor/gaptext.h"

class EditorText {
  public:
    explicit EditorText(EditorCtrl* txt);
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

    // Kept for callers that hand over changes made behind the control's back: the control
    // reports every change itself, so there is nothing to do.
    void sync() {}

    // Empties the control without handing the text to on_edit: a closed document has nothing
    // to undo, and copying a large text only to drop it would cost as much as loading it.
    void clear_unrecorded();

  private:
    void edited(long pos, const std::string& removed, const std::string& inserted);

    EditorCtrl* txt_;
    int listener_ = 0;
    zov::GapText bytes_;
    bool clearing_ = false;  // clear_unrecorded() is emptying the control
};
