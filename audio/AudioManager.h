#pragma once
// All sound goes through one AudioManager. Every group of the project's mixer becomes a
// numbered channel (an AudioChannel on an object of its own, routed to that group), in the
// mixer's order; music and effects are switched by moving the mixer between four snapshots,
// never by touching the channels. The two switches persist as "MUSIC_ENABLED" and
// "SFX_ENABLED" (bucket "Audio").
//
// Start-up:
//   manager.Initialise(audioInterface);                          // channels, switches, snapshot
//   PLCore::Umbrella::Instance().InitialiseAudioUmbrella(&manager);
//
// Play and PlayOneShot on a number outside the channel list fall back to point playback (the
// clip once, at the origin, routed to no group, so no switch silences it). The operations that
// address one channel (GetChannel, SetLooping, SetChannelVolumeInTime, PauseChannel, ...)
// log an error for such a number and do nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/AudioChannel.h"
#include "audio/AudioClipReference.h"
#include "audio/AudioSoundList.h"
#include "core/savedata/Services.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Math.h"

namespace PLAudio {

class AudioManager : public PLCore::IAudioService {
public:
    static constexpr int CHANNEL_ONESHOT = -1;
    static constexpr int CHANNEL_MASTER = 0;
    static constexpr int CHANNEL_MUSIC = 1;
    static constexpr int CHANNEL_SFX = 2;

    // How the manager reaches the authored assets.
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        virtual eng::AudioMixer* GetAudioMixer() = 0;
        virtual eng::AudioMixerSnapshot* GetAllSnapshot() = 0;
        virtual eng::AudioMixerSnapshot* GetNoneSnapshot() = 0;
        virtual eng::AudioMixerSnapshot* GetMusicSnapshot() = 0;
        virtual eng::AudioMixerSnapshot* GetSFXSnapshot() = 0;
        virtual const PLAudio::AudioSoundList* GetAudioSoundList() = 0;
    };

    AudioManager() = default;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Stores the delegate; with one, builds the channels, reads both switches and applies the
    // snapshot. Without one the manager has no channels and every play is point playback.
    void Initialise(IDelegate* del);

    bool MusicEnabled() const override { return m_musicEnabled; }
    // Sets the switch, applies the snapshot, then saves both switches.
    void SetMusicEnabled(bool enabled) override;
    void SetMusicEnable(bool enable) { SetMusicEnabled(enable); }
    bool SFXEnabled() const override { return m_sfxEnabled; }
    void SetSFXEnabled(bool enabled) override;

    // The delegate's sound list; none (logged) without a delegate.
    const PLAudio::AudioSoundList* AudioSoundList() const override;

    void Play(const AudioClipReference& clipRef, int channel, std::uint64_t delay, bool force, bool looping,
              std::function<void()> callback, float pitch) override;
    void PlayOneShot(const AudioClipReference& clip, int channel, float volume, float pitch) override;
    // Once, at full volume, from a temporary source at the world origin (`position` is kept
    // for the interface and not used), routed to no group.
    void PlayClipAtPoint(const AudioClipReference& clip, eng::Vector3 position);
    // Stops the channel's source and its one-shots; a number outside the list does nothing.
    void Stop(int channel) override;
    void SetLooping(int channel, bool looping);

    AudioChannel* GetChannel(int channel) const;
    eng::AudioSource* GetAudioSourceForChannel(int channel) const;
    int ChannelCount() const { return static_cast<int>(m_channels.size()); }

    // time <= 0 sets the volume at once; otherwise fades linearly in scaled time on the routine
    // runner. A second fade does not cancel the first.
    void SetChannelVolumeInTime(int channel, float volume, float time);
    void PauseChannel(int channel, float time);
    void UnpauseChannel(int channel, float time);

    // Advertising hooks: silence while an ad shows, then the switches' snapshot again.
    void HandleAdStartedShow();
    void HandleAdShown(const std::string& text);
    void HandleAdFailedShow();

private:
    void PopulateChannels();
    void UpdateChannels();
    void MuteForAds();
    void TransitionTo(eng::AudioMixerSnapshot* snapshot, const char* which);
    void SaveSwitches();
    // The channel for a number, or none with a logged error naming `operation`.
    AudioChannel* CheckedChannel(int channel, const char* operation) const;
    bool InRange(int channel) const { return channel >= 0 && channel < ChannelCount(); }
    // The delegate while it exists: a scene component may be destroyed under the manager.
    IDelegate* Delegate() const;

    IDelegate* m_delegate = nullptr;
    eng::Ref<eng::Object> m_delegateObject;  // set when the delegate is an engine object
    std::vector<eng::Ref<AudioChannel>> m_channels;
    bool m_sfxEnabled = true;
    bool m_musicEnabled = true;
};

}  // namespace PLAudio
