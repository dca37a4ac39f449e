#pragma once
// The audio component: one engine voice on a scene object, with the fields designers author.
//
//   {"type": "AudioSource", "fields": {"clip": "Audio/Click", "volume": 0.8, "loop": false,
//    "playOnAwake": true, "outputAudioMixerGroup": "SFX"}}
//
// The voice comes from the world's AudioSystem when the component wakes and goes back when it
// is destroyed. Without a system the component is silent (one warning) and its operations do
// nothing. The output group is authored by name and looked up in the system's mixer at wake.
// Disabling the component stops its sound; enabling it plays the clip again if playOnAwake.
#include <cstdint>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioVoice.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {

class AudioSystem;
class AudioMixerGroup;

class AudioSource : public Component {
    ENG_OBJECT_TYPE(AudioSource)
public:
    static void Reflect(TypeBuilder<AudioSource>& t);

    AudioSource() = default;
    ~AudioSource() override;

    AudioClip* Clip() const { return m_clip.Get(); }
    // A different clip stops what the main clip was playing (one-shots go on).
    void SetClip(const AudioClip* clip);
    float Volume() const { return m_volume; }
    void SetVolume(float volume);  // clamped to [0, 1]
    float Pitch() const { return m_pitch; }
    void SetPitch(float pitch);  // clamped to [0, 3]
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop);
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }
    AudioMixerGroup* OutputAudioMixerGroup() const;
    // None sends the sound straight to the output, past every group and snapshot.
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);

    void Play();
    // Starts after `delaySamples` output samples (44 100 per second); playing while it waits.
    void PlayDelayed(uint64_t delaySamples);
    // Plays the clip once over whatever this source plays, at Volume() × volumeScale.
    void PlayOneShot(const AudioClip* clip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    bool IsPaused() const;
    // Play position of the clip in seconds.
    float Time() const;
    void SetTime(float seconds);

    // The engine voice; none before the component wakes or without an audio system.
    AudioVoice* Voice() const { return m_voice; }

    // Plays a clip once from a temporary voice of the current audio system (see
    // AudioSystem::PlayClipAtPoint). Nothing without a clip or a system.
    static void PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume = 1.0f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    void DetachFromSystem();  // the system is going: drop the voice without touching it
    void ReleaseVoice();

    Ref<AudioClip> m_clip;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_loop = false;
    bool m_playOnAwake = true;
    std::string m_outputGroup;  // group name as authored; "" = none

    AudioSystem* m_system = nullptr;
    AudioVoice* m_voice = nullptr;
};

}  // namespace eng
