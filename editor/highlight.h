#pragma once
// Syntax highlighting of the program editor: block numbers bold, comments dark
// green italic, every other word plain. Plain words carry no attributes of their own on GTK:
// they show the editor's font, which the main window sets to the plain set (style_attr).
// - updateall() is a pass over the whole text (a document opened, highlighting switched on).
// - updateall_background() (a document opened, a whole new text) styles the lines in view at once
//   and the rest in slices while the program waits for input: keys and repaints come first, the
//   lines in view before those out of view. Once the slices are through, the attributes are those
//   of updateall(); updateall() and switching off end them. Small texts are styled in one go.
// - updateln() (Enter, undo, replace all) restyles only the lines changed since the last pass:
//   while highlighting is on, every change of the text marks the lines it touched. A line's
//   styles depend on that line's text alone, so this leaves exactly the attributes a pass over
//   the whole text would.
#include <wx/textctrl.h>

#include "app/zovtypes.h"
#include "editor/syntax.h"

class Highlight {
  public:
    BOOL activated;     // highlighting is switched on
    wxTextCtrl* txt;    // the editor; not owned
    BOOL highlighting;  // 1 while a pass runs

    explicit Highlight(wxTextCtrl* txt);
    ~Highlight();
    Highlight(const Highlight&) = delete;
    Highlight& operator=(const Highlight&) = delete;

    // On: one pass at once. Off: the editor's default attributes over the whole
    // text; the attributes already shown stay where the default sets nothing.
    void activate(BOOL activ);
    void updateall();  // one pass over the whole text when activated
    void updateln();   // the lines changed since the last pass
    void updateall_background();
    bool background_running() const { return idle_ != 0; }
    // One slice of the background pass (the event loop calls it); false when it is through.
    bool background_slice();
    // Styles the line that begins at text offset `start` (line number `newline`);
    // returns the offset of the next line or -1 after the last line.
    int parseline(int start, int newline);
    int keyword(const char* word);  // 0 plain, 1 comment start, 2 block number
    BOOL isHighlighting();

    // The attribute set of a range kind (10 pt, wxSWISS, "Courier New").
    static wxTextAttr style_attr(zov::StyleKind kind);

  private:
    void* buffer_ = nullptr;  // the editor's text buffer (GTK), held while this lives
    unsigned int idle_ = 0;   // the event loop's source of the background pass, 0 when none
};
