#pragma once
// A screen's button for one upgrade: shows its level, price, effect and name, can be pressed
// only while the bank holds the price, buys the next level when pressed, and points a hint
// arrow at itself until the upgrade has been bought for the first time (remembered in the
// store as "upgrade_purchased" with the upgrade's name as sub key, never cleared).
//
// Every field but the cached price is authored in the screen template; the button's press is
// bound to OnPressed. The upgrade named by m_type must be registered with the UpgradeManager
// before the button first refreshes.
#include <cstdint>
#include <string>

#include "core/singletons/SceneSingleton.h"
#include "platform/core/Object.h"

namespace eng {
class Button;
class GameObject;
class Text;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLCore {
class UIAnimator;
}

namespace PLGameplay {

class UpgradeButton : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(UpgradeButton)
public:
    static constexpr const char* UPGRADE_PURCHASED = "upgrade_purchased";

    static void Reflect(eng::TypeBuilder<UpgradeButton>& t);

    // Pays the cached price and buys the next level; a failed payment only disables the button.
    void OnPressed();
    // Rewrites the labels and the affordable look from the manager and the bank.
    void UpdateUI();

    std::int64_t UpgradeCost() const { return m_upgradeCost; }
    const std::string& Type() const { return m_type; }

    // Wiring from code (tests, tools); templates set the same fields.
    void SetType(std::string type) { m_type = std::move(type); }
    void SetLevelString(std::string format) { m_levelString = std::move(format); }
    void SetLabels(eng::Text* level, eng::Text* cost, eng::Text* name, eng::Text* value);
    void SetButton(eng::Button* button);
    void SetFTUEUpgradeArrow(eng::GameObject* arrow);
    void SetDisabledOverlay(eng::GameObject* overlay);
    void SetUIAnimator(PLCore::UIAnimator* animator, std::string onPressedAnim, std::string disableAnim,
                       std::string defaultAnim);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Bank_MoneyValueChanged(std::int64_t value);
    bool HasAllAnimations() const;

    // Edited.
    std::string m_type;
    std::string m_levelString = "Level {0}";
    eng::Ref<eng::Text> m_level;
    eng::Ref<eng::Text> m_cost;
    eng::Ref<eng::Text> m_name;
    eng::Ref<eng::Text> m_value;
    eng::Ref<eng::Button> m_button;
    eng::Ref<eng::GameObject> m_FTUEUpgradeArrow;
    eng::Ref<eng::GameObject> m_disabledOverlay;
    eng::Ref<PLCore::UIAnimator> m_uiAnimator;
    std::string m_uiAnimatorOnPressedAnim;
    std::string m_uiAnimatorDisableAnim;
    std::string m_uiAnimatorDefaultAnim;

    // Run time: the price of the next level at the last refresh, which is what a press pays.
    std::int64_t m_upgradeCost = 0;
    bool m_subscribed = false;
};

}  // namespace PLGameplay
