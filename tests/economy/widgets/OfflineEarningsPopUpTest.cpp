// The offline-earnings popup: its pay rule and label, and the upgrade manager's offline path
// end to end through the real template (the game designates no offline-earnings upgrade, so
// these tests register one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/savedata/BucketBase.h"
#include "core/startup/CoreEvents.h"
#include "economy/ProjectUpgrades.h"
#include "economy/widgets/OfflineEarningsPopUp.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/ui/Controls.h"
#include "tests/economy/widgets/WidgetFixture.h"
#include "ui/PopUpBase.h"

namespace {

using PLGameplay::OfflineEarningsPopUp;

class OfflineEarningsPopUpTest : public WidgetTest {
protected:
    OfflineEarningsPopUpTest() {
        rate.SetName("OFFLINE");
        rate.SetUpgradeCostObject({false, false, 100, 100.0f});
        rate.SetUpgradeValueObject({false, false, 10.0f, 5.0f});  // 10 a minute, then 15...
        PLGameplay::UpgradeManager::SetUnixTimeSource([this] { return nowSeconds * 1000; });
    }

    // Registers the offline upgrade and configures the manager, as a game that uses it would.
    void Configure() {
        upgrades->RegisterOfflineEarnings(ProjectUpgrades::OFFLINE_EARNINGS, &rate);
        upgrades->Configure(false);
    }
    // The app goes away for `seconds` and comes back.
    void Away(std::int64_t seconds) {
        upgrades->OnApplicationPause(true);
        nowSeconds += seconds;
        upgrades->OnApplicationPause(false);
    }
    OfflineEarningsPopUp* Shown() const {
        for (int i = 0; i < canvas->GetTransform().ChildCount(); ++i) {
            eng::GameObject& child = canvas->GetTransform().GetChild(i)->GetGameObject();
            if (auto* popup = child.GetComponent<OfflineEarningsPopUp>(); popup && !child.IsDestroyPending())
                return popup;
        }
        return nullptr;
    }
    int ShownCount() const {
        int n = 0;
        for (int i = 0; i < canvas->GetTransform().ChildCount(); ++i) {
            eng::GameObject& child = canvas->GetTransform().GetChild(i)->GetGameObject();
            if (child.GetComponent<OfflineEarningsPopUp>() && !child.IsDestroyPending()) ++n;
        }
        return n;
    }

    PLGameplay::UpgradeData rate;
    std::int64_t nowSeconds = 1'800'000'000;
};

TEST_F(OfflineEarningsPopUpTest, ConfigurePaysWholeMinutesAtTheTruncatedRateAndLabelsTheAmount) {
    struct Case {
        int time;
        float perMinute;
        int amount;
        const char* label;
    } cases[] = {
        {119, 10.9f, 10, "$10"},  // one whole minute, rate 10
        {7200, 5.0f, 600, "$600"},
        {60, 12345.0f, 12345, "$12,345"},
        {59, 1000.0f, 0, "$0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        eng::LogCapture log;
        auto* popup = PLCore::PopUpBase::ShowPopup<OfflineEarningsPopUp>(OfflineEarningsPopUp::TEMPLATE_NAME, {});
        ASSERT_NE(popup, nullptr) << log.Text();
        EXPECT_EQ(log.Count(eng::LogLevel::Error) + log.Count(eng::LogLevel::Warning), 0) << log.Text();
        popup->Configure(c.time, c.perMinute);
        EXPECT_EQ(popup->Amount(), c.amount);
        EXPECT_EQ(Label(popup->GetGameObject(), "Panel/Amount"), c.label);
        world->Destroy(&popup->GetGameObject());
        Frame();
    }
}

TEST_F(OfflineEarningsPopUpTest, TimeAwayAboveTheFloorShowsOnePopUpCappedAtTwoHours) {
    struct Case {
        std::int64_t away;
        bool shown;
        const char* label;
    } cases[] = {
        {60, false, nullptr},        // exactly the floor pays nothing
        {61, true, "$10"},           // one minute
        {3 * 3600, true, "$1,200"},  // capped at 7200 s: 120 minutes at 10
        {-500, false, nullptr},      // clock set back
    };
    Configure();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        Away(c.away);
        OfflineEarningsPopUp* popup = Shown();
        ASSERT_EQ(popup != nullptr, c.shown);
        if (!popup) continue;
        EXPECT_TRUE(OfflineEarningsPopUp::IsShowing());
        EXPECT_EQ(Label(popup->GetGameObject(), "Panel/Amount"), c.label);
        popup->OnCollectPressed();
        Frames(20);  // the closing animation, then the popup is gone
        EXPECT_EQ(Shown(), nullptr);
    }
}

TEST_F(OfflineEarningsPopUpTest, CollectPaysOnceClosesAndLetsTheNextOfferThrough) {
    Configure();
    bank->OverrideMoney(50);
    Away(600);  // ten minutes at 10
    ASSERT_EQ(ShownCount(), 1);
    Away(600);
    EXPECT_EQ(ShownCount(), 1) << "one popup at a time";

    OfflineEarningsPopUp* popup = Shown();
    ASSERT_NE(popup, nullptr);
    // Through the template's collect control.
    eng::GameObject* collect = Child(popup->GetGameObject(), "Panel/CollectButton");
    ASSERT_NE(collect, nullptr);
    collect->GetComponent<eng::Button>()->Press();
    EXPECT_EQ(bank->Money(), 150);
    EXPECT_FALSE(OfflineEarningsPopUp::IsShowing());
    Frames(20);
    EXPECT_EQ(ShownCount(), 0);
    EXPECT_EQ(PLCore::PopUpBase::NumPopupsActive(), 0);
    EXPECT_EQ(bank->Money(), 150) << "paid once";

    Away(120);
    EXPECT_EQ(ShownCount(), 1) << "collected, so the next time away is offered again";
}

// A second (and third) press on collect while the popup plays its closing animation pays
// nothing more: one payment per showing.
TEST_F(OfflineEarningsPopUpTest, PressesDuringTheClosingAnimationPayOnlyOnce) {
    Configure();
    Away(1800);  // thirty minutes at 10
    OfflineEarningsPopUp* popup = Shown();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->Amount(), 300);
    eng::Button* collect = Child(popup->GetGameObject(), "Panel/CollectButton")->GetComponent<eng::Button>();
    const eng::Ref<OfflineEarningsPopUp> showing(popup);
    collect->Press();
    Frame();
    ASSERT_TRUE(showing) << "still closing";
    collect->Press();
    collect->Press();
    EXPECT_EQ(bank->Money(), 300);
    Frames(20);
    EXPECT_FALSE(showing);
    EXPECT_EQ(bank->Money(), 300);
}

TEST_F(OfflineEarningsPopUpTest, RateIsTheOfflineUpgradesCurrentValue) {
    Configure();
    bank->OverrideMoney(100);
    upgrades->Upgrade(ProjectUpgrades::OFFLINE_EARNINGS);  // 15 a minute
    Away(240);
    OfflineEarningsPopUp* popup = Shown();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Amount(), 60);
}

TEST_F(OfflineEarningsPopUpTest, PopUpClosedByTheBackButtonDoesNotBlockLaterOffers) {
    Configure();
    Away(600);
    ASSERT_EQ(ShownCount(), 1);
    PLCore::CoreEvents::SendSystemBackPressedEvent();
    Frames(20);
    EXPECT_EQ(ShownCount(), 0);
    EXPECT_EQ(bank->Money(), 0) << "not collected, not paid";
    EXPECT_FALSE(OfflineEarningsPopUp::IsShowing());
    Away(600);
    EXPECT_EQ(ShownCount(), 1);
}

// The paid amount is in the preferences store the moment it is collected, not at the next pause.
TEST_F(OfflineEarningsPopUpTest, CollectedEarningsAreWrittenAtOnce) {
    Configure();
    Away(600);
    OfflineEarningsPopUp* popup = Shown();
    ASSERT_NE(popup, nullptr);
    Child(popup->GetGameObject(), "Panel/CollectButton")->GetComponent<eng::Button>()->Press();
    std::string error;
    auto table = PLCore::BucketBase::DecodeStoredText(prefs.GetString("BUCKET_GAMEPLAYSUBMODULE"), error);
    ASSERT_TRUE(table) << error;
    ASSERT_TRUE(table->count("simple_bank_money"));
    EXPECT_EQ(table->at("simple_bank_money").AsString(), std::to_string(bank->Money()));
}

}  // namespace
