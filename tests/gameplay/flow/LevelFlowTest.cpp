#include <limits>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "economy/UpgradeData.h"
#include "economy/UpgradeManager.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "platform/core/Transform.h"
#include "ui/ScreenManager.h"

namespace {

// The level names of the list as it stands, e.g. {"L0", "L1", "L0"}.
std::vector<std::string> Names(const LevelManager& levels) {
    std::vector<std::string> out;
    for (const auto& level : levels.LevelScriptables()) out.push_back(level ? level->Name() : "(none)");
    return out;
}

std::string ActiveTargetName() {
    CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
    return target ? target->GetGameObject().Name() : "(none)";
}

struct RepeatCase {
    int editedLevels;
    int repeatBuffer;
    int savedLevel;
    std::vector<std::string> list;  // after start-up
};

class LevelRepeatTest : public FlowTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(LevelRepeatTest, StartUpGrowsTheListToTheSavedLevelAndSpawnsIt) {
    const RepeatCase& c = GetParam();
    SaveLevel(c.savedLevel);
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = Levels(c.editedLevels);
    Fields("LevelFlow", "LevelManager")["m_levelRepeatBuffer"] = c.repeatBuffer;
    LoadScene();
    LevelManager* levels = LevelManager::Instance();
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(Names(*levels), c.list);
    const std::string expected = c.list[static_cast<size_t>(c.savedLevel)];
    EXPECT_EQ(levels->GetActiveLevelScriptable()->Name(), expected);
    EXPECT_EQ(ActiveTargetName(), "Target" + expected.substr(1));
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, LevelRepeatTest,
    ::testing::Values(
        RepeatCase{5, 1, 6, {"L0", "L1", "L2", "L3", "L4", "L4", "L4"}},
        RepeatCase{5, 2, 7, {"L0", "L1", "L2", "L3", "L4", "L3", "L4", "L3"}},
        RepeatCase{5, 3, 8, {"L0", "L1", "L2", "L3", "L4", "L2", "L3", "L4", "L2"}},
        // The last edited level: nothing is appended yet.
        RepeatCase{5, 2, 4, {"L0", "L1", "L2", "L3", "L4"}},
        RepeatCase{5, 2, 0, {"L0", "L1", "L2", "L3", "L4"}},
        // A buffer longer than the list repeats the first level.
        RepeatCase{2, 3, 3, {"L0", "L1", "L0", "L0"}}));

TEST_F(LevelRepeatTest, ContinuousPlayCyclesTheTailAndMatchesARestart) {
    Fields("LevelFlow", "LevelManager")["m_levelRepeatBuffer"] = 2;
    LoadScene();
    Frame();
    std::vector<std::string> played{LevelManager::Instance()->GetActiveLevelScriptable()->Name()};
    for (int i = 0; i < 8; ++i) {
        LevelManager::Instance()->LoadNextObject();
        Frame();
        played.push_back(LevelManager::Instance()->GetActiveLevelScriptable()->Name());
        // The list always holds one level beyond the current one.
        EXPECT_GE(LevelManager::Instance()->LevelScriptables().size(), played.size() + 1);
    }
    EXPECT_EQ(played, (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L3", "L4", "L3", "L4"}));
    EXPECT_EQ(PLCore::Pelloc::GetInt("progress_manager_level", -1), 8);
    EXPECT_EQ(ActiveTargetName(), "Target4");
}

TEST_F(FlowTest, SpawnsUnderTheTurntableAndAnnouncesAtTheEndOfThatFrame) {
    SceneObject("Turntable")["transform"] = {{"position", {2, 1, 0}}, {"rotation", {0, 90, 0}}};
    EventCounter loaded(GameplayEvents::ObjectLoadedEvent);
    LoadScene();
    CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetTransform().Parent(), &world->Find("Turntable")->GetTransform());
    // The template's local placement applies relative to the turntable.
    EXPECT_TRUE(eng::Vec3::Approximately(target->GetTransform().Position(), {2, 1.5f, 0}, 1e-4f));
    EXPECT_EQ(loaded.count, 0);
    Frame();
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(loaded.lastFrame, 1u);
    Frames(3);
    EXPECT_EQ(loaded.count, 1);
}

TEST_F(FlowTest, LoadNextObjectCountsTheLevelReplacesTheTargetAndAnnouncesIt) {
    LoadScene();
    Frame();
    EventCounter loaded(GameplayEvents::ObjectLoadedEvent);
    eng::Ref<CleaningTarget> first = LevelManager::Instance()->ActiveCleaningTarget();
    LevelManager::Instance()->LoadNextObject();
    EXPECT_EQ(PLGameplay::GameProgressManager::Level(), 1);
    EXPECT_EQ(PLCore::Pelloc::GetInt("progress_manager_level", -1), 1);
    EXPECT_EQ(ActiveTargetName(), "Target1");
    EXPECT_EQ(loaded.count, 0);
    Frame();
    EXPECT_FALSE(first);
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(world->Find("Turntable")->GetTransform().ChildCount(), 2);  // Particles and Target1
}

TEST_F(FlowTest, DisplayNameShowsTheLevelNumberAndTheUpperCasedName) {
    LoadScene();
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelDisplayName(), "LEVEL 1 : LEVEL 0 THING");
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevel(), 1);
    LevelManager::Instance()->LoadNextObject();
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelDisplayName(), "LEVEL 2 : LEVEL 1 THING");
}

TEST_F(FlowTest, DisplayNameOfARestartedLongGame) {
    SaveLevel(11);
    LoadScene();
    // Counter 11 with five levels and a buffer of 2: L3 L4 repeat from index 5, so 11 is L3.
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelDisplayName(), "LEVEL 12 : LEVEL 3 THING");
}

struct RewardCase {
    std::int64_t base;
    float upgradeValue;
    std::int64_t reward;
};

class RewardTest : public FlowTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardTest, RewardIsTheBaseTimesTheCoinUpgradeTruncated) {
    const RewardCase& c = GetParam();
    eng::Resources::Load<LocalGameSettings>("Settings/Tuning")->InitialRewardPerLevel = c.base;
    eng::Resources::Load<PLGameplay::UpgradeData>("Upgrades/Coins")
        ->SetUpgradeValueObject({false, false, c.upgradeValue, 0.0f});
    LoadScene();
    EXPECT_EQ(LevelManager::Instance()->GetTotalRewardForLevel(), c.reward);
}

INSTANTIATE_TEST_SUITE_P(Values, RewardTest,
                         ::testing::Values(RewardCase{100, 1.0f, 100}, RewardCase{100, 1.5f, 150},
                                           RewardCase{100, 1.234f, 123}, RewardCase{100, 1.999f, 199},
                                           RewardCase{0, 3.0f, 0}, RewardCase{7, 0.5f, 3},
                                           // Past the 64-bit range the reward saturates.
                                           RewardCase{std::numeric_limits<std::int64_t>::max(), 4.0f,
                                                      std::numeric_limits<std::int64_t>::max()}));

TEST_F(FlowTest, RewardFollowsTheCoinUpgradeLevel) {
    LoadScene();
    EXPECT_EQ(LevelManager::Instance()->GetTotalRewardForLevel(), 100);
    PLGameplay::UpgradeManager::Instance()->Upgrade("upgrade_coins");
    EXPECT_EQ(LevelManager::Instance()->GetTotalRewardForLevel(), 150);
}

TEST_F(FlowTest, GameRootRegistersBothUpgradesAndShowsTheStartScreen) {
    LoadScene();
    auto* upgrades = PLGameplay::UpgradeManager::Instance();
    EXPECT_EQ(upgrades->GetName("upgrade_spray"), "Spray");
    EXPECT_EQ(upgrades->GetName("upgrade_coins"), "Coins");
    UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetTransform().Parent(), &world->Find("Canvas")->GetTransform());
    EXPECT_EQ(UI::ScreenManager::Instance()->GetScreenStackCount(), 1);
}

TEST_F(FlowTest, DesignArenaRegistersNothingAndShowsNoScreenButStillSpawns) {
    Fields("GameRoot", "GameManager")["DesignArena"] = true;
    LoadScene();
    EXPECT_THROW(PLGameplay::UpgradeManager::Instance()->GetName("upgrade_spray"), std::out_of_range);
    EXPECT_EQ(UI::ScreenManager::Instance()->GetScreenStackCount(), 0);
    EXPECT_EQ(ActiveTargetName(), "Target0");
}

// Records which screen was up when LevelComplete went out.
struct ScreenAtLevelComplete {
    ScreenAtLevelComplete() { GameplayEvents::LevelComplete.Subscribe<&ScreenAtLevelComplete::Hit>(this); }
    ~ScreenAtLevelComplete() { GameplayEvents::LevelComplete.Unsubscribe<&ScreenAtLevelComplete::Hit>(this); }
    void Hit() {
        ++count;
        UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        name = screen ? screen->GetGameObject().Name() : "(none)";
    }
    int count = 0;
    std::string name;
};

TEST_F(FlowTest, FullyCleanedPutsUpTheLevelCompleteScreenBeforeAnnouncingTheEnd) {
    LoadScene();
    Frame();
    ScreenAtLevelComplete seen;
    LevelManager::Instance()->ObjectFullyCleaned();
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.name.rfind("LevelCompleteScreen", 0), 0u) << seen.name;
    EXPECT_EQ(UI::ScreenManager::Instance()->GetScreenStackCount(), 1);
}

struct ContentErrorCase {
    const char* name;
    int levels;
    int buffer;
    const char* message;
};

class LevelContentTest : public FlowTest, public ::testing::WithParamInterface<ContentErrorCase> {};

TEST_P(LevelContentTest, IsReportedAtLoadWithTheFileAndFieldAndPlayGoesOnSafely) {
    const ContentErrorCase& c = GetParam();
    SaveLevel(3);
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = Levels(c.levels);
    Fields("LevelFlow", "LevelManager")["m_levelRepeatBuffer"] = c.buffer;
    eng::LogCapture log;
    LoadScene();
    Frame();  // reported before the first frame's updates
    EXPECT_TRUE(log.Contains(std::string("FlowScene.json: /LevelFlow: ") + c.message)) << log.Text();
    LevelManager* levels = LevelManager::Instance();
    EXPECT_FALSE(levels->ContentValid());
    EXPECT_EQ(levels->GetActiveLevelScriptable(), nullptr);
    EXPECT_EQ(levels->ActiveCleaningTarget(), nullptr);
    // Nothing further divides, indexes or spawns.
    levels->LoadNextObject();
    Frames(3);
    EXPECT_EQ(levels->ActiveCleaningTarget(), nullptr);
    EXPECT_EQ(levels->GetCurrentLevelDisplayName(), "LEVEL 5 : ");
    EXPECT_EQ(levels->GetTotalRewardForLevel(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LevelContentTest,
    ::testing::Values(ContentErrorCase{"EmptyList", 0, 2, "m_levelScriptables: must hold at least one level"},
                      ContentErrorCase{"ZeroBuffer", 5, 0, "m_levelRepeatBuffer: must be at least 1, got 0"},
                      ContentErrorCase{"NegativeBuffer", 5, -2, "m_levelRepeatBuffer: must be at least 1, got -2"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FlowTest, AMissingLevelEntryIsReportedByIndex) {
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = {"Levels/L0", nullptr};
    eng::LogCapture log;
    LoadScene();
    Frame();  // reported before the first frame's updates
    EXPECT_TRUE(log.Contains("/LevelFlow: m_levelScriptables[1]: empty entry")) << log.Text();
    EXPECT_EQ(LevelManager::Instance()->ActiveCleaningTarget(), nullptr);
}

TEST_F(FlowTest, TuningThatWouldDivideByZeroIsReportedAtLoad) {
    auto* tuning = eng::Resources::Load<LocalGameSettings>("Settings/Tuning");
    tuning->SuddingTotalTime = 0;
    tuning->GiveCoinEveryX = 0;
    eng::LogCapture log;
    LoadScene();
    Frame();  // reported before the first frame's updates
    EXPECT_TRUE(log.Contains("Settings/Tuning.json: SuddingTotalTime: must be above 0")) << log.Text();
    EXPECT_TRUE(log.Contains("Settings/Tuning.json: GiveCoinEveryX: must be at least 1")) << log.Text();
}

}  // namespace
