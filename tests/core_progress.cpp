// When a long disk run shows its progress: by time, never by the number of sectors.
#include <gtest/gtest.h>

#include "disk/progress.h"

using zov::ProgressThrottle;
using ms = std::chrono::milliseconds;

TEST(ProgressThrottle, ShowsByTimeAndKeepsShowingCheap) {
    const ProgressThrottle::Clock::time_point t0{};
    ProgressThrottle th(ms(33), t0);
    // A run shorter than one interval shows nothing, however many reports it makes.
    EXPECT_FALSE(th.due(t0));
    EXPECT_FALSE(th.due(t0 + ms(32)));
    EXPECT_TRUE(th.due(t0 + ms(33)));

    // A cheap showing: the next report is due one interval after it ended.
    th.shown(t0 + ms(33), t0 + ms(35));
    EXPECT_FALSE(th.due(t0 + ms(67)));
    EXPECT_TRUE(th.due(t0 + ms(68)));

    // A costly showing (50 ms): the next one waits four times as long, so showing stays below a
    // fifth of the run's time.
    th.shown(t0 + ms(68), t0 + ms(118));
    EXPECT_FALSE(th.due(t0 + ms(317)));
    EXPECT_TRUE(th.due(t0 + ms(318)));

    // 10,000 reports within one second of a run are shown at most 30 times.
    ProgressThrottle run(ms(33), t0);
    int shown = 0;
    for (int i = 0; i < 10000; ++i) {
        const auto now = t0 + std::chrono::microseconds(100 * i);
        if (run.due(now)) {
            ++shown;
            run.shown(now, now + ms(1));
        }
    }
    EXPECT_GE(shown, 25);
    EXPECT_LE(shown, 30);

    // A first report held back for 250 ms: nothing before, then one interval between reports.
    ProgressThrottle late(ms(33), t0, ms(250));
    EXPECT_FALSE(late.due(t0 + ms(33)));
    EXPECT_FALSE(late.due(t0 + ms(249)));
    EXPECT_TRUE(late.due(t0 + ms(250)));
    late.shown(t0 + ms(250), t0 + ms(251));
    EXPECT_FALSE(late.due(t0 + ms(283)));
    EXPECT_TRUE(late.due(t0 + ms(284)));

    // Interval 0 shows every report.
    ProgressThrottle every(ms(0), t0);
    EXPECT_TRUE(every.due(t0));
    every.shown(t0, t0 + ms(10));
    EXPECT_TRUE(every.due(t0 + ms(10)));
}
