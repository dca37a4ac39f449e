// Values the game itself never stores (a negative balance, a balance at the 64-bit limit, a
// level or an upgrade level below zero or far past reach) are brought into range at load, with
// a log line naming the key and the value, and the corrected value is what gets stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "core/savedata/Pelloc.h"
#include "economy/GameProgressManager.h"
#include "economy/SimpleBank.h"
#include "economy/UpgradeData.h"
#include "economy/UpgradeManager.h"
#include "platform/core/Log.h"

using PLGameplay::GameProgressManager;
using PLGameplay::SimpleBank;
using PLGameplay::UpgradeData;
using PLGameplay::UpgradeManager;

namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class LoadedValuesTest : public EconomyTest {};

TEST_F(LoadedValuesTest, MoneyOutsideItsRangeIsBroughtIntoIt) {
    struct Case {
        std::int64_t stored;
        std::int64_t loaded;
    };
    // Both limits are tested from each side: the largest loadable balance stays as it is, one more
    // is lowered to it, and -1 becomes 0 just as the smallest 64-bit value does.
    const std::vector<Case> cases = {
        {0, 0},
        {123456789012345, 123456789012345},
        {SimpleBank::MAX_LOADED_MONEY, SimpleBank::MAX_LOADED_MONEY},
        {-1, 0},
        {std::numeric_limits<std::int64_t>::min(), 0},
        {SimpleBank::MAX_LOADED_MONEY + 1, SimpleBank::MAX_LOADED_MONEY},
        {std::numeric_limits<std::int64_t>::max(), SimpleBank::MAX_LOADED_MONEY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored));
        PLCore::Pelloc::SetLong("simple_bank_money", c.stored);
        // Saves the planted value and drops the bank, so that the next Instance() has to load it
        // as a new run would.
        Restart();
        eng::LogCapture log;
        EXPECT_EQ(SimpleBank::Instance()->Money(), c.loaded);
        // The default of -7 matches none of the expected balances, so a missing entry cannot pass
        // for a corrected one.
        EXPECT_EQ(PLCore::Pelloc::GetLong("simple_bank_money", -7), c.loaded) << "the corrected value is stored";
        if (c.stored == c.loaded) {
            // A value in range must load without a line at any log level, not just without a
            // warning.
            EXPECT_EQ(log.Text(), "");
        } else {
            EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1) << log.Text();
            EXPECT_TRUE(log.Contains("\"simple_bank_money\" = " + std::to_string(c.stored))) << log.Text();
        }
        // Rewards added to the largest loadable balance do not wrap it.
        SimpleBank::Instance()->AddMoney(1000000);
        EXPECT_GT(SimpleBank::Instance()->Money(), 0);
    }
}

TEST_F(LoadedValuesTest, LevelOutsideItsRangeIsBroughtIntoIt) {
    const int max = GameProgressManager::MAX_LOADED_LEVEL;
    const std::vector<std::pair<int, int>> cases = {{0, 0},         {41, 41},
                                                    {max, max},     {-1, 0},
                                                    {-3, 0},        {std::numeric_limits<int>::min(), 0},
                                                    {max + 1, max}, {std::numeric_limits<int>::max(), max}};
    for (const auto& [stored, loaded] : cases) {
        SCOPED_TRACE(std::to_string(stored));
        PLCore::Pelloc::SetInt("progress_manager_level", stored);
        Restart();
        eng::LogCapture log;
        // This first call creates the manager and loads the level, so it must come before the look
        // at the store, which expects the corrected value to be there already.
        EXPECT_EQ(GameProgressManager::Level(), loaded);
        EXPECT_EQ(PLCore::Pelloc::GetInt("progress_manager_level", -7), loaded);
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), stored == loaded ? 0 : 1) << log.Text();
        if (stored != loaded) {
            EXPECT_TRUE(log.Contains("\"progress_manager_level\" = " + std::to_string(stored))) << log.Text();
        }
        GameProgressManager::Instance()->LevelCompleted();
        // The limit applies to loading only. Starting from the largest loadable level, one
        // completion goes to max + 1, and there is still room below the limit of int for that.
        EXPECT_EQ(GameProgressManager::Level(), loaded + 1) << "counting on never wraps";
    }
}

TEST_F(LoadedValuesTest, UpgradeLevelsOutsideTheirReachAreBroughtIntoIt) {
    // The game's spray curve: 60 * 1.45^level.
    UpgradeData spray;
    PLGameplay::UpgradeCost cost;
    cost.exponential = true;
    cost.initialValue = 60;
    cost.increaseValue = 1.45f;
    spray.SetUpgradeCostObject(cost);
    // A price that never grows: only the fixed cap bounds it.
    UpgradeData flat;
    PLGameplay::UpgradeCost flatCost;
    flatCost.initialValue = 10;
    flat.SetUpgradeCostObject(flatCost);

    // Plants both levels under the shared key with the upgrade's name as sub key, restarts, and
    // registers the data again. Registration is needed before a level can be judged, because the
    // reach of an upgrade follows from its price curve.
    auto load = [&](int sprayLevel, int flatLevel) {
        PLCore::Pelloc::SetInt("upgrade_manager_upgrade", sprayLevel, "upgrade_spray");
        PLCore::Pelloc::SetInt("upgrade_manager_upgrade", flatLevel, "flat");
        Restart();
        UpgradeManager* upgrades = UpgradeManager::Instance();
        upgrades->Register("upgrade_spray", &spray);
        upgrades->Register("flat", &flat);
        return upgrades;
    };
    {
        // Capture starts before the load here, so messages from the restart and from registration
        // count as well.
        eng::LogCapture log;
        // Both levels are within reach: level 12 of the spray curve costs only about 5,183, and
        // the flat price leaves just the fixed cap to respect.
        UpgradeManager* upgrades = load(12, 500);
        EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 12);
        EXPECT_EQ(upgrades->GetLevel("flat"), 500);
        EXPECT_EQ(log.Text(), "");
    }
    {
        eng::LogCapture log;
        UpgradeManager* upgrades = load(-3, -1);
        EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 0);
        EXPECT_EQ(upgrades->GetLevel("flat"), 0);
        // -1 asks for the price at the current level, now 0, which is 60. A level of -3 left as it
        // was would give 60 / 1.45^3, about 19.
        EXPECT_EQ(upgrades->GetCost("upgrade_spray", -1), 60) << "no reduced price from below zero";
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2) << log.Text();
        // The logged key is the joined form, with the sub key appended directly and no separator.
        EXPECT_TRUE(log.Contains("\"upgrade_manager_upgradeupgrade_spray\" = -3")) << log.Text();
        EXPECT_EQ(PLCore::Pelloc::GetInt("upgrade_manager_upgrade", -7, "upgrade_spray"), 0);
    }
    {
        eng::LogCapture log;
        UpgradeManager* upgrades = load(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
        const int level = upgrades->GetLevel("upgrade_spray");
        // The highest level a player can hold: its own price was payable, the next one is not.
        ASSERT_GT(level, 12);
        // The price at level n is what the step from n to n + 1 costs. Holding a level therefore
        // means that the price one below it was paid, which must fit the largest loadable balance,
        // while the price at the level itself must not.
        EXPECT_LE(spray.GetCost(level - 1), SimpleBank::MAX_LOADED_MONEY);
        EXPECT_GT(spray.GetCost(level), SimpleBank::MAX_LOADED_MONEY);
        EXPECT_EQ(upgrades->GetLevel("flat"), UpgradeManager::MAX_LOADED_UPGRADE_LEVEL);
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2) << log.Text();
        EXPECT_TRUE(log.Contains("= 2147483647")) << log.Text();
        // Upgrade itself does not stop at the reach used for loading, so the level goes one past
        // the corrected value.
        upgrades->Upgrade("upgrade_spray");
        EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), level + 1);
    }
}

TEST_F(LoadedValuesTest, OfflineStampFromTheFutureIsTakenAsNow) {
    // The clock gives milliseconds and the stamp is in seconds. Now is second 1,000,000, so a
    // stamp of 2,000,000 lies a million seconds ahead.
    UpgradeManager::SetUnixTimeSource([] { return std::int64_t{1000000} * 1000; });
    PLCore::Pelloc::SetInt("while_away_time_stamp", 2000000);
    Restart();
    UpgradeData earnings;
    // Starts before the manager exists, so the message is caught whichever step of its start-up
    // writes it.
    eng::LogCapture log;
    UpgradeManager* upgrades = UpgradeManager::Instance();
    upgrades->RegisterOfflineEarnings("offline_earnings", &earnings);
    upgrades->Configure(false);
    EXPECT_TRUE(log.Contains("\"while_away_time_stamp\" = 2000000")) << log.Text();
    // The time source is static, so it is reset for the tests that follow.
    UpgradeManager::SetUnixTimeSource({});
}

}  // namespace
