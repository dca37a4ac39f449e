// A monkey on the real game: random pointer scripts (taps anywhere, holds, drags) replayed
// through the application's script input into the real Game scene for several game minutes,
// with the money audited exactly against what was earned and spent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/events/GameplayEvents.h"
#include "economy/SimpleBank.h"
#include "economy/UpgradeManager.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "platform/backend/Application.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "tests/support/GameLaunch.h"
#include "ui/ScreenManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr float kFrame = 1.0f / 30.0f;

// A random script of `seconds`: taps anywhere (buttons included), long holds that wander like a
// finger soaping or aiming, quick drags, and pauses, written in the pointer-script format.
std::string RandomScript(unsigned seed, double seconds) {
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::string out = "# monkey seed " + std::to_string(seed) + "\n";
    double t = 0.5;
    auto event = [&](const char* kind, double x, double y) {
        eng::PointerEvent e;
        e.time = t;
        e.type = kind[0] == 'd'   ? eng::PointerEvent::Type::Down
                 : kind[0] == 'u' ? eng::PointerEvent::Type::Up
                                  : eng::PointerEvent::Type::Move;
        e.position = {static_cast<float>(std::clamp(x, 0.0, kWidth - 1.0)),
                      static_cast<float>(std::clamp(y, 0.0, kHeight - 1.0))};
        out += eng::PointerScript::FormatEvent(e) + "\n";
    };
    while (t < seconds) {
        const double pick = uniform(0, 1);
        double x = uniform(0, kWidth), y = uniform(0, kHeight);
        if (pick < 0.35) {  // a tap, sometimes a double tap
            // Often in the middle of the screen, where panels put their buttons.
            if (uniform(0, 1) < 0.5) {
                x = uniform(110, 430);
                y = uniform(60, 700);
            }
            event("down", x, y);
            t += uniform(0.03, 0.25);
            event("up", x, y);
            if (uniform(0, 1) < 0.2) {
                t += uniform(0.03, 0.15);
                event("down", x, y);
                t += 0.05;
                event("up", x, y);
            }
        } else if (pick < 0.65) {  // a hold that sweeps from side to side, drifting up or down
            // Mostly low on the screen, where a finger aims the hose at the object above it.
            if (uniform(0, 1) < 0.7) y = uniform(60, 450);
            event("down", x, y);
            const double until = t + uniform(2.0, 8.0);
            const double speed = uniform(500, 1500);
            const double drift = uniform(-60, 60);
            double dir = uniform(0, 1) < 0.5 ? -1 : 1;
            while (t < until) {
                const double dt = uniform(0.02, 0.06);
                t += dt;
                x += dir * speed * dt;
                y += drift * dt;
                if (x < 0 || x >= kWidth) dir = -dir;
                if (y < 0 || y >= kHeight) y = uniform(0, kHeight);
                event("move", x, y);
            }
            event("up", x, y);
        } else if (pick < 0.85) {  // a hold that wanders
            event("down", x, y);
            const double until = t + uniform(0.5, 7.0);
            double vx = uniform(-600, 600), vy = uniform(-600, 600);
            while (t < until) {
                t += uniform(0.02, 0.12);
                vx += uniform(-300, 300);
                vy += uniform(-300, 300);
                x += vx * 0.05;
                y += vy * 0.05;
                if (x < 0 || x >= kWidth) vx = -vx;
                if (y < 0 || y >= kHeight) vy = -vy;
                event("move", x, y);
            }
            event("up", x, y);
        } else if (pick < 0.92) {  // a quick drag across the screen
            event("down", x, y);
            for (int i = 0; i < 6; ++i) {
                t += 0.03;
                event("move", x + (i + 1) * uniform(-60, 60), y + (i + 1) * uniform(-60, 60));
            }
            event("up", x, y);
        }
        t += uniform(0.05, 1.5);
    }
    return out;
}

// Money as the game moved it, against what the player earned and spent, seen from outside.
struct Audit {
    std::int64_t money = 0;  // the bank's balance as announced
    std::int64_t pendingReward = -1;
    std::int64_t rewards = 0;
    std::int64_t prices = 0;
    int started = 0, soaped = 0, cleaned = 0;
    int levelsCompleted = 0;
    int rewardsCollected = 0;
    int upgradesBought = 0;
    std::vector<std::string> problems;
    std::vector<eng::Ref<LevelCompleteScreen>> counted;

    void Money(std::int64_t value) {
        money = value;
        if (value < 0) problems.push_back("the balance went negative: " + std::to_string(value));
    }
    void Completed() {
        ++levelsCompleted;
        LevelManager* levels = LevelManager::Instance();
        pendingReward = levels ? levels->GetTotalRewardForLevel() : -1;
    }
    void Upgraded(const std::string& name) {
        auto* upgrades = PLGameplay::UpgradeManager::Instance();
        if (!upgrades) return;
        // The event comes after the level went up: the price paid is the previous level's.
        prices += upgrades->GetCost(name, upgrades->GetLevel(name) - 1);
        ++upgradesBought;
    }
    // Called every frame: a collected level-complete screen pays its reward once.
    void Look() {
        UI::ScreenManager* screens = UI::ScreenManager::Instance();
        auto* screen = dynamic_cast<LevelCompleteScreen*>(screens ? screens->GetCurrentScreen() : nullptr);
        if (!screen || !screen->HasCollected()) return;
        for (const auto& seen : counted)
            if (seen.Get() == screen) return;
        counted.push_back(screen);
        if (screen->MoneyEarnt() != pendingReward)
            problems.push_back("the screen paid " + std::to_string(screen->MoneyEarnt()) + ", the level's reward is " +
                               std::to_string(pendingReward));
        rewards += pendingReward;
        ++rewardsCollected;
    }

    void Started() { ++started; }
    void Soaped() { ++soaped; }
    void Cleaned() { ++cleaned; }

    Audit() {
        GameplayEvents::GameStarted.Subscribe<&Audit::Started>(this);
        GameplayEvents::FinisedSoapingEvent.Subscribe<&Audit::Soaped>(this);
        GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&Audit::Cleaned>(this);
        PLGameplay::SimpleBank::MoneyValueChanged.Subscribe<&Audit::Money>(this);
        GameplayEvents::LevelComplete.Subscribe<&Audit::Completed>(this);
        PLGameplay::UpgradeManager::UpgradeUpgraded.Subscribe<&Audit::Upgraded>(this);
    }
    ~Audit() {
        GameplayEvents::GameStarted.Unsubscribe<&Audit::Started>(this);
        GameplayEvents::FinisedSoapingEvent.Unsubscribe<&Audit::Soaped>(this);
        GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&Audit::Cleaned>(this);
        PLGameplay::SimpleBank::MoneyValueChanged.Unsubscribe<&Audit::Money>(this);
        GameplayEvents::LevelComplete.Unsubscribe<&Audit::Completed>(this);
        PLGameplay::UpgradeManager::UpgradeUpgraded.Unsubscribe<&Audit::Upgraded>(this);
    }
    Audit(const Audit&) = delete;
    Audit& operator=(const Audit&) = delete;
};

class MonkeyTest : public ::testing::TestWithParam<unsigned> {
protected:
    MonkeyTest() { fs::create_directories(dir); }
    testkit::FreshGame fresh{"monkey"};
    const fs::path& dir = fresh.DataDir();
};

TEST_P(MonkeyTest, RandomInputKeepsMoneyExact) {
    const double seconds = 360.0;
    const fs::path script = dir / "monkey.txt";
    std::ofstream(script) << RandomScript(GetParam(), seconds);

    eng::LogCapture log;
    Audit audit;
    eng::AppOptions options;
    options.headless = true;
    options.dataDir = dir / "data";
    options.replayFile = script;
    options.fixedFrameTime = kFrame;
    options.frames = static_cast<int>(seconds / kFrame);
    options.width = kWidth;
    options.height = kHeight;
    std::int64_t finalMoney = -1;
    {
        testkit::GameLaunch launch(options);
        ASSERT_TRUE(launch.Start());
        launch.App().beforeFrame = [&audit](eng::Application&) { audit.Look(); };
        ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
        EXPECT_EQ(launch.App().Run(), 0);
        audit.Look();
        if (auto* bank = PLGameplay::SimpleBank::Instance()) finalMoney = bank->Money();
    }
    for (const std::string& problem : audit.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(finalMoney, audit.rewards - audit.prices)
        << audit.rewardsCollected << " rewards worth " << audit.rewards << ", " << audit.upgradesBought
        << " upgrades costing " << audit.prices;
    EXPECT_EQ(audit.money, finalMoney) << "the last announced balance";
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    // The monkey did play: levels were won and paid, so the audit is not of an idle game.
    EXPECT_GE(audit.rewardsCollected, 1) << audit.levelsCompleted << " levels completed";
    std::printf(
        "monkey %u: %d started, %d soaped, %d cleaned, %d levels completed, %d rewards ($%lld), %d upgrades ($%lld), "
        "balance $%lld\n",
        GetParam(), audit.started, audit.soaped, audit.cleaned, audit.levelsCompleted, audit.rewardsCollected,
        static_cast<long long>(audit.rewards), audit.upgradesBought, static_cast<long long>(audit.prices),
        static_cast<long long>(finalMoney));
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
