/*
 * Tests upgrades from the bottom up: price and value curves on bare UpgradeData, data loaded from
 * files, the math helpers, then the manager and the earnings paid for time away. The manager joins
 * a registered curve with a level kept in the persistent store, and -1 as a level asks for the
 * current one. Offline earnings add a clock, a stamp written on pause and a popup service, which
 * the fixtures replace with fakes. The clock, the service and the upgrade event are static, so a
 * test that sets them must also reset them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "EconomyFixture.h"
#include "core/savedata/Pelloc.h"
#include "economy/MathHelper.h"
#include "economy/ProjectUpgrades.h"
#include "economy/UpgradeData.h"
#include "economy/UpgradeManager.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"

using PLGameplay::UpgradeCost;
using PLGameplay::UpgradeData;
using PLGameplay::UpgradeManager;
using PLGameplay::UpgradeValue;

namespace {

// Neither flag set means a linear curve. The same holds for the value helper below, whose initial
// value is a float instead of a 64-bit integer.
UpgradeCost Cost(bool exponential, bool quadratic, std::int64_t initial, float increase) {
    return UpgradeCost{exponential, quadratic, initial, increase};
}
UpgradeValue Value(bool exponential, bool quadratic, float initial, float increase) {
    return UpgradeValue{exponential, quadratic, initial, increase};
}

// ---- curves ----

TEST(UpgradeCurveTest, PricesPerCurveAtLevelsZeroToFour) {
    struct Case {
        const char* name;
        UpgradeCost cost;
        std::vector<std::int64_t> prices;
    };
    // Exponential is initial * increase^level with the fraction dropped: 100 * 1.5^3 = 337.5 gives
    // 337. Quadratic is initial + increase * level^2, cut after the product: 7 + 0.5 * 9 = 11.5
    // gives 11. Linear cuts the step before multiplying, so 2.5 counts as 2 and level 4 costs 108,
    // not 110.
    const Case cases[] = {
        {"exponential", Cost(true, false, 100, 1.5f), {100, 150, 225, 337, 506}},
        {"quadratic", Cost(false, true, 100, 10.0f), {100, 110, 140, 190, 260}},
        {"linear drops the fraction", Cost(false, false, 100, 2.5f), {100, 102, 104, 106, 108}},
        {"exponential wins over quadratic", Cost(true, true, 100, 1.5f), {100, 150, 225, 337, 506}},
        {"quadratic with a fractional step", Cost(false, true, 7, 0.5f), {7, 7, 9, 11, 15}},
        // Above 2^24 the exponential price passes through single precision.
        {"exponential, large initial",
         Cost(true, false, 16'777'217, 1.0f),
         {16'777'216, 16'777'216, 16'777'216, 16'777'216, 16'777'216}},
        {"linear keeps 64-bit initial prices exact",
         Cost(false, false, 16'777'217, 1.0f),
         {16'777'217, 16'777'218, 16'777'219, 16'777'220, 16'777'221}},
    };
    for (const Case& c : cases) {
        UpgradeData data;
        data.SetUpgradeCostObject(c.cost);
        std::vector<std::int64_t> got;
        for (int level = 0; level < 5; ++level) got.push_back(data.GetCost(level));
        EXPECT_EQ(got, c.prices) << c.name;
    }
}

TEST(UpgradeCurveTest, ValuesPerCurve) {
    struct Case {
        const char* name;
        UpgradeValue value;
        int level;
        float expected;
    };
    // Values follow the same three shapes but keep their fractions: quadratic 2 + 0.5 * 9 = 6.5,
    // linear 1.5 + 4 * 0.25 = 2.5. The long constant for 1.1 squared is the float result written
    // out, which the exact comparison needs.
    const Case cases[] = {
        {"exponential at 0", Value(true, false, 1.0f, 1.1f), 0, 1.0f},
        {"exponential at 1", Value(true, false, 1.0f, 1.1f), 1, 1.1f},
        {"exponential at 2", Value(true, false, 1.0f, 1.1f), 2, 1.21000003814697265625f},
        {"quadratic at 3", Value(false, true, 2.0f, 0.5f), 3, 6.5f},
        {"linear at 0", Value(false, false, 1.5f, 0.25f), 0, 1.5f},
        {"linear at 4", Value(false, false, 1.5f, 0.25f), 4, 2.5f},
        {"both flags: exponential", Value(true, true, 2.0f, 3.0f), 2, 18.0f},
    };
    for (const Case& c : cases) {
        UpgradeData data;
        data.SetUpgradeValueObject(c.value);
        EXPECT_EQ(data.GetValue(c.level), c.expected) << c.name;  // exact, single precision
    }
}

TEST(UpgradeCurveTest, PricesThatLeaveTheRangeSaturateInsteadOfWrapping) {
    UpgradeData data;
    data.SetUpgradeCostObject(Cost(true, false, 100, 10.0f));
    // 100 * 10^40 is beyond the range of a float, and converting infinity to an integer is
    // undefined in C++, so the price has to be capped before the conversion.
    EXPECT_EQ(data.GetCost(40), std::numeric_limits<std::int64_t>::max());  // pow overflows to infinity
    data.SetUpgradeCostObject(Cost(false, false, 0, 1000.0f));
    // The linear increase is limited to 32 bits separately: 3,000,000 * 1000 = 3,000,000,000 is
    // cut to 2,147,483,647.
    EXPECT_EQ(data.GetCost(3'000'000), std::numeric_limits<std::int32_t>::max());
    data.SetUpgradeCostObject(Cost(false, false, 5, 3e9f));  // a step beyond 32 bits
    // The step is cut to the 32-bit maximum and then added in 64 bits, so the initial 5 still
    // counts and the sum is 2,147,483,652.
    EXPECT_EQ(data.GetCost(1), 5 + std::int64_t{std::numeric_limits<std::int32_t>::max()});
}

TEST(UpgradeCurveTest, FormattedPriceAndValue) {
    UpgradeData data;
    // The first checks pin the defaults of fresh data: the placeholder name, a dollar sign before
    // the price and an s after the value.
    EXPECT_EQ(data.GetName(), "override me");
    data.SetUpgradeCostObject(Cost(false, false, 1234, 1000.0f));
    data.SetUpgradeValueObject(Value(false, false, 1.5f, 0.25f));
    EXPECT_EQ(data.GetCostFormatted(0, "#,##0"), "$1,234");
    // 1234 + 1000 * 1000 = 1,001,234, which also shows two separators in one price.
    EXPECT_EQ(data.GetCostFormatted(1000, "#,##0"), "$1,001,234");
    EXPECT_EQ(data.GetValueFormatted(0), "1.5s");
    EXPECT_EQ(data.GetValueFormatted(1), "1.75s");
    data.SetCostFormatString("{0} coins");
    data.SetBenefitFormatString("x{0:0.0}");
    data.SetName("Coins");
    EXPECT_EQ(data.GetCostFormatted(0, "#,##0"), "1,234 coins");
    // 1.75 is an exact tie at one decimal and rounds away from zero to 1.8.
    EXPECT_EQ(data.GetValueFormatted(1), "x1.8");
    EXPECT_EQ(data.GetName(), "Coins");
}

// A content directory of its own with two upgrade files, restored on the way out.
struct TempContent {
    // Both path members are initialised before this body runs, although they are declared further
    // down. The previous root is therefore read before it is replaced.
    TempContent() {
        std::filesystem::create_directories(root / "Resources" / "Upgrades");
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before anything loads it.
        std::ofstream(root / "Resources" / "Upgrades" / "Spray.json")
            << R"({"asset": "PLGameplay::UpgradeData", "fields": {
            "m_name": "Wider spray", "m_benefitFormat": "{0:0.00}m",
            "m_cost": {"exponential": true, "quadratic": false, "initialValue": 100, "increaseValue": 1.5},
            "m_value": {"exponential": false, "quadratic": true, "initialValue": 1, "increaseValue": 0.25}}})";
        // Valid JSON with text where a number belongs, so the failure is in the field and not in
        // the parsing.
        std::ofstream(root / "Resources" / "Upgrades" / "Bad.json")
            << R"({"asset": "PLGameplay::UpgradeData", "fields": {"m_cost": {"initialValue": "lots"}}})";
        eng::Resources::SetContentRoot(root);
    }
    ~TempContent() {
        // The old root is put back first, so the loader never points at a directory that has been
        // removed.
        eng::Resources::SetContentRoot(previous);
        std::filesystem::remove_all(root);
    }
    const std::filesystem::path previous = eng::Resources::ContentRoot();
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("lather_economy_" + std::to_string(::getpid()));
};

TEST(UpgradeCurveTest, DataAssetLoadsFromItsFile) {
    TempContent content;
    auto* data = eng::Resources::Load<UpgradeData>("Upgrades/Spray");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetName(), "Wider spray");
    EXPECT_EQ(data->Name(), "Spray");  // the asset's own name stays the file name
    EXPECT_EQ(data->GetCost(3), 337);
    // The file's own format and its quadratic value meet here: 1 + 0.25 * 2^2 = 2, shown with two
    // decimals.
    EXPECT_EQ(data->GetValueFormatted(2), "2.00m");
    EXPECT_EQ(data->GetCostFormatted(4, "#,##0"), "$506");  // the default format is kept

    eng::LogCapture log;
    // The load is made only for its message, which must name the field that could not be read.
    eng::Resources::Load<UpgradeData>("Upgrades/Bad");
    EXPECT_TRUE(log.Contains("initialValue")) << "a bad field is reported by name";
}

TEST(MathHelperTest, MapsAndPowers) {
    using PLGameplay::MathHelper;
    EXPECT_FLOAT_EQ(MathHelper::MapFloatUnclamped(5, 0, 10, 100, 200), 150);
    EXPECT_FLOAT_EQ(MathHelper::MapFloatUnclamped(20, 0, 10, 100, 200), 300);
    EXPECT_FLOAT_EQ(MathHelper::MapFloatClamped(20, 0, 10, 100, 200), 200);
    EXPECT_FLOAT_EQ(MathHelper::MapFloatClamped(-5, 0, 10, 100, 200), 100);
    // A reversed output range: the lower bound is tested first.
    EXPECT_FLOAT_EQ(MathHelper::MapFloatClamped(5, 0, 10, 200, 100), 200);
    EXPECT_EQ(MathHelper::LongPower(7, 0), 1);
    EXPECT_EQ(MathHelper::LongPower(-3, 3), -27);
    EXPECT_EQ(MathHelper::LongPower(10, 18), 1'000'000'000'000'000'000);
    EXPECT_EQ(MathHelper::LongPower(2, 64), 0);  // past the range: wraps
    // The exponent is about 1.8 * 10^19, so a loop with one multiplication per unit would not
    // finish. This case holds the helper to a method with far fewer steps.
    EXPECT_EQ(MathHelper::LongPower(1, std::numeric_limits<std::uint64_t>::max()), 1);
}

// ---- the manager ----

struct UpgradeListener {
    std::vector<std::string> names;
    std::vector<int> storedLevels;
    // Reads the store from inside the event, with the upgrade's name as sub key, which proves that
    // the new level is written before listeners hear of it.
    void OnUpgraded(const std::string& name) {
        names.push_back(name);
        storedLevels.push_back(PLCore::Pelloc::GetInt("upgrade_manager_upgrade", -1, name));
    }
};

class UpgradeManagerTest : public EconomyTest {
protected:
    // The curves are chosen to be told apart easily: spray costs 100, 150, 225 and coins cost 50,
    // 60, 90 at levels 0 to 2.
    UpgradeManagerTest() {
        spray.SetUpgradeCostObject(Cost(true, false, 100, 1.5f));
        spray.SetUpgradeValueObject(Value(false, false, 1.0f, 0.5f));
        spray.SetName("Spray");
        coins.SetUpgradeCostObject(Cost(false, true, 50, 10.0f));
        coins.SetUpgradeValueObject(Value(true, false, 1.0f, 1.1f));
        coins.SetBenefitFormatString("x{0}");
        UpgradeManager::UpgradeUpgraded.Subscribe<&UpgradeListener::OnUpgraded>(&listener);
    }
    // The event is static and holds a pointer to this fixture's listener, so it is emptied before
    // the listener goes.
    ~UpgradeManagerTest() override { UpgradeManager::UpgradeUpgraded.Clear(); }

    // Also serves after a restart: a new manager knows no upgrades until they are registered
    // again, whereas their levels are in the store.
    UpgradeManager* RegisterBoth() {
        UpgradeManager* upgrades = UpgradeManager::Instance();
        upgrades->Register(ProjectUpgrades::UPGRADE_SPRAY, &spray);
        upgrades->Register(ProjectUpgrades::UPGRADE_COINS, &coins);
        return upgrades;
    }

    UpgradeData spray, coins;
    UpgradeListener listener;
};

TEST_F(UpgradeManagerTest, NewUpgradesStartAtLevelZero) {
    UpgradeManager* upgrades = RegisterBoth();
    EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 0);
    EXPECT_EQ(upgrades->GetCost("upgrade_spray", -1), 100);
    EXPECT_FLOAT_EQ(upgrades->GetValue("upgrade_spray", -1), 1.0f);
    EXPECT_EQ(upgrades->GetCostFormatted("upgrade_coins", -1), "$50");
    // 1.1 squared is slightly above 1.21 as a float; the general form with 7 significant digits
    // hides that.
    EXPECT_EQ(upgrades->GetValueFormatted("upgrade_coins", 2), "x1.21");
    EXPECT_EQ(upgrades->GetName("upgrade_spray"), "Spray");
    EXPECT_FALSE(upgrades->Localised());
}

TEST_F(UpgradeManagerTest, UpgradeStoresTheLevelUnderTheNameThenAnnouncesIt) {
    UpgradeManager* upgrades = RegisterBoth();
    upgrades->Upgrade("upgrade_spray");
    upgrades->Upgrade("upgrade_spray");
    upgrades->Upgrade("upgrade_coins");
    EXPECT_EQ(listener.names, (std::vector<std::string>{"upgrade_spray", "upgrade_spray", "upgrade_coins"}));
    EXPECT_EQ(listener.storedLevels, (std::vector<int>{1, 2, 1}));

    EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 2);
    // Asking with -1 and asking with the level itself must agree: 100 * 1.5^2 = 225.
    EXPECT_EQ(upgrades->GetCost("upgrade_spray", -1), upgrades->GetCost("upgrade_spray", 2));
    EXPECT_EQ(upgrades->GetCost("upgrade_spray", -1), 225);
    EXPECT_EQ(upgrades->GetCost("upgrade_coins", -1), 60);
    EXPECT_FLOAT_EQ(upgrades->GetValue("upgrade_spray", -1), 2.0f);
    EXPECT_FLOAT_EQ(upgrades->GetValue("upgrade_spray", 0), 1.0f);  // an explicit level is used as given

    // The store joins key and sub key: one entry per upgrade in the gameplay bucket.
    const PLCore::BucketBase* bucket = store->GetBucketForKey("upgrade_manager_upgrade");
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->GetBucketKey(), "BUCKET_GAMEPLAYSUBMODULE");
    EXPECT_NE(bucket->FindValue("upgrade_manager_upgradeupgrade_spray"), nullptr);
    EXPECT_NE(bucket->FindValue("upgrade_manager_upgradeupgrade_coins"), nullptr);

    Restart();
    UpgradeManager* again = UpgradeManager::Instance();
    // Registered the other way round than before, since levels are found by name and not by
    // position.
    again->Register(ProjectUpgrades::UPGRADE_COINS, &coins);  // order does not matter
    again->Register(ProjectUpgrades::UPGRADE_SPRAY, &spray);
    EXPECT_EQ(again->GetLevel("upgrade_spray"), 2);
    EXPECT_EQ(again->GetLevel("upgrade_coins"), 1);
}

TEST_F(UpgradeManagerTest, RegisteredDataStaysLoadedWhileUnusedAssetsAreDropped) {
    TempContent content;
    UpgradeManager* upgrades = UpgradeManager::Instance();
    // The registration is the only thing that refers to this asset afterwards, so surviving the
    // cleanup shows that the manager itself keeps it loaded.
    upgrades->Register("spray_from_file", eng::Resources::Load<UpgradeData>("Upgrades/Spray"));
    // A file with a bad field still yields an object. The Ref does not keep it loaded and turns
    // empty once the asset is dropped, so it can serve as the probe here.
    eng::Ref<UpgradeData> unregistered = eng::Resources::Load<UpgradeData>("Upgrades/Bad");
    ASSERT_TRUE(unregistered);
    eng::Resources::UnloadUnused();
    EXPECT_FALSE(unregistered);
    EXPECT_EQ(upgrades->GetName("spray_from_file"), "Wider spray");
    EXPECT_EQ(upgrades->GetCost("spray_from_file", -1), 100);
}

// Names are unique across ordinary and offline registration and are compared with case. A refused
// registration leaves nothing behind, so upgrade_none stays unknown, and a failed Upgrade raises
// no event.
TEST_F(UpgradeManagerTest, UnknownAndDuplicateNamesAreErrors) {
    UpgradeManager* upgrades = RegisterBoth();
    EXPECT_THROW(upgrades->Register("upgrade_spray", &coins), std::invalid_argument);
    EXPECT_THROW(upgrades->RegisterOfflineEarnings("upgrade_coins", &coins), std::invalid_argument);
    EXPECT_THROW(upgrades->Register("upgrade_none", nullptr), std::invalid_argument);
    EXPECT_EQ(upgrades->GetName("upgrade_spray"), "Spray");  // the first registration stands
    EXPECT_THROW(upgrades->GetLevel("upgrade_Spray"), std::out_of_range);
    EXPECT_THROW(upgrades->GetCost("nothing", -1), std::out_of_range);
    EXPECT_THROW(upgrades->GetValue("nothing", -1), std::out_of_range);
    EXPECT_THROW(upgrades->GetCostFormatted("nothing", -1), std::out_of_range);
    EXPECT_THROW(upgrades->GetValueFormatted("nothing", -1), std::out_of_range);
    EXPECT_THROW(upgrades->GetName("nothing"), std::out_of_range);
    EXPECT_THROW(upgrades->Upgrade("nothing"), std::out_of_range);
    EXPECT_THROW(upgrades->GetLevel("upgrade_none"), std::out_of_range);
    EXPECT_TRUE(listener.names.empty());

    // Offline earnings stay off after the failed registration: a resume long after a pause shows nothing.
    std::int64_t now = 1'700'000'000'000;
    // The source refers to the local variable, so it must be reset before this test returns, as
    // the last line does.
    UpgradeManager::SetUnixTimeSource([&] { return now; });
    upgrades->Configure(false);
    world->SendApplicationPause(true);
    now += 3'600'000;
    eng::LogCapture log;
    world->SendApplicationPause(false);
    // No popup service is set in this fixture, and trying to show a popup without one logs an
    // error. No error after an hour away therefore means that the check never got as far as a
    // popup.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    UpgradeManager::SetUnixTimeSource({});
}

// ---- offline earnings ----

struct FakePopUp : PLGameplay::IOfflineEarningsPopUp {
    std::vector<std::pair<int, float>> configured;
    void Configure(int time, float earningsPerMinute) override { configured.emplace_back(time, earningsPerMinute); }
};

// The flag stays set until a test clears it, which stands for the player closing the popup. The
// returned popup is a member, so the pointer is valid as long as the service.
struct FakePopUpService : PLGameplay::IOfflineEarningsPopUpService {
    bool showing = false;
    std::vector<std::string> shownPaths;
    FakePopUp popup;
    bool IsShowing() const override { return showing; }
    PLGameplay::IOfflineEarningsPopUp* Show(const std::string& templatePath) override {
        shownPaths.push_back(templatePath);
        showing = true;  // as the popup sets its flag at creation
        return &popup;
    }
};

class OfflineEarningsTest : public UpgradeManagerTest {
protected:
    OfflineEarningsTest() {
        offline.SetUpgradeValueObject(Value(false, false, 10.9f, 1.0f));
        offline.SetUpgradeCostObject(Cost(false, false, 500, 250.0f));
        // Both hooks are static and refer to members of this fixture. The destructor takes them
        // back before those members are destroyed.
        UpgradeManager::SetUnixTimeSource([this] { return nowMs; });
        UpgradeManager::SetOfflineEarningsPopUpService(&service);
    }
    ~OfflineEarningsTest() override {
        UpgradeManager::SetUnixTimeSource({});
        UpgradeManager::SetOfflineEarningsPopUpService(nullptr);
    }

    UpgradeManager* StartWithOfflineEarnings() {
        UpgradeManager* upgrades = RegisterBoth();
        // Must come before Configure, which performs the cold-start check and needs to know by
        // then which upgrade sets the rate.
        upgrades->RegisterOfflineEarnings(ProjectUpgrades::OFFLINE_EARNINGS, &offline);
        upgrades->Configure(true);
        return upgrades;
    }
    // Pause, `seconds` pass, resume.
    void AwayFor(double seconds) {
        world->SendApplicationPause(true);
        nowMs += static_cast<std::int64_t>(seconds * 1000.0);
        world->SendApplicationPause(false);
    }

    // The extra 250 ms make rounding visible: pausing here and resuming 60.7 s later gives 60
    // whole seconds, not 61.
    std::int64_t nowMs = 1'700'000'000'250;  // not on a whole second
    UpgradeData offline;
    FakePopUpService service;
};

TEST_F(OfflineEarningsTest, TimeAwayIsPaidAboveTheFloorUpToTheCap) {
    struct Case {
        double away;
        int paidSeconds;  // 0: no popup
    };
    // The floor is strict, so 60 s pays nothing and 61 s pays in full, all 61 of them. From 7200 s
    // on the time is held at two hours. The negative case is a clock set back during the pause,
    // which must not pay.
    const Case cases[] = {{0, 0},     {59, 0},      {60, 0},      {60.7, 0},        {61, 61},
                          {119, 119}, {7200, 7200}, {7201, 7200}, {3 * 3600, 7200}, {-120, 0}};
    UpgradeManager* upgrades = StartWithOfflineEarnings();
    EXPECT_TRUE(upgrades->Localised());
    for (const Case& c : cases) {
        // The fake is emptied for each case. A flag left set would suppress the next popup and
        // look like an unpaid absence.
        service.popup.configured.clear();
        service.shownPaths.clear();
        service.showing = false;
        AwayFor(c.away);
        if (c.paidSeconds == 0) {
            EXPECT_TRUE(service.shownPaths.empty()) << c.away << " s away";
        } else {
            ASSERT_EQ(service.shownPaths, std::vector<std::string>{"Prefabs/Popups/OfflineEarningsPopUp"}) << c.away;
            ASSERT_EQ(service.popup.configured.size(), 1u);
            EXPECT_EQ(service.popup.configured[0].first, c.paidSeconds) << c.away << " s away";
            EXPECT_FLOAT_EQ(service.popup.configured[0].second, 10.9f);
        }
    }
}

TEST_F(OfflineEarningsTest, OnePopUpAtATime) {
    StartWithOfflineEarnings();
    AwayFor(600);
    // While a popup is showing, a further resume asks for none, so the count stays at 1.
    AwayFor(600);  // the first one is still open
    EXPECT_EQ(service.shownPaths.size(), 1u);
    service.showing = false;  // collected
    AwayFor(600);
    EXPECT_EQ(service.shownPaths.size(), 2u);
}

TEST_F(OfflineEarningsTest, RateIsTheDesignatedUpgradesCurrentValue) {
    UpgradeManager* upgrades = StartWithOfflineEarnings();
    upgrades->Upgrade(ProjectUpgrades::OFFLINE_EARNINGS);  // an ordinary upgrade besides
    // One level up on both linear curves: the price is 500 + 250 = 750, and the rate below is 10.9
    // + 1 = 11.9.
    EXPECT_EQ(upgrades->GetCost(ProjectUpgrades::OFFLINE_EARNINGS, -1), 750);
    AwayFor(300);
    ASSERT_EQ(service.popup.configured.size(), 1u);
    EXPECT_FLOAT_EQ(service.popup.configured[0].second, 11.9f);
}

TEST_F(OfflineEarningsTest, NothingHappensBeforeConfigure) {
    UpgradeManager* upgrades = RegisterBoth();
    upgrades->RegisterOfflineEarnings(ProjectUpgrades::OFFLINE_EARNINGS, &offline);
    // Registration alone does not make the manager react to pausing: no stamp is written, so there
    // is nothing to measure on resume either.
    AwayFor(600);
    EXPECT_TRUE(service.shownPaths.empty());
    EXPECT_EQ(PLCore::Pelloc::GetInt("while_away_time_stamp", -1), -1);
}

TEST_F(OfflineEarningsTest, NoStampMeansNoTimeAway) {
    StartWithOfflineEarnings();  // the cold-start check finds no stamp
    // A resume without a pause before it finds no stamp. Treating a missing stamp as 0 would count
    // decades and pay the full cap.
    world->SendApplicationPause(false);
    EXPECT_TRUE(service.shownPaths.empty());
}

TEST_F(OfflineEarningsTest, StampIsWholeUnixSecondsWrittenOnPauseOnly) {
    StartWithOfflineEarnings();
    world->SendApplicationPause(true);
    // 1,700,000,000,250 ms become 1,700,000,000 s, with the quarter second dropped.
    EXPECT_EQ(PLCore::Pelloc::GetInt("while_away_time_stamp", -1), 1'700'000'000);
    // 5,000 s, well above the floor, so the resume does go through the popup path and still leaves
    // the stamp alone.
    nowMs += 5'000'000;
    world->SendApplicationPause(false);  // shows the popup; the stamp stays
    EXPECT_EQ(service.shownPaths.size(), 1u);
    EXPECT_EQ(PLCore::Pelloc::GetInt("while_away_time_stamp", -1), 1'700'000'000);
}

TEST_F(OfflineEarningsTest, ColdStartChecksFromTheLastPause) {
    StartWithOfflineEarnings();
    world->SendApplicationPause(true);
    // The pause stamp is carried over by the store. The fake clock and the popup service are
    // static, so they stay in place across the restart.
    Restart();
    nowMs += 90'000;
    // Configure now finds the stamp from before the restart and shows the popup without any resume
    // event. The first start had no stamp, so this is the only popup.
    StartWithOfflineEarnings();
    ASSERT_EQ(service.popup.configured.size(), 1u);
    EXPECT_EQ(service.popup.configured[0].first, 90);
}

TEST_F(OfflineEarningsTest, PauseStampIsWrittenWithoutAnOfflineUpgradeButNothingIsChecked) {
    UpgradeManager* upgrades = RegisterBoth();
    // Configuring is enough for the stamp to be written on pause, but without a designated upgrade
    // there is no rate, so the resume shows nothing.
    upgrades->Configure(false);
    AwayFor(600);
    EXPECT_EQ(PLCore::Pelloc::GetInt("while_away_time_stamp", -1), 1'700'000'000);
    EXPECT_TRUE(service.shownPaths.empty());
}

TEST_F(OfflineEarningsTest, MissingPopUpServiceIsReported) {
    // Takes away the service the fixture has set, while the upgrade stays registered, so the
    // resume gets as far as needing a popup.
    UpgradeManager::SetOfflineEarningsPopUpService(nullptr);
    StartWithOfflineEarnings();
    eng::LogCapture log;
    AwayFor(600);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
}

TEST(OfflineEarningsPayTest, PaysWholeMinutesTimesTheWholeRate) {
    struct Case {
        int time;
        float rate;
        int amount;
        const char* text;
    };
    // Minutes and rate are both cut to whole numbers before they are multiplied: 119 s at 10.9 is
    // 1 * 10 = 10, not 21. In the same way 7200 s at 102.9 is 120 * 102 = 12,240, and a rate below
    // 1 pays nothing. The last case would be 120,000,000,000 and is held at the largest int.
    const Case cases[] = {
        {119, 10.9f, 10, "$10"},
        {7200, 5.0f, 600, "$600"},
        {61, 0.99f, 0, "$0"},
        {7200, 102.9f, 12240, "$12,240"},
        {7200, 1e9f, std::numeric_limits<int>::max(), "$2,147,483,647"},  // saturates, never negative
    };
    for (const Case& c : cases) {
        const int amount = PLGameplay::OfflineEarningsAmount(c.time, c.rate);
        EXPECT_EQ(amount, c.amount) << c.time << " s at " << c.rate;
        EXPECT_EQ(PLGameplay::OfflineEarningsAmountText(amount), c.text);
    }
    EXPECT_EQ(PLGameplay::OfflineEarningsAmountText(12345), "$12,345");
}

}  // namespace
