#pragma once
// "Abgleich mit dem HD-Speicher" after a disk was read: each program of the disk with whether the
// HD store holds the same bytes, different bytes or none of that name, then the HD programs the
// disk does not hold. "Vergleichen" compares a different program with the HD's, "In HD
// übernehmen" puts the disk's program into the HD store (a revision with the disk as its
// source). "Nach dem Einlesen anzeigen" is the setting that opens the list after each read.
#include <wx/listctrl.h>
#include <wx/wx.h>

#include <functional>
#include <vector>

#include "project/review.h"

class ReviewDLG : public wxDialog {
  public:
    struct Actions {
        std::function<void(const zov::ReviewRow&)> compare;
        std::function<bool(const zov::ReviewRow&)> take;  // true: the HD store now holds it
    };
    ReviewDLG(wxWindow* parent, std::vector<zov::ReviewRow> rows, bool show_after_read, Actions actions);

    void compare();
    void take();
    void select(long row);
    long selected() const;

    std::vector<zov::ReviewRow> rows;
    wxListCtrl* list;
    wxButton* bt_compare;
    wxButton* bt_take;
    wxButton* bt_close;
    wxCheckBox* cb_show;

  private:
    void fill();
    void update_buttons();
    Actions actions_;
};
