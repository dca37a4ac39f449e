/*
 * Checks how coroutines started on a component wait, resume and end while a world is stepped by
 * hand. The tests hand routines to a Runner, advance the world through Frames with a chosen time
 * step, then read what the routine left in the runner: a frame number or a log of strings. Several
 * tests also ask the world for its routine count, to show that nothing stays scheduled after an
 * end, a stop, a disable or a destroy.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace {

struct Runner : eng::Component {
    std::vector<std::string> log;
    int resumedAt = -1;
};

eng::Routine WaitScaled(Runner* self, float seconds) {
    co_await eng::WaitForSeconds{seconds};
    self->resumedAt = static_cast<int>(eng::Time::FrameCount());
}

// Realtime here means the unscaled dt given to Step, not the wall clock: the test's 0.2 s wait
// ends on its second 0.1 s frame.
eng::Routine WaitReal(Runner* self, float seconds) {
    co_await eng::WaitForSecondsRealtime{seconds};
    self->resumedAt = static_cast<int>(eng::Time::FrameCount());
}

struct RoutineTest : ::testing::Test {
    eng::World world;
    // Must stay declared after world, because its initializer creates the object in that world.
    Runner* runner = world.CreateGameObject("Runner")->AddComponent<Runner>();
    // Frame N runs with frame count N (the first Step is frame 1).
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }
};

TEST_F(RoutineTest, TimedWaitsEndOnTheExpectedFrame) {
    struct Case {
        float seconds, dt;
        int frame;  // frame on which the routine resumes, started before frame 1
    } cases[] = {{0.5f, 0.1f, 5}, {0.3f, 0.1f, 3}, {1.0f, 0.02f, 50}, {0.25f, 0.1f, 3}, {0.0f, 0.1f, 1}};
    for (const Case& c : cases) {
        runner->resumedAt = -1;
        // The frame count runs on from case to case, so expectations are relative: the first case
        // steps 7 frames, and the second then resumes on 7 + 3 = 10.
        uint64_t base = world.Time().frameCount;
        runner->StartRoutine(WaitScaled(runner, c.seconds));
        // Two spare frames let a late resume show up as a wrong number. A 0.25 s wait at 0.1 s
        // ends on frame 3, the first with 0.25 s elapsed, and a zero wait still takes one frame.
        Frames(c.frame + 2, c.dt);
        EXPECT_EQ(runner->resumedAt, static_cast<int>(base) + c.frame) << c.seconds << "s at " << c.dt;
    }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesScaledWaitsOnly) {
    Runner* other = world.CreateGameObject("Other")->AddComponent<Runner>();
    runner->StartRoutine(WaitScaled(runner, 0.2f));
    other->StartRoutine(WaitReal(other, 0.2f));
    world.Time().timeScale = 0.0f;
    Frames(5, 0.1f);
    EXPECT_EQ(runner->resumedAt, -1);
    EXPECT_EQ(other->resumedAt, 2);
    world.Time().timeScale = 1.0f;
    // The frozen frames added nothing to the scaled wait, so it needs its full 0.2 s now: frames 6
    // and 7.
    Frames(2, 0.1f);
    EXPECT_EQ(runner->resumedAt, 7);
}

eng::Routine Steps(Runner* self) {
    self->log.push_back("start");
    co_await eng::NextFrame{};
    self->log.push_back("frame" + std::to_string(eng::Time::FrameCount()));
    co_await eng::WaitForEndOfFrame{};
    self->log.push_back("end" + std::to_string(eng::Time::FrameCount()));
    int n = 0;
    // Capturing n by reference works because n lives in the coroutine frame, which survives the
    // suspension.
    co_await eng::WaitUntil{[&n] { return ++n >= 3; }};
    self->log.push_back("until" + std::to_string(eng::Time::FrameCount()));
}

TEST_F(RoutineTest, FrameEndOfFrameAndConditionWaits) {
    runner->StartRoutine(Steps(runner));
    EXPECT_EQ(runner->log, (std::vector<std::string>{"start"}));  // runs at once up to its first wait
    Frames(6, 0.016f);
    // The condition is first checked on the frame after the wait began (frame 2) and holds at its third check.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"start", "frame1", "end1", "until4"}));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

eng::Routine Inner(Runner* self) {
    self->log.push_back("inner-start");
    co_await eng::WaitForSeconds{0.1f};
    self->log.push_back("inner-end");
}

eng::Routine Outer(Runner* self) {
    co_await Inner(self);
    self->log.push_back("outer-after");
    co_await Inner(self);
    self->log.push_back("outer-done");
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEnd) {
    runner->StartRoutine(Outer(runner));
    // The log order shows that awaiting a routine holds the outer one until the inner has
    // finished.
    Frames(3, 0.1f);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"inner-start", "inner-end", "outer-after", "inner-start",
                                                     "inner-end", "outer-done"}));
}

eng::Routine Forever(Runner* self) {
    for (;;) {
        self->log.push_back("tick");
        co_await eng::NextFrame{};
    }
}

TEST_F(RoutineTest, StopOneStopAllDisableAndDestroy) {
    eng::RoutineHandle a = runner->StartRoutine(Forever(runner));
    runner->StartRoutine(Forever(runner));
    Frames(1, 0.016f);
    // Two routines tick once on starting and once in the frame, giving 4; with one stopped, the
    // next frame adds a single tick.
    EXPECT_EQ(runner->log.size(), 4u);
    runner->StopRoutine(a);
    Frames(1, 0.016f);
    EXPECT_EQ(runner->log.size(), 5u);
    runner->StopAllRoutines();
    Frames(1, 0.016f);
    EXPECT_EQ(runner->log.size(), 5u);

    runner->StartRoutine(Forever(runner));
    // Disabling ends the routine rather than pausing it: the tick from starting makes 6 and no
    // more follow.
    runner->SetEnabled(false);
    Frames(2, 0.016f);
    EXPECT_EQ(runner->log.size(), 6u);
    EXPECT_EQ(world.RoutineCount(), 0u);

    runner->SetEnabled(true);
    runner->StartRoutine(Forever(runner));
    eng::Destroy(&runner->GetGameObject());
    Frames(3, 0.016f);  // the frame is freed with its component; ASan checks the rest
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineOnInactiveComponentDoesNotStart) {
    runner->GetGameObject().SetActive(false);
    eng::LogCapture log;
    // A refused start yields a false handle, and the empty log shows that not even the first tick
    // ran.
    EXPECT_FALSE(runner->StartRoutine(Forever(runner)));
    EXPECT_TRUE(runner->log.empty());
    EXPECT_TRUE(log.Contains("not active"));
}

eng::Routine Throws(Runner* self) {
    co_await eng::NextFrame{};
    self->log.push_back("before");
    throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, ExceptionInRoutineIsLoggedAndEndsIt) {
    eng::LogCapture log;
    runner->StartRoutine(Throws(runner));
    Frames(3, 0.016f);
    EXPECT_TRUE(log.Contains("routine failed"));
    EXPECT_TRUE(log.Contains("Runner"));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

eng::Routine SelfStopping(Runner* self, eng::RoutineHandle* handle) {
    // This wait lets StartRoutine return and the caller store the handle before it is read through
    // the pointer.
    co_await eng::NextFrame{};
    self->StopRoutine(*handle);
    self->log.push_back("stopped-self");
    // Stopping itself does not cut the body short; it runs on to this wait and is not resumed from
    // it.
    co_await eng::NextFrame{};
    self->log.push_back("never");
}

TEST_F(RoutineTest, RoutineMayStopItself) {
    eng::RoutineHandle h;
    h = runner->StartRoutine(SelfStopping(runner, &h));
    Frames(3, 0.016f);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"stopped-self"}));
}

}  // namespace
