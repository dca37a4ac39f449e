// The game's own tuning, palettes, upgrades and levels under content/.
#include <set>
#include <string>

#include "FlowFixture.h"
#include "economy/UpgradeData.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/flow/LevelDataScriptable.h"
#include "gameplay/flow/ProjectPalette.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/content/Prefab.h"

namespace {

// The level test copies entries 0 to 2 into the scene by index and plays three rounds, so a path
// added here needs both of those extended.
const char* const kLevels[] = {"Levels/Level01", "Levels/Level02", "Levels/Level03"};

class GameContentTest : public FlowTest {
protected:
    // The FlowTest constructor runs first and points the content root at its test data; this body
    // moves the root to the game's content. That is early enough because the base scene is still
    // plain JSON, whose asset paths are resolved when it is loaded.
    GameContentTest() {
        eng::Resources::SetContentRoot(std::filesystem::path(LATHER_SOURCE_DIR) / "content");
        (void)SudsPool::StaticType();
    }
};

TEST_F(GameContentTest, TuningIsUsableAndSoapingTakesAboutThreeSeconds) {
    // Has to exist before the load, so that errors logged while the asset is read count towards
    // the zero expected at the end.
    eng::LogCapture log;
    auto* settings = eng::Resources::Load<LocalGameSettings>("Settings/LocalGameSettings");
    ASSERT_NE(settings, nullptr) << log.Text();
    EXPECT_TRUE(settings->Validate().empty());
    // In milliseconds: 2500 to 3500 passes.
    EXPECT_NEAR(settings->SuddingTotalTime, 3000.0f, 500.0f);
    EXPECT_GE(settings->GiveCoinEveryX, 2);
    EXPECT_LE(settings->GiveCoinEveryX, 10);
    EXPECT_GT(settings->TurnTableSpeed, 0.0f);
    EXPECT_GT(settings->FireRate, 0.0f);
    EXPECT_LT(settings->MinSudsSize, settings->MaxSudsSize);
    EXPECT_GT(settings->InitialRewardPerLevel, 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
}

TEST_F(GameContentTest, FourDistinctPalettes) {
    std::set<std::string> backgrounds;
    for (const char* name : {"BLUE", "ORANGE", "PINK", "GREEN"}) {
        auto* palette = eng::Resources::Load<ProjectPalette>(std::string("Palettes/") + name);
        ASSERT_NE(palette, nullptr) << name;
        const eng::Color c = palette->backgroundColour;
        // The key holds the background's r, g and b alone, so two palettes that share a background
        // collapse into one entry and leave 3 in the set, even if their floors differ.
        backgrounds.insert(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        EXPECT_NE(palette->floorColour, eng::Color::White()) << name;
    }
    EXPECT_EQ(backgrounds.size(), 4u);
}

TEST_F(GameContentTest, UpgradesGrowInEffectAndPriceAndTheFirstIsAffordableAfterALevel) {
    auto* settings = eng::Resources::Load<LocalGameSettings>("Settings/LocalGameSettings");
    // Loaded ahead of the loop because its level 0 value scales the first reward for both
    // upgrades.
    auto* coins = eng::Resources::Load<PLGameplay::UpgradeData>("Upgrades/upgrade_coins");
    ASSERT_NE(coins, nullptr);
    for (const char* path : {"Upgrades/upgrade_spray", "Upgrades/upgrade_coins"}) {
        auto* upgrade = eng::Resources::Load<PLGameplay::UpgradeData>(path);
        ASSERT_NE(upgrade, nullptr) << path;
        EXPECT_GT(upgrade->GetValue(0), 0.0f) << path;
        // Runs from 0 against 1 up to 9 against 10; an equal value or price fails as well.
        for (int level = 0; level < 10; ++level) {
            EXPECT_GT(upgrade->GetValue(level + 1), upgrade->GetValue(level)) << path << " " << level;
            EXPECT_GT(upgrade->GetCost(level + 1), upgrade->GetCost(level)) << path << " " << level;
        }
        // The cast drops the fraction: a reward of 50 with a multiplier of 1.25 gives 62.5, which
        // becomes 62, so a first price of 62 passes and 63 does not.
        const auto firstReward =
            static_cast<std::int64_t>(static_cast<float>(settings->InitialRewardPerLevel) * coins->GetValue(0));
        EXPECT_LE(upgrade->GetCost(0), firstReward) << path;
    }
}

TEST_F(GameContentTest, LevelsNameCleaningTargetsThatPlay) {
    const Json list = {kLevels[0], kLevels[1], kLevels[2]};
    // Fields hands out references into the fixture's JSON, so these edits have to come before
    // LoadScene writes it to disk.
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = list;
    // The fixture scene's own assets are the game's here.
    Fields("GameRoot", "GameManager")["m_localGameSettings"] = "Settings/LocalGameSettings";
    Fields("GameRoot", "GameManager")["m_sprayUpgrade"] = "Upgrades/upgrade_spray";
    Fields("GameRoot", "GameManager")["m_coinUpgrade"] = "Upgrades/upgrade_coins";
    Fields("CoinDispenser", "CoinDispenser")["m_coinTemplate"] = nullptr;
    Fields("Turntable", "Animator")["m_controller"] = nullptr;
    for (const char* path : kLevels) {
        auto* level = eng::Resources::Load<LevelDataScriptable>(path);
        ASSERT_NE(level, nullptr) << path;
        EXPECT_FALSE(level->LevelName.empty()) << path;
        EXPECT_GT(level->LevelPercentageCompletion, 0.5f) << path;
        EXPECT_LE(level->LevelPercentageCompletion, 1.0f) << path;
        ASSERT_NE(level->Target.Get(), nullptr) << path;
        EXPECT_NE(level->Target->Root()->GetComponent<CleaningTarget>(), nullptr) << path;
    }
    LoadScene();
    // Subscribed after the load but before the first frame, which is where the first target is
    // announced; any later and the count would trail i + 1.
    EventCounter loaded(GameplayEvents::ObjectLoadedEvent);
    for (int i = 0; i < 3; ++i) {
        Frame();
        CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
        ASSERT_NE(target, nullptr) << i;
        EXPECT_EQ(loaded.count, i + 1);
        // The look-at point lies within the object's height.
        const eng::Bounds bounds = target->GetMeshBounds();
        const float lookAtY = world->Find("CameraLookAt")->GetTransform().Position().y;
        EXPECT_GT(lookAtY, bounds.Min().y) << i;
        EXPECT_GT(target->GetNumSuds(), 100) << i;
        LevelManager::Instance()->LoadNextObject();
    }
}

}  // namespace
