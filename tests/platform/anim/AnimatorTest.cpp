/*
 * Checks how an Animator keeps time, changes state, writes poses and sends events, using clips and
 * controllers built in code. A test fills the controller with states, makes an animated object,
 * advances it and reads back the state info, the x position or the shared event log. Time moves in
 * one of two ways: Animator::Update is called directly, or an AnimationSystem is added to the
 * world and World::Step does it. The fixture adds no system itself, so a test that steps the world
 * without adding one sees nothing move.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/anim/AnimTestTypes.h"

namespace {

using eng::AnimationClip;
using eng::AnimationCurve;
using eng::Animator;
using eng::AnimatorController;

// Clips and controllers built in code, and one animated object in a world of its own.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() { EventProbe::s_log.clear(); }

    // The fixture owns the clip and the caller gets a plain pointer. Growing m_clips moves the
    // unique_ptrs but not the clips they point to, so earlier pointers stay valid until the
    // fixture is destroyed.
    AnimationClip* NewClip(const char* name, float length, bool loop) {
        m_clips.push_back(std::make_unique<AnimationClip>());
        AnimationClip* clip = m_clips.back().get();
        clip->SetName(name);
        clip->SetLength(length);
        clip->SetLoop(loop);
        return clip;
    }
    // localPosition.x from 0 to 10 over the clip's length.
    AnimationClip* SlideClip(const char* name, float length, bool loop) {
        AnimationClip* clip = NewClip(name, length, loop);
        std::string why;
        // The value at clip time t is 10 * t / length, so x reads as ten times the normalized time
        // within a pass: 0.25 gives 2.5. The position checks below rely on this.
        EXPECT_TRUE(clip->AddCurve("", "Transform", "localPosition.x", {AnimationCurve::Linear(0, 0, length, 10)}, why))
            << why;
        return clip;
    }
    // Tests add their states here before MakeAnimator hands the controller to an animator. Unless
    // SetDefaultState is called, the first state added is the one that starts.
    AnimatorController& Controller() { return m_controller; }
    // The object, with its animator last so receivers come first (as authored objects do).
    Animator* MakeAnimator(bool withReceivers = false) {
        // A second call makes another object and m_object then points to that one, so a test with
        // two animators has to remember the first object itself.
        m_object = m_world.CreateGameObject("Mover");
        if (withReceivers) {
            // The order matters: an event reaches receivers in component order, so "Ping" is
            // logged before "Echo".
            m_object->AddComponent<EventProbe>();
            m_object->AddComponent<EventEcho>();
        }
        Animator* a = m_object->AddComponent<Animator>();
        a->SetController(&m_controller);
        return a;
    }
    // Reads the object made last. MakeAnimator must have been called first, since m_object starts
    // out null.
    float X() const { return m_object->GetTransform().LocalPosition().x; }

    // Declared before m_world so that it is destroyed after the world that may hold a pointer to
    // it.
    eng::AnimationSystem m_system;
    eng::World m_world;
    std::vector<std::unique_ptr<AnimationClip>> m_clips;
    AnimatorController m_controller;
    eng::GameObject* m_object = nullptr;
};

TEST(AnimatorHash, StringToHashIsFnv1aAsASignedInt) {
    struct Case {
        const char* name;
        // These hashes have the top bit set, so as int32_t they are negative. The comparison
        // therefore also covers the signed conversion, not just the hashing.
        uint32_t hash;
    } cases[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    for (const Case& c : cases) EXPECT_EQ(Animator::StringToHash(c.name), static_cast<int32_t>(c.hash)) << c.name;
    EXPECT_EQ(Animator::StringToHash("CannonEnter"), Animator::StringToHash(std::string("Cannon") + "Enter"));
    EXPECT_NE(Animator::StringToHash("On"), Animator::StringToHash("Off"));
}

// One row of the timing table: clip and speed settings, the frame times fed in one after another,
// and the normalized time and x expected after the last of them.
struct TimeCase {
    const char* name;
    bool loop;
    float length, stateSpeed, animatorSpeed;
    std::vector<float> steps;
    float normalized, x;
};

TEST_F(AnimatorTest, NormalizedTimeFollowsSpeedsAndLooping) {
    // Normalized time is the sum of the steps times both speeds, divided by the clip length, and
    // it is not wrapped. "speeds multiply" gives 0.5 * 2 * 1.5 / 1 = 1.5, and the looping pose
    // uses only the fraction 0.5, so x is 5. "state speed" gives 0.25 * 2 / 2 = 0.25. Forward play
    // without a loop counts on past 1 while the pose stays at the end; reverse play is held at 0.
    const TimeCase cases[] = {
        {"non-looping holds the last pose and keeps counting", false, 1, 1, 1, {0.5f, 0.5f, 0.5f}, 1.5f, 10},
        {"looping wraps the pose", true, 1, 1, 1, {0.5f, 0.5f, 0.5f, 1.0f}, 2.5f, 5},
        {"state speed", false, 2, 2, 1, {0.25f}, 0.25f, 2.5f},
        {"animator speed", true, 2, 1, 0.5f, {1.0f}, 0.25f, 2.5f},
        {"speeds multiply", true, 1, 2, 1.5f, {0.5f}, 1.5f, 5},
        {"reverse play stops at the start", false, 1, -1, 1, {0.5f}, 0, 0},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatorController controller;
        controller.AddState("Move", SlideClip(c.name, c.length, c.loop), c.stateSpeed);
        eng::GameObject* o = m_world.CreateGameObject(c.name);
        Animator* a = o->AddComponent<Animator>();
        a->SetController(&controller);
        a->SetSpeed(c.animatorSpeed);
        // No system is added to the world in this test, so these direct calls are the only source
        // of time.
        for (float dt : c.steps) a->Update(dt);
        const eng::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
        EXPECT_TRUE(info.IsName("Move"));
        EXPECT_EQ(info.loop, c.loop);
        // The length is the clip's own, not shortened by speed: the "state speed" row still
        // reports 2.
        EXPECT_FLOAT_EQ(info.length, c.length);
        // Only the state's speed is reported; the animator's factor is left out, so "speeds
        // multiply" gives 2 and not 3.
        EXPECT_FLOAT_EQ(info.speed, c.stateSpeed);
        EXPECT_NEAR(info.normalizedTime, c.normalized, 1e-5f);
        EXPECT_NEAR(o->GetTransform().LocalPosition().x, c.x, 1e-4f);
    }
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceFromTheGivenNormalizedTime) {
    Controller().AddState("Idle", NewClip("Idle", 1, true));
    Controller().AddState("Move", SlideClip("Move", 2, false));
    Animator* a = MakeAnimator();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    a->Play("Move", 0, 0.25f);
    EXPECT_EQ(a->CurrentStateName(), "Move");
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(X(), 2.5f) << "the pose is written by Play itself";

    // 0.5 s of a 2 s clip adds 0.25 to the starting 0.25.
    a->Update(0.5f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    // A non-finite time keeps the current state's time; the default is its start.
    a->Play("Move", -1, std::numeric_limits<float>::quiet_NaN());
    // The time is still 0.5, so the NaN was not taken over, and layer -1 was accepted without
    // naming a layer.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    a->Play(Animator::StringToHash("Move"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    EXPECT_FLOAT_EQ(X(), 0);
    a->Play("Idle", 0, -std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0) << "another state starts from 0";

    // Unknown states and layers change nothing.
    eng::LogCapture log;
    // A valid call first puts the animator in a known place, "Move" at 0.5. The three calls after
    // it fail on the name, the layer and the hash, and the checks below show that neither state
    // nor time moved.
    a->Play("Move", 0, 0.5f);
    a->Play("Nowhere");
    a->Play("Move", 1);
    a->Play(12345);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 3) << log.Text();
    EXPECT_TRUE(log.Contains("Animator on 'Mover': Play: no state 'Nowhere'")) << log.Text();
    EXPECT_TRUE(log.Contains("no layer 1")) << log.Text();
    EXPECT_TRUE(log.Contains("no state with hash 12345")) << log.Text();
    EXPECT_EQ(a->CurrentStateName(), "Move");
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);

    EXPECT_TRUE(a->HasState(0, Animator::StringToHash("Idle")));
    // State names are case sensitive.
    EXPECT_FALSE(a->HasState(0, Animator::StringToHash("idle")));
    EXPECT_FALSE(a->HasState(1, Animator::StringToHash("Idle")));
    // Asking for a layer that does not exist gives an info with hash 0 instead of failing.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).shortNameHash, 0);
    // A state also answers to its name with the layer's name in front.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Move"));
}

TEST_F(AnimatorTest, AFinishedNonLoopingStateReportsOneOrMoreFromThenOn) {
    Controller().AddState("Out", SlideClip("Out", 0.5f, false));
    Animator* a = MakeAnimator();
    float previous = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    bool finished = false;
    // 60 frames of 1/60 s cover about 1 s, twice the clip's length, so roughly half of them run
    // after the end. The frame that first reaches 1 depends on rounding, so the loop notes when it
    // happens instead of expecting a fixed frame.
    for (int frame = 0; frame < 60; ++frame) {
        a->Update(1.0f / 60);
        float n = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
        EXPECT_GE(n, previous);
        if (finished) {
            EXPECT_GE(n, 1.0f) << "frame " << frame;
        }
        finished = finished || n >= 1.0f;
        previous = n;
    }
    EXPECT_TRUE(finished);
    EXPECT_FLOAT_EQ(X(), 10);
    EXPECT_EQ(a->CurrentStateName(), "Out");
}

// With a length of 0 there is nothing to divide the time by, so both a missing clip and an empty
// one must report exactly 1. Code that waits for a normalized time of 1 then does not wait
// forever.
TEST_F(AnimatorTest, ZeroLengthStatesReportLengthZeroAndFinished) {
    Controller().AddState("Empty", nullptr);
    Controller().AddState("Instant", NewClip("Instant", 0, false));
    Animator* a = MakeAnimator();
    for (const char* state : {"Empty", "Instant"}) {
        a->Play(state);
        const eng::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
        EXPECT_TRUE(info.IsName(state));
        EXPECT_EQ(info.length, 0);
        EXPECT_EQ(info.normalizedTime, 1);
    }
}

TEST_F(AnimatorTest, AnEndedStateMovesOnToItsNextStateWithTheTimeLeftOver) {
    AnimationClip* a = SlideClip("A", 0.5f, false);
    a->AddEvent(0.5f, "Mark", std::string("A end"));
    AnimationClip* b = NewClip("B", 1, true);
    b->AddEvent(0, "Mark", std::string("B start"));
    b->AddEvent(0.5f, "Mark", std::string("B half"));
    // A passes through a state without a clip on its way to B.
    Controller().AddState("A", a, 1, "Gap");
    // A state without a clip takes up no time, so the leftover passes through it undiminished
    // within the same update.
    Controller().AddState("Gap", nullptr, 1, "B");
    Controller().AddState("B", b, 2);
    Controller().SetDefaultState("A");
    Animator* animator = MakeAnimator(true);

    animator->Update(0.4f);
    EXPECT_EQ(animator->CurrentStateName(), "A");
    EXPECT_FLOAT_EQ(X(), 8);
    // A needs 0.1 s to finish and the other 0.1 s carries on. The event at exactly A's length
    // still fires, followed by B's event at time 0, both within this one call.
    animator->Update(0.2f);  // 0.1 s left over: B at speed 2 is 0.2 into its clip
    EXPECT_EQ(animator->CurrentStateName(), "B");
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-5f);
    // B has no curves, so nothing overwrites the x that A left behind.
    EXPECT_FLOAT_EQ(X(), 10) << "A's last pose was written before it moved on";
    EXPECT_EQ(EventProbe::s_log, (std::vector<std::string>{"Mark A end", "Mark B start"}));
    // 0.15 s at speed 2 takes B from 0.2 to 0.5, where its second event sits. The size check below
    // shows that no earlier event fired again.
    animator->Update(0.15f);
    EXPECT_EQ(EventProbe::s_log.back(), "Mark B half");
    EXPECT_EQ(EventProbe::s_log.size(), 3u);
}

// One row of the event table: the frame times to feed in and the whole log expected afterwards,
// order included.
struct EventCase {
    const char* name;
    bool loop;
    std::vector<float> steps;
    std::vector<std::string> expected;
};

TEST_F(AnimatorTest, EventsFireOncePerPassInTimeOrder) {
    // The rows share one set of events on a 1 s clip. A non-looping clip fires its end event once,
    // however far time runs past it. An event at 0 fires on the first update even when that update
    // lasts 0 s, and further zero updates repeat nothing. 2.3 s of looping is two full passes of
    // six events plus the third pass up to 0.3, which adds "Hit 0" and "Hit 25": 14 entries.
    const EventCase cases[] = {
        {"small frames",
         false,
         std::vector<float>(15, 0.1f),
         {"Hit 0", "Hit 25", "Hit 50", "Mark a", "Mark b", "Hit 100"}},
        {"one large frame", false, {5.0f}, {"Hit 0", "Hit 25", "Hit 50", "Mark a", "Mark b", "Hit 100"}},
        {"zero frames fire the start once",
         false,
         {0, 0, 0.25f, 0.25f, 0},
         {"Hit 0", "Hit 25", "Hit 50", "Mark a", "Mark b"}},
        {"a large frame over several loops",
         true,
         {2.3f},
         {"Hit 0", "Hit 25", "Hit 50", "Mark a", "Mark b", "Hit 100", "Hit 0", "Hit 25", "Hit 50", "Mark a", "Mark b",
          "Hit 100", "Hit 0", "Hit 25"}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, since the log is shared and the comparison covers all of it.
        EventProbe::s_log.clear();
        AnimationClip* clip = NewClip(c.name, 1, c.loop);
        // Authored out of order; equal times keep their authored order.
        clip->AddEvent(1.0f, "Hit", 100);
        clip->AddEvent(0.5f, "Hit", 50);
        clip->AddEvent(0.5f, "Mark", std::string("a"));
        clip->AddEvent(0.25f, "Hit", 25);
        clip->AddEvent(0.5f, "Mark", std::string("b"));
        clip->AddEvent(0.0f, "Hit", 0);
        AnimatorController controller;
        controller.AddState("S", clip);
        eng::GameObject* o = m_world.CreateGameObject(c.name);
        o->AddComponent<EventProbe>();
        Animator* a = o->AddComponent<Animator>();
        a->SetController(&controller);
        for (float dt : c.steps) a->Update(dt);
        EXPECT_EQ(EventProbe::s_log, c.expected);
    }
}

TEST_F(AnimatorTest, EventsReachEveryComponentWithTheMethod) {
    AnimationClip* clip = NewClip("Blink", 1, false);
    clip->AddEvent(0.1f, "Ping");
    clip->AddEvent(0.2f, "Hit", 3);
    clip->AddEvent(0.3f, "Nobody");
    // Hit takes an integer, so the call with this text is refused when the event fires: an error
    // is logged and Hit does not run.
    clip->AddEvent(0.4f, "Hit", std::string("three"));
    Controller().AddState("Blink", clip);
    MakeAnimator(true);
    eng::LogCapture log;
    // These 0.5 s are not made up for later; the clip still starts from 0 once the system is
    // added.
    for (int i = 0; i < 5; ++i) m_world.Step(0.1f);
    // No AnimationSystem in this world yet: nothing runs.
    EXPECT_TRUE(EventProbe::s_log.empty());

    m_world.AddSystem(&m_system);
    for (int i = 0; i < 5; ++i) m_world.Step(0.1f);
    // "Ping" reaches both receivers, while "Hit" exists only on EventProbe. The unknown method at
    // 0.3 does not stop the event at 0.4 from being tried, as its own error message shows.
    EXPECT_EQ(EventProbe::s_log, (std::vector<std::string>{"Ping", "Echo", "Hit 3"}));
    EXPECT_TRUE(log.Contains("Animator on 'Mover': clip 'Blink': no component has a method 'Nobody'")) << log.Text();
    EXPECT_TRUE(log.Contains("bound call of Hit: the argument is not an integer")) << log.Text();
}

TEST_F(AnimatorTest, AnEventMayDestroyTheAnimatorOrPlayAnotherState) {
    AnimationClip* clip = SlideClip("Kill", 1, false);
    clip->AddEvent(0.5f, "RemoveAnimator");
    // Has the same time as RemoveAnimator and comes after it, so it is still waiting when the
    // animator disappears. It must not be delivered.
    clip->AddEvent(0.5f, "Ping");
    AnimationClip* jump = SlideClip("Jump", 1, false);
    jump->AddEvent(0.25f, "PlayOther", std::string("Kill"));
    jump->AddEvent(0.5f, "Ping");
    Controller().AddState("Jump", jump);
    Controller().AddState("Kill", clip);
    Animator* a = MakeAnimator(true);
    m_world.AddSystem(&m_system);

    m_world.Step(0.3f);  // Jump plays Kill from its event; Jump's later events are dropped
    EXPECT_EQ(a->CurrentStateName(), "Kill");
    // The 0.05 s that remained after the event at 0.25 is not passed on: "Kill" stands at its
    // start.
    EXPECT_FLOAT_EQ(X(), 0);
    m_world.Step(0.3f);
    m_world.Step(0.3f);  // Kill's event destroys the animator in the middle of the event list
    // The pointer a is dangling from here on, so the component is looked up again through the
    // object.
    EXPECT_EQ(m_object->GetComponent<Animator>(), nullptr);
    EXPECT_EQ(EventProbe::s_log, (std::vector<std::string>{"PlayOther Kill", "RemoveAnimator"}));
    // One more step after the removal shows that the system no longer touches the destroyed
    // animator.
    m_world.Step(0.3f);
    EXPECT_EQ(eng::AnimationSystem::RegisteredCount(), 0u);
}

TEST_F(AnimatorTest, TheDefaultStateStartsWhenEnabledUnlessAStateWasPlayedMeanwhile) {
    Controller().AddState("Rest", NewClip("Rest", 1, true));
    Controller().AddState("Move", SlideClip("Move", 1, false));
    Animator* a = MakeAnimator();
    m_world.AddSystem(&m_system);
    EXPECT_EQ(eng::AnimationSystem::RegisteredCount(), 1u);
    a->Play("Move");
    m_world.Step(0.25f);
    m_world.Step(0.25f);
    EXPECT_FLOAT_EQ(X(), 5);

    // Deactivating the object takes its animator out of the system's list, so the step below
    // cannot move it.
    m_object->SetActive(false);
    EXPECT_EQ(eng::AnimationSystem::RegisteredCount(), 0u);
    m_world.Step(0.25f);
    EXPECT_FLOAT_EQ(X(), 5) << "an inactive object is not animated";
    m_object->SetActive(true);
    // Coming back to life starts the default state again; the "Move" that was playing before is
    // not resumed.
    EXPECT_EQ(a->CurrentStateName(), "Rest");

    a->Play("Move");
    a->SetEnabled(false);
    // Played while disabled, this request has to survive enabling. Otherwise the default state
    // would replace it, as it did after SetActive above.
    a->Play("Move", 0, 0.75f);  // as a UI component replaying its state from its own OnEnable
    a->SetEnabled(true);
    EXPECT_EQ(a->CurrentStateName(), "Move");
    EXPECT_FLOAT_EQ(X(), 7.5f);
    // Rebind drops the played state and goes back to the default.
    a->Rebind();
    EXPECT_EQ(a->CurrentStateName(), "Rest");
}

TEST_F(AnimatorTest, UnscaledAnimatorsRunWhileTheTimeScaleIsZero) {
    Controller().AddState("Move", SlideClip("Move", 1, false));
    Animator* scaled = MakeAnimator();
    // Kept because the next MakeAnimator call points m_object, and with it X(), at the unscaled
    // object. The two animators share one controller but keep their own time.
    eng::GameObject* scaledObject = m_object;
    Animator* unscaled = MakeAnimator();
    unscaled->SetUpdateMode(eng::AnimatorUpdateMode::UnscaledTime);
    m_world.AddSystem(&m_system);

    m_world.Time().timeScale = 0;
    m_world.Step(0.2f);
    m_world.Step(0.2f);
    EXPECT_FLOAT_EQ(scaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    EXPECT_FLOAT_EQ(scaledObject->GetTransform().LocalPosition().x, 0);
    EXPECT_NEAR(unscaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-6f);
    EXPECT_NEAR(X(), 4, 1e-5f);

    m_world.Time().timeScale = 0.5f;
    // At half time scale the scaled animator gains 0.1 and the unscaled one the full 0.2, on top
    // of the 0.4 it had reached during the pause.
    m_world.Step(0.2f);
    EXPECT_NEAR(scaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-6f);
    EXPECT_NEAR(unscaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-6f);
}

TEST_F(AnimatorTest, OneChannelCurvesLeaveTheOtherChannelsToTheGame) {
    AnimationClip* clip = NewClip("Turn", 1, false);
    std::string why;
    ASSERT_TRUE(clip->AddCurve("", "Transform", "localEulerAngles.x", {AnimationCurve::Linear(0, 0, 1, 180)}, why));
    ASSERT_TRUE(clip->AddCurve("", "Transform", "localPosition.x", {AnimationCurve::Linear(0, 0, 1, 10)}, why));
    Controller().AddState("Turn", clip);
    Animator* a = MakeAnimator();
    for (int frame = 1; frame <= 6; ++frame) {
        a->Update(1.0f / 6);
        // Read back from a pitch past 90 degrees, Euler angles come out as another triple for
        // the same rotation; the pitch must still be the animated one.
        const eng::Quaternion expected = eng::Quat::Euler(180.0f * frame / 6, 0, 0);
        // Compared as an angle between rotations, because different Euler triples can stand for
        // the same rotation. From frame 4 on the pitch is past 90 degrees (120, 150, 180), where
        // reading angles back and changing only x would go wrong.
        EXPECT_LT(eng::Quat::Angle(m_object->GetTransform().LocalRotation(), expected), 0.05f) << "frame " << frame;
        // Halfway through, y is set the way game code would do it. Three more animated frames
        // follow, and y must still be 7 after them, since the curve drives only x.
        if (frame == 3) {
            eng::Vector3 p = m_object->GetTransform().LocalPosition();
            m_object->GetTransform().SetLocalPosition({p.x, 7, p.z});
        }
    }
    EXPECT_FLOAT_EQ(m_object->GetTransform().LocalPosition().y, 7);
    EXPECT_NEAR(X(), 10, 1e-4f);
}

TEST_F(AnimatorTest, AnimatorsAreAdvancedOnlyByTheSystemOfTheirWorld) {
    Controller().AddState("Move", SlideClip("Move", 1, false));
    MakeAnimator();
    // Declared before its world, as in the fixture, so that the world goes first.
    eng::AnimationSystem otherSystem;
    eng::World other;
    other.AddSystem(&otherSystem);
    // The animator lives in m_world, so stepping this other world must leave it at 0.
    other.Step(0.25f);
    EXPECT_FLOAT_EQ(X(), 0);
    m_world.AddSystem(&m_system);
    // x is 2.5 and not 5, so the time spent in the other world was not saved up either.
    m_world.Step(0.25f);
    EXPECT_FLOAT_EQ(X(), 2.5f);
}

}  // namespace
