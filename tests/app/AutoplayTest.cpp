// The real game scene, run headless by the application loop with the scripted player: one level
// from the start screen to the start screen of the next, two runs over one data directory, a
// level that runs out of time, and the command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameRuntime.h"
#include "core/events/GameplayEvents.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/Bootstrap.h"
#include "core/startup/Debugger.h"
#include "economy/SimpleBank.h"
#include "gameplay/flow/LevelManager.h"
#include "haptics/HapticsManager.h"
#include "haptics/HapticsRecorder.h"
#include "platform/backend/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "ui/ScreenManager.h"

namespace fs = std::filesystem;

namespace {

fs::path ContentDir() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? fs::path(env) : fs::path(LATHER_APP_TEST_CONTENT_DIR);
}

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
};

class AutoplayTest : public ::testing::Test {
protected:
    AutoplayTest() {
        dataDir = fs::temp_directory_path() /
                  ("lather-autoplay-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
        eng::Resources::SetContentRoot(ContentDir());
        eng::ProjectSettings::Load(ContentDir() / "ProjectSettings.json");
    }
    ~AutoplayTest() override {
        ResetProcess();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    static void ResetProcess() {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        PLCore::Debugger::Reset();
        PLHaptics::Haptics::HapticsManager::SetBackendFactory(
            [] { return std::make_unique<PLHaptics::Haptics::HapticsRecorder>(true); });
        eng::Resources::UnloadAll();
    }

    // One launch of the game over dataDir: the autoplay plays `levels` levels (0: no autoplay,
    // the run stops after `frames` frames).
    RunResult Launch(int levels, int frames = -1, float timeLimit = 300.0f,
                     const std::function<void(Journal&)>& check = {}) {
        ResetProcess();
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
            game::GameRuntime runtime(options);
            eng::Application app(options);
            EXPECT_TRUE(app.Init());
            runtime.Attach(app);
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
                if (drive) drive(a);
            };
            EXPECT_TRUE(eng::SceneManager::LoadScene("Game"));
            EXPECT_EQ(app.Run(), 0);
            if (autoplay) {
                result.levels = autoplay->Levels();
                result.finished = autoplay->Finished();
                result.failed = autoplay->Failed();
                result.failure = autoplay->FailureReason();
            }
            if (LevelManager* flow = LevelManager::Instance()) result.displayName = flow->GetCurrentLevelDisplayName();
            if (PLGameplay::SimpleBank* bank = PLGameplay::SimpleBank::Instance()) result.money = bank->Money();
            if (check) check(journal);
            app.beforeFrame = nullptr;
            runtime.Detach(app);
        }
        result.errors = log.Count(eng::LogLevel::Error);
        if (result.errors > 0) ADD_FAILURE() << "errors in the log:\n" << log.Text();
        return result;
    }

    fs::path dataDir;
};

// Start screen, soaping, washing, the level-complete screen and collect, as a player plays them:
// the events come in the order of the level flow, each under the screen it belongs to, and the
// reward reaches the bank exactly once.
TEST_F(AutoplayTest, OneLevelFromStartScreenToTheNext) {
    RunResult run = Launch(1, 20000, 300.0f, [](Journal& journal) {
        const std::vector<std::string> expected = {
            "ObjectLoaded@StartScreen",           "GameStarted@GameScreen",
            "FinisedSoaping@GameScreen",          "ObjectFullyCleaned@GameScreen",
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
    const std::vector<std::string> screens = {"StartScreen", "GameScreen", "LevelCompleteScreen",
                                              "StartScreen"};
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

TEST(AutoplayArguments, ParsesLevelsAndFramesAndRefusesTheRest) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool enabled;
        int levels;
        std::string framesDir;
        std::vector<std::string> rest;
    };
    const std::vector<Case> cases = {
        {{}, true, false, 1, "", {}},
        {{"--autoplay", "3"}, true, true, 3, "", {}},
        {{"--autoplay", "2", "--frames-dir", "out/pics"}, true, true, 2, "out/pics", {}},
        {{"--frames-dir", "out/pics", "--autoplay", "2"}, true, true, 2, "out/pics", {}},
        {{"--autoplay", "2", "--frames", "out/pics"}, true, true, 2, "out/pics", {}},  // the old spelling
        {{"--other", "--autoplay", "1"}, true, true, 1, "", {"--other"}},
        {{"--autoplay"}, false, false, 1, "", {}},
        {{"--autoplay", "0"}, false, false, 1, "", {}},
        {{"--autoplay", "-2"}, false, false, 1, "", {}},
        {{"--autoplay", "3x"}, false, false, 1, "", {}},
        {{"--frames", "pics"}, false, false, 1, "pics", {}},
        {{"--frames-dir", "pics"}, false, false, 1, "pics", {}},
        {{"--autoplay", "1", "--frames"}, false, false, 1, "", {}},
        {{"--autoplay", "1", "--frames-dir"}, false, false, 1, "", {}},
        {{"--autoplay", "1", "--frames", "--headless"}, false, false, 1, "", {}},
        {{"--autoplay", "1", "--frames-dir", "--headless"}, false, false, 1, "", {}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        std::vector<std::string> extra = c.args;
        game::AutoplayOptions options;
        bool enabled = false;
        eng::LogCapture log;
        const auto error = game::Autoplay::ParseArguments(extra, options, enabled);
        EXPECT_EQ(!error, c.ok) << label << (error ? *error : "");
        if (!c.ok) continue;
        // The old spelling works and says what to write instead.
        const bool oldSpelling = std::find(c.args.begin(), c.args.end(), "--frames") != c.args.end();
        EXPECT_EQ(log.Contains("--frames-dir"), oldSpelling) << label;
        EXPECT_EQ(enabled, c.enabled) << label;
        EXPECT_EQ(options.levels, c.levels) << label;
        EXPECT_EQ(options.framesDir.string(), c.framesDir) << label;
        EXPECT_EQ(extra, c.rest) << label;
    }
}

TEST(AutoplayFormat, LevelLineGroupsMoneyByThousands) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{1230, "1,230"},
                          Case{1234567, "1,234,567"}, Case{-45000, "-45,000"},
                          Case{INT64_MIN, "-9,223,372,036,854,775,808"}})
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
