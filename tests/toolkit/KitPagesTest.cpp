// The kit's gallery pages as authored content, through the engine's real systems and pointer
// queue: each page does what it shows. (Their pictures in the gallery: tests/app.)
#include <cmath>
#include <memory>
#include <string>

#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UISystem.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/Pattern.h"
#include "toolkit/Spline.h"
#include "toolkit/SplineDrawing.h"

namespace {
using eng::PointerEvent;
using eng::Vector3;

// The systems a run has, in the order their lifetimes need: they outlive the page's objects.
class KitPageTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so physics and render, declared before the world,
    // are still there when it goes.
    eng::PhysicsSystem physics;
    eng::RenderSystem render;
    std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
    std::unique_ptr<eng::UISystem> ui;
    eng::GameObject* page = nullptr;

    void SetUp() override {
        eng::World::SetCurrent(world.get());
        // The screen has its size before the UI system and the page exist, so their first frame
        // already sees 540 by 960.
        Resize(540, 960);
        ui = std::make_unique<eng::UISystem>(*world, &render);
        world->AddSystem(ui.get());
        world->AddSystem(&physics);
        world->AddSystem(&render);
    }
    void TearDown() override {
        // The page's objects go first, while the systems are still registered. The systems are
        // then removed in the reverse of the order they were added, and the UI system, built on a
        // reference to the world, is freed before it.
        world->UnloadSceneObjects();
        world->RemoveSystem(&render);
        world->RemoveSystem(&physics);
        world->RemoveSystem(ui.get());
        ui.reset();
        world.reset();
    }
    void Resize(int w, int h) {
        world->Input().screenWidth = w;
        world->Input().screenHeight = h;
    }
    // Loads the page and runs one frame, so a test starts with objects that have already had their
    // first update. The log is captured over both, and a single warning fails the page.
    void Open(const std::string& name) {
        eng::LogCapture log;
        page = eng::Instantiate("Prefabs/Kit/" + name);
        ASSERT_NE(page, nullptr) << log.Text();
        Step();
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << log.Text();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(1.0f / 60.0f);
    }
    void Queue(PointerEvent::Type type, eng::Vector2 p) {
        PointerEvent e;
        e.type = type;
        e.position = p;
        world->Input().Queue(e);
    }
    eng::Transform* Find(const std::string& path) { return page->GetTransform().Find(path); }
};

TEST_F(KitPageTest, SplinePageDrawsTheLinePlacesPostsAndRidesAtConstantSpeed) {
    Open("SplinePage");
    auto* drawer = Find("Path")->GetComponent<PLGameplay::SplineDrawer>();
    ASSERT_NE(drawer->LineRender(), nullptr);
    // 120 equal steps along the curve plus the starting point.
    EXPECT_EQ(drawer->LineRender()->PositionCount(), 121);
    auto* placer = Find("Placer")->GetComponent<PLGameplay::SplinePlacer>();
    EXPECT_EQ(placer->Placed().size(), 14u);
    // Equal frames cover equal lengths along the curve, on straight and curved stretches alike.
    eng::Transform* marker = Find("Marker");
    Vector3 previous = marker->Position();
    // The extremes start out of range, so the first distance replaces both. A shortest step above
    // zero shows that the marker never stood still, and also keeps the ratio below from dividing
    // by zero.
    float shortest = 1e9f, longest = 0;
    for (int i = 0; i < 400; ++i) {
        Step();
        const float d = glm::distance(marker->Position(), previous);
        previous = marker->Position();
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
    }
    EXPECT_GT(shortest, 0.0f);
    EXPECT_LT(longest / shortest, 1.35f) << shortest << " .. " << longest;
}

TEST_F(KitPageTest, PatternPageWalksTheChainAndBack) {
    Open("PatternPage");
    auto* pattern = Find("Mover")->GetComponent<PLGameplay::Pattern>();
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(Find("Mover")->GetComponent<PLGameplay::PatternDrawer>()->Lines().size(), 2u);
    using Step_ = std::pair<int, bool>;  // (movement, walking backwards)
    // Open has already run a frame, so the first entry is movement 0 and not the -1 of a pattern
    // that has not started.
    std::vector<Step_> order{{pattern->Current(), pattern->BackWards()}};
    for (int i = 0; i < 60 * 12; ++i) {
        Step();
        const Step_ now{pattern->Current(), pattern->BackWards()};
        // Only changes are recorded, so a movement lasting many frames gives one entry. The
        // direction is part of the entry, which is why the turn at movement 4 shows up although
        // the index stays the same.
        if (now != order.back()) order.push_back(now);
    }
    // Each end movement plays twice in a row, once each way.
    const std::vector<Step_> expected{{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {4, true},
                                      {3, true},  {2, true},  {1, true},  {0, true},  {0, false}, {1, false}};
    // The lists must match to the end, so the page's durations have to bring the second visit to
    // movement 1 within the 12 seconds, but not the movement after it.
    EXPECT_EQ(order, expected);
}

TEST_F(KitPageTest, SwipePageNamesTheLastSwipe) {
    Open("SwipePage");
    auto* label = Find("LastSwipe")->GetComponent<eng::Text>();
    EXPECT_EQ(label->GetText(), "LAST SWIPE: NONE");
    struct Case {
        eng::Vector2 delta;
        const char* expected;
    } cases[] = {{{200, 0}, "LAST SWIPE: RIGHT"},
                 {{0, 250}, "LAST SWIPE: UP"},
                 {{-200, 10}, "LAST SWIPE: LEFT"},
                 {{5, -200}, "LAST SWIPE: DOWN"},
                 {{30, 0}, "LAST SWIPE: DOWN"}};  // too short: unchanged
    // The cases share one page and their order matters: the last, too short to count, expects the
    // label left by the one before it.
    for (const Case& c : cases) {
        // The press gets a frame of its own; the move and the release then arrive together in the
        // next, so the whole swipe has to be recognised within a single frame.
        Queue(PointerEvent::Type::Down, {270, 480});
        Step();
        Queue(PointerEvent::Type::Move, eng::Vector2(270, 480) + c.delta);
        Queue(PointerEvent::Type::Up, eng::Vector2(270, 480) + c.delta);
        Step();
        EXPECT_EQ(label->GetText(), c.expected);
    }
}

TEST_F(KitPageTest, InfinityPagePushesTheBallTheWayOfTheDrag) {
    Open("InfinityPage");
    eng::Transform* ball = Find("Ball");
    const Vector3 start = ball->Position();
    Queue(PointerEvent::Type::Down, {270, 480});
    Step();
    Queue(PointerEvent::Type::Move, {270, 700});  // up the screen: away from the camera, +z
    // No further move is queued: the finger rests 220 pixels above the press for 40 frames, about
    // two thirds of a second, while physics moves the ball.
    Step(40);
    Queue(PointerEvent::Type::Up, {270, 700});
    Step();
    EXPECT_GT(ball->Position().z - start.z, 1.0f);
    EXPECT_NEAR(ball->Position().x, start.x, 0.2f);
    EXPECT_LT(ball->Position().z, 4.0f);  // the walls hold it
    EXPECT_GT(ball->Position().y, 0.0f);  // and the floor
}

TEST_F(KitPageTest, AutoFitPageLetterboxesOnResize) {
    Open("AutoFitPage");
    eng::Camera* camera = Find("Camera")->GetComponent<eng::Camera>();
    // The view keeps one aspect ratio: the width share times the window's aspect is about 0.561
    // here (0.99728 * 540 / 960) and again after the resize (0.48082 * 700 / 600).
    EXPECT_NEAR(camera->GetRect().width, 0.99728f, 1e-4f);
    Resize(700, 600);
    Step();
    EXPECT_NEAR(camera->GetRect().width, 0.48082f, 1e-4f);
    // The bars are equal on both sides: (1 - 0.48082) / 2 = 0.25959.
    EXPECT_NEAR(camera->GetRect().x, 0.25959f, 1e-4f);
}

}  // namespace
