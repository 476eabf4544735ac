#pragma once
// The compare window: two program texts side by side in one list (line number and text of each
// side per row), changed rows yellow, removed rows red, added rows green, with buttons to the
// next and previous place of difference. A virtual list, so long programs open at once.
// "NC-Sätze vergleichen" compares block by block (block numbers, spaces and the way numbers are
// written do not count; numbers within "Toleranz" are the same). In a changed row the words that
// differ stand between ‹ and › (characters no program holds), so the change inside a line shows.
#include <wx/listctrl.h>
#include <wx/wx.h>

#include <string>

#include "editor/compare.h"

class CompareList;

class CompareDLG : public wxDialog {
  public:
    CompareDLG(wxWindow* parent, const std::string& left, const std::string& right, const wxString& leftlabel,
               const wxString& rightlabel);

    // Selects the place of difference after / before the current row and scrolls it into view;
    // false when there is none.
    bool next_difference();
    bool previous_difference();
    long current() const { return current_; }
    // The colour a row is shown with (for tests and the list).
    static wxColour colour_of(zov::RowKind kind);

    // Compares again with these options (the check box and the tolerance field call it).
    void set_options(const zov::CompareOptions& opt);
    const zov::CompareOptions& options() const { return options_; }

    zov::TextComparison comparison;
    CompareList* list;
    wxCheckBox* cb_nc;
    wxTextCtrl* txt_tolerance;
    wxStaticText* lbl_summary;
    wxButton* bt_previous;
    wxButton* bt_next;
    wxButton* bt_close;

  private:
    void go_to(long row);
    void update_buttons();
    void update_summary();
    void options_changed();
    long current_ = -1;
    std::string left_, right_;
    zov::CompareOptions options_;
};

class CompareList : public wxListCtrl {
  public:
    CompareList(wxWindow* parent, const zov::TextComparison& c, const zov::CompareOptions& opt);
    wxString OnGetItemText(long item, long column) const override;
    wxListItemAttr* OnGetItemAttr(long item) const override;

  private:
    const zov::TextComparison& c_;
    const zov::CompareOptions& opt_;
    mutable wxListItemAttr attr_;
};
