/*
 * Shows two program texts side by side with their differences coloured and lets the user step from
 * one difference to the next. The dialog keeps both texts, the options and the comparison made
 * from them; the virtual list asks for the text and colour of a row when it draws it. A change of
 * options goes through set_options, which compares again, renews the summary and the row count and
 * returns to the first difference. The list gets no new data then, only a count, which works only
 * while its c_ and opt_ refer to the dialog's own objects.
 */
#include "editor/CompareDLG.h"
#include "app/latin1.h"

namespace {

// A program line as the list shows it: tabs as spaces, a CR as a visible sign, the words in
// `marks` between ‹ and ›.
wxString shown(std::string_view line, const std::vector<zov::Span>& marks = {}) {
    // The marks must be sorted and must not overlap, as m only moves forward; their end is
    // exclusive. "G1 X10" with a mark from 3 to 6 becomes "G1 ‹X10›". An empty mark is passed over
    // without a sign.
    wxString out;
    // Room for the two signs of each mark; tabs can take the text beyond this, which costs no more
    // than a reallocation.
    out.reserve(line.size() + 2 * marks.size());
    size_t m = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // The text is walked byte by byte, and each byte becomes the character with the same code,
        // as in Latin-1: 0xE4 shows as ä. The cast keeps bytes above 127 from turning negative.
        const char ch = line[i];
        while (m < marks.size() && marks[m].end <= i) ++m;
        if (m < marks.size() && marks[m].begin == i) out += wxUniChar(0x2039);
        if (ch == '\t')
            out += wxT("    ");
        else if (ch == '\r')
            out += wxUniChar(0x240D);
        else
            out += wxUniChar(static_cast<unsigned char>(ch));
        if (m < marks.size() && marks[m].begin <= i && marks[m].end == i + 1) out += wxUniChar(0x203A);
    }
    return out;
}
}  // namespace

// These colours are named in the summary text as gelb, rot and grün, so a change here needs one
// there.
wxColour CompareDLG::colour_of(zov::RowKind kind) {
    switch (kind) {
        case zov::RowKind::Changed:
            return wxColour(255, 236, 160);
        case zov::RowKind::Removed:
            return wxColour(255, 200, 200);
        case zov::RowKind::Added:
            return wxColour(196, 244, 196);
        default:
            return wxNullColour;
    }
}

CompareList::CompareList(wxWindow* parent, const zov::TextComparison& c, const zov::CompareOptions& opt)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(820, 460),
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_HRULES),
      c_(c),
      opt_(opt) {
    SetFont(wxFont(10, wxSWISS, wxNORMAL, wxNORMAL, false, wxT("Courier New")));
    // A virtual list stores no rows, so this count alone decides which rows it asks for.
    SetItemCount(static_cast<long>(c.rows.size()));
}

// Columns 0 and 1 are the line number and text of the left side, 2 and 3 those of the right. A
// negative line means that the side has no line in this row, and both its cells stay blank. Lines
// count from 0 inside and from 1 on screen, so 4 is shown as 5.
wxString CompareList::OnGetItemText(long item, long column) const {
    if (item < 0 || static_cast<size_t>(item) >= c_.rows.size()) return wxEmptyString;
    const zov::DiffRow& r = c_.rows[static_cast<size_t>(item)];
    const long line = column < 2 ? r.left : r.right;
    if (line < 0) return wxEmptyString;
    if (column == 0 || column == 2) return wxString::Format(wxT("%ld"), line + 1);
    const zov::TextLines& side = column == 1 ? c_.left : c_.right;
    if (r.kind != zov::RowKind::Changed) return shown(side[static_cast<size_t>(line)]);
    // Word marks are worked out afresh for each text cell of a changed row that is drawn. Both
    // lines are needed for it, so a Changed row must have a line on either side.
    std::vector<zov::Span> l, rr;
    zov::changed_words(c_.left[static_cast<size_t>(r.left)], c_.right[static_cast<size_t>(r.right)], opt_, l,
                       rr);
    return shown(side[static_cast<size_t>(line)], column == 1 ? l : rr);
}

wxListItemAttr* CompareList::OnGetItemAttr(long item) const {
    if (item < 0 || static_cast<size_t>(item) >= c_.rows.size()) return nullptr;
    const zov::RowKind kind = c_.rows[static_cast<size_t>(item)].kind;
    if (kind == zov::RowKind::Same) return nullptr;
    // One attribute object serves all coloured rows and is overwritten by the next call, so the
    // returned pointer must not be kept. Unchanged rows return nullptr above and keep the default
    // look.
    attr_.SetBackgroundColour(CompareDLG::colour_of(kind));
    return &attr_;
}

CompareDLG::CompareDLG(wxWindow* parent, const std::string& left, const std::string& right,
                       const wxString& leftlabel, const wxString& rightlabel)
    : wxDialog(parent, wxID_ANY, UT("Vergleich: ") + leftlabel + U(" – ") + rightlabel, wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX) {
    SetFont(wxFont(8, wxSWISS, wxNORMAL, wxNORMAL, false, wxT("Arial")));
    // The texts are kept because set_options has to compare them again whenever the options
    // change.
    left_ = left;
    right_ = right;
    comparison = zov::compare_texts(left_, right_, options_);
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    lbl_summary = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(lbl_summary, 0, wxALL, 8);
    wxBoxSizer* opts = new wxBoxSizer(wxHORIZONTAL);
    cb_nc = new wxCheckBox(this, wxID_ANY,
                           UT("NC-Sätze vergleichen (ohne N-Nummern, Leerzeichen und Zahlenschreibweise)"));
    txt_tolerance = new wxTextCtrl(this, wxID_ANY, wxT("0.001"), wxDefaultPosition, wxSize(70, -1));
    txt_tolerance->Enable(false);
    opts->Add(cb_nc, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    opts->Add(new wxStaticText(this, wxID_ANY, UT("Toleranz:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    opts->Add(txt_tolerance, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(opts, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    cb_nc->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { options_changed(); });
    txt_tolerance->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (cb_nc->GetValue()) options_changed();
    });
    // The summary is filled in before SetSizerAndFit below, so that its length counts in the
    // dialog's size.
    update_summary();
    list = new CompareList(this, comparison, options_);
    // TRANSLATORS: a narrow column heading over line numbers.
    list->AppendColumn(UT("Zeile"), wxLIST_FORMAT_RIGHT, 56);
    list->AppendColumn(leftlabel, wxLIST_FORMAT_LEFT, 350);
    list->AppendColumn(UT("Zeile"), wxLIST_FORMAT_RIGHT, 56);
    list->AppendColumn(rightlabel, wxLIST_FORMAT_LEFT, 350);
    top->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    bt_previous = new wxButton(this, wxID_UP, UT("&Vorheriger Unterschied"));
    bt_next = new wxButton(this, wxID_DOWN, UT("&Nächster Unterschied"));
    bt_close = new wxButton(this, wxID_CANCEL, UT("Schliessen"));
    buttons->Add(bt_previous, 0, wxRIGHT, 8);
    buttons->Add(bt_next, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    buttons->Add(bt_close, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    SetEscapeId(wxID_CANCEL);
    bt_previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { previous_difference(); });
    bt_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { next_difference(); });
    // The two text columns share the width the line numbers leave.
    list->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // Skipping the event leaves the list its own handling of the new size.
        e.Skip();
        // The two number columns take 112 pixels. A client width of 813 leaves 701, shared as 350
        // and 351, so no pixel is lost to the division.
        const int w = list->GetClientSize().GetWidth() - 2 * 56;
        if (w > 100) {
            list->SetColumnWidth(1, w / 2);
            list->SetColumnWidth(3, w - w / 2);
        }
    });
    // Starts on the first difference. go_to already updates the buttons, so they need a call of
    // their own only when the texts are equal.
    if (!next_difference()) update_buttons();
    list->SetFocus();
    CentreOnParent();
}

void CompareDLG::update_summary() {
    wxString summary;
    // The first number counts blocks of differing rows, the other three count lines. The number of
    // blocks also selects the singular or plural text.
    if (comparison.equal())
        summary = UT("Die Programme sind gleich.");
    else
        summary = wxString::Format(UTN("%zu Unterschiede: %ld Zeilen geändert (gelb), %ld entfernt (rot), "
                                       "%ld hinzugefügt (grün).",
                                       "%zu Unterschiede: %ld Zeilen geändert (gelb), %ld entfernt (rot), "
                                       "%ld hinzugefügt (grün).",
                                       comparison.blocks.size()),
                                   comparison.blocks.size(), comparison.changed, comparison.removed,
                                   comparison.added);
    lbl_summary->SetLabel(summary);
}

// The check box or the tolerance changed: a tolerance that is no number >= 0 leaves the last one.
void CompareDLG::options_changed() {
    // Working on a copy of the current options is what keeps the last tolerance when the field is
    // empty, holds no number or lies outside 0 to 1000.
    zov::CompareOptions opt = options_;
    opt.nc = cb_nc->GetValue();
    txt_tolerance->Enable(opt.nc);
    double t = 0;
    wxString v = txt_tolerance->GetValue();
    // ToCDouble expects a point, so "0,05" is read as 0.05.
    v.Replace(wxT(","), wxT("."));
    if (v.ToCDouble(&t) && t >= 0 && t <= 1000) opt.tolerance = t;
    set_options(opt);
}

void CompareDLG::set_options(const zov::CompareOptions& opt) {
    options_ = opt;
    // Needed when the options come from a caller and not from the check box. SetValue sends no
    // check box event, so this does not lead back into options_changed.
    if (cb_nc->GetValue() != opt.nc) cb_nc->SetValue(opt.nc);
    txt_tolerance->Enable(opt.nc);
    comparison = zov::compare_texts(left_, right_, options_);
    update_summary();
    list->SetItemCount(static_cast<long>(comparison.rows.size()));
    // The row count may be the same as before although the contents differ, so the repaint is
    // asked for explicitly.
    list->Refresh();
    // -1 stands before the first row, so the search finds a difference in row 0 too.
    current_ = -1;
    if (!next_difference()) update_buttons();
    Layout();
}

void CompareDLG::go_to(long row) {
    current_ = row;
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Some context below the place, then the place itself.
    const long count = list->GetItemCount();
    // In a list of 100 rows, row 40 first brings row 45 into view and then row 38. The second call
    // comes last so that the upper context wins when the list is too short for both. Near the ends
    // the targets are held to the last and the first row.
    list->EnsureVisible(row + 5 < count ? row + 5 : count - 1);
    list->EnsureVisible(row > 2 ? row - 2 : 0);
    update_buttons();
}

// Returns false at the last difference and leaves the selection where it is; there is no wrapping
// round to the top.
bool CompareDLG::next_difference() {
    const long row = zov::next_block(comparison, current_);
    if (row < 0) return false;
    go_to(row);
    return true;
}

bool CompareDLG::previous_difference() {
    const long row = zov::previous_block(comparison, current_);
    if (row < 0) return false;
    go_to(row);
    return true;
}

// Uses the same searches as the two step methods, so a button is enabled exactly when pressing it
// would move the selection.
void CompareDLG::update_buttons() {
    bt_next->Enable(zov::next_block(comparison, current_) >= 0);
    bt_previous->Enable(zov::previous_block(comparison, current_) >= 0);
}
