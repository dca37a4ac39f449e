/*
 * Shows the stored music switch through two objects and flips it on a press. The widget holds no
 * state of its own: Start and each handled press end in UpdateVisuals, which reads the switch
 * again from the audio service.
 */
#include "ui/settings/SoundToggleWidget.h"

#include "core/savedata/Umbrella.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"

ENG_DEFINE_TYPE(SoundToggleWidget, PLCore::BaseBehaviour)

void SoundToggleWidget::Reflect(eng::TypeBuilder<SoundToggleWidget>& t) {
    t.Field("m_on", &SoundToggleWidget::m_on)
        .Field("m_off", &SoundToggleWidget::m_off)
        .Method("OnMusicTooglePressed", &SoundToggleWidget::OnMusicTooglePressed);
}

void SoundToggleWidget::SetVisuals(eng::GameObject* on, eng::GameObject* off) {
    m_on = on;
    m_off = off;
}

void SoundToggleWidget::Start() { UpdateVisuals(); }

void SoundToggleWidget::UpdateVisuals() {
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    // With no audio service the widget shows the off object.
    const bool musicOn = audio && audio->MusicEnabled();
    if (eng::GameObject* on = m_on.Get()) on->SetActive(musicOn);
    if (eng::GameObject* off = m_off.Get()) off->SetActive(!musicOn);
}

void SoundToggleWidget::OnMusicTooglePressed() {
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    if (!audio) return;
    // Music alone decides the new value, so differing switches fall into step: music on with
    // effects off turns both off.
    const bool enable = !audio->MusicEnabled();
    audio->SetMusicEnabled(enable);
    audio->SetSFXEnabled(enable);
    UpdateVisuals();
}
