/*
 * Routes play, volume and pause requests to channels by number and keeps the mixer on the snapshot
 * that matches the two sound switches. Initialise comes first: it stores the delegate, builds the
 * channels and loads the saved switches that later calls rely on. The delegate and the channels
 * can be destroyed while the manager lives, so both are looked up again on use through Delegate()
 * and CheckedChannel. Timed fades outlast the call that starts them and run as coroutines on
 * RoutineRunner.
 */
#include "audio/AudioManager.h"

#include <algorithm>

#include "audio/RoutineRunner.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/Umbrella.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace PLAudio {

namespace {

// Holds a Ref instead of a raw pointer because the source may be destroyed between frames. Going
// from 1.0 to 0.0 over 0.5 s with 0.1 s frames, the steps set 0.8, 0.6, 0.4, 0.2 and 0.0.
eng::Routine FadeVolume(eng::Ref<eng::AudioSource> source, float volume, float time) {
    eng::AudioSource* s = source.Get();
    if (!s) co_return;
    const float start = s->Volume();
    float timer = 0.0f;
    while (timer < time) {
        timer += eng::Time::DeltaTime();
        // Fetched anew on each pass: the pointer from before the last co_await may no longer be
        // valid.
        s = source.Get();
        if (!s) co_return;
        // The last frame usually overshoots: a timer of 0.55 against a time of 0.5 gives 1.1,
        // which would carry the volume past its target. The loop condition keeps time above zero
        // here, so the division holds.
        const float t = std::clamp(timer / time, 0.0f, 1.0f);
        s->SetVolume(start + (volume - start) * t);
        co_await eng::NextFrame{};
    }
    // Ends exactly on the target whatever rounding the steps left, and is the only write when time
    // is zero or less.
    if ((s = source.Get())) s->SetVolume(volume);
}

}  // namespace

AudioManager::IDelegate* AudioManager::Delegate() const {
    // An assigned reference that tests false means the engine object is gone, so m_delegate
    // dangles and must not be used. A delegate that is no engine object leaves the reference
    // unassigned and is returned as it is.
    if (m_delegateObject.IsAssigned() && !m_delegateObject) return nullptr;
    return m_delegate;
}

void AudioManager::Initialise(IDelegate* del) {
    m_delegate = del;
    // IDelegate does not derive from eng::Object, so this is a cross-cast at run time; it gives
    // null for a plain object.
    m_delegateObject = dynamic_cast<eng::Object*>(del);
    if (!m_delegate) return;
    PopulateChannels();
    if (PLCore::Umbrella::CoreAccess* core = PLCore::Umbrella::Instance().Core()) {
        m_musicEnabled = core->GetBool(PLCore::BucketAudio::MUSIC_ENABLED, true);
        m_sfxEnabled = core->GetBool(PLCore::BucketAudio::SFX_ENABLED, true);
    } else {
        eng::Log::Error("AudioManager: the store is not set up; the sound switches keep their defaults");
    }
    // Runs even when the store is missing, so the mixer still matches the switches held in memory.
    UpdateChannels();
}

// A channel's number is its group's position in the mixer's list, so CHANNEL_MUSIC and CHANNEL_SFX
// hold only while the second and third groups are those. Reordering the groups renumbers the
// channels.
void AudioManager::PopulateChannels() {
    m_channels.clear();
    // Delegate() is used without a test because Initialise, the one caller, has already returned
    // for a null delegate.
    eng::AudioMixer* mixer = Delegate()->GetAudioMixer();
    if (!mixer) {
        eng::Log::Error("AudioManager: the audio interface has no mixer; there are no channels");
        return;
    }
    eng::World* world = eng::World::Current();
    if (!world) {
        eng::Log::Error("AudioManager: there is no world to put the channels in");
        return;
    }
    const std::vector<eng::AudioMixerGroup*> groups = mixer->FindMatchingGroups("");
    for (std::size_t i = 0; i < groups.size(); ++i) {
        eng::GameObject* object = world->CreateGameObject(groups[i]->Name() + " Channel (" + std::to_string(i) + ")");
        AudioChannel* channel = object->AddComponent<AudioChannel>();
        // The channels must outlive the scene they were made in, or every number would point at a
        // destroyed object after a scene change.
        world->DontDestroyOnLoad(object);
        channel->Init(groups[i]);
        m_channels.emplace_back(channel);
    }
}

// `which` serves only the error text. When the mixer or the snapshot is missing, the mixer keeps
// its current snapshot.
void AudioManager::TransitionTo(eng::AudioMixerSnapshot* snapshot, const char* which) {
    IDelegate* del = Delegate();
    eng::AudioMixer* mixer = del ? del->GetAudioMixer() : nullptr;
    if (!mixer || !snapshot) {
        eng::Log::Error(std::string("AudioManager: cannot switch to the ") + which + " snapshot (" +
                        (mixer ? "no such snapshot" : "no mixer") + ")");
        return;
    }
    // A transition time of zero switches at once instead of blending.
    mixer->TransitionTo(snapshot, 0.0f);
}

void AudioManager::UpdateChannels() {
    IDelegate* del = Delegate();
    if (!del) {
        // Logs only if there once was a delegate; flipping a switch before Initialise is quiet.
        if (m_delegate) eng::Log::Error("AudioManager: the audio interface was destroyed; the mixer stays as it is");
        return;
    }
    // One snapshot for each combination of the switches: music on with effects off, for instance,
    // takes the music snapshot.
    if (m_musicEnabled && m_sfxEnabled) TransitionTo(del->GetAllSnapshot(), "all");
    else if (m_musicEnabled) TransitionTo(del->GetMusicSnapshot(), "music");
    else if (m_sfxEnabled) TransitionTo(del->GetSFXSnapshot(), "effects");
    else TransitionTo(del->GetNoneSnapshot(), "silent");
}

void AudioManager::MuteForAds() {
    // Leaves both switches untouched, so UpdateChannels can later work out the snapshot to return
    // to.
    if (IDelegate* del = Delegate()) TransitionTo(del->GetNoneSnapshot(), "silent");
}

void AudioManager::SaveSwitches() {
    PLCore::Umbrella::CoreAccess* core = PLCore::Umbrella::Instance().Core();
    if (!core) {
        eng::Log::Error("AudioManager: the store is not set up; the sound switches are not saved");
        return;
    }
    core->SetBool(PLCore::BucketAudio::MUSIC_ENABLED, m_musicEnabled);
    core->SetBool(PLCore::BucketAudio::SFX_ENABLED, m_sfxEnabled);
}

void AudioManager::SetMusicEnabled(bool enabled) {
    m_musicEnabled = enabled;
    UpdateChannels();
    SaveSwitches();
}

void AudioManager::SetSFXEnabled(bool enabled) {
    m_sfxEnabled = enabled;
    UpdateChannels();
    SaveSwitches();
}

const PLAudio::AudioSoundList* AudioManager::AudioSoundList() const {
    IDelegate* del = Delegate();
    if (!del) {
        // m_delegate stays non-null after its object is destroyed, which tells a lost delegate
        // from one never given.
        eng::Log::Error(m_delegate ? "AudioManager: the audio interface was destroyed; there is no sound list"
                                   : "AudioManager: AudioSoundList needs Initialise with an audio interface");
        return nullptr;
    }
    return del->GetAudioSoundList();
}

// Separates two failures, a number outside the list and a channel whose object is gone. Callers
// need only test for null, as the error is already logged.
AudioChannel* AudioManager::CheckedChannel(int channel, const char* operation) const {
    if (!InRange(channel)) {
        eng::Log::Error(std::string("AudioManager::") + operation + ": no channel " + std::to_string(channel) +
                        " (there are " + std::to_string(ChannelCount()) + ")");
        return nullptr;
    }
    AudioChannel* found = m_channels[static_cast<std::size_t>(channel)].Get();
    if (!found)
        eng::Log::Error(std::string("AudioManager::") + operation + ": channel " + std::to_string(channel) +
                        " was destroyed");
    return found;
}

void AudioManager::Play(const AudioClipReference& clipRef, int channel, std::uint64_t delay, bool force, bool looping,
                        std::function<void()> callback, float pitch) {
    // Tested ahead of CheckedChannel so that CHANNEL_ONESHOT (-1) reaches point playback without
    // an error. Only the clip is passed on; delay, looping, callback and pitch have no effect
    // there.
    if (!InRange(channel)) {
        PlayClipAtPoint(clipRef, eng::Vector3(0.0f));
        return;
    }
    // A number in range whose channel was destroyed is logged and plays nothing; it does not fall
    // back to point playback.
    if (AudioChannel* target = CheckedChannel(channel, "Play"))
        target->Play(clipRef, delay, force, looping, std::move(callback), pitch);
}

void AudioManager::PlayOneShot(const AudioClipReference& clip, int channel, float volume, float pitch) {
    if (!InRange(channel)) {
        PlayClipAtPoint(clip, eng::Vector3(0.0f));
        return;
    }
    if (AudioChannel* target = CheckedChannel(channel, "PlayOneShot")) target->PlayOneShot(clip, volume, pitch);
}

void AudioManager::PlayClipAtPoint(const AudioClipReference& clip, eng::Vector3 /*position*/) {
    if (!clip.audioClip) return;
    eng::AudioSource::PlayClipAtPoint(clip.audioClip.Get(), eng::Vector3(0.0f), 1.0f);
}

void AudioManager::Stop(int channel) {
    // Returns before CheckedChannel can log, since sounds played on CHANNEL_ONESHOT have no
    // channel to stop.
    if (!InRange(channel)) return;
    if (AudioChannel* target = CheckedChannel(channel, "Stop")) target->Stop();
}

void AudioManager::SetLooping(int channel, bool looping) {
    if (AudioChannel* target = CheckedChannel(channel, "SetLooping")) target->SetLooping(looping);
}

AudioChannel* AudioManager::GetChannel(int channel) const { return CheckedChannel(channel, "GetChannel"); }

eng::AudioSource* AudioManager::GetAudioSourceForChannel(int channel) const {
    AudioChannel* target = CheckedChannel(channel, "GetAudioSourceForChannel");
    return target ? target->GetAudioSource() : nullptr;
}

void AudioManager::SetChannelVolumeInTime(int channel, float volume, float time) {
    AudioChannel* target = CheckedChannel(channel, "SetChannelVolumeInTime");
    eng::AudioSource* source = target ? target->GetAudioSource() : nullptr;
    if (!source) return;
    // Needs no routine, so this path works without a world for the runner.
    if (time <= 0.0f) {
        source->SetVolume(volume);
        return;
    }
    PLCore::RoutineRunner::Run(FadeVolume(eng::Ref<eng::AudioSource>(source), volume, time));
}

void AudioManager::PauseChannel(int channel, float time) {
    if (AudioChannel* target = CheckedChannel(channel, "PauseChannel")) target->Pause(time);
}

void AudioManager::UnpauseChannel(int channel, float time) {
    if (AudioChannel* target = CheckedChannel(channel, "UnpauseChannel")) target->Unpause(time);
}

void AudioManager::HandleAdStartedShow() { MuteForAds(); }
// Shown and failed both lead back to the snapshot of the current switches.
void AudioManager::HandleAdShown(const std::string& /*text*/) { UpdateChannels(); }
void AudioManager::HandleAdFailedShow() { UpdateChannels(); }

}  // namespace PLAudio
