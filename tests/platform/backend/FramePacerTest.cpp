// What a window sleeps after each frame: to the asked rate always, to 60 where the display lets
// frames through unheld, and nothing where vsync already holds them to the display's pace.
#include "platform/backend/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds `frames` frames of the same work time; returns the sleep after the last one.
double SleepAfter(eng::FramePacer& pacer, double work, int frames) {
    double sleep = 0.0;
    for (int i = 0; i < frames; ++i) sleep = pacer.SleepFor(work);
    return sleep;
}

TEST(FramePacer, SleepsToTheRateTheDisplayDoesNotHold) {
    struct Case {
        const char* what;
        int asked;
        bool vsync;
        int refresh;
        double work;    // seconds of update, draw and swap in each frame
        double expect;  // sleep after a frame once settled
    };
    const std::vector<Case> cases = {
        {"a swap that returns at once, 60 Hz display", 0, true, 60, 0.004, 1.0 / 60 - 0.004},
        {"vsync holds the frames at 60 Hz", 0, true, 60, 1.0 / 60, 0.0},
        {"vsync holds the frames at 144 Hz: the display's pace, not 60", 0, true, 144, 1.0 / 144, 0.0},
        {"no vsync asked for", 0, false, 60, 0.004, 1.0 / 60 - 0.004},
        {"refresh rate unknown", 0, true, 0, 0.004, 1.0 / 60 - 0.004},
        {"--fps 30 on a 60 Hz vsync display", 30, true, 60, 1.0 / 60, 1.0 / 30 - 1.0 / 60},
        {"--fps 120 with an unheld swap", 120, false, 0, 0.002, 1.0 / 120 - 0.002},
        {"frames slower than the rate never sleep", 0, false, 0, 0.030, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::FramePacer pacer;
        pacer.Configure(c.asked, c.vsync, c.refresh);
        EXPECT_NEAR(SleepAfter(pacer, c.work, eng::FramePacer::kProbeFrames + 5), c.expect, 1e-9);
    }
}

TEST(FramePacer, WatchesTheDisplayUnpacedFirstAndAgainAfterAReconfigure) {
    eng::FramePacer pacer;
    pacer.Configure(0, true, 60);
    for (int i = 0; i < eng::FramePacer::kProbeFrames; ++i) {
        EXPECT_TRUE(pacer.Probing());
        EXPECT_EQ(pacer.SleepFor(0.003), 0.0) << "frame " << i << " of the probe slept";
    }
    EXPECT_FALSE(pacer.Probing());
    EXPECT_EQ(pacer.Rate(), eng::FramePacer::kDefaultRate);
    // A few stalls among unheld frames do not pass for vsync: the middle frame decides.
    pacer.Configure(0, true, 60);
    for (int i = 0; i < eng::FramePacer::kProbeFrames; ++i) pacer.SleepFor(i % 4 == 0 ? 0.05 : 0.003);
    EXPECT_EQ(pacer.Rate(), eng::FramePacer::kDefaultRate);
    // Fullscreen on the same display: now the swap holds.
    pacer.Configure(0, true, 60);
    SleepAfter(pacer, 0.0166, eng::FramePacer::kProbeFrames);
    EXPECT_EQ(pacer.Rate(), 0);
    EXPECT_EQ(pacer.SleepFor(0.001), 0.0) << "a frame the display paces is not slept after";
}

}  // namespace
