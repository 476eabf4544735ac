// Widening a fixed-position dialog for texts that need more room (see app/fit_texts.h).
#include "app/fit_texts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>
#include <wx/arrstr.h>

#include <algorithm>
#include <vector>

namespace {

struct Placed {
    wxWindow* w;
    wxRect rect;         // where the dialog put it
    bool box;            // a static box: frames the controls inside its rectangle
    int grow = 0;        // how much wider it becomes
    int shift = 0;       // how far right it moves
    int container = -1;  // the smallest static box around it
};

// The extra width a control's text needs; 0 for controls whose text is data that is shortened
// on purpose (ellipsized labels) or that have no text.
int wanted_growth(wxWindow* w) {
    const bool texted = wxDynamicCast(w, wxCheckBox) || wxDynamicCast(w, wxRadioButton) ||
                        wxDynamicCast(w, wxButton) ||
                        (wxDynamicCast(w, wxStaticText) && !wxDynamicCast(w, wxStaticBox));
    if (!texted || w->GetLabel().empty()) return 0;
    if (wxDynamicCast(w, wxStaticText) &&
        w->HasFlag(wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END))
        return 0;
    int need = 0;
    if (wxDynamicCast(w, wxStaticText)) {
        // What the label draws: its text in its own font. (The toolkit's best size for a label
        // whose font was changed after it was made counts the text in the larger default font.)
        wxCoord width = 0, height = 0;
        for (const wxString& line : wxSplit(static_cast<wxControl*>(w)->GetLabelText(), '\n', '\0')) {
            wxCoord lw = 0;
            w->GetTextExtent(line, &lw, &height);
            width = std::max(width, lw);
        }
        need = width;
    } else {
        w->InvalidateBestSize();
        need = w->GetBestSize().x;
    }
    return std::max(0, need - w->GetSize().x);
}

bool contains(const wxRect& outer, const wxRect& inner) {
    return inner.x >= outer.x && inner.GetRight() <= outer.GetRight() && inner.y >= outer.y &&
           inner.GetBottom() <= outer.GetBottom();
}

// Same row: their vertical extents overlap by more than a couple of pixels.
bool same_row(const wxRect& a, const wxRect& b) {
    return std::min(a.GetBottom(), b.GetBottom()) - std::max(a.y, b.y) > 2;
}

}  // namespace

void grow_to_fit_texts(wxWindow* dialog) {
    if (!dialog) return;
    std::vector<Placed> all;
    for (wxWindow* w : dialog->GetChildren()) {
        if (w->IsTopLevel()) continue;
        all.push_back({w, w->GetRect(), wxDynamicCast(w, wxStaticBox) != nullptr});
    }
    const size_t n = all.size();
    bool any = false;
    for (Placed& p : all) {
        if (!p.box) p.grow = wanted_growth(p.w);
        any = any || p.grow > 0;
    }
    if (!any) return;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            if (i == j || !all[j].box || !contains(all[j].rect, all[i].rect)) continue;
            const int c = all[i].container;
            if (c < 0 || contains(all[c].rect, all[j].rect)) all[i].container = static_cast<int>(j);
        }
    // The room a box leaves between its widest content and its right edge stays.
    std::vector<int> padding(n, -1);
    for (size_t i = 0; i < n; ++i)
        if (all[i].container >= 0) {
            const int b = all[i].container;
            const int room = std::max(all[b].rect.GetRight() - all[i].rect.GetRight(), 0);
            padding[b] = padding[b] < 0 ? room : std::min(padding[b], room);
        }

    // Shifts and growths only ever increase and each depends only on controls further left, so
    // this settles within as many rounds as there are controls.
    for (size_t round = 0; round <= n; ++round) {
        bool changed = false;
        for (size_t i = 0; i < n; ++i) {
            Placed& s = all[i];
            int shift = s.container >= 0 ? all[s.container].shift : 0;
            for (size_t j = 0; j < n; ++j) {
                const Placed& l = all[j];
                if (j == i || l.rect.GetRight() > s.rect.x + 1 || !same_row(l.rect, s.rect)) continue;
                if (l.box && contains(l.rect, s.rect)) continue;
                shift = std::max(shift, l.shift + l.grow);
            }
            if (shift > s.shift) {
                s.shift = shift;
                changed = true;
            }
        }
        for (size_t b = 0; b < n; ++b) {
            if (!all[b].box) continue;
            int right = all[b].rect.GetRight() + all[b].shift + all[b].grow;
            for (size_t i = 0; i < n; ++i)
                if (all[i].container == static_cast<int>(b))
                    right = std::max(right, all[i].rect.GetRight() + all[i].shift + all[i].grow + padding[b]);
            const int grow = right - all[b].rect.GetRight() - all[b].shift;
            if (grow > all[b].grow) {
                all[b].grow = grow;
                changed = true;
            }
        }
        if (!changed) break;
    }

    const wxSize client = dialog->GetClientSize();
    int old_right = 0, new_right = 0;
    for (const Placed& p : all) {
        old_right = std::max(old_right, p.rect.GetRight() + 1);
        new_right = std::max(new_right, p.rect.GetRight() + 1 + p.shift + p.grow);
        if (p.shift == 0 && p.grow == 0) continue;
        p.w->SetSize(p.rect.x + p.shift, p.rect.y, p.rect.width + p.grow, p.rect.height);
    }
    const int margin = std::max(client.x - old_right, 0);
    if (new_right + margin > client.x) dialog->SetClientSize(new_right + margin, client.y);
}
