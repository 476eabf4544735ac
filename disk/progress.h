#pragma once
// Progress of a long disk run (reading, writing, formatting, making or writing an image): one
// model for every run.
//
// - A run reports how many steps (sectors) it has done out of how many; the total may grow once
//   the run knows more (a read learns its data sectors from the index).
// - The callback returns false when the user wants the run to stop. Each run stops at its next
//   safe point and says so in its result; none leaves a disk in a state it would not leave
//   after a failure.
// - Showing progress costs far more than a sector of an image file: ProgressThrottle lets a
//   report through at most about 30 times a second, and never more often than keeps the cost of
//   showing below a fifth of the run's time (a slow display gets fewer reports, not a slower
//   run). A run shorter than one interval (or than the delay given for the first report) shows
//   none.
#include <algorithm>
#include <chrono>
#include <functional>

namespace zov {

// Called with the steps done and the steps in all; false asks the run to stop.
using Progress = std::function<bool(int done, int total)>;

class ProgressThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DEFAULT_INTERVAL{33};

    explicit ProgressThrottle(std::chrono::milliseconds interval = DEFAULT_INTERVAL,
                              Clock::time_point start = Clock::now())
        : interval_(interval), next_(start + interval) {}
    // The first report is due `first` after the start (a run that ends sooner shows none).
    ProgressThrottle(std::chrono::milliseconds interval, Clock::time_point start, Clock::duration first)
        : interval_(interval), next_(start + first) {}

    // True when a report is to be shown now.
    bool due() const { return due(Clock::now()); }
    bool due(Clock::time_point now) const { return now >= next_; }
    // A report was shown from `begin` to `end`: the next one is due one interval later, or four
    // times the showing's cost later when that is more. An interval of 0 shows every report.
    void shown(Clock::time_point begin, Clock::time_point end) {
        next_ = interval_ == Clock::duration::zero()
                    ? end
                    : end + std::max<Clock::duration>(interval_, 4 * (end - begin));
    }

  private:
    Clock::duration interval_;
    Clock::time_point next_;
};

}  // namespace zov
