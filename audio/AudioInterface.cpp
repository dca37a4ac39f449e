/*
 * Binds the mixer, its snapshots and the sound list to data fields by name, and gives callers the
 * mixer held inside the mixer asset.
 */
#include "audio/AudioInterface.h"

ENG_DEFINE_TYPE(PLAudio::Interface::AudioInterface, eng::Component)

namespace PLAudio::Interface {

void AudioInterface::Reflect(eng::TypeBuilder<AudioInterface>& t) {
    t.Field("m_audioMixer", &AudioInterface::m_audioMixer)
        .Field("m_allSnapshot", &AudioInterface::m_allSnapshot)
        .Field("m_noneSnapshot", &AudioInterface::m_noneSnapshot)
        .Field("m_musicSnapshot", &AudioInterface::m_musicSnapshot)
        .Field("m_sfxSnapshot", &AudioInterface::m_sfxSnapshot)
        .Field("m_audioSoundList", &AudioInterface::m_audioSoundList);
}

// Gives null when no mixer asset is set, so callers have to check the result.
eng::AudioMixer* AudioInterface::GetAudioMixer() {
    eng::AudioMixerAsset* asset = m_audioMixer.Get();
    return asset ? asset->Mixer() : nullptr;
}

}  // namespace PLAudio::Interface
