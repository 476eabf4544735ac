#pragma once
// "Versionen": the revisions of one program of a store with history (project/history.h), oldest
// first: revision, date, user, host, action and size. "Vergleichen" compares two chosen
// revisions, or one with the program as it is now; "Öffnen" shows a revision as a read-only
// document; "Wiederherstellen" makes a revision the program's newest one again (a new revision:
// nothing is ever taken out of the history). What the buttons do is the window's business,
// handed in as `Actions`; the dialog keeps the list and the choice.
#include <wx/listctrl.h>
#include <wx/wx.h>

#include <functional>
#include <vector>

#include "project/history.h"

class VersionenDLG : public wxDialog {
  public:
    struct Actions {
        // `b` null: `a` against the program as it is now.
        std::function<void(const zov::Revision& a, const zov::Revision* b)> compare;
        std::function<void(const zov::Revision&)> open;
        // true when the revision was restored; then the list is read anew with `reload`.
        std::function<bool(const zov::Revision&)> restore;
        std::function<std::vector<zov::Revision>()> reload;
    };
    VersionenDLG(wxWindow* parent, const wxString& title, std::vector<zov::Revision> revs, Actions actions);

    // The buttons' work (the tests call them as the buttons do).
    void compare();
    void open();
    void restore();
    // Selects exactly the rows `rows` (indexes into revs).
    void select(const std::vector<long>& rows);
    std::vector<long> selected() const;

    std::vector<zov::Revision> revs;
    wxListCtrl* list;
    wxButton* bt_compare;
    wxButton* bt_open;
    wxButton* bt_restore;
    wxButton* bt_close;

  private:
    void fill();
    void update_buttons();
    Actions actions_;
};
