#pragma once
// The scene's link from the audio manager to the authored audio assets. Authored as
//
//   {"type": "PLAudio::Interface::AudioInterface", "fields": {
//      "m_audioMixer": "Audio/MainMixer",
//      "m_allSnapshot": {"mixer": "Audio/MainMixer", "snapshot": "All"},
//      "m_noneSnapshot": {"mixer": "Audio/MainMixer", "snapshot": "None"},
//      "m_musicSnapshot": {"mixer": "Audio/MainMixer", "snapshot": "Music"},
//      "m_sfxSnapshot": {"mixer": "Audio/MainMixer", "snapshot": "SFX"},
//      "m_audioSoundList": "Audio/SoundList"}}
#include "audio/AudioManager.h"
#include "audio/AudioSoundList.h"
#include "platform/audio/AudioMixerAsset.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

namespace PLAudio::Interface {

class AudioInterface : public eng::Component, public AudioManager::IDelegate {
    ENG_OBJECT_TYPE(AudioInterface)
public:
    static void Reflect(eng::TypeBuilder<AudioInterface>& t);

    eng::AudioMixer* GetAudioMixer() override;
    eng::AudioMixerSnapshot* GetAllSnapshot() override { return m_allSnapshot.Get(); }
    eng::AudioMixerSnapshot* GetNoneSnapshot() override { return m_noneSnapshot.Get(); }
    eng::AudioMixerSnapshot* GetMusicSnapshot() override { return m_musicSnapshot.Get(); }
    eng::AudioMixerSnapshot* GetSFXSnapshot() override { return m_sfxSnapshot.Get(); }
    const PLAudio::AudioSoundList* GetAudioSoundList() override { return m_audioSoundList.Get(); }

private:
    eng::Ref<eng::AudioMixerAsset> m_audioMixer;
    eng::AudioMixerSnapshotReference m_allSnapshot;
    eng::AudioMixerSnapshotReference m_noneSnapshot;
    eng::AudioMixerSnapshotReference m_musicSnapshot;
    eng::AudioMixerSnapshotReference m_sfxSnapshot;
    eng::Ref<PLAudio::AudioSoundList> m_audioSoundList;
};

}  // namespace PLAudio::Interface
