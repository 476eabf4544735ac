#pragma once
// Syntax highlighting of the program editor: block numbers bold, comments dark
// green italic, every other word plain. Plain words carry no style of their own: they show the
// editor's font, which is the plain set (style_attr).
// - updateall() is a pass over the whole text (small texts, or wherever every line must be styled).
// - updateall_in_view() (a document opened, a whole new text) styles the lines in view at once
//   and every other line when the editor is about to show it (scrolling, a jump, a larger
//   window): what is shown is always what updateall() shows, and lines never shown cost
//   nothing. updateall() and switching off end it. Small texts are styled in one go.
// - updateln() (Enter, undo, replace all) restyles only the lines changed since the last pass:
//   while highlighting is on, every change of the text marks the lines it touched. A line's
//   styles depend on that line's text alone, so this leaves exactly the styles a pass over
//   the whole text would.
#include <wx/textctrl.h>

#include "app/zovtypes.h"
#include "editor/syntax.h"

class EditorCtrl;
class wxStyledTextEvent;

class Highlight {
  public:
    BOOL activated;     // highlighting is switched on
    EditorCtrl* txt;    // the editor; not owned
    BOOL highlighting;  // 1 while a pass runs

    explicit Highlight(EditorCtrl* txt);
    ~Highlight();
    Highlight(const Highlight&) = delete;
    Highlight& operator=(const Highlight&) = delete;

    // On: styled as a new text is (updateall_in_view). Off: the styles already shown stay,
    // nothing new is styled.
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
    void style_needed(wxStyledTextEvent& e);
    void view_changed(wxStyledTextEvent& e);
    void style_lines(long from, long to);  // byte positions of whole lines
    void style_up_to(long to);
    void confirm(
        long from,
        long
            to);  // sets the styles shown there again, unchanged             // every line up to the one holding byte `to`
    void edited(long pos, const std::string& removed, const std::string& inserted);

    int listener_ = 0;
    long styled_to_ = 0;                    // the styles before this byte are the text's
    long dirty_from_ = -1, dirty_to_ = -1;  // bytes changed since the last pass (-1: none)
};
