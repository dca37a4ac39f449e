// The first-time hints on the game's own frames: a fresh player sees "HOLD TO SOAP" on the start
// screen and again when lifting the finger mid-soap, "DRAG TO WASH" once the hose is in; each
// fades while the finger is down, is gone for good once the gesture is done, and a second run
// on the same saves shows neither; no hint shows over an open popup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/PlayerController.h"
#include "gameplay/screens/GameScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "gameplay/screens/TutorialHints.h"
#include "platform/ui/Graphic.h"
#include "tests/support/Frames.h"
#include "tests/support/Pointer.h"
#include "ui/PopUpBase.h"
#include "ui/ScreenManager.h"
#include "ui/settings/PopUpSettings.h"

namespace {

// Null while there is no screen manager; the casts to a screen type then fail, so a stage waiting
// for a screen simply keeps waiting.
UI::Screen* CurrentScreen() {
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    return screens ? screens->GetCurrentScreen() : nullptr;
}

// The pixels one hint (with its hand and label) puts on the frame just drawn; -1 without the
// hints' canvas.
int HintPixels(testkit::OffscreenGame& game, const char* hint) {
    eng::GameObject* canvas = game.Find("HintCanvas");
    if (!canvas) return -1;
    // A player who has done both gestures gets no hints at all.
    eng::Transform* found = canvas->GetTransform().Find(std::string("TutorialHints/") + hint);
    // A missing hint counts as 0 pixels, the same as one that has faded out, so it satisfies a
    // step that expects no hint. A missing canvas gives -1 and fails every step.
    if (!found) return 0;
    std::vector<eng::Graphic*> graphics;
    found->GetGameObject().GetComponentsInChildren(graphics, true);
    // A vector of Graphic pointers does not convert to a vector of Component pointers, so a new
    // one is built, converting each element.
    return game.FootprintOfComponents(std::vector<eng::Component*>(graphics.begin(), graphics.end())).count;
}

}  // namespace

// Plays two runs on one save folder. In the first, a small state machine in the render callback
// queues pointer events and records hint pixels at set moments; the second only looks at the start
// screen. The records are compared by position with a table at the end, so their order matters.
TEST(Tutorial, HintsTeachHoldAndDragUntilDoneOnceAndNeverAgain) {
    testkit::FreshGame fresh("tutorial");
    struct Step {
        std::string what;
        int hold = -2, drag = -2;
    };
    // Declared outside both game scopes, so the measurements outlast the games that produced them.
    std::vector<Step> seen;
    bool startedByPressOnHint = false;
    {
        testkit::OffscreenGame game(fresh.DataDir());
        if (!game.Launch(-1, 1.0f / 30.0f)) GTEST_SKIP() << "no offscreen GL here";
        const float w = static_cast<float>(game.Width()), h = static_cast<float>(game.Height());
        // Stages: 0 start screen settling, 1 holding to soap, 2 lifted mid-soap, 3 holding to the
        // end of soaping, 4 waiting for the hose with the finger up, 5 dragging, 6 lifted, done.
        int stage = 0, frames = 0;
        // The screen centre serves as the press point if the hint's hand is not found.
        eng::Vector2 handAt{w * 0.5f, h * 0.5f};
        auto look = [&](const std::string& what) {
            seen.push_back({what, HintPixels(game, "HoldHint"), HintPixels(game, "DragHint")});
        };
        game.probe.onRender = [&](eng::World& world) {
            // Counts frames since the last stage change. Each change sets it to 0 and this line
            // runs first, so the first frame of a new stage sees 1.
            ++frames;
            auto* player = world.FindObjectOfType<PlayerController>();
            LevelManager* levels = LevelManager::Instance();
            CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
            // A run stuck in some stage quits after 60 seconds of world time. Fewer records than
            // expected are then in seen, and the size assertion reports it.
            if (world.Time().time > 60.0 || !player || !target) {
                if (world.Time().time > 60.0) world.RequestQuit();
                return;
            }
            switch (stage) {
                case 0:
                    // The 25 frames count from the first render, including any before the start
                    // screen came up.
                    if (!dynamic_cast<StartScreen*>(CurrentScreen()) || frames < 25) return;
                    look("start screen");
                    // Right on the hint's hand: the hint takes no press, the level starts.
                    if (eng::GameObject* hand = game.Find("HintCanvas/TutorialHints/HoldHint/Hand"))
                        handAt = testkit::CentreOf(*hand);
                    testkit::QueuePointer(world, eng::PointerEvent::Type::Down, handAt);
                    stage = 1, frames = 0;
                    break;
                case 1:
                    if (frames == 15) {
                        // Read while the finger is still down, 15 frames after the press: the game
                        // screen being current shows that the press reached the game through the
                        // hint.
                        startedByPressOnHint = dynamic_cast<GameScreen*>(CurrentScreen()) != nullptr;
                        look("holding to soap");
                    }
                    if (frames == 20) {
                        // Lifts at the same point as the press, five frames after the measurement,
                        // while the target should still be soaping so that the next stage can see
                        // the hint return.
                        testkit::QueuePointer(world, eng::PointerEvent::Type::Up, handAt);
                        stage = 2, frames = 0;
                    }
                    break;
                case 2:
                    if (frames == 15) {
                        look("lifted mid-soap");
                        // The second press stays down through stage 3, which waits for the soaping
                        // to end however many frames that takes.
                        testkit::QueuePointer(world, eng::PointerEvent::Type::Down, handAt);
                        stage = 3, frames = 0;
                    }
                    break;
                case 3:
                    if (!target->IsSoaping()) {
                        testkit::QueuePointer(world, eng::PointerEvent::Type::Up, handAt);
                        stage = 4, frames = 0;
                    }
                    break;
                case 4:
                    // Restarts the count on every frame outside WASHING, so the look below comes
                    // on the 15th washing frame in a row, when the hint has had time to appear.
                    if (player->State() != PlayerController::ControllerState::WASHING) frames = 0;
                    if (frames == 15) {
                        look("hose in, finger up");
                        testkit::QueuePointer(world, eng::PointerEvent::Type::Down, {w * 0.3f, h * 0.3f});
                        stage = 5, frames = 0;
                    }
                    break;
                case 5:
                    // Moves the finger every frame, from 0.3 of the width towards 0.7 over 30
                    // frames, then starts again at the left. Frame 15 is at 0.5, frame 30 back at
                    // 0.3, and frame 45 at 0.5, which is where the finger then lifts.
                    testkit::QueuePointer(world, eng::PointerEvent::Type::Move,
                                          {w * (0.3f + 0.4f * static_cast<float>(frames % 30) / 30.0f), h * 0.3f});
                    if (frames == 12) look("dragging");
                    if (frames == 45) {
                        testkit::QueuePointer(world, eng::PointerEvent::Type::Up, {w * 0.5f, h * 0.3f});
                        stage = 6, frames = 0;
                    }
                    break;
                case 6:
                    if (frames == 15) {
                        look("lifted after washing a while");
                        world.RequestQuit();
                    }
                    break;
            }
        };
        EXPECT_EQ(game.App().Run(), 0);
    }
    // Runs after the first game's scope has closed and before the second game is built. The save
    // folder in fresh is kept, so the second run starts with what the first one learned.
    testkit::ResetGameProcess();
    {
        testkit::OffscreenGame game(fresh.DataDir());
        ASSERT_TRUE(game.Launch(-1, 1.0f / 30.0f));
        int frames = 0;
        game.probe.onRender = [&](eng::World& world) {
            // Unlike in the first run, the count sits behind the screen test, so only frames that
            // show the start screen are counted.
            if (!dynamic_cast<StartScreen*>(CurrentScreen()) || ++frames < 25) return;
            seen.push_back({"the next run's start screen", HintPixels(game, "HoldHint"), HintPixels(game, "DragHint")});
            world.RequestQuit();
        };
        EXPECT_EQ(game.App().Run(), 0);
    }

    // Six looks from the first run and one from the second. This must hold before the loop, which
    // uses the same index for the seven rows of expected.
    ASSERT_EQ(seen.size(), 7u) << "every stage was reached";
    struct Expect {
        bool hold, drag;
    };
    // In order: start screen, holding, lifted mid-soap, hose in, dragging, lifted after washing,
    // next run. The hold hint is due in the first and third, the drag hint in the fourth only.
    const Expect expected[] = {{true, false},  {false, false}, {true, false}, {false, true},
                               {false, false}, {false, false}, {false, false}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].what);
        ASSERT_GE(seen[i].hold, 0) << "the scene has the hints' canvas";
        ASSERT_GE(seen[i].drag, 0) << "the scene has the hints' canvas";
        if (expected[i].hold) EXPECT_GT(seen[i].hold, 800) << "\"HOLD TO SOAP\" with its hand shows";
        else EXPECT_EQ(seen[i].hold, 0) << "\"HOLD TO SOAP\" is gone";
        if (expected[i].drag) EXPECT_GT(seen[i].drag, 800) << "\"DRAG TO WASH\" with its hand shows";
        else EXPECT_EQ(seen[i].drag, 0) << "\"DRAG TO WASH\" is gone";
    }
    EXPECT_TRUE(startedByPressOnHint) << "a press on the hint's hand starts the level";
}

// Measures the same hint twice on the start screen, before the settings button is tapped and 30
// frames later with the popup open.
TEST(Tutorial, NoHintShowsOverAnOpenPopup) {
    testkit::FreshGame fresh("tutorial-popup");
    testkit::OffscreenGame game(fresh.DataDir());
    if (!game.Launch(-1, 1.0f / 30.0f)) GTEST_SKIP() << "no offscreen GL here";
    int frames = 0, before = -1, over = -1;
    bool opened = false;
    game.probe.onRender = [&](eng::World& world) {
        if (!dynamic_cast<StartScreen*>(CurrentScreen()) || ++frames < 25) return;
        if (frames == 25) {
            before = HintPixels(game, "HoldHint");
            // The player presses the settings button, as on a phone.
            auto* button = world.FindObjectOfType<SettingsButton>();
            // Without the button the run ends here, opened stays false and the assertion after the
            // run fails.
            if (!button) return world.RequestQuit();
            const eng::Vector2 at = testkit::CentreOf(button->GetGameObject());
            // Press and release are queued together at the same point, which makes a tap. The hint
            // was measured just before, so the first reading is free of the popup.
            testkit::QueuePointer(world, eng::PointerEvent::Type::Down, at);
            testkit::QueuePointer(world, eng::PointerEvent::Type::Up, at);
        }
        if (frames == 55) {
            // The popup state is read on the same frame as the pixels, so the two values belong
            // together.
            opened = PLCore::PopUpBase::IsTherePopupActive();
            over = HintPixels(game, "HoldHint");
            world.RequestQuit();
        }
    };
    EXPECT_EQ(game.App().Run(), 0);
    EXPECT_GT(before, 800) << "\"HOLD TO SOAP\" shows on the start screen";
    // Checked before the last expectation, because a hint that vanished without any popup open
    // would otherwise pass.
    ASSERT_TRUE(opened) << "the settings button opened its popup";
    EXPECT_EQ(over, 0) << "the hint is gone while the popup is open";
}
