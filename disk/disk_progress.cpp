/*
 * Turns the step counts of a running disk job into a progress dialog and carries the user's cancel
 * back. report() is the gate: it asks the throttle whether a repaint is due and then lets show()
 * make or update the dialog and run the event loop. Cancel is noticed only in show() and stays
 * set, so from then on reports return false without drawing.
 */
#include "disk/disk_progress.h"

#include <wx/app.h>

#include "app/Project2Frm.h"

namespace {
const long kStyle =
    wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME | wxPD_AUTO_HIDE;
}

std::chrono::milliseconds DiskProgress::interval = zov::ProgressThrottle::DEFAULT_INTERVAL;
std::chrono::milliseconds DiskProgress::delay = DiskProgress::DEFAULT_DELAY;

DiskProgress::DiskProgress(Project2Frm* frm, const wxString& title, const wxString& message)
    : frm_(frm),
      throttle_(interval, zov::ProgressThrottle::Clock::now(), delay),
      title_(title),
      message_(message) {}

// The other windows are enabled before the dialog goes, so the focus has a window to return to.
DiskProgress::~DiskProgress() {
    disabler_.reset();
    dlg_.reset();
}

// The callback holds `this` and must not outlive the object.
zov::Progress DiskProgress::callback() {
    return [this](int done, int total) { return report(done, total); };
}

bool DiskProgress::report(int done, int total) {
    if (cancelled_) return false;
    if (throttle_.due()) show(done, total);
    return !cancelled_;
}

void DiskProgress::show(int done, int total) {
    // Taken before the hook, so its work, the drawing and the event loop all count as showing time
    // for the throttle.
    const auto begin = zov::ProgressThrottle::Clock::now();
    if (before_show_) before_show_();
    // One above every value shown, so that the dialog never reaches its maximum.
    const int range = (total > 0 ? total : 1) + 1;
    if (!dlg_) {
        dlg_.reset(new wxProgressDialog(title_, message_, range, frm_, kStyle));
        shown_message_ = message_;
        disabler_.reset(new wxWindowDisabler(dlg_.get()));
    }
    if (dlg_->GetRange() != range) dlg_->SetRange(range);
    // With total 10 the range is 11: done 10 shows 10, and done 15 is cut to 10 as well.
    const int value = done < 0 ? 0 : (done >= range ? range - 1 : done);
    bool go;
    if (message_ != shown_message_) {
        go = dlg_->Update(value, message_);
        shown_message_ = message_;
    } else {
        go = dlg_->Update(value);
    }
    if (!go) cancelled_ = true;
    // The main window repaints what the run changed, and the event loop runs once.
    frm_->Update();
    // `true` makes a nested call return quietly when a yield is already running.
    if (wxTheApp) wxTheApp->Yield(true);
    throttle_.shown(begin, zov::ProgressThrottle::Clock::now());
}
