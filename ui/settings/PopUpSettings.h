#pragma once
// The game's settings popup: switches sound effects and haptics, and holds the game still
// while it is open. Two toggles, each a UIAnimator with the states "On", "Off", "SlideOn" and
// "SlideOff", show and flip the audio manager's effects switch and the haptics manager's
// switch; the haptics row is shown only where haptics are supported.
//
//   PLCore::PopUpBase::ShowPopup<PopUpSettings>(PopUpSettings::POPUP_PATH, {});   // SettingsButton
//
// Opening (before the popup's first frame) shows both stored switches, remembers the time scale
// and sets it to 0. The popup's own animators must run in unscaled time. Whichever way the
// popup goes (its close control, the system back event, any other close or its destruction),
// the remembered time scale is put back exactly once: at once for the close control and the
// back event, at the latest when the popup's object is destroyed. With several open at once the
// game stays stopped until the last one closes, which gives back the scale from before the
// first, whatever order they close in.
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

class PopUpSettings : public PLCore::PopUpBase {
    ENG_OBJECT_TYPE(PopUpSettings)
public:
    static constexpr const char* POPUP_PATH = "Prefabs/Popups/PopUpSettings";
    static constexpr const char* ANIM_SLIDEON = "SlideOn";
    static constexpr const char* ANIM_SLIDEOFF = "SlideOff";
    static constexpr const char* ANIM_ON = "On";
    static constexpr const char* ANIM_OFF = "Off";
    static constexpr const char* ANIM_DEFAULT = "Default";  // a state name templates may list

    static void Reflect(eng::TypeBuilder<PopUpSettings>& t);

    void ConfigureHaptic();
    void ConfigureSound();
    void OnHapticTogglePressed();
    void OnSoundTogglePressed();
    // The close control: closes and gives the game its time back.
    void OnClosePressed();

    float OriginalTimeScale() const { return m_originalTimeScale; }
    // Whether the popup has stopped the game and not yet given its time back.
    bool HoldsTimeScale() const { return m_holdsTimeScale; }

    // Wiring from code (tests, tools); templates set the same fields.
    void SetToggles(PLCore::UIAnimator* soundToggle, eng::GameObject* hapticToggleGroup,
                    PLCore::UIAnimator* hapticToggle);

    void Start() override;
    void OnDestroy() override;

private:
    // A hidden row leaves no empty space: what was below it moves up and the panel shrinks.
    static void CloseUpHiddenRow(eng::GameObject& row);

    void OnBackPressed();
    void RestoreTimeScale();

    // Edited.
    eng::Ref<PLCore::UIAnimator> m_soundToggle;
    eng::Ref<eng::GameObject> m_hapticToggleGroup;
    eng::Ref<PLCore::UIAnimator> m_hapticToggle;

    // Settings popups open at once (a second opened over the first) and the scale from before
    // the first of them, which the last to close gives back.
    static int s_timeScaleHolders;
    static float s_timeScaleBeforeFirst;

    float m_originalTimeScale = 0.0f;
    bool m_holdsTimeScale = false;
    bool m_listensToBack = false;
};

// Opens the game's settings popup; bound to a screen button's press.
class SettingsButton : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(SettingsButton)
public:
    static void Reflect(eng::TypeBuilder<SettingsButton>& t);
    void OnPress();
};
