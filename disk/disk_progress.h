#pragma once
// The one progress window of the main window's disk runs (reading, writing a project,
// formatting, making and writing images).
//
// - The dialog appears only once the run has lasted `delay` (a quarter of a second): a run on an
//   image file is over before a window could be drawn, and a dialog that flashes up and goes
//   costs more than the run. Until then the run does not return to the event loop.
// - While the dialog is up, the main window and every other top-level window take no commands;
//   they still repaint. The window is free again when the object is destroyed.
// - The dialog never reaches its maximum: there a progress dialog hides itself and enables its
//   parent while the run still goes on. A run whose total grows (a read learns its data sectors
//   from the index) widens the range.
// - Reports are shown at most about 30 times a second, however many sectors the run has, and
//   showing takes at most a fifth of the run's time (zov::ProgressThrottle); between them a
//   report costs a clock read. Before each shown report the `before_show` hook runs (a run that
//   appends lines to the editor hands them over there, in one piece).
// - Cancel in the dialog makes the next report return false; the run stops at its next safe
//   point. `cancelled()` tells afterwards whether the user asked for it.
#include <wx/progdlg.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <functional>
#include <memory>

#include "disk/progress.h"

class Project2Frm;

class DiskProgress {
  public:
    DiskProgress(Project2Frm* frm, const wxString& title, const wxString& message);
    ~DiskProgress();
    DiskProgress(const DiskProgress&) = delete;
    DiskProgress& operator=(const DiskProgress&) = delete;

    // The run's progress callback (done of total steps); false once the user has cancelled.
    zov::Progress callback();
    bool report(int done, int total);
    // The text under the title from the next shown report on (kept until changed).
    void set_message(const wxString& message) { message_ = message; }
    void before_show(std::function<void()> hook) { before_show_ = std::move(hook); }
    bool cancelled() const { return cancelled_; }
    wxProgressDialog* dialog() { return dlg_.get(); }  // none before the first shown report

    // Shortest time between two shown reports (tests set 0 to see every report).
    static std::chrono::milliseconds interval;
    // How long a run goes before its dialog appears (tests set 0 to see it at the first report).
    static std::chrono::milliseconds delay;
    static constexpr std::chrono::milliseconds DEFAULT_DELAY{250};

  private:
    void show(int done, int total);

    Project2Frm* frm_;
    std::unique_ptr<wxProgressDialog> dlg_;
    std::unique_ptr<wxWindowDisabler> disabler_;
    zov::ProgressThrottle throttle_;
    std::function<void()> before_show_;
    wxString title_;
    wxString message_;
    wxString shown_message_;
    bool cancelled_ = false;
};
