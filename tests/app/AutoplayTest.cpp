// The real game scene, run headless by the application loop with the scripted player: one level
// from the start screen to the start screen of the next, two runs over one data directory, a
// level that runs out of time, and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/LaunchOptions.h"
#include "core/events/GameplayEvents.h"
#include "core/startup/Bootstrap.h"
#include "economy/SimpleBank.h"
#include "economy/UpgradeManager.h"
#include "economy/widgets/UpgradeButton.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "platform/backend/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/graphics/Overlay.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/GameLaunch.h"
#include "tests/support/Pointer.h"
#include "ui/ScreenManager.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string CurrentScreenName() {
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen ? screen->TypeName() : std::string("none");
}

// Gameplay events in order, each with the screen that was current when it went out, and every
// change of the bank's balance.
struct Journal {
    std::vector<std::string> events;
    std::vector<std::int64_t> money;
    void Loaded() { events.push_back("ObjectLoaded@" + CurrentScreenName()); }
    void Started() { events.push_back("GameStarted@" + CurrentScreenName()); }
    void Soaped() { events.push_back("FinisedSoaping@" + CurrentScreenName()); }
    void Cleaned() { events.push_back("ObjectFullyCleaned@" + CurrentScreenName()); }
    void Completed() { events.push_back("LevelComplete@" + CurrentScreenName()); }
    void Money(std::int64_t value) { money.push_back(value); }

    Journal() {
        GameplayEvents::ObjectLoadedEvent.Subscribe<&Journal::Loaded>(this);
        GameplayEvents::GameStarted.Subscribe<&Journal::Started>(this);
        GameplayEvents::FinisedSoapingEvent.Subscribe<&Journal::Soaped>(this);
        GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&Journal::Cleaned>(this);
        GameplayEvents::LevelComplete.Subscribe<&Journal::Completed>(this);
        PLGameplay::SimpleBank::MoneyValueChanged.Subscribe<&Journal::Money>(this);
    }
    ~Journal() {
        GameplayEvents::ObjectLoadedEvent.Unsubscribe<&Journal::Loaded>(this);
        GameplayEvents::GameStarted.Unsubscribe<&Journal::Started>(this);
        GameplayEvents::FinisedSoapingEvent.Unsubscribe<&Journal::Soaped>(this);
        GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&Journal::Cleaned>(this);
        GameplayEvents::LevelComplete.Unsubscribe<&Journal::Completed>(this);
        PLGameplay::SimpleBank::MoneyValueChanged.Unsubscribe<&Journal::Money>(this);
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
};

// What a run saw at its end, read before the application goes.
struct RunResult {
    std::vector<game::AutoplayLevel> levels;
    std::vector<std::string> screens;  // each change of the current screen
    std::vector<std::string> lines;    // the printed level lines
    bool finished = false;
    bool failed = false;
    std::string failure;
    std::string displayName;  // the level shown at the end
    std::int64_t money = 0;
    int errors = 0;
    int exitCode = 0;
    std::string log;
};

// Coin objects in the world that are not on their way out.
int LiveCoins() {
    int n = 0;
    if (eng::World* world = eng::World::Current())
        for (const auto& root : world->Roots())
            if (root->Name() == "Coin" && !root->IsDestroyPending()) ++n;
    return n;
}

class AutoplayTest : public ::testing::Test {
protected:
    // A copy of the game's content to break, used by the next launches.
    void UseContentCopy() {
        contentDir = dataDir.string() + "-content";
        fs::remove_all(contentDir);
        fs::copy(testkit::ContentDir(), contentDir, fs::copy_options::recursive);
    }
    void WriteContent(const std::string& file, const std::string& text) {
        std::ofstream(contentDir / file, std::ios::binary | std::ios::trunc) << text;
    }
    ~AutoplayTest() override {
        std::error_code ec;
        if (contentDir != testkit::ContentDir()) fs::remove_all(contentDir, ec);
    }

    // One launch of the game over dataDir: the autoplay plays `levels` levels (0: no autoplay,
    // the run stops after `frames` frames).
    // What a test adds to a launch: `attached` once the systems are in place, `beforeFrame`
    // before the scripted player each frame (true: the player sits this frame out).
    struct Hooks {
        std::function<void(game::GameRuntime&)> attached;
        std::function<bool(eng::World&)> beforeFrame;
    };

    RunResult Launch(int levels, int frames = -1, float timeLimit = 300.0f,
                     const std::function<void(Journal&)>& check = {}, const Hooks& hooks = {}) {
        testkit::ResetGameProcess();
        eng::Resources::SetContentRoot(contentDir);
        RunResult result;
        eng::LogCapture log;
        Journal journal;
        eng::AppOptions options;
        options.headless = true;
        options.dataDir = dataDir;
        options.frames = frames;
        // Fixed frames keep the run deterministic; 30 a second keeps it short.
        options.fixedFrameTime = 1.0f / 30.0f;
        {
            testkit::GameLaunch launch(options);
            eng::Application& app = launch.App();
            EXPECT_TRUE(launch.Start());
            if (hooks.attached) hooks.attached(launch.Runtime());
            std::unique_ptr<game::Autoplay> autoplay;
            if (levels > 0) {
                game::AutoplayOptions autoplayOptions;
                autoplayOptions.levels = levels;
                autoplayOptions.levelTimeLimit = timeLimit;
                autoplay = std::make_unique<game::Autoplay>(autoplayOptions);
                autoplay->onLevelLine = [&result](const std::string& line) { result.lines.push_back(line); };
                autoplay->Attach(app);
            }
            // Screens as they change, seen after every frame.
            auto drive = app.beforeFrame;
            app.beforeFrame = [&](eng::Application& a) {
                const std::string screen = CurrentScreenName();
                if (result.screens.empty() || result.screens.back() != screen) result.screens.push_back(screen);
                if (hooks.beforeFrame && hooks.beforeFrame(a.GetWorld())) return;
                if (drive) drive(a);
            };
            EXPECT_TRUE(eng::SceneManager::LoadScene("Game"));
            result.exitCode = app.Run();
            EXPECT_EQ(result.exitCode, expectedExitCode);
            if (autoplay) {
                result.levels = autoplay->Levels();
                result.finished = autoplay->Finished();
                result.failed = autoplay->Failed();
                result.failure = autoplay->FailureReason();
            }
            if (LevelManager* flow = LevelManager::Instance()) result.displayName = flow->GetCurrentLevelDisplayName();
            if (PLGameplay::SimpleBank* bank = PLGameplay::SimpleBank::Instance()) result.money = bank->Money();
            if (check) check(journal);
        }
        result.errors = log.Count(eng::LogLevel::Error);
        result.log = log.Text();
        if (result.errors > 0 && !errorsExpected) ADD_FAILURE() << "errors in the log:\n" << log.Text();
        return result;
    }

    testkit::FreshGame fresh{"autoplay"};
    const fs::path& dataDir = fresh.DataDir();
    fs::path contentDir = testkit::ContentDir();
    bool errorsExpected = false;
    int expectedExitCode = 0;
};

// Start screen, soaping, washing, the level-complete screen and collect, as a player plays them:
// the events come in the order of the level flow, each under the screen it belongs to, and the
// reward reaches the bank exactly once.
TEST_F(AutoplayTest, OneLevelFromStartScreenToTheNext) {
    RunResult run = Launch(1, 20000, 300.0f, [](Journal& journal) {
        const std::vector<std::string> expected = {
            "ObjectLoaded@StartScreen",          "GameStarted@GameScreen",
            "FinisedSoaping@GameScreen",         "ObjectFullyCleaned@GameScreen",
            "LevelComplete@LevelCompleteScreen", "ObjectLoaded@LevelCompleteScreen",
        };
        EXPECT_EQ(journal.events, expected);
        // The bank also announces its balance when it starts; only changes of it are payments.
        std::vector<std::int64_t> changes;
        std::int64_t previous = 0;  // a fresh data directory
        for (std::int64_t value : journal.money) {
            if (value != previous) changes.push_back(value - previous);
            previous = value;
        }
        EXPECT_EQ(changes, std::vector<std::int64_t>{100}) << "the reward is paid once and nothing else moves money";
    });
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.failed) << run.failure;
    const std::vector<std::string> screens = {"StartScreen", "GameScreen", "LevelCompleteScreen", "StartScreen"};
    EXPECT_EQ(run.screens, screens);
    ASSERT_EQ(run.levels.size(), 1u);
    const game::AutoplayLevel& level = run.levels[0];
    EXPECT_EQ(level.displayName, "LEVEL 1 : RUBBER DUCK");
    EXPECT_GT(level.suds, 200);
    // Soaping takes the tuned 3000 ms of held finger (to a frame).
    EXPECT_NEAR(level.soapSeconds, 3.0f, 0.05f);
    // Two seconds of the hose coming in, then washing.
    EXPECT_GT(level.washSeconds, 2.0f);
    EXPECT_EQ(level.reward, 100);
    EXPECT_EQ(level.balance, 100);
    EXPECT_EQ(run.displayName, "LEVEL 2 : TOY CAR");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0].rfind("LEVEL 1 : RUBBER DUCK  suds ", 0), 0u) << run.lines[0];
    EXPECT_NE(run.lines[0].find("reward $100  balance $100"), std::string::npos) << run.lines[0];
}

// The store is written at quit: a second launch over the same data directory starts at the
// level the first reached, with the money it earned.
TEST_F(AutoplayTest, SecondRunContinuesWithTheLevelAndMoney) {
    RunResult first = Launch(1, 20000);
    ASSERT_TRUE(first.finished);
    ASSERT_FALSE(first.failed) << first.failure;
    ASSERT_EQ(first.levels.size(), 1u);
    EXPECT_TRUE(fs::exists(dataDir / "preferences.json"));

    RunResult second = Launch(0, 10);
    EXPECT_EQ(second.displayName, "LEVEL 2 : TOY CAR");
    EXPECT_EQ(second.money, first.levels[0].balance);
    EXPECT_EQ(second.screens.back(), "StartScreen");
}

// A level that cannot be finished in the time allowed fails the run with the reason, and the
// run ends instead of playing on.
TEST_F(AutoplayTest, LevelOverTheTimeLimitFailsTheRun) {
    RunResult run = Launch(1, 2000, 4.0f);
    EXPECT_TRUE(run.failed);
    EXPECT_NE(run.failure.find("level 1 (LEVEL 1 : RUBBER DUCK) did not complete within 4 s"), std::string::npos)
        << run.failure;
    EXPECT_NE(run.failure.find("washing"), std::string::npos) << run.failure;
    EXPECT_TRUE(run.levels.empty());
    // Four seconds of level time and one frame more, not the whole frame budget.
    EXPECT_LT(run.screens.size(), 3u);
}

// The texts of every screen as each drawn frame shows them: an overlay drawn after the UI's, so
// it sees what that frame's picture holds.
class ScreenTextRecorder final : public eng::Overlay {
public:
    struct Showing {
        std::string screen;                            // the screen's type
        std::vector<std::vector<std::string>> frames;  // the drawn texts, frame by frame
    };

    void DrawOverlay(std::vector<eng::UiQuad>&, int, int) override {
        eng::World* world = eng::World::Current();
        if (!world) return;
        for (UI::Screen* screen : world->FindObjectsOfType<UI::Screen>()) {
            if (screen->IsDestroyPending()) continue;
            const eng::Ref<UI::Screen> ref(screen);
            auto it = std::find_if(m_refs.begin(), m_refs.end(), [&](const auto& r) { return r == ref; });
            size_t index = static_cast<size_t>(it - m_refs.begin());
            if (it == m_refs.end()) {
                m_refs.push_back(ref);
                showings.push_back({screen->TypeName(), {}});
            }
            std::vector<eng::Text*> texts;
            screen->GetGameObject().GetComponentsInChildren(texts);
            std::vector<std::string> drawn;
            for (eng::Text* text : texts)
                if (text->IsActiveAndEnabled()) drawn.push_back(text->GetGameObject().Name() + "=" + text->GetText());
            showings[index].frames.push_back(std::move(drawn));
        }
    }

    std::vector<Showing> showings;

private:
    std::vector<eng::Ref<UI::Screen>> m_refs;
};

bool Shows(const std::vector<std::string>& texts, const std::string& value) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.size() >= value.size() && t.compare(t.size() - value.size(), value.size(), value) == 0;
    });
}

// No screen shows its template's placeholder texts for a frame: the first drawn frame of every
// newly shown screen holds the texts of its second, and the real level name, reward and
// upgrade names are there from the first picture on.
TEST_F(AutoplayTest, EveryScreenIsFilledInTheFirstFrameItIsDrawn) {
    ScreenTextRecorder recorder;
    Hooks hooks;
    hooks.attached = [&recorder](game::GameRuntime& runtime) { runtime.Render().AddOverlay(&recorder); };
    RunResult run = Launch(1, 20000, 300.0f, {}, hooks);
    ASSERT_TRUE(run.finished);
    std::vector<std::string> shown;
    for (const auto& showing : recorder.showings) shown.push_back(showing.screen);
    ASSERT_EQ(shown, (std::vector<std::string>{"StartScreen", "GameScreen", "LevelCompleteScreen", "StartScreen"}));
    for (const auto& showing : recorder.showings) {
        SCOPED_TRACE(showing.screen);
        ASSERT_GE(showing.frames.size(), 2u);
        EXPECT_EQ(showing.frames[0], showing.frames[1]) << "a text changed after the first drawn frame";
    }
    const auto first = [&](size_t i) { return recorder.showings[i].frames[0]; };
    EXPECT_TRUE(Shows(first(1), "=LEVEL 1 : RUBBER DUCK"));
    EXPECT_TRUE(Shows(first(2), "=LEVEL 1 : RUBBER DUCK"));
    EXPECT_TRUE(Shows(first(2), "=$100"));
    EXPECT_TRUE(Shows(first(3), "=LEVEL 2 : TOY CAR"));
    EXPECT_TRUE(Shows(first(3), "=$100"));
    EXPECT_TRUE(Shows(first(3), "=WIDER SPRAY"));
    EXPECT_TRUE(Shows(first(3), "=MORE COINS"));
}

// A finger that taps (press and release in one frame) in the first frame after a screen is
// drawn reaches a screen that has started: COLLECT pays the level's reward, and an upgrade costs
// its price.
TEST_F(AutoplayTest, ATapInTheFirstFrameOfAScreenPaysAndBuysAtTheRealPrices) {
    enum class Step { WaitComplete, WaitStart, Check, Done };
    Step step = Step::WaitComplete;
    std::int64_t reward = -1, moneyBeforeUpgrade = -1, moneyAfterUpgrade = -1, price = -1;
    int levelBefore = -1, levelAfter = -1;
    bool tappedCollect = false, tappedUpgrade = false;
    Hooks hooks;
    hooks.beforeFrame = [&](eng::World& world) {
        UI::ScreenManager* screens = UI::ScreenManager::Instance();
        UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
        PLGameplay::SimpleBank* bank = PLGameplay::SimpleBank::Instance();
        PLGameplay::UpgradeManager* upgrades = PLGameplay::UpgradeManager::Instance();
        switch (step) {
            case Step::WaitComplete: {
                auto* complete = dynamic_cast<LevelCompleteScreen*>(screen);
                if (!complete) return false;  // the scripted player plays the level
                std::vector<eng::Button*> buttons;
                complete->GetGameObject().GetComponentsInChildren(buttons);
                for (eng::Button* button : buttons)
                    for (const eng::Event::Call& call : button->OnClick().calls)
                        if (call.method == "OnCollectPressed") {
                            testkit::Tap(world, testkit::CentreOf(button->GetGameObject()));
                            tappedCollect = true;
                        }
                step = Step::WaitStart;
                return true;
            }
            case Step::WaitStart: {
                auto* start = dynamic_cast<StartScreen*>(screen);
                if (!start) return true;
                reward = bank ? bank->Money() : -1;
                moneyBeforeUpgrade = reward;
                std::vector<PLGameplay::UpgradeButton*> buttons;
                start->GetGameObject().GetComponentsInChildren(buttons);
                for (PLGameplay::UpgradeButton* upgrade : buttons) {
                    if (upgrade->Type() != "upgrade_spray") continue;
                    std::vector<eng::Button*> controls;
                    upgrade->GetGameObject().GetComponentsInChildren(controls);
                    if (controls.empty()) continue;
                    levelBefore = upgrades ? upgrades->GetLevel("upgrade_spray") : -1;
                    price = upgrades ? upgrades->GetCost("upgrade_spray", -1) : -1;
                    testkit::Tap(world, testkit::CentreOf(controls.front()->GetGameObject()));
                    tappedUpgrade = true;
                }
                step = Step::Check;
                return true;
            }
            case Step::Check:
                moneyAfterUpgrade = bank ? bank->Money() : -1;
                levelAfter = upgrades ? upgrades->GetLevel("upgrade_spray") : -1;
                step = Step::Done;
                world.RequestQuit();
                return true;
            case Step::Done: return true;
        }
        return true;
    };
    Launch(1, 20000, 300.0f, {}, hooks);
    ASSERT_TRUE(tappedCollect);
    ASSERT_TRUE(tappedUpgrade);
    EXPECT_EQ(reward, 100) << "COLLECT in the screen's first frame paid the reward";
    EXPECT_EQ(price, 60);
    EXPECT_EQ(levelAfter, levelBefore + 1) << "the tap bought the upgrade";
    EXPECT_EQ(moneyAfterUpgrade, moneyBeforeUpgrade - price) << "the upgrade cost its price";
}

// Coins end after their flight: the objects alive do not grow with the levels played (they used
// to stay, hidden, about 30 a level, and made each level slower than the one before).
TEST_F(AutoplayTest, CoinsEndAfterTheirFlight) {
    std::vector<int> coinsAtLevelEnd;
    RunResult run = Launch(3, 60000, 300.0f, [&](Journal& journal) {
        EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "LevelComplete@LevelCompleteScreen"), 3);
        coinsAtLevelEnd.push_back(LiveCoins());
    });
    ASSERT_TRUE(run.finished);
    ASSERT_FALSE(run.failed) << run.failure;
    ASSERT_EQ(coinsAtLevelEnd.size(), 1u);
    // The last coin flew out before the clean spin and the level-complete screen.
    EXPECT_EQ(coinsAtLevelEnd[0], 0);
}

// A level whose target template is missing, and one whose file holds a number no double can
// represent, are skipped with their errors; the others play from the first good one.
TEST_F(AutoplayTest, BrokenLevelsAreSkippedAndTheRestPlay) {
    UseContentCopy();
    WriteContent("Resources/Levels/Level01.json",
                 R"({"asset": "LevelDataScriptable", "fields": {"Target": "Prefabs/Targets/Gone", "LevelName": "Gone",
                     "LevelPercentageCompletion": 0.9}})");
    WriteContent("Resources/Levels/Level02.json", "7e444");
    errorsExpected = true;
    RunResult run = Launch(1, 20000);
    ASSERT_TRUE(run.finished) << run.log;
    EXPECT_FALSE(run.failed) << run.failure;
    ASSERT_EQ(run.levels.size(), 1u);
    EXPECT_EQ(run.levels[0].displayName, "LEVEL 1 : STATUE");
    EXPECT_NE(run.log.find("Resources/Levels/Level01.json: Target: no resource at 'Prefabs/Targets/Gone'"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("Scenes/Game.json: LevelFlow: m_levelScriptables[1]: Resources/Levels/Level02.json: "
                           "invalid JSON: number overflow parsing '7e444'"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find(contentDir.string()), std::string::npos) << "paths are relative to the content root";
}

// With nothing to play the game says so and the run fails at once, instead of an autoplay that
// waits on the start screen forever.
TEST_F(AutoplayTest, NoPlayableLevelEndsTheRunWithAFailure) {
    UseContentCopy();
    Json tuning = Json::parse(std::ifstream(contentDir / "Resources/Settings/LocalGameSettings.json"));
    tuning["fields"]["InitialRewardPerLevel"] = -100;
    WriteContent("Resources/Settings/LocalGameSettings.json", tuning.dump());
    errorsExpected = true;
    expectedExitCode = 1;
    RunResult run = Launch(1, 20000);
    EXPECT_FALSE(run.finished);
    EXPECT_TRUE(run.levels.empty());
    EXPECT_NE(run.log.find("Resources/Settings/LocalGameSettings.json: InitialRewardPerLevel: must be between 0 and "
                           "1000000000, got -100"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("Scenes/Game.json: LevelFlow: m_levelScriptables: no playable level; the game cannot start"),
              std::string::npos)
        << run.log;
    // It ended within a few frames, not at the frame budget.
    EXPECT_LT(run.screens.size(), 3u);
}

// The time limit also covers the wait for the start screen: a screen that never comes fails the
// run with the phase named.
TEST_F(AutoplayTest, AStartScreenThatNeverComesFailsTheRun) {
    UseContentCopy();
    fs::remove(contentDir / "Resources/Prefabs/Screens/StartScreen.json");
    errorsExpected = true;
    RunResult run = Launch(1, 2000, 4.0f);
    EXPECT_TRUE(run.failed);
    EXPECT_NE(run.failure.find("level 1 did not complete within 4 s of game time; stuck in the start phase"),
              std::string::npos)
        << run.failure;
}

TEST(AutoplayArguments, ParsesLevelsAndFramesAndRefusesTheRest) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool enabled;
        int levels;
        std::string framesDir;
    };
    const std::vector<Case> cases = {
        {{}, true, false, 1, ""},
        {{"--autoplay", "3"}, true, true, 3, ""},
        {{"--autoplay", "2", "--frames-dir", "out/pics"}, true, true, 2, "out/pics"},
        {{"--frames-dir", "out/pics", "--autoplay", "2"}, true, true, 2, "out/pics"},
        {{"--autoplay", "2", "--frames", "out/pics"}, true, true, 2, "out/pics"},  // the old spelling
        {{"--autoplay", "2", "--frames", "30"}, true, true, 2, ""},                // a frame count
        {{"--other", "--autoplay", "1"}, false, false, 1, ""},
        {{"--autoplay"}, false, false, 1, ""},
        {{"--autoplay", "0"}, false, false, 1, ""},
        {{"--autoplay", "-2"}, false, false, 1, ""},
        {{"--autoplay", "3x"}, false, false, 1, ""},
        {{"--frames", "pics"}, false, false, 1, "pics"},
        {{"--frames-dir", "pics"}, false, false, 1, "pics"},
        {{"--autoplay", "1", "--frames"}, false, false, 1, ""},
        {{"--autoplay", "1", "--frames-dir"}, false, false, 1, ""},
        {{"--autoplay", "1", "--frames", "--headless"}, false, false, 1, ""},
        {{"--autoplay", "1", "--frames-dir", "--headless"}, false, false, 1, ""},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        game::LaunchOptions options;
        eng::LogCapture log;
        const eng::CommandLineResult result = game::ParseLaunchOptions(c.args, options);
        EXPECT_EQ(result.run, c.ok) << label << result.text;
        if (!c.ok) {
            EXPECT_EQ(result.exitStatus, eng::kExitBadCommandLine) << label;
            continue;
        }
        // The old spelling works and says what to write instead.
        const bool oldSpelling = c.args.size() > 3 && c.args[2] == "--frames" && c.args[3] == "out/pics";
        EXPECT_EQ(log.Contains("--frames-dir"), oldSpelling) << label;
        EXPECT_EQ(options.autoplay, c.enabled) << label;
        EXPECT_EQ(options.autoplayOptions.levels, c.levels) << label;
        EXPECT_EQ(options.autoplayOptions.framesDir.string(), c.framesDir) << label;
        // Pictures of an autoplay are drawn offscreen.
        EXPECT_EQ(options.app.offscreen, !c.framesDir.empty()) << label;
    }
}

TEST(AutoplayFormat, LevelLineGroupsMoneyByThousands) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{1230, "1,230"}, Case{1234567, "1,234,567"},
          Case{-45000, "-45,000"}, Case{INT64_MIN, "-9,223,372,036,854,775,808"}})
        EXPECT_EQ(game::Autoplay::GroupThousands(c.value), c.text) << c.value;
    game::AutoplayLevel level;
    level.displayName = "LEVEL 3 : TEAPOT";
    level.suds = 412;
    level.soapSeconds = 3.06f;
    level.washSeconds = 9.84f;
    level.reward = 150;
    level.balance = 1230;
    EXPECT_EQ(game::Autoplay::FormatLevel(level),
              "LEVEL 3 : TEAPOT  suds 412  soap 3.1 s  wash 9.8 s  reward $150  balance $1,230");
}

}  // namespace
