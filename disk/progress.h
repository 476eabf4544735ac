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
//   report through at most about 30 times a second, plus the first and the last one.
#include <chrono>
#include <functional>

namespace zov {

// Called with the steps done and the steps in all; false asks the run to stop.
using Progress = std::function<bool(int done, int total)>;

class ProgressThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DEFAULT_INTERVAL{33};

    explicit ProgressThrottle(std::chrono::milliseconds interval = DEFAULT_INTERVAL) : interval_(interval) {}

    // True when the report (done of total) is to be shown now: the first report, the last one
    // (done >= total) and any report at least one interval after the last shown one.
    bool due(int done, int total) { return due(done, total, Clock::now()); }
    bool due(int done, int total, Clock::time_point now) {
        if (shown_ && done < total && now - last_ < interval_) return false;
        shown_ = true;
        last_ = now;
        return true;
    }

  private:
    std::chrono::milliseconds interval_;
    bool shown_ = false;
    Clock::time_point last_{};
};

}  // namespace zov
