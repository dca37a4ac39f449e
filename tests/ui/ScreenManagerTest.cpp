/*
 * Drives a stack of screens under one canvas and checks what is current, what is active and what
 * gets destroyed. Two orders are kept apart: the stack decides the current screen, while the
 * sibling order under the canvas decides drawing, and pushing behind makes them differ. A removed
 * screen is deactivated and marked in the same call but destroyed only by the next Frame, so the
 * tests look both before and after one. The manager is a singleton that needs its root canvas
 * before the first push. The final tests cover the game's table of template paths and a second
 * manager type with a stack of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/Prefab.h"
#include "platform/core/Log.h"
#include "tests/ui/UiTestTypes.h"
#include "ui/GameScreenManager.h"
#include "ui/PLScreenManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"

namespace {

using UI::Screen;
using UI::ScreenManager;
using uitest::RecordingScreen;

constexpr const char* START = "Prefabs/Screens/StartScreen";
constexpr const char* GAME = "Prefabs/Screens/GameScreen";
constexpr const char* COMPLETE = "Prefabs/Screens/LevelCompleteScreen";

class ScreenManagerTest : public uitest::UiWorldFixture {
protected:
    // The true argument gives the canvas a scaler, which the resolution test relies on. The canvas
    // is set here because a push without one is refused.
    ScreenManagerTest() {
        m_canvas = MakeCanvas("RootCanvas", true);
        m_manager = ScreenManager::Instance();
        m_manager->SetRootCanvas(m_canvas);
    }

    // Drops the manager and every screen under the canvas, and starts over with a new manager.
    void FreshManager(bool setCanvas = true) {
        // The sequence matters. The objects are marked first, the Frame destroys them, then the
        // destruction record is cleared so that these removals do not appear in it. Only after
        // that are the singletons reset, so that Instance makes a new manager.
        if (m_manager) m_world.Destroy(&m_manager->GetGameObject());
        // Counts down so that the indices still to be visited stay valid even if a child leaves
        // the list.
        for (int i = m_canvas->GetTransform().ChildCount(); i-- > 0;)
            m_world.Destroy(&m_canvas->GetTransform().GetChild(i)->GetGameObject());
        Frame();
        RecordingScreen::s_destroyed.clear();
        PLCore::ResetAllSingletonsForTests();
        m_manager = ScreenManager::Instance();
        if (setCanvas) m_manager->SetRootCanvas(m_canvas);
    }

    // Includes inactive screens and anything else parented there, such as a backdrop.
    int CanvasChildren() const { return m_canvas->GetTransform().ChildCount(); }
    // Reads the screen's own flag, not that of its parents. Null gives false, so an EXPECT_FALSE
    // on this does not by itself show that the screen exists.
    static bool Active(const Screen* s) { return s && s->GetGameObject().ActiveSelf(); }
    static bool Pending(const Screen* s) { return s && s->GetGameObject().IsDestroyPending(); }
    // A labelled push, so destruction order can be read back.
    Screen* PushLabelled(const char* label) {
        // A failed push returns null; the cast then yields null too, the label is skipped and the
        // caller receives the null.
        Screen* s = m_manager->PushScreen(START, false);
        if (auto* r = dynamic_cast<RecordingScreen*>(s)) r->SetLabel(label);
        return s;
    }

    eng::Canvas* m_canvas = nullptr;
    ScreenManager* m_manager = nullptr;
};

// With no screen to go behind, the flag must make no difference. The backdrop is the only child at
// first, so the new screen has to land at index 1 in both turns.
TEST_F(ScreenManagerTest, PushOntoAnEmptyStackShowsOneScreenUnderTheCanvasWhateverPushBehindSays) {
    for (bool pushBehind : {false, true}) {
        SCOPED_TRACE(pushBehind ? "pushBehind" : "in front");
        FreshManager();
        ScreenManager* manager = m_manager;
        m_world.CreateGameObject("Backdrop", &m_canvas->GetTransform());
        // Taken before the push: the old child count is the index that an appended child receives.
        const int before = CanvasChildren();
        eng::LogCapture log;
        Screen* s = manager->PushScreen(START, pushBehind);
        ASSERT_NE(s, nullptr) << log.Text();
        EXPECT_EQ(manager->GetScreenStackCount(), 1);
        EXPECT_EQ(manager->GetCurrentScreen(), s);
        EXPECT_EQ(s->GetTransform().Parent(), &m_canvas->GetTransform());
        EXPECT_EQ(s->GetTransform().GetSiblingIndex(), before) << "the last child of the canvas";
        EXPECT_TRUE(s->GetGameObject().ActiveInHierarchy());
        EXPECT_EQ(s->GetScreenID(), ScreenID::START_SCREEN);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    }
}

// Two copies of one template are needed to see the relinking. If the reference were copied as it
// stands, both screens would point at the same animator.
TEST_F(ScreenManagerTest, AScreensAnimatorReferenceIsRelinkedToItsOwnInstance) {
    auto* a = dynamic_cast<RecordingScreen*>(m_manager->PushScreen(START, false));
    auto* b = dynamic_cast<RecordingScreen*>(m_manager->PushScreen(START, false));
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->Animator(), nullptr);
    EXPECT_EQ(&a->Animator()->GetGameObject(), &a->GetGameObject());
    EXPECT_EQ(&b->Animator()->GetGameObject(), &b->GetGameObject());
}

// After the third push the stack reads first, second, behind, while the canvas order is first,
// behind, second. The new screen is current although the screen it covers is above it in drawing
// order, and that covered screen is inactive, so it does not hide the new one.
TEST_F(ScreenManagerTest, PushKeepsTheCoveredScreenOnTheStackDeactivatedAndPushBehindDrawsBelowIt) {
    Screen* first = m_manager->PushScreen(START, false);
    Screen* second = m_manager->PushScreen(GAME, false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(m_manager->GetScreenStackCount(), 2);
    EXPECT_FALSE(Active(first));
    EXPECT_TRUE(Active(second));
    EXPECT_GT(second->GetTransform().GetSiblingIndex(), first->GetTransform().GetSiblingIndex());

    Screen* behind = m_manager->PushScreen(COMPLETE, true);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(m_manager->GetCurrentScreen(), behind) << "on top of the stack";
    EXPECT_LT(behind->GetTransform().GetSiblingIndex(), second->GetTransform().GetSiblingIndex())
        << "but drawn just below the screen it covers";
    EXPECT_GT(behind->GetTransform().GetSiblingIndex(), first->GetTransform().GetSiblingIndex());
    EXPECT_FALSE(Active(second)) << "the covered screen is deactivated all the same";

    Frame();
    const eng::Ref<Screen> firstRef(first), secondRef(second);
    EXPECT_TRUE(firstRef && secondRef) << "covered screens stay alive";
    EXPECT_TRUE(m_manager->ScreensToDestroy().empty());
}

// The stack count stays at 1 because one screen leaves as one enters. The old screen is hidden and
// marked within the call, and the manager's own list of screens to destroy is already empty when
// the call returns.
TEST_F(ScreenManagerTest, ReplaceDestroysTheOldScreenInTheSameCall) {
    Screen* old = m_manager->PushScreen(START, false);
    const eng::Ref<Screen> oldRef(old);
    Screen* fresh = m_manager->ReplaceScreen(GAME, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(m_manager->GetScreenStackCount(), 1);
    EXPECT_EQ(m_manager->GetCurrentScreen(), fresh);
    EXPECT_FALSE(Active(old)) << "gone from view in the call that shows its successor";
    EXPECT_TRUE(Pending(old));
    EXPECT_TRUE(m_manager->ScreensToDestroy().empty());
    Frame();
    // Only the Ref may be used from here on; the raw pointer to the old screen is dead after the
    // frame.
    EXPECT_FALSE(oldRef) << "destroyed by the end of the frame";
    EXPECT_TRUE(Active(fresh));
}

TEST_F(ScreenManagerTest, ReplaceWithPushBehindTakesTheOldScreensPlaceInTheDrawingOrder) {
    Screen* old = m_manager->PushScreen(START, false);
    // Read before the replacement, because inserting the new screen at this index moves the old
    // one up by one. With a single screen that is 0 for the new and 1 for the old, which is still
    // a child until the next frame.
    const int oldIndex = old->GetTransform().GetSiblingIndex();
    Screen* fresh = m_manager->ReplaceScreen(GAME, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetTransform().GetSiblingIndex(), oldIndex);
    EXPECT_EQ(old->GetTransform().GetSiblingIndex(), oldIndex + 1);
}

// Runs two replacements with no frame between them, so both replaced screens are pending together
// and one Frame has to remove both. One child on the canvas at the end shows that neither the
// original nor the first copy was left behind.
TEST_F(ScreenManagerTest, ReplacingAScreenWithItselfMakesAFreshCopyAndDestroysTheOldOne) {
    Screen* old = m_manager->PushScreen(START, false);
    const eng::Ref<Screen> oldRef(old);
    // The live instance as the template: it is copied before it is destroyed.
    Screen* copy = m_manager->ReplaceScreen(old, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, old);
    EXPECT_EQ(copy->GetScreenID(), ScreenID::START_SCREEN);
    const eng::Ref<Screen> copyRef(copy);
    // And by path again.
    Screen* again = m_manager->ReplaceScreen(START, false);
    ASSERT_NE(again, nullptr);
    Frame();
    EXPECT_FALSE(oldRef);
    EXPECT_FALSE(copyRef);
    EXPECT_EQ(m_manager->GetScreenStackCount(), 1);
    EXPECT_EQ(m_manager->GetCurrentScreen(), again);
    EXPECT_TRUE(Active(again));
    EXPECT_EQ(CanvasChildren(), 1);
}

// The level is the number of lower screens to keep. Everything above it is removed from the top
// down, and the new screen is then placed on what remains.
TEST_F(ScreenManagerTest, ReplaceAtAStackLevelKeepsTheLowerScreensAndDestroysTheRestTopmostFirst) {
    struct Case {
        const char* name;
        int level;
        int count;  // screens before
        std::vector<std::string> destroyed;
        int after;
    };
    // The resulting count is the smaller of level and count, plus one for the new screen. Level 1
    // over three keeps "a" and gives 2; level 7 over three keeps all of them and gives 4.
    const Case cases[] = {
        {"level at the count pops nothing", 3, 3, {}, 4},
        {"level above the count pops nothing", 7, 3, {}, 4},
        {"level 1 over three", 1, 3, {"c", "b"}, 2},
        {"level 0 (replace all)", 0, 3, {"c", "b", "a"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshManager();
        // Held as Refs because some of these screens are destroyed before the final loop asks
        // about them.
        std::vector<eng::Ref<Screen>> pushed;
        const char* labels[] = {"a", "b", "c"};
        for (int i = 0; i < c.count; ++i) pushed.push_back(PushLabelled(labels[i]));
        Screen* top = pushed.back().Get();

        // The template is the current screen itself. At levels 1 and 0 it is also among the
        // screens removed, so it has to be copied before it is destroyed.
        Screen* fresh = m_manager->ReplaceScreenAtStackLevel(m_manager->GetCurrentScreen(), c.level);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(m_manager->GetScreenStackCount(), c.after);
        EXPECT_EQ(m_manager->GetCurrentScreen(), fresh);
        EXPECT_FALSE(Active(top)) << "the old top is deactivated";
        EXPECT_TRUE(m_manager->ScreensToDestroy().empty());
        Frame();
        // FreshManager emptied the record, so it holds just this case's removals, in the order
        // they happened.
        EXPECT_EQ(RecordingScreen::s_destroyed, c.destroyed);
        for (size_t i = 0; i < pushed.size(); ++i) {
            // Index 0 is the bottom of the stack. With level 1, "a" is kept because 0 < 1, and "b"
            // and "c" are not; with level 3 or 7 all three are.
            const bool kept = static_cast<int>(i) < c.level;
            EXPECT_EQ(static_cast<bool>(pushed[i]), kept) << "screen " << labels[i];
            if (kept) {
                EXPECT_FALSE(Active(pushed[i])) << "a kept screen stays as it was: covered";
            }
        }
    }
}

// Three of the four pushed screens are covered and inactive when the replacement comes, so it must
// reach down the stack and not just swap the visible one.
TEST_F(ScreenManagerTest, ReplaceAllScreensByPathLeavesExactlyOne) {
    for (int i = 0; i < 4; ++i) m_manager->PushScreen(START, false);
    Screen* only = m_manager->ReplaceAllScreens(GAME);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(m_manager->GetScreenStackCount(), 1);
    Frame();
    EXPECT_EQ(CanvasChildren(), 1);
    EXPECT_EQ(RecordingScreen::s_destroyed.size(), 4u);
}

// No Frame is needed for the visible change: the uncovered screen is active again and the popped
// one hidden by the time the call returns.
TEST_F(ScreenManagerTest, PopDestroysTheTopAndShowsTheScreenItUncovers) {
    Screen* below = m_manager->PushScreen(START, false);
    Screen* top = m_manager->PushScreen(GAME, false);
    ASSERT_FALSE(Active(below));
    m_manager->PopScreen();
    EXPECT_EQ(m_manager->GetScreenStackCount(), 1);
    EXPECT_EQ(m_manager->GetCurrentScreen(), below);
    EXPECT_FALSE(Active(top));
    EXPECT_TRUE(Pending(top));
    EXPECT_TRUE(Active(below));
    EXPECT_TRUE(m_manager->ScreensToDestroy().empty());
}

// A replacement needs at least one screen, and a pop needs two, since it has to uncover another
// one. The refusal must leave the stack, the current screen and the canvas as they were.
TEST_F(ScreenManagerTest, OperationsThatNeedScreensRefuseWithAnErrorAndChangeNothing) {
    EXPECT_EQ(m_manager->GetCurrentScreen(), nullptr) << "an empty stack has no current screen, and no error";
    struct Case {
        const char* name;
        int screens;
        std::function<void(ScreenManager&)> call;
    };
    const Case cases[] = {
        {"replace on an empty stack", 0, [](ScreenManager& m) { EXPECT_EQ(m.ReplaceScreen(GAME, false), nullptr); }},
        {"replace all on an empty stack", 0, [](ScreenManager& m) { EXPECT_EQ(m.ReplaceAllScreens(GAME), nullptr); }},
        {"replace at a level on an empty stack", 0, [](ScreenManager& m) { m.ReplaceScreenAtStackLevel(GAME, 0); }},
        {"pop an empty stack", 0, [](ScreenManager& m) { m.PopScreen(); }},
        {"pop the only screen", 1, [](ScreenManager& m) { m.PopScreen(); }},
        {"negative level", 1,
         [](ScreenManager& m) { EXPECT_EQ(m.ReplaceScreenAtStackLevel(m.GetCurrentScreen(), -1), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshManager();
        for (int i = 0; i < c.screens; ++i) m_manager->PushScreen(START, false);
        // Null in the cases that start with no screens, hence the guard around the last check.
        Screen* current = m_manager->GetCurrentScreen();
        const int children = CanvasChildren();
        eng::LogCapture log;
        c.call(*m_manager);
        // Exactly one error: a refusal is reported once, even where one operation is carried out
        // through another.
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
        EXPECT_EQ(m_manager->GetScreenStackCount(), c.screens);
        EXPECT_EQ(m_manager->GetCurrentScreen(), current);
        EXPECT_EQ(CanvasChildren(), children) << "no stray copy is left on the canvas";
        if (current) {
            EXPECT_TRUE(Active(current));
        }
    }
}

// The template has to be found and accepted before any screen is removed. Otherwise replacing all
// screens with a bad path would leave the stack empty; here the shown screen survives all four
// calls.
TEST_F(ScreenManagerTest, APathThatNamesNoScreenTemplateIsLoggedWithThePathAndAbandoned) {
    Screen* shown = m_manager->PushScreen(START, false);
    struct Case {
        const char* path;
        const char* expected;
    };
    // Three different failures: no template at that path, a template whose root has no screen
    // component, and a path that leads out of the content folder.
    const Case cases[] = {
        {"Prefabs/Screens/Missing", "'Prefabs/Screens/Missing'"},
        {"Prefabs/Screens/NoScreen", "'Prefabs/Screens/NoScreen' has no UI::Screen on its root"},
        {"../outside", "'../outside'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        eng::LogCapture log;
        EXPECT_EQ(m_manager->PushScreen(c.path, false), nullptr);
        EXPECT_EQ(m_manager->ReplaceScreen(c.path, false), nullptr);
        EXPECT_EQ(m_manager->ReplaceAllScreens(c.path), nullptr);
        m_manager->ReplaceScreenAtStackLevel(c.path, 0);
        EXPECT_TRUE(log.Contains(c.expected)) << log.Text();
        // Each of the four calls must log at least one error of its own.
        EXPECT_GE(log.Count(eng::LogLevel::Error), 4) << log.Text();
        EXPECT_EQ(m_manager->GetScreenStackCount(), 1);
        EXPECT_EQ(m_manager->GetCurrentScreen(), shown);
        EXPECT_TRUE(Active(shown));
        EXPECT_EQ(CanvasChildren(), 1);
    }
}

// The new manager is deliberately left without a canvas. The push returns null and logs the call
// that has to come first.
TEST_F(ScreenManagerTest, PushingBeforeARootCanvasIsSetIsAnError) {
    FreshManager(false);
    ScreenManager* manager = m_manager;
    eng::LogCapture log;
    EXPECT_EQ(manager->PushScreen(START, false), nullptr);
    EXPECT_TRUE(log.Contains("before SetRootCanvas")) << log.Text();
    EXPECT_EQ(manager->GetScreenStackCount(), 0);
    EXPECT_EQ(manager->GetCanvas(), nullptr);
}

// The reference resolution belongs to the scaler, whereas the canvas resolution is the canvas
// rectangle in its own units: 1080 / 2 = 540 and 1920 / 2 = 960.
TEST_F(ScreenManagerTest, CanvasResolutionsComeFromTheScalerAndTheCanvasRectangle) {
    EXPECT_EQ(m_manager->GetCanvas(), m_canvas);
    EXPECT_EQ(m_manager->GetCanvasRefResolution(), eng::Vector2(540.0f, 960.0f));
    // A 1080 x 1920 screen over a 540 x 960 reference: two pixels per canvas unit.
    EXPECT_EQ(m_manager->GetCanvasResolution(), eng::Vector2(540.0f, 960.0f));

    eng::Canvas* plain = MakeCanvas("Plain", false);
    // Both queries follow the new root canvas. With no scaler one unit is one pixel, so the size
    // is the full 1080 x 1920, and the reference resolution logs an error and returns zero for
    // both components.
    m_manager->SetRootCanvas(plain);
    EXPECT_EQ(m_manager->GetCanvasResolution(), eng::Vector2(1080.0f, 1920.0f));
    eng::LogCapture log;
    EXPECT_EQ(m_manager->GetCanvasRefResolution(), eng::Vector2(0.0f));
    EXPECT_TRUE(log.Contains("needs a canvas scaler")) << log.Text();
}

// Runs the same check through both handlers using member pointers. The first turn ends with one
// screen, so the second has three on the stack before the press and two after it; the current
// screen must still be the one pushed just below the top.
TEST_F(ScreenManagerTest, ScreenBackAndBlackPressesPopTheGameStack) {
    for (auto press : {&Screen::OnBackPressed, &Screen::OnBlackClicked}) {
        Screen* below = m_manager->PushScreen(START, false);
        Screen* top = m_manager->PushScreen(GAME, false);
        (top->*press)();
        EXPECT_EQ(m_manager->GetCurrentScreen(), below);
        EXPECT_TRUE(Pending(top));
        // Brings the stack back to a single screen, and the Frame then clears away the ones this
        // turn removed.
        m_manager->ReplaceAllScreens(START);
        Frame();
    }
    // As a control binds it: by name through the type's methods.
    Screen* top = m_manager->PushScreen(GAME, false);
    // The lookup is by string, so renaming the method would compile and fail only here or in a
    // control bound to it. The handler takes no arguments, hence the empty list.
    const eng::MethodInfo* bound = top->GetType().FindMethod("OnBackPressed");
    ASSERT_NE(bound, nullptr);
    bound->invoke(*top, {});
    EXPECT_TRUE(Pending(top));
}

// ------------------------------------------------------------------ the game's table

TEST_F(ScreenManagerTest, TheGameTableHoldsItsPathsAndForwardsToTheGameStack) {
    // The position in this array is the numeric identity, so both the order and the exact spelling
    // matter. An entry must match the name of a stored template for its push to succeed.
    const std::array<std::string, 6> expected = {
        "NONE",
        "Prefabs/Screens/StartScreen",
        "Prefabs/Screens/GameScreen",
        "Prefabs/Screens/LevelCompleteScreen",
        "Prefabs/Screens/GameOverScreenn",
        "Prefabs/Screens/LevelSelectScreen",
    };
    EXPECT_EQ(GameScreenManager::ScreenNames, expected);

    using ID = GameScreenManager::ScreenID;
    Screen* start = GameScreenManager::PushScreen(ID::START_SCREEN, false);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetScreenID(), ScreenID::START_SCREEN);
    Screen* game = GameScreenManager::ReplaceScreen(ID::GAMEPLAY_SCREEN, false);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetScreenID(), ScreenID::GAMEPLAY_SCREEN);
    Screen* over = GameScreenManager::ReplaceScreen(ID::GAME_OVER, false);
    ASSERT_NE(over, nullptr) << "the doubled n names the stored template";
    EXPECT_EQ(over->GetGameObject().Name(), "GameOverScreenn");
    // The stack holds 1 after the push and both replacements, 2 with this screen and 1 again after
    // the pop, which makes the game-over screen current once more.
    GameScreenManager::PushScreen(ID::LEVEL_COMPLETE, false);
    GameScreenManager::PopScreen();
    EXPECT_EQ(m_manager->GetCurrentScreen(), over);
    EXPECT_EQ(m_manager->GetScreenStackCount(), 1);
}

// NONE lies inside the table but names no template, so it is refused by its path. The table has
// six entries, 0 to 5, so 6 is the first value past the end and -1 the first below the start; the
// casts are needed because no enumerator has these values.
TEST_F(ScreenManagerTest, TheGameTableRefusesNoneAndIdentitiesOutsideIt) {
    using ID = GameScreenManager::ScreenID;
    eng::LogCapture log;
    EXPECT_EQ(GameScreenManager::PushScreen(ID::NONE, false), nullptr);
    EXPECT_TRUE(log.Contains("'NONE'")) << log.Text();
    EXPECT_EQ(GameScreenManager::PushScreen(static_cast<ID>(6), false), nullptr);
    EXPECT_EQ(GameScreenManager::ReplaceScreen(static_cast<ID>(-1), false), nullptr);
    EXPECT_TRUE(log.Contains("identity 6 is outside the screen table")) << log.Text();
    EXPECT_TRUE(log.Contains("identity -1 is outside the screen table")) << log.Text();
    EXPECT_EQ(m_manager->GetScreenStackCount(), 0);
    EXPECT_EQ(CanvasChildren(), 0);
}

// ------------------------------------------------------------------ the package's copy

TEST_F(ScreenManagerTest, ThePackagesCopyKeepsItsOwnStack) {
    // This is a separate manager type with its own singleton and its own screen type. It needs its
    // own root canvas before it can push, since the fixture sets up only the game's manager.
    PLUserInterface::ScreenManager* copy = PLUserInterface::ScreenManager::Instance();
    ASSERT_NE(copy, nullptr);
    eng::Canvas* other = MakeCanvas("PackageCanvas", false);
    copy->SetRootCanvas(other);
    // Puts one screen on the game's stack first, so that a change made there by mistake would show
    // in its count.
    m_manager->PushScreen(START, false);

    PLUserInterface::Screen* menu = copy->PushScreen("Prefabs/PLScreens/Menu", false);
    PLUserInterface::Screen* second = copy->PushScreen("Prefabs/PLScreens/Menu", false);
    ASSERT_TRUE(menu && second);
    EXPECT_EQ(copy->GetScreenStackCount(), 2);
    EXPECT_EQ(m_manager->GetScreenStackCount(), 1);
    EXPECT_EQ(menu->GetTransform().Parent(), &other->GetTransform());

    // The back handler of a package screen must pop the package's stack. That goes from 2 to 1
    // while the game's stays at 1.
    second->OnBackPressed();
    EXPECT_EQ(copy->GetScreenStackCount(), 1);
    EXPECT_EQ(copy->GetCurrentScreen(), menu);
    EXPECT_EQ(m_manager->GetScreenStackCount(), 1) << "the game's stack is untouched";

    eng::LogCapture log;
    // The template exists, but its root carries the game's screen type. The package's manager
    // looks for its own type and refuses, naming that type in the log.
    EXPECT_EQ(copy->PushScreen(START, false), nullptr) << "a game screen is not a package screen";
    EXPECT_TRUE(log.Contains("has no PLUserInterface::Screen on its root")) << log.Text();
}

}  // namespace
