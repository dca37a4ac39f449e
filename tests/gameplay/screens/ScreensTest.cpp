// The game's screens through whole levels: the real templates under content/, a small game scene
// (canvas, game root, level flow, player controller) and a target of four plain suds from
// tests/gameplay/screens/data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/events/GameplayEvents.h"
#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Services.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "economy/GameProgressManager.h"
#include "economy/SimpleBank.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/screens/GameOverScreen.h"
#include "gameplay/screens/GameScreen.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "gameplay/screens/LevelSelectScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "ui/GameScreenManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"

namespace fs = std::filesystem;

namespace {

// Sixty steps make one second, so the default limit of 600 steps in the helpers below is ten
// seconds of game time.
constexpr float kFrame = 1.0f / 60.0f;

// The environment variable wins when it is set and not empty; otherwise the directory compiled
// into the test is used.
fs::path SourceContent() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? fs::path(env) : fs::path(LATHER_SCREENS_CONTENT_DIR);
}

// The game's resources with the test's levels and target added, once per process.
const fs::path& TestContent() {
    // The process id in the name keeps test processes that run side by side apart. A directory
    // left over under the same id is removed first, so no old file can mix in.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("lather-screens-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        fs::copy(SourceContent() / "Resources", d / "Resources", fs::copy_options::recursive);
        // Copied second and with overwriting on, so a test file replaces the game's file of the
        // same path.
        fs::copy(fs::path(LATHER_SCREENS_TEST_DATA) / "Resources", d / "Resources",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // atexit takes a plain function, so the lambda cannot capture the path and builds it
        // again. The error code keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("lather-screens-" + std::to_string(::getpid())), ec);
        });
        return d;
    }();
    return dir;
}

// What happened, in order: gameplay events with the screen that was current when each went out.
struct Journal {
    // One string per event in the form Event@Screen. "GameStarted@GameScreen" therefore proves
    // that the screen was swapped before the event went out.
    std::vector<std::string> entries;
    // Gives "none" both when there is no screen manager and when its stack has no current screen,
    // so an early event is still recorded.
    static std::string Current() {
        UI::ScreenManager* manager = UI::ScreenManager::Instance();
        UI::Screen* screen = manager ? manager->GetCurrentScreen() : nullptr;
        return screen ? screen->TypeName() : std::string("none");
    }
    void OnStarted() { entries.push_back("GameStarted@" + Current()); }
    void OnCleaned() { entries.push_back("ObjectFullyCleaned@" + Current()); }
    void OnComplete() { entries.push_back("LevelComplete@" + Current()); }
    void OnLoaded() { entries.push_back("ObjectLoaded@" + Current()); }
    // rfind from position 0 matches only at the start of an entry, so "ObjectLoaded" counts that
    // event on whichever screen it came. A shorter prefix such as "Object" would count
    // ObjectFullyCleaned as well.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& e : entries) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

// Haptic pulses are not what these tests look at.
class QuietHaptics : public PLCore::IHapticsService {
public:
    void Trigger(PLCore::HapticType) override {}
    void TriggerBurst(int, float, PLCore::HapticType, bool) override {}
    // Reports haptics as supported and switched on, so code that asks first still goes on to the
    // empty triggers.
    bool Supported() const override { return true; }
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
};

// Gives each test its own world, preferences, save store and event journal. Global state is
// pointed at these members in the constructor and has to be released again in the destructor body,
// before the members themselves go.
class ScreensTest : public ::testing::Test {
protected:
    ScreensTest() {
        // Singletons and services outlive a single test, so they are cleared before anything new
        // is registered with them.
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        // The fixture's own preferences start empty, which is why the tests can count on no money
        // and level 0.
        eng::PlayerPrefs::SetStore(&prefs);
        eng::ProjectSettings::Load(SourceContent() / "ProjectSettings.json");
        eng::Resources::SetContentRoot(TestContent());
        store.Initialise(&project);
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(&store, nullptr, nullptr, nullptr, nullptr, nullptr);
        PLCore::Umbrella::Instance().InitialiseHapticsUmbrella(&haptics);
        eng::World::SetCurrent(&world);
        // Positions in the tests are pixels of this 540 by 960 screen, whose centre is (270, 480).
        world.Input().screenWidth = 540;
        world.Input().screenHeight = 960;
        world.AddSystem(&animation);
        world.AddSystem(&ui);
        // Subscribed before a scene is loaded, so the first ObjectLoaded is not missed.
        GameplayEvents::GameStarted.Subscribe<&Journal::OnStarted>(&journal);
        GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&Journal::OnCleaned>(&journal);
        GameplayEvents::LevelComplete.Subscribe<&Journal::OnComplete>(&journal);
        GameplayEvents::ObjectLoadedEvent.Subscribe<&Journal::OnLoaded>(&journal);
    }

    ~ScreensTest() override {
        // The events are global while the journal dies with the test; a handler left behind would
        // write to a destroyed object.
        GameplayEvents::GameStarted.Unsubscribe<&Journal::OnStarted>(&journal);
        GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&Journal::OnCleaned>(&journal);
        GameplayEvents::LevelComplete.Unsubscribe<&Journal::OnComplete>(&journal);
        GameplayEvents::ObjectLoadedEvent.Unsubscribe<&Journal::OnLoaded>(&journal);
        world.UnloadSceneObjects();
        // The loop walks the list of roots while destroying them, which relies on Destroy leaving
        // the list alone until the step below carries it out.
        for (const auto& root : world.Roots()) world.Destroy(root.get());
        world.Step(kFrame);
        // The systems leave only after the last step, so the objects were torn down with animation
        // and UI still in place.
        world.RemoveSystem(&ui);
        world.RemoveSystem(&animation);
        eng::World::SetCurrent(nullptr);
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        // Detached last, after the singletons and services are gone, and before the preferences
        // member is destroyed.
        eng::PlayerPrefs::SetStore(nullptr);
        eng::Resources::UnloadAll();
    }

    // The game scene; returns after the first object has been announced.
    void LoadGame() {
        // A fatal assertion leaves only the function it stands in and needs that function to
        // return void, which is why this helper hands its result over through the levels member.
        ASSERT_TRUE(eng::SceneManager::LoadSceneFile(fs::path(LATHER_SCREENS_TEST_DATA) / "Scenes/ScreensGame.json"));
        levels = LevelManager::Instance();
        ASSERT_NE(levels, nullptr);
        ASSERT_TRUE(StepUntil([&] { return journal.Count("ObjectLoaded") == 1; }));
        ASSERT_NE(levels->ActiveCleaningTarget(), nullptr);
    }

    // Tests the condition before each step, so one that already holds costs no frame and the world
    // stops on the very frame it came true. The last test after the loop covers the final step.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            world.Step(kFrame);
        }
        return done();
    }

    // Dereferences the singleton directly, so a scene with a screen manager must have been loaded.
    static UI::ScreenManager& Stack() { return *UI::ScreenManager::Instance(); }
    template <class T>
    static T* Current() {
        // Null when another type of screen is on top as well as when there is none, so it serves
        // as a test of which screen is showing.
        return dynamic_cast<T*>(Stack().GetCurrentScreen());
    }
    template <class T>
    bool StepUntilScreen(int maxFrames = 600) {
        return StepUntil([] { return Current<T>() != nullptr; }, maxFrames);
    }

    static eng::Text* TextAt(const UI::Screen& screen, const char* path) {
        eng::Transform* t = screen.GetTransform().Find(path);
        // Null when the path does not exist or its object carries no text.
        return t ? t->GetGameObject().GetComponent<eng::Text>() : nullptr;
    }
    static PLCore::UIAnimator* AnimatorOf(const UI::Screen& screen) {
        return screen.GetGameObject().GetComponent<PLCore::UIAnimator>();
    }
    // Asks the engine's animator what is on layer 0, not the UIAnimator's own record of the last
    // animation requested.
    static bool Plays(const UI::Screen& screen, const char* state) {
        const eng::Animator* animator = screen.GetGameObject().GetComponent<eng::Animator>();
        return animator && animator->GetCurrentAnimatorStateInfo(0).IsName(state);
    }

    // The centre of a UI element, in screen pixels.
    static eng::Vector2 CentreOf(const eng::GameObject& object) {
        // Corners 0 and 2 lie on a diagonal, so their midpoint is the centre: (220, 330) and (320,
        // 430) give (270, 380).
        eng::Vector3 corners[4];
        object.GetComponent<eng::RectTransform>()->GetWorldCorners(corners);
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }

    // Only queues the event; the game sees it at the next world step.
    void Queue(eng::PointerEvent::Type type, eng::Vector2 p) {
        eng::PointerEvent e;
        e.type = type;
        e.position = p;
        world.Input().Queue(e);
    }
    // Leaves the finger down until Release is called, which the soaping part of a level makes use
    // of.
    void Press(eng::Vector2 p) {
        Queue(eng::PointerEvent::Type::Down, p);
        world.Step(kFrame);
    }
    void Release(eng::Vector2 p) {
        Queue(eng::PointerEvent::Type::Up, p);
        world.Step(kFrame);
    }
    // Takes two frames, one for the press and one for the release.
    void Tap(eng::Vector2 p) {
        Press(p);
        Release(p);
    }

    // Washes one sud off the target, as a burst sud would.
    static void WashOneSud(CleaningTarget& target) {
        eng::Transform* suds = target.SudsParent();
        ASSERT_GT(suds->ChildCount(), 0);
        eng::Transform* sud = suds->GetChild(suds->ChildCount() - 1);
        // Destroy does its work later, so the sud is detached first. That way the child count has
        // already dropped when SudDestroyed is called.
        sud->SetParent(nullptr, false);
        eng::World::Current()->Destroy(&sud->GetGameObject());
        target.SudDestroyed();
    }

    static std::int64_t Money() { return PLGameplay::SimpleBank::Instance()->Money(); }

    const eng::Vector2 kEmptySpace{270, 600};  // between the level name and the start hint

    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    PLCore::SaveDataManager store;
    QuietHaptics haptics;
    eng::AnimationSystem animation;
    eng::World world;
    // Built from the world, so it must be declared after it; members are destroyed in reverse
    // order, which also lets it go first.
    eng::UISystem ui{world, nullptr};
    Journal journal;
    LevelManager* levels = nullptr;
};

TEST_F(ScreensTest, TemplatesLoadCleanWithTheirScreenAndExitStates) {
    struct Case {
        GameScreenManager::ScreenID id;
        const char* type;
        const char* exitState;  // nullptr: the screen plays none
    };
    const Case cases[] = {
        {GameScreenManager::ScreenID::START_SCREEN, "StartScreen", StartScreen::ANIM_OUT},
        {GameScreenManager::ScreenID::GAMEPLAY_SCREEN, "GameScreen", GameScreen::ANIM_OUT},
        {GameScreenManager::ScreenID::LEVEL_COMPLETE, "LevelCompleteScreen", LevelCompleteScreen::ANIM_OUT},
        {GameScreenManager::ScreenID::GAME_OVER, "GameOverScreen", nullptr},
        {GameScreenManager::ScreenID::LEVEL_SELECT, "LevelSelectScreen", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh capture for each template, so that the counts below belong to this one alone.
        eng::LogCapture log;
        // The enum value is the index into the list of names, so both must keep the same order.
        const std::string& path = GameScreenManager::ScreenNames[static_cast<size_t>(c.id)];
        const eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>(path);
        ASSERT_NE(prefab, nullptr) << log.Text();
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << log.Text();
        const UI::Screen* screen = prefab->Root()->GetComponent<UI::Screen>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->TypeName(), c.type);
        EXPECT_TRUE(prefab->Root()->ActiveSelf()) << "the stack shows a screen in the state it is stored in";
        if (!c.exitState) continue;
        const PLCore::UIAnimator* animator = AnimatorOf(*screen);
        ASSERT_NE(animator, nullptr);
        // The exit state is checked twice: here in the names the UIAnimator knows, and below in
        // the engine's controller, which holds the clip.
        EXPECT_TRUE(animator->HasAnimationStateWithName(c.exitState));
        const eng::Animator* engine = prefab->Root()->GetComponent<eng::Animator>();
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(engine->Controller(), nullptr);
        const int state = engine->Controller()->FindState(c.exitState);
        ASSERT_GE(state, 0);
        const eng::AnimationClip* clip = engine->Controller()->States()[static_cast<size_t>(state)].clip.Get();
        ASSERT_NE(clip, nullptr);
        // What follows an exit waits for its animation to finish, so the clip needs a length and
        // must not loop.
        EXPECT_GT(clip->Length(), 0.0f);
        EXPECT_FALSE(clip->Loop());
    }
}

// Whether a component of the registered type name sits on the object or below it.
bool HoldsComponent(const eng::Transform& t, const std::string& typeName) {
    std::vector<eng::Component*> all;
    t.GetGameObject().GetComponentsInChildren(all, true);
    // Whole names are compared, namespace included: "UpgradeButton" would not match
    // "PLGameplay::UpgradeButton".
    for (const eng::Component* c : all)
        if (c->TypeName() == typeName) return true;
    return false;
}

TEST_F(ScreensTest, ScreensHoldTheWidgetsAndOnlyControlsTakePresses) {
    struct Case {
        const char* screen;
        const char* anchor;
        const char* widgetType;
    };
    const Case cases[] = {
        {"Prefabs/Screens/StartScreen", "UpgradeSprayAnchor", "PLGameplay::UpgradeButton"},
        {"Prefabs/Screens/StartScreen", "UpgradeCoinsAnchor", "PLGameplay::UpgradeButton"},
        {"Prefabs/Screens/StartScreen", "SettingsAnchor", "SettingsButton"},
        {"Prefabs/Screens/StartScreen", "CoinCounterAnchor", "PLGameplay::CoinWidget"},
        {"Prefabs/Screens/LevelCompleteScreen", "CoinCounterAnchor", "PLGameplay::CoinWidget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.anchor);
        const eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>(c.screen);
        ASSERT_NE(prefab, nullptr);
        const eng::Transform* anchor = prefab->Root()->GetTransform().Find(c.anchor);
        ASSERT_NE(anchor, nullptr);
        EXPECT_TRUE(HoldsComponent(*anchor, c.widgetType));
    }

    // On the start screen, a picture or label that took presses would count as a control and
    // the game would not start on it.
    const eng::Prefab* start = eng::Resources::Load<eng::Prefab>("Prefabs/Screens/StartScreen");
    std::vector<eng::Graphic*> graphics;
    start->Root()->GetComponentsInChildren(graphics, true);
    ASSERT_FALSE(graphics.empty());
    for (const eng::Graphic* g : graphics) {
        // Graphics that belong to a button or another selectable are left out, since those are
        // meant to take presses.
        if (!g->GetGameObject().GetComponentInParent<eng::Selectable>()) {
            EXPECT_FALSE(g->RaycastTarget()) << g->GetGameObject().Path();
        }
    }
}

TEST_F(ScreensTest, OneLevelThroughItsScreens) {
    LoadGame();
    ASSERT_TRUE(StepUntilScreen<StartScreen>());
    world.Step(kFrame);
    EXPECT_EQ(Stack().GetScreenStackCount(), 1);
    StartScreen* start = Current<StartScreen>();
    EXPECT_EQ(TextAt(*start, "LevelDisplay")->GetText(), "LEVEL 1 : RUBBER DUCK");
    // The raw pointer must not be used once the screen has been replaced; this reference turns
    // false instead, which is how the destruction is checked.
    const eng::Ref<StartScreen> startRef(start);

    // Start: a press on empty space plays the exit, then the game screen replaces the start
    // screen before the game hears that it started.
    Press(kEmptySpace);
    EXPECT_TRUE(Plays(*start, StartScreen::ANIM_OUT));
    EXPECT_EQ(journal.Count("GameStarted"), 0);
    ASSERT_TRUE(StepUntilScreen<GameScreen>());
    EXPECT_EQ(journal.entries.back(), "GameStarted@GameScreen");
    EXPECT_EQ(journal.Count("GameStarted"), 1);
    EXPECT_EQ(Stack().GetScreenStackCount(), 1);
    // The replaced screen is destroyed at a step, not at the moment of the swap.
    world.Step(kFrame);
    EXPECT_FALSE(startRef) << "a replaced screen is destroyed";

    GameScreen* game = Current<GameScreen>();
    CleaningTarget* target = levels->ActiveCleaningTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(TextAt(*game, "LevelDisplay")->GetText(), "LEVEL 1 : RUBBER DUCK");
    const eng::UIImage* bar =
        game->GetTransform().Find("ProgressBar/Fill")->GetGameObject().GetComponent<eng::UIImage>();
    ASSERT_NE(bar, nullptr);

    // Soaping (the finger is still down): the bar grows from its left end with the timer.
    float last = -1.0f;
    int soapingFrames = 0;
    while (target->IsSoaping() && soapingFrames < 600) {
        world.Step(kFrame);
        ++soapingFrames;
        // The step may have ended the soaping, and the bar then already shows the washing stage
        // from its other end, so the checks below would no longer apply.
        if (!target->IsSoaping()) break;
        EXPECT_EQ(bar->FillOrigin(), 0);
        EXPECT_FLOAT_EQ(bar->FillAmount(), std::min(1.0f, levels->GetSoapingTimerRatio()));
        EXPECT_GE(bar->FillAmount(), last);
        last = bar->FillAmount();
    }
    ASSERT_FALSE(target->IsSoaping());
    // The last value comes from the frame before the timer ran out, so it may fall a little short
    // of 1.
    EXPECT_GT(last, 0.9f);
    Release(kEmptySpace);

    // Washing: the bar flips to its right end and shrinks as suds go.
    EXPECT_EQ(bar->FillOrigin(), 1);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 1.0f);
    WashOneSud(*target);
    world.Step(kFrame);
    // Two of the four suds have to go. After the first one half of that work is left, so the bar
    // shows 0.5; after the second it is empty.
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.5f);
    EXPECT_EQ(journal.Count("ObjectFullyCleaned"), 0);
    WashOneSud(*target);  // half of the four: clean
    // Checked without a step in between: the event goes out from within the call that reports the
    // second sud.
    ASSERT_EQ(journal.Count("ObjectFullyCleaned"), 1);
    EXPECT_EQ(journal.entries.back(), "ObjectFullyCleaned@GameScreen");
    EXPECT_TRUE(Plays(*game, GameScreen::ANIM_OUT));
    for (int i = 0; i < 60; ++i) world.Step(kFrame);
    EXPECT_EQ(Current<GameScreen>(), game) << "the game screen stays until the level flow replaces it";
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.0f);

    // The end sequence has finished: the level-complete screen is up before LevelComplete.
    levels->ObjectFullyCleaned();
    EXPECT_EQ(journal.entries.back(), "LevelComplete@LevelCompleteScreen");
    world.Step(kFrame);
    LevelCompleteScreen* complete = Current<LevelCompleteScreen>();
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(Stack().GetScreenStackCount(), 1);
    EXPECT_EQ(TextAt(*complete, "Panel/LevelDisplay")->GetText(), "LEVEL 1 : RUBBER DUCK");
    ASSERT_EQ(levels->GetTotalRewardForLevel(), 100);  // 100 at coin upgrade level 0 (value 1)
    EXPECT_EQ(complete->MoneyEarnt(), 100);
    EXPECT_EQ(TextAt(*complete, "Panel/MoneyEarned")->GetText(), "$100");

    // Collect, pressed twice in a row: paid once, the level counted once, when the screen has
    // faded out (the next object never shows under it).
    eng::GameObject& collect = complete->GetTransform().Find("Panel/CollectButton")->GetGameObject();
    // Worked out before the first tap, so that both taps hit the same pixel whatever the exit
    // animation does to the panel.
    const eng::Vector2 collectAt = CentreOf(collect);
    ASSERT_EQ(Money(), 0);
    Tap(collectAt);
    EXPECT_EQ(Money(), 100);
    // The money is paid at once, but the level moves on only when the exit animation is through.
    EXPECT_EQ(PLGameplay::GameProgressManager::Level(), 0);
    EXPECT_TRUE(Plays(*complete, LevelCompleteScreen::ANIM_OUT));
    EXPECT_FALSE(collect.GetComponent<eng::Button>()->Interactable());
    Tap(collectAt);
    EXPECT_EQ(Money(), 100);
    // Stops on the frame where the level changes, so the alpha read next is the one the screen had
    // at that moment.
    ASSERT_TRUE(StepUntil([&] { return PLGameplay::GameProgressManager::Level() == 1; }));
    EXPECT_FLOAT_EQ(complete->GetGameObject().GetComponent<eng::CanvasGroup>()->Alpha(), 0.0f)
        << "the next object comes once the screen has faded out";

    // Back to the start screen, with the next object loaded and named.
    ASSERT_TRUE(StepUntilScreen<StartScreen>());
    ASSERT_TRUE(StepUntil([&] { return journal.Count("ObjectLoaded") == 2; }));
    world.Step(kFrame);
    EXPECT_EQ(Stack().GetScreenStackCount(), 1);
    EXPECT_EQ(TextAt(*Current<StartScreen>(), "LevelDisplay")->GetText(), "LEVEL 2 : TEAPOT");
    EXPECT_EQ(Money(), 100);
    EXPECT_EQ(PLGameplay::GameProgressManager::Level(), 1);
    EXPECT_EQ(journal.Count("GameStarted"), 1) << "the start screen waits for a new press";

    const std::vector<std::string> expected = {"ObjectLoaded@StartScreen", "GameStarted@GameScreen",
                                               "ObjectFullyCleaned@GameScreen", "LevelComplete@LevelCompleteScreen",
                                               // the next object comes as its screen goes
                                               "ObjectLoaded@LevelCompleteScreen"};
    // Comparing the whole list also catches an event that came twice or out of turn.
    EXPECT_EQ(journal.entries, expected);
}

TEST_F(ScreensTest, PressOnAControlDoesNotStartTheGame) {
    LoadGame();
    ASSERT_TRUE(StepUntilScreen<StartScreen>());
    StartScreen* start = Current<StartScreen>();

    // A control made for the case on the screen, centred at (270, 380); none for the nested
    // upgrade button.
    enum class Make { LiveButton, DisabledButton, Picture, None };
    struct Case {
        const char* name;
        Make make;
        const char* target;  // what is pressed, below the screen's root
    };
    const Case cases[] = {
        {"button", Make::LiveButton, "Control"},
        {"switched-off button", Make::DisabledButton, "Control"},
        {"picture that takes presses", Make::Picture, "Control"},
        {"the nested upgrade button", Make::None, "UpgradeSprayAnchor/UpgradeButtonSpray"},
    };
    // The cases share one start screen, so each must leave it as it was; a press that got through
    // would spoil those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int clicks = 0;
        eng::GameObject* made = nullptr;
        if (c.make != Make::None) {
            made = world.CreateGameObject("Control", &start->GetTransform());
            auto* rect = made->AddComponent<eng::RectTransform>();
            rect->SetSizeDelta({100, 100});
            // 100 pixels below the middle of the screen: 480 - 100 = 380.
            rect->SetAnchoredPosition({0, -100});
            made->AddComponent<eng::UIImage>();
            if (c.make != Make::Picture) {
                auto* button = made->AddComponent<eng::Button>();
                // A switched-off button gets no click but must still keep the press from starting
                // the game.
                button->SetInteractable(c.make == Make::LiveButton);
                button->OnClick().AddListener([&clicks] { ++clicks; });
            }
            // Gives the new control one frame on the screen before its corners are read and
            // pressed.
            world.Step(kFrame);
        }
        eng::Transform* target = start->GetTransform().Find(c.target);
        ASSERT_NE(target, nullptr);
        const eng::Vector2 at = CentreOf(target->GetGameObject());

        Press(at);
        // Held for half a second, so a start that came only after a delay, or from the finger
        // staying down, would show as well.
        for (int i = 0; i < 30; ++i) world.Step(kFrame);
        EXPECT_FALSE(Plays(*start, StartScreen::ANIM_OUT));
        Release(at);
        for (int i = 0; i < 30; ++i) world.Step(kFrame);
        EXPECT_EQ(clicks, c.make == Make::LiveButton ? 1 : 0);
        EXPECT_EQ(Current<StartScreen>(), start);
        EXPECT_EQ(journal.Count("GameStarted"), 0);
        if (made) world.Destroy(made);
        world.Step(kFrame);
    }

    // Empty space still starts it.
    Press(kEmptySpace);
    ASSERT_TRUE(StepUntilScreen<GameScreen>());
    EXPECT_EQ(journal.Count("GameStarted"), 1);
}

TEST_F(ScreensTest, FingerHeldWhenTheStartScreenAppearsStartsAtTheFirstTest) {
    // The step inside Press uses up the event while the world is still empty, so the start screen
    // can only find a finger that is already held.
    Press(kEmptySpace);
    // The scene (and the start screen) arrive while the finger is down.
    ASSERT_TRUE(eng::SceneManager::LoadSceneFile(fs::path(LATHER_SCREENS_TEST_DATA) / "Scenes/ScreensGame.json"));
    // LoadGame is not used here because it steps until the object is announced, and the exit has
    // to be playing after this single frame.
    world.Step(kFrame);
    StartScreen* start = Current<StartScreen>();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(Plays(*start, StartScreen::ANIM_OUT));
    ASSERT_TRUE(StepUntilScreen<GameScreen>());
    EXPECT_EQ(journal.Count("GameStarted"), 1);
}

TEST_F(ScreensTest, StartScreenWithoutItsExitStateSaysSoAndWaits) {
    LoadGame();
    ASSERT_TRUE(StepUntilScreen<StartScreen>());
    StartScreen* start = Current<StartScreen>();
    // Overwrites the first state name held by the UIAnimator, so the exit state can no longer be
    // found under its own name.
    AnimatorOf(*start)->ChangeAnimaState(0, "SomethingElse");
    eng::LogCapture log;
    Press(kEmptySpace);
    // A full second, long enough for an exit that did start to show itself by a change of screen.
    for (int i = 0; i < 60; ++i) world.Step(kFrame);
    EXPECT_TRUE(log.Contains("StartScreenOut")) << log.Text();
    EXPECT_EQ(Current<StartScreen>(), start);
    EXPECT_EQ(journal.Count("GameStarted"), 0);
}

TEST_F(ScreensTest, CollectAndNextLevelHappenOncePerLevelWhoeverCallsThem) {
    LoadGame();
    ASSERT_TRUE(StepUntilScreen<StartScreen>());
    // Goes straight from the start screen to level complete; the level does not have to be played
    // for its reward to be due.
    levels->ObjectFullyCleaned();
    world.Step(kFrame);
    LevelCompleteScreen* complete = Current<LevelCompleteScreen>();
    ASSERT_NE(complete, nullptr);
    // Makes the balance uneven, so mistakes can be told apart: 7 + 100 is 107, a second payment
    // would make 207, and overwriting would leave 100.
    PLGameplay::SimpleBank::Instance()->AddMoney(7);

    complete->OnCollectPressed();
    // Paid before the exit animation has started.
    EXPECT_EQ(Money(), 107);
    // No step has run since the call, so the payment cannot depend on the animation.
    EXPECT_FALSE(AnimatorOf(*complete)->GetCurrentAnim() == LevelCompleteScreen::ANIM_OUT);
    // Direct calls go past the button and its switched-off state, so the screen's own record of
    // having collected and moved on has to stop the repeats. The level ends at 1, not 2.
    complete->OnCollectPressed();
    complete->LoadNextLevel();
    complete->LoadNextLevel();
    EXPECT_EQ(Money(), 107);
    EXPECT_EQ(PLGameplay::GameProgressManager::Level(), 1);
    EXPECT_TRUE(complete->HasCollected());
    EXPECT_TRUE(complete->HasLoadedNextLevel());
    ASSERT_TRUE(StepUntilScreen<StartScreen>());
    EXPECT_EQ(Money(), 107);
}

// Needs no fixture, as the formatting is a static function of the number. There are no thousands
// separators, a minus sign follows the dollar sign, and the largest case is close to the limit of
// a signed 64-bit integer.
TEST(LevelCompleteRewardText, DollarSignAndThePlainInteger) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "$0"},       {250, "$250"},         {999, "$999"},
        {1000, "$1000"}, {1234567, "$1234567"}, {9'000'000'000'000'000'000, "$9000000000000000000"},
        {-45, "$-45"}};
    for (const auto& [money, text] : cases) EXPECT_EQ(LevelCompleteScreen::FormatReward(money), text) << money;
}

TEST_F(ScreensTest, GameOverAndLevelSelectAreValidScreensAndNoneIsNotOne) {
    LoadGame();
    ASSERT_TRUE(StepUntilScreen<StartScreen>());
    const eng::Ref<StartScreen> start(Current<StartScreen>());

    eng::LogCapture log;
    // NONE yields no screen, leaves a message in the log and keeps the stack at its one entry.
    EXPECT_EQ(GameScreenManager::PushScreen(GameScreenManager::ScreenID::NONE, false), nullptr);
    EXPECT_TRUE(log.Contains("NONE")) << log.Text();
    EXPECT_EQ(Stack().GetScreenStackCount(), 1);

    // Replacing swaps the top screen instead of adding to it, so the count is still 1 at the end
    // of the test.
    ASSERT_NE(GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::LEVEL_SELECT, false), nullptr);
    EXPECT_NE(Current<LevelSelectScreen>(), nullptr);
    ASSERT_NE(GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::GAME_OVER, false), nullptr);
    GameOverScreen* over = Current<GameOverScreen>();
    ASSERT_NE(over, nullptr);
    world.Step(kFrame);
    // Its restart control goes back to the start screen.
    Tap(CentreOf(over->GetTransform().Find("RestartButton")->GetGameObject()));
    // The two frames of the tap are enough, because the game-over screen has no exit animation to
    // wait for.
    EXPECT_NE(Current<StartScreen>(), nullptr);
    EXPECT_EQ(Stack().GetScreenStackCount(), 1);
    // The tap that brought the start screen back must not count as the press that starts the game.
    EXPECT_EQ(journal.Count("GameStarted"), 0);
}

}  // namespace
