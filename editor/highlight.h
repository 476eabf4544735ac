#pragma once
// Syntax highlighting of the program editor: block numbers bold, comments dark
// green italic, every other word plain. A pass always covers the whole text.
#include <wx/textctrl.h>

#include "app/zovtypes.h"
#include "editor/syntax.h"

class Highlight {
  public:
    BOOL activated;     // highlighting is switched on
    wxTextCtrl* txt;    // the editor; not owned
    BOOL highlighting;  // 1 while a pass runs

    explicit Highlight(wxTextCtrl* txt);

    // On: one pass at once. Off: the editor's default attributes over the whole
    // text; the attributes already shown stay where the default sets nothing.
    void activate(BOOL activ);
    void updateall();  // one pass over the whole text when activated
    void updateln();   // the same as updateall
    // Styles the line that begins at text offset `start` (line number `newline`);
    // returns the offset of the next line or -1 after the last line.
    int parseline(int start, int newline);
    int keyword(const char* word);  // 0 plain, 1 comment start, 2 block number
    BOOL isHighlighting();

    // The attribute set of a range kind (10 pt, wxSWISS, "Courier New").
    static wxTextAttr style_attr(zov::StyleKind kind);
};
