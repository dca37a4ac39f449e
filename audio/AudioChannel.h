#pragma once
// One numbered channel of the audio manager: an audio source on a scene object of its own,
// routed to one group of the project's mixer.
//
// Play starts a clip-end routine that waits the clip's length in scaled game time and then
// calls whatever callback the channel holds at that moment. Neither Stop nor a later Play
// cancels a waiting routine, and the callback is never cleared: a later Play replaces the
// callback every still-waiting routine will call.
#include <cstdint>
#include <functional>

#include "audio/AudioClipReference.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Routine.h"

namespace PLAudio {

class AudioChannel : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(AudioChannel)
public:
    // Adds the channel's audio source to its object and routes it to `mixerGroup`.
    void Init(eng::AudioMixerGroup* mixerGroup);

    // The base volume only; the source's current volume is left as it is.
    void SetVolume(float volume) { m_baseVolume = volume; }
    float GetVolume() const { return m_baseVolume; }
    bool GetChannelPaused() const { return m_channelPaused; }
    void SetLooping(bool looping);

    // Plays the clip unless the source is busy and `force` is false. `delay` counts output
    // samples (44 100 per second) before the sound begins.
    void Play(const AudioClipReference& clip, std::uint64_t delay, bool force, bool looping,
              std::function<void()> callback, float pitch);
    // Once, over whatever the source plays, at clip.volume × volume; then sets the pitch.
    void PlayOneShot(const AudioClipReference& clip, float volume, float pitch);
    void Stop();
    // time ≈ 0: pause (resume) at once. Otherwise fade to silence and pause (resume and fade
    // back to the base volume) over `time` seconds of scaled time, replacing a running fade.
    void Pause(float time);
    void Unpause(float time);

    eng::AudioSource* GetAudioSource() const { return m_audioSource.Get(); }
    eng::AudioMixerGroup* GetAudioMixerGroup() const { return m_audioMixerGroup; }

private:
    eng::Routine ClipEnd(float seconds);
    eng::Routine Fade(float target, float time);

    float m_baseVolume = 1.0f;
    eng::Ref<eng::AudioSource> m_audioSource;
    std::function<void()> m_callback;
    eng::AudioMixerGroup* m_audioMixerGroup = nullptr;
    bool m_channelPaused = false;
    eng::RoutineHandle m_pauseFn;
};

}  // namespace PLAudio
