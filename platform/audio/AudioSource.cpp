/*
 * Holds a component's authored sound settings and passes playback calls on to an engine voice.
 * Awake registers with an audio system, takes a voice from its engine and copies the settings to
 * it; later setters store the value and also forward it if there is a voice. ReleaseVoice hands
 * the voice back, while DetachFromSystem just forgets it when the system goes first. Both leave
 * null pointers, which turn the playback calls into no-ops.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace eng {

ENG_DEFINE_TYPE(AudioSource, Component)

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::m_clip)
        .Field("volume", &AudioSource::m_volume)
        .Field("pitch", &AudioSource::m_pitch)
        .Field("loop", &AudioSource::m_loop)
        .Field("playOnAwake", &AudioSource::m_playOnAwake)
        .Field("outputAudioMixerGroup", &AudioSource::m_outputGroup)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause);
}

namespace {
// A non-finite value gives the lower bound, even for +infinity: pitch 5 becomes 3, but infinite
// pitch becomes 0.
float Clamped(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }
}  // namespace

// Does nothing if OnDestroy already released the voice, since that cleared both pointers.
AudioSource::~AudioSource() { ReleaseVoice(); }

void AudioSource::Awake() {
    m_system = AudioSystem::For(*this);
    if (!m_system) {
        Log::Warning("AudioSource on " + Name() + ": there is no audio system; it stays silent");
        return;
    }
    // Registration is what lets the system's destructor reach this component and detach it.
    m_system->Register(this);
    m_voice = m_system->Engine().CreateVoice();
    // Reflect binds the fields directly, so authored values have not been through the setters'
    // clamping.
    m_volume = Clamped(m_volume, 0.0f, 1.0f);
    m_pitch = Clamped(m_pitch, 0.0f, 3.0f);
    m_voice->SetClip(m_clip.Get());
    m_voice->SetVolume(m_volume);
    m_voice->SetPitch(m_pitch);
    m_voice->SetLoop(m_loop);
    if (!m_outputGroup.empty()) {
        // Resolved by name once: a group added to the mixer later is not picked up until
        // SetOutputAudioMixerGroup is called.
        AudioMixerGroup* group = m_system->Mixer().FindGroup(m_outputGroup);
        if (!group)
            Log::Warning("AudioSource on " + Name() + ": the mixer has no group \"" + m_outputGroup +
                         "\"; it plays straight to the output");
        m_voice->SetOutputAudioMixerGroup(group);
    }
}

void AudioSource::OnEnable() {
    // Runs on each enable, not just the first. The voice comes from Awake, so Awake has to run
    // first or Play has nothing to start.
    if (m_playOnAwake && m_clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { ReleaseVoice(); }

void AudioSource::ReleaseVoice() {
    if (m_system) {
        // The voice goes back before m_system is cleared, because the engine is reached through
        // it.
        if (m_voice) m_system->Engine().DestroyVoice(m_voice);
        m_system->Unregister(this);
    }
    m_voice = nullptr;
    m_system = nullptr;
}

// Called from the system's destructor, so it neither destroys the voice nor unregisters. With the
// pointers cleared, a later ReleaseVoice does nothing.
void AudioSource::DetachFromSystem() {
    m_voice = nullptr;
    m_system = nullptr;
}

void AudioSource::SetClip(const AudioClip* clip) {
    // Stored even without a voice, so a clip set before the component wakes is applied by Awake.
    m_clip = clip;
    if (m_voice) m_voice->SetClip(clip);
}

void AudioSource::SetVolume(float volume) {
    m_volume = Clamped(volume, 0.0f, 1.0f);
    if (m_voice) m_voice->SetVolume(m_volume);
}

void AudioSource::SetPitch(float pitch) {
    m_pitch = Clamped(pitch, 0.0f, 3.0f);
    if (m_voice) m_voice->SetPitch(m_pitch);
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    if (m_voice) m_voice->SetLoop(loop);
}

AudioMixerGroup* AudioSource::OutputAudioMixerGroup() const {
    // Reports the voice's actual routing: before waking it is none, even if a group name is
    // authored.
    return m_voice ? m_voice->OutputAudioMixerGroup() : nullptr;
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    // The name is kept as well as the pointer, so a choice made before waking is looked up again
    // in Awake.
    m_outputGroup = group ? group->Name() : std::string();
    if (m_voice) m_voice->SetOutputAudioMixerGroup(group);
}

void AudioSource::Play() {
    if (m_voice) m_voice->Play();
}

void AudioSource::PlayDelayed(uint64_t delaySamples) {
    if (m_voice) m_voice->PlayDelayed(delaySamples);
}

void AudioSource::PlayOneShot(const AudioClip* clip, float volumeScale) {
    if (m_voice) m_voice->PlayOneShot(clip, volumeScale);
}

void AudioSource::Stop() {
    if (m_voice) m_voice->Stop();
}

void AudioSource::Pause() {
    if (m_voice) m_voice->Pause();
}

void AudioSource::UnPause() {
    if (m_voice) m_voice->UnPause();
}

bool AudioSource::IsPlaying() const { return m_voice && m_voice->IsPlaying(); }
bool AudioSource::IsPaused() const { return m_voice && m_voice->IsPaused(); }
float AudioSource::Time() const { return m_voice ? m_voice->Time() : 0.0f; }

void AudioSource::SetTime(float seconds) {
    if (m_voice) m_voice->SetTime(seconds);
}

void AudioSource::PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume) {
    if (!clip) return;
    // Static, so there is no component whose world could name a system; the newest live one is
    // used.
    if (AudioSystem* system = AudioSystem::Current()) system->PlayClipAtPoint(clip, position, volume);
}

}  // namespace eng
