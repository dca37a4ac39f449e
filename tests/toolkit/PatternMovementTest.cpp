// Timed movements and their chains: values along the pass, repeats, ping-pong, phase, leftover
// time, the sequence orders of a pattern, skipping by offset, and patterns that take no time.
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/Pattern.h"
#include "toolkit/PatternMovement.h"
#include "toolkit/Spline.h"

namespace {
using eng::Vector3;
using PLGameplay::Pattern;
using PLGameplay::PatternMovement;
using Type = PatternMovement::TYPE;
using toolkittest::ExpectNear;

class PatternMovementTest : public toolkittest::WorldTest {
protected:
    // Adds a movement with a straight curve from 0 to 1, so the expected values are plain shares
    // of the duration. The settings are made after the component is added; a test that needs them
    // in place when the object wakes has to deactivate the object first, as MakePattern does.
    PatternMovement* Movement(eng::GameObject* o, Type type, Vector3 from, Vector3 to, float duration) {
        auto* mv = o->AddComponent<PatternMovement>();
        mv->SetPatternType(type);
        mv->SetInitial(from);
        mv->SetEnd(to);
        mv->SetDuration(duration);
        mv->SetCurve(eng::AnimationCurve::Linear(0, 0, 1, 1));
        return mv;
    }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
};

// Reversing and playing backwards each swap the ends, so both together cancel out. The frame times
// are binary fractions and add up without rounding: four of 0.125 reach the middle, three more
// reach 0.875 with the movement still active, and the last 0.25 ends at 1.125, which is 0.125 too
// far.
TEST_F(PatternMovementTest, PositionRunsFromStartToEndOrReversed) {
    struct Case {
        bool reversed, backwards;
        float start, middle, end;
    } cases[] = {
        {false, false, 0, 1, 2},
        {true, false, 2, 1, 0},
        {false, true, 2, 1, 0},  // PlayBackwards
        {true, true, 0, 1, 2},
    };
    for (const Case& c : cases) {
        eng::GameObject* o = Make("Mover");
        PatternMovement* mv = Movement(o, Type::POSITION, {0, 0, 0}, {0, 2, 0}, 1.0f);
        mv->SetReversed(c.reversed);
        Step(0.1f);  // woken and started
        // A negative start value tells a callback that never ran from one that reported no
        // leftover.
        float leftover = -1;
        auto done = [&leftover](float l) { leftover = l; };
        if (c.backwards) mv->PlayBackwards(done, 0, 1);
        else mv->Play(done, 0, 1);
        // A frame of no length applies the starting value without using up any of the pass.
        Step(0.0f);
        EXPECT_NEAR(o->GetTransform().LocalPosition().y, c.start, 1e-4f);
        Frames(4, 0.125f);
        EXPECT_NEAR(o->GetTransform().LocalPosition().y, c.middle, 1e-4f);
        Frames(3, 0.125f);
        EXPECT_TRUE(mv->IsActive());
        Step(0.25f);
        EXPECT_FALSE(mv->IsActive());
        EXPECT_NEAR(o->GetTransform().LocalPosition().y, c.end, 1e-4f);
        EXPECT_NEAR(leftover, 0.125f, 1e-5f);
    }
}

// Loops count the repeats after the first pass, so 2 loops make three passes. A quarter into a
// pass x is 0.25 going forward and 0.75 going back, which makes the comparison with 0.5 tell the
// direction.
TEST_F(PatternMovementTest, RepeatsAndPingPong) {
    struct Case {
        int loops;
        bool pingpong;
        std::vector<bool> passReversed;  // direction of each pass
    } cases[] = {
        {0, false, {false}},
        {2, false, {false, false, false}},
        {2, true, {false, true, false}},
    };
    for (const Case& c : cases) {
        eng::GameObject* o = Make("Mover");
        PatternMovement* mv = Movement(o, Type::POSITION, {0, 0, 0}, {1, 0, 0}, 1.0f);
        mv->SetLoops(c.loops);
        mv->SetPingpong(c.pingpong);
        Step(0.25f);
        int ends = 0;
        mv->Play([&ends](float) { ++ends; }, 0, 1);
        std::vector<bool> seen;
        // The movement turns inactive after its last pass and ends the loop. The limit of five is
        // above the three passes expected, so extra passes would show up in the list without
        // hanging the test.
        for (int pass = 0; pass < 5 && mv->IsActive(); ++pass) {
            Step(0.25f);  // a quarter into the pass
            seen.push_back(o->GetTransform().LocalPosition().x > 0.5f);
            Frames(3, 0.25f);
        }
        EXPECT_EQ(seen, c.passReversed) << "loops " << c.loops;
        // The callback belongs to the whole run, not to the single pass.
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(PatternMovementTest, EndlessLoopsRunUntilStopped) {
    eng::GameObject* o = Make("Mover");
    PatternMovement* mv = Movement(o, Type::POSITION, {0, 0, 0}, {1, 0, 0}, 0.5f);
    mv->SetLoops(-1);
    Step(0.1f);
    mv->Play(nullptr, 0, 1);
    // 20 seconds are 40 passes of half a second, and the loop count still reads -1 afterwards:
    // endless loops are not counted down.
    Frames(200, 0.1f);
    EXPECT_TRUE(mv->IsActive());
    EXPECT_EQ(mv->CurrentLoops(), -1);
    // Stopping with true also puts the object back at its initial position, exactly, hence the
    // tolerance of 0.
    mv->Stop(true);
    EXPECT_FALSE(mv->IsActive());
    ExpectNear(o->GetTransform().LocalPosition(), {0, 0, 0}, 0);
}

TEST_F(PatternMovementTest, OvershootCarriesIntoTheNextRepeat) {
    eng::GameObject* o = Make("Mover");
    PatternMovement* mv = Movement(o, Type::POSITION, {0, 0, 0}, {1, 0, 0}, 1.0f);
    mv->SetLoops(1);
    Step(0.1f);
    float leftover = -1;
    mv->Play([&leftover](float l) { leftover = l; }, 0, 1);
    // The second pass starts at 0.1, the time left from the first, so another 0.5 shows 0.6. One
    // more 0.5 brings the timer to 1.1 again, and with no repeat left the 0.1 goes to the
    // callback.
    Step(0.6f);
    Step(0.5f);  // 1.1: the first pass ends 0.1 over
    EXPECT_NEAR(mv->Timer(), 0.1f, 1e-5f);
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 1.0f, 1e-5f);  // this frame shows the end, not the overshoot
    Step(0.5f);
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 0.6f, 1e-5f);
    Step(0.5f);
    EXPECT_NEAR(leftover, 0.1f, 1e-5f);
}

TEST_F(PatternMovementTest, StartPhaseWrapsAround) {
    eng::GameObject* o = Make("Mover");
    PatternMovement* mv = Movement(o, Type::POSITION, {0, 0, 0}, {1, 0, 0}, 1.0f);
    // The pass begins at 0.3 and still lasts a full duration, so it ends when the time reaches
    // 1.3. The step before Play does not count towards it: 0.3 + 0.2 gives the 0.5 seen first.
    mv->SetInitialTime(0.3f);
    Step(0.1f);
    bool done = false;
    mv->Play([&done](float) { done = true; }, 0, 1);
    Step(0.2f);
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 0.5f, 1e-5f);
    Step(0.6f);  // timer 1.1: past the cycle, wraps to 0.1
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 0.1f, 1e-5f);
    Step(0.15f);  // 1.25 < 1.3
    EXPECT_FALSE(done);
    Step(0.1f);  // 1.35 >= 1.3
    EXPECT_TRUE(done);
}

TEST_F(PatternMovementTest, CurvesBeyondOneAreClampedAndSplineRidesEndAtTheEnd) {
    // The middle key lies above 1, and a step of 0.5 lands right on it. Without the clamp the
    // values below would be 60 instead of 40, and the spline ride would be asked for a point past
    // the end of its path.
    eng::AnimationCurve overshoot({{0, 0, 0, 0}, {0.5f, 1.5f, 0, 0}, {1, 1, 0, 0}});
    struct Case {
        Type type;
    } cases[] = {{Type::POSITION}, {Type::SCALE}, {Type::ROTATION}};
    for (const Case& c : cases) {
        eng::GameObject* o = Make("Mover");
        PatternMovement* mv = Movement(o, c.type, {0, 0, 0}, {0, 0, 40}, 1.0f);
        mv->SetCurve(overshoot);
        Step(0.1f);
        mv->Play(nullptr, 0, 1);
        Step(0.5f);
        eng::Transform& t = o->GetTransform();
        const float z = c.type == Type::POSITION ? t.LocalPosition().z
                        : c.type == Type::SCALE  ? t.LocalScale().z
                                                 : t.LocalEulerAngles().z;
        EXPECT_NEAR(z, 40.0f, 1e-3f) << static_cast<int>(c.type);
    }

    eng::GameObject* splineObject = Make("Path");
    auto* spline = splineObject->AddComponent<PLGameplay::Spline>();  // the reset spline, x 1..4
    eng::GameObject* rider = Make("Rider");
    // The start and end are left at zero, so the positions checked below can come only from the
    // spline.
    PatternMovement* ride = Movement(rider, Type::SPLINE, {}, {}, 1.0f);
    ride->SetSpline(spline);
    ride->SetCurve(overshoot);
    ride->SetOrientate(true);
    Step(0.1f);
    ride->Play(nullptr, 0, 1);
    Step(0.5f);
    ExpectNear(rider->GetTransform().LocalPosition(), {4, 0, 0}, 1e-5f);
    ExpectNear(rider->GetTransform().Forward(), {1, 0, 0}, 1e-4f);  // faces along the path
    ride->Stop(true);
    // Stopping with true works for a ride as well: it returns to the start of the spline.
    ExpectNear(rider->GetTransform().LocalPosition(), {1, 0, 0}, 1e-5f);
}

TEST_F(PatternMovementTest, AMovementWithoutACurveRunsLinearly) {
    eng::GameObject* o = Make("Mover");
    PatternMovement* mv = Movement(o, Type::POSITION, {0, 0, 0}, {4, 0, 0}, 1.0f);
    // A curve without keys has no value to give. The movement falls back to the plain share of
    // time, so a quarter of the way to 4 is 1.
    mv->SetCurve(eng::AnimationCurve());
    Step(0.1f);
    mv->Play(nullptr, 0, 1);
    Step(0.25f);
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 1.0f, 1e-5f);
}

TEST_F(PatternMovementTest, PlayAtStartUsesTheTimeOffsetAndPauseHolds) {
    eng::GameObject* o = Make("Mover");
    // Play-at-start and the offset have to be set before the object wakes, so it stays inactive
    // until then. The first frame adds its 0.1 to the offset of 0.5.
    o->SetActive(false);
    PatternMovement* mv = Movement(o, Type::POSITION, {0, 0, 0}, {1, 0, 0}, 1.0f);
    mv->SetPlayAtStart(true);
    mv->SetTimeOffset(0.5f);
    o->SetActive(true);
    Step(0.1f);
    EXPECT_TRUE(mv->IsActive());
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 0.6f, 1e-5f);
    mv->Pause();
    Step(0.1f);
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 0.6f, 1e-5f);
}

// ---- Pattern ----

class PatternTest : public PatternMovementTest {
protected:
    // A pattern of delays of the given durations on one object, woken with its settings.
    Pattern* MakePattern(const std::vector<float>& durations, bool pingpong, float offset = 0,
                         std::vector<PatternMovement*>* out = nullptr) {
        eng::GameObject* o = Make("Pattern");
        // Inactive until the movements, the pattern and its settings are all in place, because
        // waking is when the pattern takes hold of the movements on its object.
        o->SetActive(false);
        for (float d : durations) {
            PatternMovement* mv = Movement(o, Type::DELAY, {}, {}, d);
            mv->SetPlayAtStart(true);  // a pattern takes over: these never start by themselves
            mv->SetLoops(3);
            // Appended, not replaced: a second call with the same vector leaves the earlier
            // pattern's movements at the front.
            if (out) out->push_back(mv);
        }
        auto* p = o->AddComponent<Pattern>();
        p->SetPingpong(pingpong);
        p->SetTimeOffset(offset);
        o->SetActive(true);
        return p;
    }
};

TEST_F(PatternTest, SequenceOrders) {
    struct Case {
        bool pingpong;
        std::vector<std::pair<int, bool>> expected;  // (movement, backwards) at each 1 s step
    } cases[] = {
        {false, {{0, false}, {1, false}, {2, false}, {0, false}, {1, false}, {2, false}, {0, false}}},
        {true, {{0, false}, {1, false}, {2, false}, {2, true}, {1, true}, {0, true}, {0, false}, {1, false}}},
    };
    for (const Case& c : cases) {
        Pattern* p = MakePattern({1, 1, 1}, c.pingpong);
        EXPECT_EQ(p->Current(), -1);
        std::vector<std::pair<int, bool>> seen;
        // Half a second in, the samples fall in the middle of the one-second movements, away from
        // the changes where rounding could decide the result. With ping-pong the end movements
        // appear twice, once for each direction.
        Step(0.5f);  // started, half into movement 0
        for (size_t i = 0; i < c.expected.size(); ++i) {
            seen.emplace_back(p->Current(), p->BackWards());
            Step(1.0f);
        }
        EXPECT_EQ(seen, c.expected) << "pingpong " << c.pingpong;
    }
}

TEST_F(PatternTest, MovementsOfAPatternPlayOnePassEach) {
    std::vector<PatternMovement*> movements;
    Pattern* p = MakePattern({1, 1}, false, 0, &movements);
    // Checked before any step: the pattern has already cleared the play-at-start flag and the 3
    // loops that MakePattern set, so this happens on waking.
    for (PatternMovement* mv : movements) {
        EXPECT_FALSE(mv->PlayAtStart());
        EXPECT_EQ(mv->Loops(), 0);
    }
    Step(0.5f);
    EXPECT_TRUE(movements[0]->IsActive());
    EXPECT_FALSE(movements[1]->IsActive());
    Step(1.0f);
    EXPECT_EQ(p->Current(), 1);
    EXPECT_FALSE(movements[0]->IsActive());
    EXPECT_NEAR(movements[1]->Timer(), 0.5f, 1e-5f);  // the leftover carried over exactly
}

TEST_F(PatternTest, AStartOffsetSkipsWholeMovements) {
    std::vector<PatternMovement*> movements;
    Pattern* p = MakePattern({1, 1, 1}, false, 2.5f, &movements);
    // The offset of 2.5 uses up movements 0 and 1 and leaves 0.5 for movement 2. A step of no
    // length starts the pattern without adding to that.
    Step(0.0f);
    EXPECT_EQ(p->Current(), 2);
    EXPECT_NEAR(movements[2]->Timer(), 0.5f, 1e-5f);
    // Far beyond a whole cycle: the same place, without walking every cycle.
    Pattern* far = MakePattern({1, 1, 1}, false, 3.0e6f + 2.5f, &movements);
    Step(0.0f);
    EXPECT_EQ(far->Current(), 2);
}

TEST_F(PatternTest, PatternsThatTakeNoTimeStopWithAnError) {
    struct Case {
        std::vector<float> durations;
        float offset;
    } cases[] = {{{0, 0, 0}, 0}, {{0}, -1.0f}, {{}, 0}};
    for (const Case& c : cases) {
        eng::LogCapture log;
        // Created after the log capture, so messages logged on waking count too. An empty pattern
        // is the exception among the cases: it has nothing to play and does not give this error.
        Pattern* p = MakePattern(c.durations, true, c.offset);
        Step(0.1f);
        Step(0.1f);
        EXPECT_EQ(log.Contains("take no time"), !c.durations.empty()) << log.Text();
        (void)p;
    }
}

TEST_F(PatternTest, StopPatternHaltsAndPlayPatternContinues) {
    std::vector<PatternMovement*> movements;
    Pattern* p = MakePattern({1, 1, 1}, false, 0, &movements);
    // Set after waking but before the first step, which is when a pattern would start playing by
    // itself.
    p->SetPlayOnStart(false);
    p->StopPattern();  // before the first play: nothing to stop
    EXPECT_EQ(p->Current(), -1);
    p->PlayPattern();
    Step(0.5f);
    p->StopPattern();
    EXPECT_FALSE(movements[0]->IsActive());
    Step(2.0f);
    EXPECT_EQ(p->Current(), 0);
    // Playing after a stop goes on with the next movement instead of resuming the one that was cut
    // off, and it takes effect at once, without a step.
    p->PlayPattern();
    EXPECT_EQ(p->Current(), 1);
    EXPECT_TRUE(movements[1]->IsActive());
}

}  // namespace
