/*
 * Drives one audio source in two ways: direct calls that start or stop sound, and routines that
 * run on over later frames. Play sets up the source and starts ClipEnd, which later calls the
 * stored callback. Pause and Unpause either act at once or hand the volume to Fade, whose handle
 * is kept in m_pauseFn so a new fade can replace the old one. Init must come first, since the
 * playback methods do nothing without a source.
 */
#include "audio/AudioChannel.h"

#include <algorithm>
#include <cmath>

#include "platform/content/Reflection.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

ENG_DEFINE_TYPE(PLAudio::AudioChannel, PLCore::BaseBehaviour)

namespace PLAudio {

namespace {
// Equal within float rounding: what "the source reached its target volume" means.
bool Approximately(float a, float b) {
    // For volumes between 0 and 1 the fixed tolerance of 0.00001 decides; the relative one takes
    // over only for magnitudes above 10.
    return std::fabs(a - b) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-5f);
}
}  // namespace

void AudioChannel::Init(eng::AudioMixerGroup* mixerGroup) {
    m_audioMixerGroup = mixerGroup;
    eng::AudioSource* source = GetGameObject().AddComponent<eng::AudioSource>();
    // The source must stay silent until Play or PlayOneShot gives it a clip.
    source->SetPlayOnAwake(false);
    source->SetOutputAudioMixerGroup(mixerGroup);
    m_audioSource = source;
}

void AudioChannel::SetLooping(bool looping) {
    if (eng::AudioSource* source = m_audioSource.Get()) source->SetLoop(looping);
}

void AudioChannel::Play(const AudioClipReference& clip, std::uint64_t delay, bool force, bool looping,
                        std::function<void()> callback, float pitch) {
    eng::AudioClip* audioClip = clip.audioClip.Get();
    eng::AudioSource* source = m_audioSource.Get();
    if (!audioClip || !source) return;
    if (source->IsPlaying() && !force) return;
    source->SetClip(audioClip);
    source->SetPitch(pitch);
    m_callback = std::move(callback);
    // The two factors multiply: a base volume of 0.5 and a clip volume of 0.8 play at 0.4.
    source->SetVolume(m_baseVolume * clip.volume);
    source->SetLoop(looping);
    StartRoutine(ClipEnd(audioClip->Length()));
    source->PlayDelayed(delay);
}

eng::Routine AudioChannel::ClipEnd(float seconds) {
    co_await eng::WaitForSeconds{seconds};
    // A copy: the callback may play on this channel again and so replace m_callback.
    std::function<void()> callback = m_callback;
    if (callback) callback();
}

void AudioChannel::PlayOneShot(const AudioClipReference& clip, float volume, float pitch) {
    eng::AudioClip* audioClip = clip.audioClip.Get();
    eng::AudioSource* source = m_audioSource.Get();
    if (!audioClip || !source) return;
    source->PlayOneShot(audioClip, clip.volume * volume);
    source->SetPitch(pitch);
}

void AudioChannel::Stop() {
    if (eng::AudioSource* source = m_audioSource.Get()) source->Stop();
}

void AudioChannel::Pause(float time) {
    m_channelPaused = true;
    // Handling a time near zero here also keeps Fade from dividing by it.
    if (Approximately(time, 0.0f)) {
        if (eng::AudioSource* source = m_audioSource.Get()) source->Pause();
        return;
    }
    // Without this, two fades would write the same volume each frame and pull against each other.
    StopRoutine(m_pauseFn);
    m_pauseFn = StartRoutine(Fade(0.0f, time));
}

void AudioChannel::Unpause(float time) {
    m_channelPaused = false;
    if (Approximately(time, 0.0f)) {
        if (eng::AudioSource* source = m_audioSource.Get()) source->UnPause();
        return;
    }
    StopRoutine(m_pauseFn);
    m_pauseFn = StartRoutine(Fade(m_baseVolume, time));
}

eng::Routine AudioChannel::Fade(float target, float time) {
    // The source's volume never leaves 0..1; a target outside it would never be reached.
    target = std::clamp(target, 0.0f, 1.0f);
    eng::AudioSource* source = m_audioSource.Get();
    if (!source) co_return;
    const float start = source->Volume();
    if (start <= 0.0f && target > 0.0f) source->UnPause();  // silenced by an earlier fade
    const float span = target - start;
    while (true) {
        // Fetched again after each wait, because the source may have been destroyed between
        // frames.
        source = m_audioSource.Get();
        if (!source) co_return;
        const float volume = source->Volume();
        // Arrival is noticed on the pass after the last step, and only then is a silent source
        // paused. A fade that starts at its target ends here at once.
        if (Approximately(volume, target)) {
            source->SetVolume(target);
            if (target <= 0.0f) source->Pause();
            co_return;
        }
        // The span is fixed at the start, so the fade is linear: from 1 to 0 over 2 seconds with
        // frames of 0.5 seconds, the volume goes 0.75, 0.5, 0.25, 0.
        const float step = span * eng::Time::DeltaTime() / time;
        // Toward the target by at most |step|, never past it.
        const float next = std::fabs(target - volume) <= std::fabs(step)
                               ? target
                               : volume + std::copysign(std::fabs(step), target - volume);
        source->SetVolume(next);
        co_await eng::NextFrame{};
    }
}

}  // namespace PLAudio
