/*
 * Drives a UIAnimator inside a stepped test world and checks when a requested state becomes
 * active, when its finish callback runs and how it moves the object. The fixture builds its clips
 * and controller in code and puts an Animator and a UIAnimator on the same object before the world
 * adopts it. A test then calls PlayAnimation, which switches the animator at once, and steps the
 * world; the UI animator notices the new state, its finish and the callback during those steps.
 * Frame counts are therefore part of what is tested, and they hold for steps of DT.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/content/Prefab.h"
#include "platform/core/Log.h"
#include "tests/ui/UiTestTypes.h"
#include "ui/UIAnimator.h"

namespace {

using PLCore::UIAnimator;

// Frames of an exact binary length, so normalized times land on the values the tests name.
constexpr float DT = 0.125f;

// An animator with states built in code:
//   Idle   (default, no clip)       Slide  0.5 s, localPosition x 0 -> 100
//   Loop   0.5 s looping, scale     Empty  (no clip: length 0)
//   Chain  0.25 s, then Idle        Hidden (not listed by the UI animator)
class UIAnimatorTest : public uitest::UiWorldFixture {
protected:
    UIAnimatorTest() {
        std::string why;
        m_slide.SetLength(0.5f);
        // One curve per axis, so the clip writes y and z as well and holds them at 0. With steps
        // of 0.125 s, x gains 25 per frame and reaches 100 after the fourth.
        EXPECT_TRUE(
            m_slide.AddCurve("", "Transform", "localPosition",
                             {eng::AnimationCurve::Linear(0, 0, 0.5f, 100), eng::AnimationCurve::Linear(0, 0, 0.5f, 0),
                              eng::AnimationCurve::Linear(0, 0, 0.5f, 0)},
                             why))
            << why;
        m_loop.SetLength(0.5f);
        m_loop.SetLoop(true);
        EXPECT_TRUE(m_loop.AddCurve("", "Transform", "localScale.x", {eng::AnimationCurve::Linear(0, 1, 0.5f, 2)}, why))
            << why;
        // Two frames long, so Chain leaves for its next state well inside the frame counts the
        // tests use.
        m_short.SetLength(0.25f);
        EXPECT_TRUE(
            m_short.AddCurve("", "Transform", "localScale.y", {eng::AnimationCurve::Linear(0, 1, 0.25f, 2)}, why))
            << why;
        m_controller.AddState("Idle", nullptr);
        m_controller.AddState("Slide", &m_slide);
        m_controller.AddState("Loop", &m_loop);
        m_controller.AddState("Empty", nullptr);
        m_controller.AddState("Chain", &m_short, 1, "Idle");
        // Shares Slide's clip and exists in the controller, so a refused request for it can be
        // blamed on the UI animator's list alone.
        m_controller.AddState("Hidden", &m_slide);
        m_controller.SetDefaultState("Idle");

        m_object = MakeAnimated("Panel", &m_controller);
        m_animator = m_object->GetComponent<eng::Animator>();
        m_ui = m_object->GetComponent<UIAnimator>();
    }

    // Creates the object detached so that the controller, the first-frame flag and the state list
    // are all set before Adopt puts it into the world. The world owns the object from then on;
    // callers get a plain pointer.
    eng::GameObject* MakeAnimated(const std::string& name, eng::AnimatorController* controller,
                                  bool firstFrameHack = false) {
        auto owned = eng::GameObject::CreateDetached(name);
        owned->AddComponent<eng::Animator>()->SetController(controller);
        auto* ui = owned->AddComponent<UIAnimator>();
        ui->SetUseFirstFrameHack(firstFrameHack);
        for (const char* state : {"Idle", "Slide", "Loop", "Empty", "Chain"}) ui->AddState(state);
        return m_world.Adopt(std::move(owned));
    }

    // Returns a reference into the UI animator's own list, so flags set through it affect later
    // plays. An unknown name records a test failure and falls back to the first entry, which needs
    // a list that is not empty.
    UIAnimator::UIAnimState& State(const std::string& name) {
        for (auto& s : m_ui->GetAnimationList())
            if (s.animationName == name) return s;
        ADD_FAILURE() << "no state " << name;
        return m_ui->GetAnimationList().front();
    }

    eng::Vector3 Position() const { return m_object->GetTransform().LocalPosition(); }

    // The controller is given the addresses of these clips. They are declared before it and so are
    // destroyed after it.
    eng::AnimationClip m_slide, m_loop, m_short;
    eng::AnimatorController m_controller;
    eng::GameObject* m_object = nullptr;
    eng::Animator* m_animator = nullptr;
    UIAnimator* m_ui = nullptr;
};

// Plays four kinds of state from the same starting point and records the number of the frame in
// which the callback arrives. Slide shows the arithmetic: 0.5 s is four steps of 0.125 s, so the
// time first reads 1 at the start of frame 5.
TEST_F(UIAnimatorTest, TheCallbackRunsOnceOnTheFirstFrameTheFinishRuleHolds) {
    struct Case {
        const char* state;
        int frame;  // the frame whose update calls back
        const char* currentAfter;
    };
    const Case cases[] = {
        // Made active on frame 1; the normalized time read at the start of frame 5 is 1.
        {"Slide", 5, "Slide"},
        // A looping state finishes after its first pass, and keeps playing.
        {"Loop", 5, "Loop"},
        // A zero-length clip finishes on the first frame after the animator reports it.
        {"Empty", 2, "Empty"},
        // The animator moves on by itself (to Idle, which is listed and followed).
        {"Chain", 3, "Idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Goes to the animator directly, without a UI request, and steps it so that a case does
        // not inherit the state the previous one ended in.
        m_animator->Play("Idle");
        Frames(2, DT);
        int calls = 0;
        int calledOnFrame = -1;
        int frame = 0;
        m_ui->PlayAnimation(c.state, [&] {
            ++calls;
            calledOnFrame = frame;
        });
        EXPECT_TRUE(m_ui->IsAnimationRequested());
        // The counter is declared outside the loop because the callback reads it while a frame is
        // being stepped. Twelve frames go far beyond the latest expected call on frame 5, so a
        // repeated call would show up in the count.
        for (frame = 1; frame <= 12; ++frame) Frame(DT);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(calledOnFrame, c.frame);
        EXPECT_EQ(m_ui->GetCurrentAnim(), c.currentAfter);
        // The finished flag describes the active state. After Chain that is Idle, not the
        // requested state, so the second half of the condition lets that case through.
        EXPECT_TRUE(m_ui->HasActiveAnimFinished() || std::string(c.currentAfter) != c.state);
    }
    EXPECT_EQ(m_animator->CurrentStateName(), "Idle");
}

// Separates the two halves of a request: the animator changes state inside PlayAnimation, while
// the UI animator's current name changes in the next frame.
TEST_F(UIAnimatorTest, ARequestBecomesActiveOnlyWhenTheAnimatorReportsIt) {
    EXPECT_EQ(m_ui->GetCurrentAnim(), "") << "nothing is active before the first frame";
    m_ui->PlayAnimation("Slide");
    EXPECT_EQ(m_ui->GetCurrentAnim(), "");
    EXPECT_EQ(m_animator->CurrentStateName(), "Slide") << "the animator switches at once";
    Frame(DT);
    EXPECT_EQ(m_ui->GetCurrentAnim(), "Slide");
    EXPECT_FALSE(m_ui->IsAnimationRequested());
    // The time read in the first frame is still 0, so becoming active and finishing cannot fall
    // together for a clip with a length.
    EXPECT_FALSE(m_ui->HasActiveAnimFinished());
}

TEST_F(UIAnimatorTest, ANewerRequestDropsTheOlderCallbackUnrun) {
    int first = 0, second = 0, third = 0;
    // Two requests in one frame: the second wins.
    m_ui->PlayAnimation("Slide", [&] { ++first; });
    m_ui->PlayAnimation("Loop", [&] { ++second; });
    // Loop finishes its first pass on frame 5, so eight frames leave room for a wrong extra call
    // from either request.
    Frames(8, DT);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(m_ui->GetCurrentAnim(), "Loop");

    // A request while another state is active and unfinished.
    first = second = 0;
    m_ui->PlayAnimation("Slide", [&] { ++first; });
    // Enough to make Slide active but not finished: the second frame reads a normalized time of
    // 0.25.
    Frames(2, DT);
    // Names the same state again, which shows that a callback belongs to its request and not to
    // the state: the older one is dropped even though Slide does finish.
    m_ui->PlayAnimation("Slide", [&] { ++third; });
    Frames(8, DT);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(third, 1);
}

// The inner request is made while the outer callback is still running. Whatever the UI animator
// does after a callback returns must not clear the request or callback stored meanwhile, or Chain
// would never be recorded.
TEST_F(UIAnimatorTest, ACallbackMayRequestTheNextStateWithItsOwnCallback) {
    std::vector<std::string> order;
    m_ui->PlayAnimation("Empty", [&] {
        order.push_back("Empty");
        m_ui->PlayAnimation("Chain", [&] { order.push_back("Chain"); });
    });
    Frames(10, DT);
    EXPECT_EQ(order, (std::vector<std::string>{"Empty", "Chain"}));
}

// Each case puts a new object into a condition that rules out playing, then checks three things:
// no request is pending, the animator's state is unchanged and the callback stays unrun.
TEST_F(UIAnimatorTest, RequestsThatCannotPlayDoNothingAndNeverCallBack) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* state;
        // Passed as the last argument of PlayAnimation; when true, a request for the state that is
        // already playing is refused.
        bool check;
    };
    const Case cases[] = {
        {"a state the list does not hold", [] {}, "Hidden", false},
        {"a name that differs in case", [] {}, "slide", false},
        {"a disabled animator", [this] { m_ui->StopAnimator(); }, "Slide", false},
        {"an inactive object", [this] { m_object->SetActive(false); }, "Slide", false},
        {"an inactive parent",
         [this] {
             // The object's own active flag stays on here. It is inactive only through its parent,
             // so the whole chain of parents has to count.
             eng::GameObject* parent = m_world.CreateGameObject("Parent");
             m_object->GetTransform().SetParent(&parent->GetTransform(), false);
             parent->SetActive(false);
         },
         "Slide", false},
        {"the state already playing, checked first", [this] { m_animator->Play("Slide"); }, "Slide", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, because the set-ups switch things off or reparent them. The
        // members are replaced before setUp runs, since its lambdas capture this and read them
        // when called.
        m_object = MakeAnimated(c.name, &m_controller);
        m_animator = m_object->GetComponent<eng::Animator>();
        m_ui = m_object->GetComponent<UIAnimator>();
        c.setUp();
        // Taken after setUp, which may itself have changed the state: in the last case it is
        // already Slide.
        const std::string before = m_animator->CurrentStateName();
        int calls = 0;
        m_ui->PlayAnimation(
            c.state, [&] { ++calls; }, 0.0f, c.check);
        EXPECT_FALSE(m_ui->IsAnimationRequested());
        EXPECT_EQ(m_animator->CurrentStateName(), before) << "the animator was not asked";
        // Longer than the five frames Slide needs. In the last case Slide really does run to its
        // end, and the refused callback must still not be attached to it.
        Frames(8, DT);
        EXPECT_EQ(calls, 0);
    }
}

// Slide is put on the list so that a missing entry cannot be the reason for the refusal; the
// absent animator is what remains.
TEST_F(UIAnimatorTest, WithoutAnAnimatorARequestIsAWarning) {
    eng::GameObject* bare = m_world.CreateGameObject("Bare");
    auto* ui = bare->AddComponent<UIAnimator>();
    ui->AddState("Slide");
    eng::LogCapture log;
    int calls = 0;
    ui->PlayAnimation("Slide", [&] { ++calls; });
    Frames(3, DT);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.Contains("no animator to play 'Slide'")) << log.Text();
}

// After SetAnimator both playing and speed go to the other object's animator, while the one on the
// same object stays in Idle.
TEST_F(UIAnimatorTest, AnimatorsAreTakenFromTheSameObjectUnlessSet) {
    EXPECT_EQ(m_ui->GetAnimator(), m_animator);
    eng::GameObject* other = MakeAnimated("Other", &m_controller);
    m_ui->SetAnimator(other->GetComponent<eng::Animator>());
    m_ui->PlayAnimation("Slide");
    EXPECT_EQ(other->GetComponent<eng::Animator>()->CurrentStateName(), "Slide");
    EXPECT_EQ(m_animator->CurrentStateName(), "Idle");
    m_ui->SetAnimatorSpeed(0.5f);
    EXPECT_FLOAT_EQ(other->GetComponent<eng::Animator>()->Speed(), 0.5f);
}

TEST_F(UIAnimatorTest, RelativeStatesOffsetTheAnimatedPositionByTheStartPosition) {
    State("Slide").isPositionRelative = true;
    m_object->GetTransform().SetLocalPosition({10, 20, 0});
    // The start position is captured by the request itself, so the object has to be placed before
    // this call.
    m_ui->PlayAnimation("Slide");
    EXPECT_EQ(m_ui->GetStartPosition(), eng::Vector3(10, 20, 0));
    // Animated x after each frame: 25, 50, 75, 100, then it stays at the end.
    const float expectedX[] = {35, 60, 85, 110, 110, 110};
    for (float x : expectedX) {
        Frame(DT);
        EXPECT_NEAR(Position().x, x, 1e-3f);
        EXPECT_NEAR(Position().y, 20, 1e-3f);
    }
}

// The result is start * (1 - k) + animated * k, where k is the clip time. In frame 3 the animated
// x is 75 and k is 0.5, giving 10 * 0.5 + 75 * 0.5 = 42.5, while y falls from 20 to 10.
TEST_F(UIAnimatorTest, OverrideFirstPositionBlendsFromTheStartPositionIntoTheAnimation) {
    State("Slide").overrideFirstPosition = true;
    const eng::Vector3 start{10, 20, 0};
    m_object->GetTransform().SetLocalPosition(start);
    m_ui->PlayAnimation("Slide");
    for (int frame = 1; frame <= 6; ++frame) {
        Frame(DT);
        // The animator has advanced to min(frame * DT, 0.5); the blend uses the normalized time
        // read at the start of the frame.
        const float animatedX = 200.0f * std::min(frame * DT, 0.5f);
        // Clamped because the weight must stay at 1 once the clip is over; a larger value would
        // push the position past the animated one.
        const float k = std::clamp(m_ui->GetCurrentClipTime(), 0.0f, 1.0f);
        SCOPED_TRACE(frame);
        EXPECT_FLOAT_EQ(k, frame == 1 ? 0.0f : std::min((frame - 1) * DT / 0.5f, 1.0f));
        EXPECT_NEAR(Position().x, start.x * (1 - k) + animatedX * k, 1e-3f);
        EXPECT_NEAR(Position().y, start.y * (1 - k), 1e-3f);
    }
    EXPECT_NEAR(Position().x, 100, 1e-3f) << "by the end it stands where the animation puts it";
}

// Loop animates scale alone, so any movement would have to come from the UI animator.
TEST_F(UIAnimatorTest, StatesWithoutPositionFlagsLeaveThePositionAlone) {
    m_object->GetTransform().SetLocalPosition({5, 6, 7});
    m_ui->PlayAnimation("Loop");
    Frames(6, DT);
    EXPECT_EQ(Position(), eng::Vector3(5, 6, 7));
}

TEST_F(UIAnimatorTest, ReEnablingResumesTheActiveStateWhereItWas) {
    m_ui->PlayAnimation("Slide");
    // The third frame reads 0.5 at its start, and the animator then advances to 0.75. The resumed
    // time is compared with the value read, 0.5.
    Frames(3, DT);
    const float stored = m_ui->GetCurrentClipTime();
    // With a stored time of 0, resuming and starting again would look alike and the last check
    // would prove nothing.
    ASSERT_GT(stored, 0.0f);
    m_object->SetActive(false);
    EXPECT_FALSE(m_animator->Enabled()) << "hiding the object switches the animator off";
    m_object->SetActive(true);
    EXPECT_TRUE(m_animator->Enabled());
    EXPECT_EQ(m_animator->CurrentStateName(), "Slide") << "not the default state";
    EXPECT_FLOAT_EQ(m_animator->GetCurrentAnimatorStateInfo(0).normalizedTime, stored);
}

// Covers two switches in turn: the first decides whether the active state is restored on enabling,
// the second whether the animator is turned back on at all.
TEST_F(UIAnimatorTest, EnableSettingsDecideWhetherTheAnimatorRunsAndResumes) {
    m_ui->SetContinueAnimationOnEnable(false);
    m_ui->PlayAnimation("Slide");
    Frames(2, DT);
    m_object->SetActive(false);
    m_object->SetActive(true);
    EXPECT_EQ(m_animator->CurrentStateName(), "Idle") << "without resuming, the animator starts over";

    // Hiding the object switches the animator off, and with this setting nothing switches it on
    // again.
    m_ui->SetTurnOnAnimatorOnEnable(false);
    m_object->SetActive(false);
    m_object->SetActive(true);
    EXPECT_FALSE(m_animator->Enabled());
    int calls = 0;
    m_ui->PlayAnimation("Empty", [&] { ++calls; });
    // Empty would call back on the second frame if it played, so three frames are enough to show
    // that it does not.
    Frames(3, DT);
    EXPECT_EQ(calls, 0) << "a disabled animator plays nothing";
}

TEST_F(UIAnimatorTest, TheFirstFrameStepAdvancesTheAnimatorBeforeItsFirstFrame) {
    eng::AnimatorController sliding;
    sliding.AddState("Slide", &m_slide);
    eng::GameObject* hacked = MakeAnimated("Hacked", &sliding, true);
    eng::GameObject* plain = MakeAnimated("Plain", &sliding, false);
    // A step of zero length adds no time of its own, so any progress comes from the extra step:
    // 0.02 s of a 0.5 s clip is 0.04.
    Frame(0.0f);
    EXPECT_NEAR(hacked->GetComponent<eng::Animator>()->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.02f / 0.5f,
                1e-5f);
    EXPECT_FLOAT_EQ(plain->GetComponent<eng::Animator>()->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
}

TEST_F(UIAnimatorTest, TheStateListIsEditedByNameAndIndex) {
    const size_t count = m_ui->GetAnimationList().size();
    m_ui->AddState("Slide");
    EXPECT_EQ(m_ui->GetAnimationList().size(), count) << "no duplicate names";
    m_ui->AddState("Hidden");
    EXPECT_TRUE(m_ui->HasAnimationStateWithName("Hidden"));
    EXPECT_FALSE(m_ui->HasAnimationStateWithName("hidden"));

    UIAnimator::UIAnimState& first = m_ui->GetAnimationList()[0];
    // Asking for the hash before the rename means that a stale value kept from Idle would be
    // caught by the last comparison.
    EXPECT_EQ(first.GetAnimNameHash(), eng::Animator::StringToHash("Idle"));
    m_ui->ChangeAnimaState(0, "Renamed");
    EXPECT_EQ(first.animationName, "Renamed");
    // Reads the raw field before calling the getter: -1 marks the hash as not worked out for the
    // new name.
    EXPECT_EQ(first.animationNameHash, -1);
    EXPECT_EQ(first.GetAnimNameHash(), eng::Animator::StringToHash("Renamed"));

    eng::LogCapture log;
    // Far past the six entries now listed; the call must report the index and leave the list
    // alone.
    m_ui->ChangeAnimaState(99, "Nope");
    EXPECT_TRUE(log.Contains("no state at index 99")) << log.Text();
}

TEST_F(UIAnimatorTest, AddingStatesWhileOneIsActiveKeepsTrackOfIt) {
    int calls = 0;
    m_ui->PlayAnimation("Slide", [&] { ++calls; });
    Frame(DT);
    // The names are all different, so the list grows from 5 to 69 entries. An active state
    // remembered by its address could be lost if that growth moved the entries.
    for (int i = 0; i < 64; ++i) m_ui->AddState("Extra" + std::to_string(i));
    EXPECT_EQ(m_ui->GetCurrentAnim(), "Slide");
    Frames(6, DT);
    EXPECT_EQ(calls, 1);
}

TEST_F(UIAnimatorTest, AScreenTemplatesAnimatorPlaysItsAuthoredState) {
    eng::GameObject* screen = eng::Instantiate("Prefabs/Screens/StartScreen");
    // The two pointer checks use ASSERT because the lines after them dereference the result.
    ASSERT_NE(screen, nullptr);
    auto* ui = screen->GetComponent<UIAnimator>();
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->GetAnimationList().size(), 1u);
    EXPECT_EQ(ui->GetAnimationList()[0].animationName, "Out");
    int calls = 0;
    ui->PlayAnimation("Out", [&] { ++calls; });
    Frames(2, DT);
    EXPECT_EQ(calls, 0);
    Frames(3, DT);  // 0.25 s: read as finished at the start of the fourth frame after activation
    EXPECT_EQ(calls, 1);
    // Shows that the authored curve was applied to the screen, not merely that the callback came.
    EXPECT_NEAR(screen->GetTransform().LocalScale().x, 0.5f, 1e-4f);
}

}  // namespace
