/*
 * Drives a settings popup from the audio and haptics services, which it looks up through the
 * Umbrella singleton on each call instead of caching. Start shows the stored switches without a
 * slide, while each press handler flips a switch in the service, reads it back, and lets that
 * value pick both the slide animation and the click sound. The popup keeps no copy of either
 * switch, so the services stay the single source of truth. A missing service shows as off, and
 * pressing its toggle does nothing.
 */
#include "ui/settings/PLPopUpSettings.h"

#include <cstdio>

#include "audio/AudioClipReference.h"
#include "audio/AudioManager.h"
#include "audio/AudioSoundList.h"
#include "core/savedata/Umbrella.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "ui/UIAnimator.h"

ENG_DEFINE_TYPE(PLUserInterface::PopUpSettings, PLCore::PopUpBase)
ENG_DEFINE_TYPE(PLUserInterface::SettingsButton, PLCore::BaseBehaviour)

namespace PLUserInterface {

namespace {

enum class Click { Positive, Negative };

// Gives up quietly when the audio access, its manager or the sound list is missing, so handlers
// can call this without checking audio first.
void PlayClick(Click click) {
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    if (!audio || !audio->GetAudioManager()) return;  // the game runs silent
    const PLAudio::AudioSoundList* sounds = audio->AudioSoundList();
    if (!sounds) return;
    audio->PlaySFX(click == Click::Positive ? sounds->ButtonPositive : sounds->ButtonNegative, 0, true, false, nullptr,
                   PLAudio::AudioManager::CHANNEL_SFX, 1.0f);
}

Click ClickFor(bool on) { return on ? Click::Positive : Click::Negative; }

}  // namespace

// The strings are the names these members are looked up by, so renaming a C++ member must leave
// its string as it is.
void PopUpSettings::Reflect(eng::TypeBuilder<PopUpSettings>& t) {
    t.Field("m_soundToggle", &PopUpSettings::m_soundToggle)
        .Field("m_hapticToggleGroup", &PopUpSettings::m_hapticToggleGroup)
        .Field("m_hapticToggle", &PopUpSettings::m_hapticToggle)
        .Field("m_feedbackButton", &PopUpSettings::m_feedbackButton)
        .Field("m_privacyPolicyButton", &PopUpSettings::m_privacyPolicyButton)
        .Method("ConfigureSound", &PopUpSettings::ConfigureSound)
        .Method("ConfigureHaptic", &PopUpSettings::ConfigureHaptic)
        .Method("OnHapticTogglePressed", &PopUpSettings::OnHapticTogglePressed)
        .Method("OnSoundTogglePressed", &PopUpSettings::OnSoundTogglePressed)
        .Method("OnClosePressed", &PopUpSettings::OnClosePressed)
        .Method("OnEmailPressed", &PopUpSettings::OnEmailPressed)
        .Method("OnPrivacyPolicyPressed", &PopUpSettings::OnPrivacyPolicyPressed);
}

void PopUpSettings::SetToggles(PLCore::UIAnimator* soundToggle, eng::GameObject* hapticToggleGroup,
                               PLCore::UIAnimator* hapticToggle) {
    m_soundToggle = soundToggle;
    m_hapticToggleGroup = hapticToggleGroup;
    m_hapticToggle = hapticToggle;
}

void PopUpSettings::SetRows(eng::GameObject* feedbackButton, eng::GameObject* privacyPolicyButton) {
    m_feedbackButton = feedbackButton;
    m_privacyPolicyButton = privacyPolicyButton;
}

// Both toggles are set from the stored switches before the opening click plays. The feedback and
// privacy rows are switched off here whatever state the template gave them, and either reference
// may be empty.
void PopUpSettings::Start() {
    ConfigureSound();
    ConfigureHaptic();
    if (eng::GameObject* feedback = m_feedbackButton.Get()) feedback->SetActive(false);
    if (eng::GameObject* privacy = m_privacyPolicyButton.Get()) privacy->SetActive(false);
    PlayClick(Click::Positive);
}

void PopUpSettings::ConfigureSound() {
    PLCore::UIAnimator* toggle = m_soundToggle.Get();
    if (!toggle) return;
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    toggle->PlayAnimation(audio && audio->SFXEnabled() ? ANIM_ON : ANIM_OFF);
}

void PopUpSettings::ConfigureHaptic() {
    PLCore::Umbrella::HapticsAccess* haptics = PLCore::Umbrella::Instance().Haptics();
    // The row is switched before the toggle is tested below, because ActiveInHierarchy also
    // depends on the parents: a toggle inside a hidden row is then skipped and gets no animation.
    if (eng::GameObject* group = m_hapticToggleGroup.Get()) group->SetActive(haptics && haptics->GetSupported());
    PLCore::UIAnimator* toggle = m_hapticToggle.Get();
    if (!toggle || !toggle->GetGameObject().ActiveInHierarchy()) return;
    toggle->PlayAnimation(haptics && haptics->GetEnabled() ? ANIM_ON : ANIM_OFF);
}

void PopUpSettings::OnHapticTogglePressed() {
    PLCore::Umbrella::HapticsAccess* haptics = PLCore::Umbrella::Instance().Haptics();
    if (!haptics) return;
    haptics->SetEnabled(!haptics->GetEnabled());
    // Read back instead of reusing the requested value, so the animation and click follow what the
    // service actually holds after the call.
    const bool enabled = haptics->GetEnabled();
    if (PLCore::UIAnimator* toggle = m_hapticToggle.Get())
        toggle->PlayAnimation(enabled ? ANIM_SLIDEON : ANIM_SLIDEOFF);
    PlayClick(ClickFor(enabled));
}

void PopUpSettings::OnSoundTogglePressed() {
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    if (!audio) return;
    audio->SetSFXEnabled(!audio->SFXEnabled());
    const bool enabled = audio->SFXEnabled();
    if (PLCore::UIAnimator* toggle = m_soundToggle.Get()) toggle->PlayAnimation(enabled ? ANIM_SLIDEON : ANIM_SLIDEOFF);
    // After the switch, so the click is heard exactly when effects are now on.
    PlayClick(ClickFor(enabled));
}

// Unlike the game's own settings popup, this one never changes the time scale, so closing has
// nothing to restore.
void PopUpSettings::OnClosePressed() {
    Close();
    PlayClick(Click::Negative);
}

void PopUpSettings::OnEmailPressed() {
    PLCore::Umbrella::CoreAccess* core = PLCore::Umbrella::Instance().Core();
    // The e-mail path needs a core service that reports no airplane mode. In airplane mode the
    // info popup is shown with the negative click; with no core at all, only the click is played.
    if (core && !core->IsAirplaneMode()) {
        PlayClick(Click::Positive);
        CreateEmail();
        return;
    }
    if (core) core->ShowPopUpInfo(nullptr, std::nullopt);
    PlayClick(Click::Negative);
}

std::string PopUpSettings::MyEscapeURL(std::string_view url) {
    std::string formEncoded;
    formEncoded.reserve(url.size());
    for (const char ch : url) {
        // Unsigned, so bytes from 0x80 up format as two hex digits: é in UTF-8 is C3 A9 and gives
        // "%C3%A9". A negative char would widen to an int and print as FFFFFFC3.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '*';
        if (plain) {
            formEncoded += static_cast<char>(c);
        } else if (c == ' ') {
            formEncoded += '+';
        } else {
            // Exactly a percent sign, two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            formEncoded += escaped;
        }
    }
    std::string out;
    out.reserve(formEncoded.size());
    // A "+" here can only stand for a space, since a literal plus was already written as %2B. So
    // "a b+c" becomes "a+b%2Bc" in the first pass and "a%20b%2Bc" in this one.
    for (const char c : formEncoded) {
        if (c == '+') out += "%20";
        else out += c;
    }
    return out;
}

void SettingsButton::Reflect(eng::TypeBuilder<SettingsButton>& t) { t.Method("OnPress", &SettingsButton::OnPress); }

void SettingsButton::OnPress() { PLCore::PopUpBase::ShowPopup<PopUpSettings>(PopUpSettings::POPUP_PATH, {}); }

}  // namespace PLUserInterface
