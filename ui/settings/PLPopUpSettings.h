#pragma once
// The service package's own settings popup and button, kept next to the game's: the same two
// toggles with clicks, a feedback and a privacy-policy row that it hides, and no pause. It opens
// from the same template path, so only the button whose popup type the template's root carries
// opens a working popup.
#include <string>
#include <string_view>

#include "core/singletons/SceneSingleton.h"
#include "platform/core/Object.h"
#include "ui/PopUpBase.h"

namespace eng {
class GameObject;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLCore {
class UIAnimator;
}

namespace PLUserInterface {

class PopUpSettings : public PLCore::PopUpBase {
    ENG_OBJECT_TYPE(PopUpSettings)
public:
    static constexpr const char* POPUP_PATH = "Prefabs/Popups/PopUpSettings";
    static constexpr const char* ANIM_SLIDEON = "SlideOn";
    static constexpr const char* ANIM_SLIDEOFF = "SlideOff";
    static constexpr const char* ANIM_ON = "On";
    static constexpr const char* ANIM_OFF = "Off";

    static void Reflect(eng::TypeBuilder<PopUpSettings>& t);

    void ConfigureSound();
    // Shows or hides the haptics row by support, then shows the switch when the row is shown.
    void ConfigureHaptic();
    void OnHapticTogglePressed();
    void OnSoundTogglePressed();
    void OnClosePressed();
    void OnEmailPressed();
    void OnPrivacyPolicyPressed() {}

    // Form-encodes `url` (space as "+", anything but letters, digits and "-_.*" as %XX of its
    // UTF-8 bytes), then writes every "+" as "%20".
    static std::string MyEscapeURL(std::string_view url);

    void SetToggles(PLCore::UIAnimator* soundToggle, eng::GameObject* hapticToggleGroup,
                    PLCore::UIAnimator* hapticToggle);
    void SetRows(eng::GameObject* feedbackButton, eng::GameObject* privacyPolicyButton);

    void Start() override;

private:
    // The e-mail composition step; this program composes none.
    void CreateEmail() {}

    eng::Ref<PLCore::UIAnimator> m_soundToggle;
    eng::Ref<eng::GameObject> m_hapticToggleGroup;
    eng::Ref<PLCore::UIAnimator> m_hapticToggle;
    eng::Ref<eng::GameObject> m_feedbackButton;
    eng::Ref<eng::GameObject> m_privacyPolicyButton;
};

class SettingsButton : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(SettingsButton)
public:
    static void Reflect(eng::TypeBuilder<SettingsButton>& t);
    void OnPress();
};

}  // namespace PLUserInterface
