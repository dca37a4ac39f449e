/*
 * Runs a chain of early exits each frame, first for the audio services and settings, then for the
 * pointer and the selected control, and plays the click only when all of them pass.
 */
#include "audio/AudioAutoButton.h"

#include "audio/AudioManager.h"
#include "core/savedata/Umbrella.h"
#include "platform/content/Reflection.h"
#include "platform/core/Input.h"
#include "platform/ui/EventSystem.h"

ENG_DEFINE_TYPE(PLAudio::AudioAutoButton, eng::Component)

namespace PLAudio {

void AudioAutoButton::LateUpdate() {
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    if (!audio || !audio->GetAudioManager()) return;
    if (!audio->SFXEnabled()) return;
    const PLAudio::AudioSoundList* list = audio->AudioSoundList();
    if (!list || !eng::Input::GetMouseButtonDown(0)) return;

    // The press is judged by the current selection, not by a hit test here, so nothing sounds
    // while no object is selected.
    eng::EventSystem* events = eng::EventSystem::Current();
    eng::GameObject* selected = events ? events->CurrentSelectedGameObject() : nullptr;
    if (!selected || !selected->GetComponent<eng::Selectable>()) return;
    if (selected->CompareTag(DONT_TRIGGER_AUTO_SOUND_TAG)) return;
    audio->PlayOneShotSFX(list->AutoButton, 1.0f, AudioManager::CHANNEL_SFX, 1.0f);
}

}  // namespace PLAudio
