#pragma once
// Syntax highlighting of the program editor: block numbers bold, comments dark
// green italic, every other word plain. Plain words carry no attributes of their own on GTK:
// they show the editor's font, which the main window sets to the plain set (style_attr).
// - updateall() is a pass over the whole text (small texts, or wherever every line must be styled).
// - updateall_in_view() (a document opened, a whole new text) styles the lines in view at once
//   and every other line when it comes into view (scrolling, a jump, a larger window), before
//   the view draws it: what is shown is always what updateall() shows, and lines never shown
//   cost nothing. updateall() and switching off end it. Small texts are styled in one go.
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

    // On: styled as a new text is (updateall_in_view). Off: the editor's default attributes
    // over the whole text; the attributes already shown stay where the default sets nothing.
    void activate(BOOL activ);
    void updateall();  // one pass over the whole text when activated
    void updateln();   // the lines changed since the last pass
    void updateall_in_view();
    bool lines_pending();  // lines are still to be styled when they come into view
    // The view scrolled or changed its size: its pending lines are styled before it draws them.
    void view_moved();
    // Styles the line that begins at text offset `start` (line number `newline`);
    // returns the offset of the next line or -1 after the last line.
    int parseline(int start, int newline);
    int keyword(const char* word);  // 0 plain, 1 comment start, 2 block number
    BOOL isHighlighting();

    // The attribute set of a range kind (10 pt, wxSWISS, "Courier New").
    static wxTextAttr style_attr(zov::StyleKind kind);

  private:
    static int view_idle(void* self);
    void style_view();  // styles the pending lines in view now
    void* buffer_ = nullptr;       // the editor's text buffer (GTK), held while this lives
    void* vadjustment_ = nullptr;  // the view's vertical scrolling (GTK), held while this lives
    unsigned int idle_ = 0;        // the event loop's source of style_view, 0 when none
};
