// The upgrade button as its screens carry it (the real templates): labels, the affordable and
// unaffordable looks, the purchase, the first-time hint arrow across runs.
#include <gtest/gtest.h>

#include <string>

#include "core/savedata/Pelloc.h"
#include "economy/widgets/RefusedPressFeedback.h"
#include "economy/widgets/UpgradeButton.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/World.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RectTransform.h"
#include "tests/economy/widgets/WidgetFixture.h"
#include "ui/UIAnimator.h"

namespace {

using PLGameplay::UpgradeButton;

class UpgradeButtonTest : public WidgetTest {
protected:
    // Places the spray button and lets it refresh before its first frame.
    UpgradeButton* PlaceSpray() {
        root = Place("Prefabs/Widgets/UpgradeButtonSpray");
        Frame();
        return root ? root->GetComponent<UpgradeButton>() : nullptr;
    }
    bool Interactable() const { return root->GetComponent<eng::Button>()->Interactable(); }
    bool Active(const char* path) const { return Child(*root, path)->ActiveSelf(); }
    std::string State() const { return root->GetComponent<eng::Animator>()->CurrentStateName(); }

    eng::GameObject* root = nullptr;
};

TEST_F(UpgradeButtonTest, LabelsShowLevelPriceEffectAndName) {
    UpgradeButton* button = PlaceSpray();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->UpgradeCost(), 1234);
    EXPECT_EQ(Label(*root, "Cost"), "$1,234");
    EXPECT_EQ(Label(*root, "Value"), "1.5m");
    EXPECT_EQ(Label(*root, "Name"), "WIDER SPRAY");
    EXPECT_EQ(Label(*root, "Level"), "Level 1");  // never bought
}

TEST_F(UpgradeButtonTest, LooksFollowTheBalanceAgainstThePrice) {
    struct Case {
        std::int64_t money;
        bool interactable, overlay, arrow;
        const char* state;
    } cases[] = {
        {1233, false, true, false, "Disabled"},
        {1234, true, false, false, "Default"},  // pressable, but the arrow wants strictly more
        {1235, true, false, true, "Default"},
    };
    UpgradeButton* button = PlaceSpray();
    ASSERT_NE(button, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        bank->OverrideMoney(c.money);  // the money event refreshes the button
        EXPECT_EQ(Interactable(), c.interactable);
        EXPECT_EQ(Active("DisabledOverlay"), c.overlay);
        EXPECT_EQ(Active("Arrow"), c.arrow);
        EXPECT_EQ(State(), c.state);
    }
}

TEST_F(UpgradeButtonTest, WithAnAnimationNameMissingNothingPlaysButLabelsAndLooksStillUpdate) {
    root = Place("Prefabs/Widgets/UpgradeButtonSpray");
    ASSERT_NE(root, nullptr);
    auto* button = root->GetComponent<UpgradeButton>();
    button->SetUIAnimator(root->GetComponent<PLCore::UIAnimator>(), "Pressed", "", "Default");
    bank->OverrideMoney(100);
    Frame();
    EXPECT_EQ(State(), "Default") << "the animator stays in its default state";
    EXPECT_FALSE(Interactable());
    EXPECT_TRUE(Active("DisabledOverlay"));
    EXPECT_EQ(Label(*root, "Cost"), "$1,234");

    bank->OverrideMoney(5000);
    button->OnPressed();
    EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 1);
    EXPECT_EQ(State(), "Default") << "no press animation either";
}

TEST_F(UpgradeButtonTest, PurchasePaysTheCachedPriceAndWritesTheLevelAndTheFlag) {
    UpgradeButton* button = PlaceSpray();
    ASSERT_NE(button, nullptr);
    eng::GameObject* other = Place("Prefabs/Widgets/UpgradeButtonCoins");
    Frame();
    bank->OverrideMoney(1800);
    ASSERT_TRUE(other->GetComponent<eng::Button>()->Interactable());

    button->OnPressed();

    EXPECT_EQ(bank->Money(), 1800 - 1234);
    EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 1);
    EXPECT_EQ(PLCore::Pelloc::GetInt("upgrade_manager_upgrade", 0, "upgrade_spray"), 1);
    EXPECT_TRUE(PLCore::Pelloc::GetBool("upgrade_purchased", false, "upgrade_spray"));
    EXPECT_FALSE(PLCore::Pelloc::GetBool("upgrade_purchased", false, "upgrade_coins"));
    // Refreshed with the new level: the next price, now out of reach.
    EXPECT_EQ(button->UpgradeCost(), 2234);
    EXPECT_EQ(Label(*root, "Level"), "Level 2");
    EXPECT_EQ(Label(*root, "Cost"), "$2,234");
    EXPECT_EQ(Label(*root, "Value"), "1.75m");
    EXPECT_FALSE(Interactable());
    // The press animation plays, then the look that fits the balance when it ends.
    EXPECT_EQ(State(), "Pressed");
    Frames(20);
    EXPECT_EQ(State(), "Disabled");

    // The payment refreshed the other button too: 566 left is more than its 500.
    EXPECT_TRUE(other->GetComponent<eng::Button>()->Interactable());
    bank->AddMoney(-100);
    EXPECT_FALSE(other->GetComponent<eng::Button>()->Interactable());
}

TEST_F(UpgradeButtonTest, PressAnimationEndsOnTheDefaultLookWhenTheNextLevelIsAffordable) {
    UpgradeButton* button = PlaceSpray();
    ASSERT_NE(button, nullptr);
    bank->OverrideMoney(10000);
    button->OnPressed();
    EXPECT_EQ(State(), "Pressed");
    Frames(20);
    EXPECT_EQ(State(), "Default");
    EXPECT_TRUE(Interactable());
}

TEST_F(UpgradeButtonTest, FailedPaymentOnlyDisablesUntilTheBalanceSuffices) {
    UpgradeButton* button = PlaceSpray();
    ASSERT_NE(button, nullptr);
    bank->OverrideMoney(1000);
    const std::string stateBefore = State();

    button->OnPressed();  // called past the disabled control, as a stale binding would

    EXPECT_EQ(bank->Money(), 1000);
    EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 0);
    EXPECT_FALSE(PLCore::Pelloc::GetBool("upgrade_purchased", false, "upgrade_spray"));
    EXPECT_FALSE(Interactable());
    EXPECT_EQ(State(), stateBefore);
    bank->AddMoney(234);
    EXPECT_TRUE(Interactable());
}

TEST_F(UpgradeButtonTest, HintArrowNeverReturnsOnceBoughtAlsoInLaterRuns) {
    UpgradeButton* button = PlaceSpray();
    ASSERT_NE(button, nullptr);
    bank->OverrideMoney(100000);
    ASSERT_TRUE(Active("Arrow"));

    button->OnPressed();
    EXPECT_FALSE(Active("Arrow"));
    bank->AddMoney(1000000);
    EXPECT_FALSE(Active("Arrow")) << "plenty of money, but it was bought once";

    Restart();
    PlaceSpray();
    bank->AddMoney(1);
    EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 1);
    EXPECT_TRUE(Interactable());
    EXPECT_FALSE(Active("Arrow"));
    // The other upgrade, never bought, still shows its arrow.
    eng::GameObject* other = Place("Prefabs/Widgets/UpgradeButtonCoins");
    Frame();
    EXPECT_TRUE(Child(*other, "Arrow")->ActiveSelf());
}

TEST_F(UpgradeButtonTest, ButtonControlIsBoundToThePurchase) {
    PlaceSpray();
    bank->OverrideMoney(2000);
    root->GetComponent<eng::Button>()->Press();
    EXPECT_EQ(upgrades->GetLevel("upgrade_spray"), 1);
    EXPECT_EQ(bank->Money(), 2000 - 1234);
}

TEST_F(UpgradeButtonTest, DestroyedButtonNoLongerListensToTheBank) {
    PlaceSpray();
    world->Destroy(root);
    Frame();
    bank->AddMoney(5);  // would reach a destroyed button (ASan) if it still listened
    EXPECT_EQ(PLGameplay::SimpleBank::MoneyValueChanged.Count(), 0u);
}

}  // namespace

// A press on the button while the player can't afford it answers: the button shakes and comes
// back to where it was; a press while it can be afforded buys and does not shake.
TEST_F(UpgradeButtonTest, APressThatCannotBuyShakesTheButton) {
    ASSERT_NE(PlaceSpray(), nullptr);
    auto* refused = root->GetComponent<PLGameplay::RefusedPressFeedback>();
    ASSERT_NE(refused, nullptr) << "the template carries the answer to a refused press";
    auto* rect = root->GetComponent<eng::RectTransform>();
    const eng::Vector2 rest = rect->AnchoredPosition();
    auto press = [&] {
        eng::Vector3 corners[4];
        rect->GetWorldCorners(corners);
        const eng::Vector2 centre((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
        world->Input().Queue({world->Time().unscaledTime, eng::PointerEvent::Type::Down, centre});
        Frame();
        world->Input().Queue({world->Time().unscaledTime, eng::PointerEvent::Type::Up, centre});
    };
    ASSERT_FALSE(Interactable()) << "a fresh bank can't pay";
    press();
    EXPECT_TRUE(refused->IsShaking());
    float furthest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        Frame();
        furthest = std::max(furthest, std::abs(rect->AnchoredPosition().x - rest.x));
    }
    EXPECT_GT(furthest, 4.0f) << "it visibly shakes";
    Frames(20);
    EXPECT_FALSE(refused->IsShaking());
    EXPECT_EQ(rect->AnchoredPosition(), rest) << "and comes back to rest";

    bank->AddMoney(5000);
    Frame();
    ASSERT_TRUE(Interactable());
    press();
    EXPECT_FALSE(refused->IsShaking()) << "a press that can buy is no refusal";
}
