#include "ui/settings/PopUpSettings.h"

#include "core/savedata/Umbrella.h"
#include "core/startup/CoreEvents.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"

#include <cmath>
#include "ui/UIAnimator.h"

ENG_DEFINE_TYPE(PopUpSettings, PLCore::PopUpBase)
ENG_DEFINE_TYPE(SettingsButton, PLCore::BaseBehaviour)

int PopUpSettings::s_timeScaleHolders = 0;
float PopUpSettings::s_timeScaleBeforeFirst = 1.0f;

namespace {

float ReadTimeScale(eng::World* world) { return world ? world->Time().timeScale : eng::Time::TimeScale(); }

void WriteTimeScale(eng::World* world, float scale) {
    if (world) world->Time().timeScale = scale < 0.0f ? 0.0f : scale;
    else eng::Time::SetTimeScale(scale);
}

}  // namespace

void PopUpSettings::Reflect(eng::TypeBuilder<PopUpSettings>& t) {
    t.Field("m_soundToggle", &PopUpSettings::m_soundToggle)
        .Field("m_hapticToggleGroup", &PopUpSettings::m_hapticToggleGroup)
        .Field("m_hapticToggle", &PopUpSettings::m_hapticToggle)
        .Method("ConfigureHaptic", &PopUpSettings::ConfigureHaptic)
        .Method("ConfigureSound", &PopUpSettings::ConfigureSound)
        .Method("OnHapticTogglePressed", &PopUpSettings::OnHapticTogglePressed)
        .Method("OnSoundTogglePressed", &PopUpSettings::OnSoundTogglePressed)
        .Method("OnClosePressed", &PopUpSettings::OnClosePressed);
}

void PopUpSettings::SetToggles(PLCore::UIAnimator* soundToggle, eng::GameObject* hapticToggleGroup,
                               PLCore::UIAnimator* hapticToggle) {
    m_soundToggle = soundToggle;
    m_hapticToggleGroup = hapticToggleGroup;
    m_hapticToggle = hapticToggle;
}

void PopUpSettings::Start() {
    PLCore::Umbrella::HapticsAccess* haptics = PLCore::Umbrella::Instance().Haptics();
    if (eng::GameObject* group = m_hapticToggleGroup.Get()) {
        const bool supported = haptics && haptics->GetSupported();
        group->SetActive(supported);
        if (!supported) CloseUpHiddenRow(*group);
    }
    ConfigureHaptic();
    // The toggle's template state says nothing about the stored switch; show the switch.
    ConfigureSound();

    m_originalTimeScale = ReadTimeScale(GetWorld());
    // Open popups share one hold: a second one opened over the first reads the scale the first
    // set (0), so the scale to give back is the one from before the first.
    if (s_timeScaleHolders++ == 0) s_timeScaleBeforeFirst = m_originalTimeScale;
    WriteTimeScale(GetWorld(), 0.0f);
    m_holdsTimeScale = true;
    PLCore::CoreEvents::SystemBackPressed.Subscribe<&PopUpSettings::OnBackPressed>(this);
    m_listensToBack = true;
}

void PopUpSettings::CloseUpHiddenRow(eng::GameObject& row) {
    auto* rowRect = row.GetComponent<eng::RectTransform>();
    eng::Transform* parent = row.GetTransform().Parent();
    auto* panel = parent ? parent->GetGameObject().GetComponent<eng::RectTransform>() : nullptr;
    if (!rowRect || !panel) return;
    // The row's share of the panel: its height and the gap above it, up to the row before it.
    float pitch = rowRect->SizeDelta().y;
    const int index = row.GetTransform().GetSiblingIndex();
    if (index > 0)
        if (auto* before = parent->GetChild(index - 1)->GetGameObject().GetComponent<eng::RectTransform>();
            before && before->AnchorMin().y == rowRect->AnchorMin().y)
            pitch = std::abs(before->AnchoredPosition().y - rowRect->AnchoredPosition().y);
    // Rows below it (hung from the same edge) move up into its place, and the panel loses the
    // space; what hangs from the panel's other edge comes along as the panel shrinks.
    for (int i = index + 1; i < parent->ChildCount(); ++i) {
        auto* below = parent->GetChild(i)->GetGameObject().GetComponent<eng::RectTransform>();
        if (below && below->AnchorMin().y == rowRect->AnchorMin().y && below->AnchorMin().y >= 1.0f)
            below->SetAnchoredPosition(below->AnchoredPosition() + eng::Vector2(0.0f, pitch));
    }
    panel->SetSizeDelta(panel->SizeDelta() - eng::Vector2(0.0f, pitch));
}

void PopUpSettings::ConfigureHaptic() {
    PLCore::UIAnimator* toggle = m_hapticToggle.Get();
    if (!toggle || !toggle->GetGameObject().ActiveInHierarchy()) return;
    PLCore::Umbrella::HapticsAccess* haptics = PLCore::Umbrella::Instance().Haptics();
    toggle->PlayAnimation(haptics && haptics->GetEnabled() ? ANIM_ON : ANIM_OFF);
}

void PopUpSettings::ConfigureSound() {
    PLCore::UIAnimator* toggle = m_soundToggle.Get();
    if (!toggle) return;
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    toggle->PlayAnimation(audio && audio->SFXEnabled() ? ANIM_ON : ANIM_OFF);
}

void PopUpSettings::OnHapticTogglePressed() {
    PLCore::Umbrella::HapticsAccess* haptics = PLCore::Umbrella::Instance().Haptics();
    if (!haptics) return;
    haptics->SetEnabled(!haptics->GetEnabled());
    const bool enabled = haptics->GetEnabled();
    if (PLCore::UIAnimator* toggle = m_hapticToggle.Get())
        toggle->PlayAnimation(enabled ? ANIM_SLIDEON : ANIM_SLIDEOFF);
}

void PopUpSettings::OnSoundTogglePressed() {
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    if (!audio) return;
    audio->SetSFXEnabled(!audio->SFXEnabled());
    const bool enabled = audio->SFXEnabled();
    if (PLCore::UIAnimator* toggle = m_soundToggle.Get()) toggle->PlayAnimation(enabled ? ANIM_SLIDEON : ANIM_SLIDEOFF);
}

void PopUpSettings::OnClosePressed() {
    Close();
    RestoreTimeScale();
}

void PopUpSettings::OnBackPressed() {
    // The base closes the popup on the same event under this condition; the game gets its time
    // back with that close, not only once the closing animation has played.
    if (IsInitialised() && NumPopupsActive() == 1 && AllowHardBackButtonPress()) RestoreTimeScale();
}

void PopUpSettings::RestoreTimeScale() {
    if (!m_holdsTimeScale) return;
    m_holdsTimeScale = false;
    // The game runs again only when the last open popup lets go, whichever order they close in.
    if (s_timeScaleHolders > 0 && --s_timeScaleHolders > 0) return;
    WriteTimeScale(GetWorld(), s_timeScaleBeforeFirst);
}

void PopUpSettings::OnDestroy() {
    PopUpBase::OnDestroy();
    if (m_listensToBack) {
        PLCore::CoreEvents::SystemBackPressed.Unsubscribe<&PopUpSettings::OnBackPressed>(this);
        m_listensToBack = false;
    }
    // Every close ends here, whichever path started it.
    RestoreTimeScale();
}

void SettingsButton::Reflect(eng::TypeBuilder<SettingsButton>& t) { t.Method("OnPress", &SettingsButton::OnPress); }

void SettingsButton::OnPress() { PLCore::PopUpBase::ShowPopup<PopUpSettings>(PopUpSettings::POPUP_PATH, {}); }
