/*
 * Shows one upgrade's level, price and value, and buys it when pressed. UpdateUI derives the whole
 * display from the upgrade manager and the bank, and runs at start, on every balance change and
 * after a purchase. It also stores the price in m_upgradeCost, which OnPressed then charges, so
 * the player pays the price last shown. A purchase goes in a fixed order: pay, raise the level,
 * save, refresh, animate.
 */
#include "economy/widgets/UpgradeButton.h"

#include "core/format/Format.h"
#include "core/savedata/Pelloc.h"
#include "economy/SimpleBank.h"
#include "economy/UpgradeManager.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "ui/UIAnimator.h"

ENG_DEFINE_TYPE(PLGameplay::UpgradeButton, PLCore::BaseBehaviour)

namespace PLGameplay {

void UpgradeButton::Reflect(eng::TypeBuilder<UpgradeButton>& t) {
    t.Field("m_type", &UpgradeButton::m_type)
        .Field("m_levelString", &UpgradeButton::m_levelString)
        .Field("m_level", &UpgradeButton::m_level)
        .Field("m_cost", &UpgradeButton::m_cost)
        .Field("m_name", &UpgradeButton::m_name)
        .Field("m_value", &UpgradeButton::m_value)
        .Field("m_button", &UpgradeButton::m_button)
        .Field("m_FTUEUpgradeArrow", &UpgradeButton::m_FTUEUpgradeArrow)
        .Field("m_disabledOverlay", &UpgradeButton::m_disabledOverlay)
        .Field("m_uiAnimator", &UpgradeButton::m_uiAnimator)
        .Field("m_uiAnimatorOnPressedAnim", &UpgradeButton::m_uiAnimatorOnPressedAnim)
        .Field("m_uiAnimatorDisableAnim", &UpgradeButton::m_uiAnimatorDisableAnim)
        .Field("m_uiAnimatorDefaultAnim", &UpgradeButton::m_uiAnimatorDefaultAnim)
        .Method("OnPressed", &UpgradeButton::OnPressed)
        .Method("UpdateUI", &UpgradeButton::UpdateUI);
}

void UpgradeButton::SetLabels(eng::Text* level, eng::Text* cost, eng::Text* name, eng::Text* value) {
    m_level = level;
    m_cost = cost;
    m_name = name;
    m_value = value;
}

void UpgradeButton::SetButton(eng::Button* button) { m_button = button; }
void UpgradeButton::SetFTUEUpgradeArrow(eng::GameObject* arrow) { m_FTUEUpgradeArrow = arrow; }
void UpgradeButton::SetDisabledOverlay(eng::GameObject* overlay) { m_disabledOverlay = overlay; }

void UpgradeButton::SetUIAnimator(PLCore::UIAnimator* animator, std::string onPressedAnim, std::string disableAnim,
                                  std::string defaultAnim) {
    m_uiAnimator = animator;
    m_uiAnimatorOnPressedAnim = std::move(onPressedAnim);
    m_uiAnimatorDisableAnim = std::move(disableAnim);
    m_uiAnimatorDefaultAnim = std::move(defaultAnim);
}

void UpgradeButton::Awake() {
    SimpleBank::MoneyValueChanged.Subscribe<&UpgradeButton::Bank_MoneyValueChanged>(this);
    m_subscribed = true;
}

void UpgradeButton::Start() { UpdateUI(); }

void UpgradeButton::OnDestroy() {
    // The event is static and outlives the button, so a subscription left behind would call into a
    // destroyed object.
    if (!m_subscribed) return;
    SimpleBank::MoneyValueChanged.Unsubscribe<&UpgradeButton::Bank_MoneyValueChanged>(this);
    m_subscribed = false;
}

// The new balance is not needed as an argument, because UpdateUI reads it from the bank.
void UpgradeButton::Bank_MoneyValueChanged(std::int64_t) { UpdateUI(); }

bool UpgradeButton::HasAllAnimations() const {
    // All three or none: with only some of them set, a button could enter the pressed or disabled
    // look and have no animation to leave it.
    return !m_uiAnimatorOnPressedAnim.empty() && !m_uiAnimatorDisableAnim.empty() && !m_uiAnimatorDefaultAnim.empty();
}

void UpgradeButton::UpdateUI() {
    UpgradeManager* upgrades = UpgradeManager::Instance();
    SimpleBank* bank = SimpleBank::Instance();
    if (!upgrades || !bank) return;  // no world (shutting down)

    // Levels are stored from 0 and shown from 1, so an upgrade never bought reads as level 1.
    const int level = upgrades->GetLevel(m_type) + 1;
    m_upgradeCost = upgrades->GetCost(m_type, -1);
    if (eng::Text* cost = m_cost.Get()) cost->SetText(upgrades->GetCostFormatted(m_type, -1));
    if (eng::Text* value = m_value.Get()) value->SetText(upgrades->GetValueFormatted(m_type, -1));
    if (eng::Text* name = m_name.Get()) name->SetText(upgrades->GetName(m_type));
    if (eng::Text* levelLabel = m_level.Get()) levelLabel->SetText(Format(m_levelString, level));

    const std::int64_t money = bank->Money();
    // A price equal to the balance is affordable. With price 100 and balance 100 the button is on
    // and the overlay hidden; at 99 the button goes off and the overlay appears.
    const bool affordable = m_upgradeCost <= money;
    if (eng::Button* button = m_button.Get()) button->SetInteractable(affordable);

    if (PLCore::UIAnimator* animator = m_uiAnimator.Get(); animator && HasAllAnimations())
        animator->PlayAnimation(affordable ? m_uiAnimatorDefaultAnim : m_uiAnimatorDisableAnim);

    if (eng::GameObject* overlay = m_disabledOverlay.Get()) overlay->SetActive(!affordable);

    // Strictly below the balance: an exact match leaves the arrow hidden although the button
    // can be pressed.
    if (eng::GameObject* arrow = m_FTUEUpgradeArrow.Get())
        arrow->SetActive(m_upgradeCost < money && !PLCore::Pelloc::GetBool(UPGRADE_PURCHASED, false, m_type));
}

void UpgradeButton::OnPressed() {
    SimpleBank* bank = SimpleBank::Instance();
    UpgradeManager* upgrades = UpgradeManager::Instance();
    if (!bank || !upgrades) return;

    // The payment refreshes every upgrade button (this one too) with the new balance and the
    // old levels, through MoneyValueChanged.
    if (!bank->Purchase(m_upgradeCost)) {
        // Nothing was paid, so level and saved data stay as they are. The button is only switched
        // off, and the next UpdateUI decides afresh.
        if (eng::Button* button = m_button.Get()) button->SetInteractable(false);
        return;
    }
    // Comes after the payment, so a refused purchase never raises the level. Until the UpdateUI
    // below, m_upgradeCost still holds the price just paid.
    upgrades->Upgrade(m_type);
    // Kept per upgrade type and written on the first purchase only; from then on UpdateUI hides
    // that type's arrow.
    if (!PLCore::Pelloc::GetBool(UPGRADE_PURCHASED, false, m_type))
        PLCore::Pelloc::SetBool(UPGRADE_PURCHASED, true, m_type);
    // Price and level reach the disk together, before anything else can happen.
    PLCore::Pelloc::Save();
    // Needed although the payment already refreshed the button, because the level has changed
    // since. Say 250 is held, the price is 100 and the next one 180: the earlier refresh saw 100
    // against 150 and left the button on, this one sees 180 against 150 and turns it off.
    UpdateUI();

    PLCore::UIAnimator* animator = m_uiAnimator.Get();
    if (!animator || !HasAllAnimations()) return;
    // The callback may run after the button is gone, so it holds a reference it can test and not a
    // bare this.
    const eng::Ref<UpgradeButton> self(this);
    // Started after UpdateUI, which itself plays the default or disabled animation; the callback
    // returns to one of those two.
    animator->PlayAnimation(m_uiAnimatorOnPressedAnim, [self] {
        UpgradeButton* button = self.Get();
        if (!button) return;
        PLCore::UIAnimator* anim = button->m_uiAnimator.Get();
        // Fetched again, since the bank seen at the press may no longer exist.
        SimpleBank* currentBank = SimpleBank::Instance();
        if (!anim || !currentBank) return;
        // Compares the next price with the balance at this moment, as money may have come or gone
        // during the animation. The test is UpdateUI's condition reversed, so both choose the same
        // look.
        anim->PlayAnimation(button->m_upgradeCost > currentBank->Money() ? button->m_uiAnimatorDisableAnim
                                                                         : button->m_uiAnimatorDefaultAnim);
    });
}

}  // namespace PLGameplay
