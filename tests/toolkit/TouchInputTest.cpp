// Swipes, endless steering and touch areas, driven through the engine's pointer queue (what the
// window, pointer scripts and --replay feed), never by calling the components' handlers.
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Transform.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/TouchInput.h"

namespace {
using eng::PointerEvent;
using eng::Vector2;
using eng::Vector3;
using toolkittest::ExpectNear;

// Drives swipe detection, drag steering and a touch area by queuing pointer events and stepping a
// world, then checks the events fired, the move direction or the body's motion. Queued events are
// handled in a following Step, so the way a gesture is split among steps sets the time it appears
// to take. The fixtures that need physics or UI add that system in their constructor and, in their
// destructor, unload the scene objects before removing it. Pointer positions are pixels on the
// base fixture's 540 x 960 screen, with y growing upward.
class SwipeTest : public toolkittest::WorldTest {
protected:
    SwipeDetector* swipe = nullptr;
    // Directions in the order they fired, so a repeated or extra event shows up as well as a
    // missing one.
    std::vector<std::string> fired;
    void SetUp() override {
        swipe = Make("Swipe")->AddComponent<SwipeDetector>();
        swipe->OnSwipeUp().AddListener([this] { fired.push_back("up"); });
        swipe->OnSwipeDown().AddListener([this] { fired.push_back("down"); });
        swipe->OnSwipeLeft().AddListener([this] { fired.push_back("left"); });
        swipe->OnSwipeRight().AddListener([this] { fired.push_back("right"); });
        // Runs the component's first frame before any pointer event arrives.
        Step();
    }
    // Press at `from`, move and release at `from + delta` after `seconds` (0: in the same frame).
    void Swipe(Vector2 from, Vector2 delta, float seconds) {
        Queue(PointerEvent::Type::Down, from);
        // With all three events in one frame no time passes between press and release, which the
        // cases treat as infinite speed; only distance and angle are left to decide.
        if (seconds <= 0.0f) {
            Queue(PointerEvent::Type::Move, from + delta);
            Queue(PointerEvent::Type::Up, from + delta);
            Step(0.05f);
            return;
        }
        // The press gets a frame of its own, so the two half steps that follow put the release
        // `seconds` after it.
        Step(0.01f);
        Queue(PointerEvent::Type::Move, from + delta * 0.5f);
        Step(seconds / 2);
        Queue(PointerEvent::Type::Move, from + delta);
        Queue(PointerEvent::Type::Up, from + delta);
        Step(seconds / 2);
    }
};

// A swipe must be longer than 60 px and fast enough: 100 px in 0.05 s is 2000 px/s and fires,
// while 0.1 s makes it 1000 px/s and does not. The direction must also lie less than 45 degrees
// from an axis. At 50 degrees above left the drag is only 40 degrees from up, so it counts as up,
// and an exact diagonal belongs to no direction.
TEST_F(SwipeTest, SpeedDistanceAndAngleDecide) {
    const float deg = eng::Mathf::Deg2Rad;
    struct Case {
        const char* name;
        Vector2 delta;
        float seconds;
        const char* expected;  // "" for none
    } cases[] = {
        {"100 px right in 0.05 s", {100, 0}, 0.05f, "right"},
        {"100 px right in 0.1 s (too slow)", {100, 0}, 0.1f, ""},
        {"exactly 60 px, same frame", {60, 0}, 0, ""},
        {"61 px, same frame (infinitely fast)", {61, 0}, 0, "right"},
        {"left, 30 degrees up", {-100 * std::cos(30 * deg), 100 * std::sin(30 * deg)}, 0.02f, "left"},
        {"left, 50 degrees up", {-100 * std::cos(50 * deg), 100 * std::sin(50 * deg)}, 0.02f, "up"},
        {"straight up", {0, 120}, 0.02f, "up"},
        {"straight down", {0, -120}, 0.02f, "down"},
        {"exact diagonal", {-100, 100}, 0.02f, ""},
    };
    for (const Case& c : cases) {
        fired.clear();
        Swipe({270, 480}, c.delta, c.seconds);
        // An empty name becomes an empty list, so comparing whole lists also fails when one
        // gesture fires twice or in two directions.
        const std::vector<std::string> expected =
            std::string(c.expected).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
        EXPECT_EQ(fired, expected) << c.name;
        Step();
    }
}

// Both gestures cover 200 px downward. The first takes 0.04 s, or 5000 px/s, and fires; the second
// takes a full second, or 200 px/s, and must not.
TEST_F(SwipeTest, AReplayScriptDrivesIt) {
    std::istringstream script(
        "# a quick swipe down, then a slow one\n"
        "0.10 down 200 700\n"
        "0.12 move 200 600\n"
        "0.14 up 200 500\n"
        "1.00 down 200 700\n"
        "2.00 up 200 500\n");
    std::string error;
    std::vector<PointerEvent> events = eng::PointerScript::Parse(script, "swipe.txt", &error);
    ASSERT_TRUE(error.empty()) << error;
    eng::ScriptedInput input(std::move(events));
    // 150 frames of 1/60 s span 2.5 s, past the last event at 2.00 s. The bound also ends the loop
    // if the input never reports that it has finished.
    for (int i = 0; i < 150 && !input.Finished(); ++i) {
        // Pumps up to the time the coming step will reach. With the present time instead, an event
        // due within that frame would arrive one frame late.
        input.Pump(world.Input(), world.Time().unscaledTime + 1.0 / 60.0);
        Step(1.0f / 60.0f);
    }
    Step();
    EXPECT_EQ(fired, std::vector<std::string>{"down"});
}

class InfinityControlsTest : public toolkittest::WorldTest {
protected:
    // As a member of the derived fixture this is destroyed before the world in the base, so the
    // destructor has to detach it first or the world would be left holding a dead system.
    eng::PhysicsSystem physics;
    InfinityControlsTest() { world.AddSystem(&physics); }
    ~InfinityControlsTest() override {
        world.UnloadSceneObjects();  // the bodies leave the physics system before it goes
        world.RemoveSystem(&physics);
    }

    // Assembles the ball while it is inactive, so its components wake together with their settings
    // in place, then runs one frame. The returned pointer is owned by the world and is valid until
    // the ball is destroyed.
    InfinityControls* MakeBall(InfinityControls::Direction direction, bool lookAt) {
        eng::GameObject* o = Make("Ball");
        o->SetActive(false);
        o->AddComponent<eng::SphereCollider>();
        auto* body = o->AddComponent<eng::Rigidbody>();
        // Without gravity the steering force alone accounts for the velocity that the tests read.
        body->SetUseGravity(false);
        auto* controls = o->AddComponent<InfinityControls>();
        controls->SetDirection(direction);
        controls->SetLookAt(lookAt);
        controls->SetSpeed(500);
        o->SetActive(true);
        Step();
        return controls;
    }
};

// Screen x maps to world x and screen y to world z, scaled to unit length: a drag of (0, -80)
// gives (0, 0, -1). The direction is exactly zero until the pointer moves and again after release.
TEST_F(InfinityControlsTest, DragSteersOnTheGroundPlane) {
    struct Case {
        Vector2 drag;
        Vector3 direction;
    } cases[] = {{{100, 0}, {1, 0, 0}}, {{0, 100}, {0, 0, 1}}, {{-50, 0}, {-1, 0, 0}}, {{0, -80}, {0, 0, -1}}};
    for (const Case& c : cases) {
        InfinityControls* controls = MakeBall(InfinityControls::Direction::NON_INVERT, false);
        Queue(PointerEvent::Type::Down, {270, 480});
        Step();
        ExpectNear(controls->GetMoveDirecrtion(), {0, 0, 0}, 0);  // held still: no steering
        Queue(PointerEvent::Type::Move, Vector2(270, 480) + c.drag);
        Step();
        ExpectNear(controls->GetMoveDirecrtion(), c.direction, 1e-5f);
        Queue(PointerEvent::Type::Up, Vector2(270, 480) + c.drag);
        Step();
        ExpectNear(controls->GetMoveDirecrtion(), {0, 0, 0}, 0);
        eng::Destroy(&controls->GetGameObject());
        // Lets the destruction take effect before the next ball is made, so that two balls never
        // answer the same pointer.
        Step();
    }
}

TEST_F(InfinityControlsTest, ForcePushesAlongOrAgainstTheDragAndTurnsTheBody) {
    struct Case {
        InfinityControls::Direction direction;
        float sign;
    } cases[] = {{InfinityControls::Direction::NON_INVERT, 1}, {InfinityControls::Direction::INVERT, -1}};
    for (const Case& c : cases) {
        InfinityControls* controls = MakeBall(c.direction, true);
        auto* body = controls->GetComponent<eng::Rigidbody>();
        Queue(PointerEvent::Type::Down, {270, 480});
        for (int i = 0; i < 10; ++i) Step(0.02f);
        EXPECT_NEAR(glm::length(body->Velocity()), 0.0f, 1e-5f);  // held still: no force
        Queue(PointerEvent::Type::Move, {370, 480});
        // Holds the drag for 0.6 s, which gives the force time to build up speed and the turn time
        // to settle.
        for (int i = 0; i < 30; ++i) Step(0.02f);
        // Multiplying by the sign lets one bound serve both cases: for INVERT the velocity along x
        // must be below -0.5.
        EXPECT_GT(body->Velocity().x * c.sign, 0.5f);
        EXPECT_NEAR(body->Velocity().z, 0.0f, 1e-3f);
        // Faced the way it is pushed.
        ExpectNear(controls->GetTransform().Forward(), {c.sign, 0, 0}, 0.02f);
        Queue(PointerEvent::Type::Up, {370, 480});
        Step();
        eng::Destroy(&controls->GetGameObject());
        Step();
    }
}

class TouchAreaTest : public toolkittest::WorldTest {
public:
    // Public because test bodies are derived classes, and they could not form
    // &TouchAreaTest::OnPress from a protected member.
    void OnPress(PLGameplay::TouchArea::PressType press) { presses.push_back(press); }

protected:
    eng::UISystem ui{world, nullptr};
    std::vector<PLGameplay::TouchArea::PressType> presses;
    TouchAreaTest() { world.AddSystem(&ui); }
    ~TouchAreaTest() override {
        // The event is static and outlives the fixture. A subscription left behind would call into
        // a destroyed object on a later press.
        PLGameplay::TouchArea::Input.Unsubscribe<&TouchAreaTest::OnPress>(this);
        world.UnloadSceneObjects();
        world.RemoveSystem(&ui);
    }
    // With anchors and pivot all at the lower left corner, the size delta is the actual size. The
    // area covers 0 to 200 on both axes, so (50, 50) hits it and (400, 800) misses.
    void MakeArea() {
        eng::GameObject* canvas = Make("Canvas");
        canvas->AddComponent<eng::RectTransform>();
        canvas->AddComponent<eng::Canvas>();
        eng::GameObject* area = Make("Area", &canvas->GetTransform());
        auto* rt = area->AddComponent<eng::RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({200, 200});
        area->AddComponent<eng::UIImage>();
        area->AddComponent<PLGameplay::TouchArea>();
        Step();
    }
};

TEST_F(TouchAreaTest, PressAndReleaseOnTheAreaSendDownThenUp) {
    using Press = PLGameplay::TouchArea::PressType;
    MakeArea();
    // Nobody listening: nothing is sent, nothing breaks.
    Queue(PointerEvent::Type::Down, {50, 50});
    Step();
    Queue(PointerEvent::Type::Up, {50, 50});
    Step();
    EXPECT_TRUE(PLGameplay::TouchArea::Input.Empty());

    PLGameplay::TouchArea::Input.Subscribe<&TouchAreaTest::OnPress>(this);
    // The press decides who gets the release: an area that was pressed receives UP wherever the
    // pointer ends, and a release over an area that was not pressed sends nothing.
    struct Case {
        const char* name;
        Vector2 down, up;
        std::vector<Press> expected;
    } cases[] = {
        {"on the area", {50, 50}, {60, 60}, {Press::DOWN, Press::UP}},
        {"released outside", {50, 50}, {400, 800}, {Press::DOWN, Press::UP}},
        {"pressed outside", {400, 800}, {50, 50}, {}},
    };
    for (const Case& c : cases) {
        presses.clear();
        Queue(PointerEvent::Type::Down, c.down);
        Step();
        Queue(PointerEvent::Type::Up, c.up);
        Step();
        EXPECT_EQ(presses, c.expected) << c.name;
    }
    // Within one frame.
    presses.clear();
    // Both events wait in the queue for a single step, so neither may replace the other and DOWN
    // still has to come first.
    Queue(PointerEvent::Type::Down, {20, 20});
    Queue(PointerEvent::Type::Up, {20, 20});
    Step();
    EXPECT_EQ(presses, (std::vector<Press>{Press::DOWN, Press::UP}));
}

}  // namespace
