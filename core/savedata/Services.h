#pragma once
// What the service locator's access objects call into. The audio manager, the haptics manager,
// the core UI and the network settings live above this layer; each implements its interface here
// and start-up hands it to Umbrella.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace PLAudio {
struct AudioClipReference;  // a clip and its volume factor (audio layer)
class AudioSoundList;       // the project's named sounds (audio layer)
}  // namespace PLAudio

namespace PLCore {

// Kinds of haptic feedback, SELECTION..FAIL = 0..7. The haptics manager exposes this as its
// nested HapticType.
enum class HapticType : int {
    SELECTION = 0,
    LIGHT = 1,
    MEDIUM = 2,
    HEAVY = 3,
    NOTIFICATION = 4,
    SUCCESS = 5,
    WARNING = 6,
    FAIL = 7,
};

// Implemented by the audio manager.
class IAudioService {
public:
    virtual ~IAudioService() = default;
    virtual void Play(const PLAudio::AudioClipReference& clipRef, int channel, std::uint64_t delay, bool force,
                      bool looping, std::function<void()> callback, float pitch) = 0;
    virtual void PlayOneShot(const PLAudio::AudioClipReference& clip, int channel, float volume, float pitch) = 0;
    virtual void Stop(int channel) = 0;
    virtual const PLAudio::AudioSoundList* AudioSoundList() const = 0;
    virtual bool SFXEnabled() const = 0;
    virtual void SetSFXEnabled(bool enabled) = 0;
    virtual bool MusicEnabled() const = 0;
    virtual void SetMusicEnabled(bool enabled) = 0;
};

// Implemented by the haptics manager.
class IHapticsService {
public:
    virtual ~IHapticsService() = default;
    virtual void Trigger(HapticType type) = 0;
    virtual void TriggerBurst(int hapticBurstAmount, float timeBetweenHapticsBurst, HapticType hapticType,
                              bool useRealTime) = 0;
    virtual bool Supported() const = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// Implemented by the core UI service.
class ICoreUIService {
public:
    virtual ~ICoreUIService() = default;
    // Shows the information popup; none keeps its default body text.
    virtual void ShowPopUpInfo(std::function<void()> closedCallback,
                               const std::optional<std::string>& overrideBodyText) = 0;
};

// Implemented by the network settings service.
class INetworkSettingsService {
public:
    virtual ~INetworkSettingsService() = default;
    virtual bool CheckForConnectionToPlay(std::function<void()> closeCallback) = 0;
    // Whether the platform reports the internet as reachable.
    virtual bool IsInternetReachable() const = 0;
};

// Services of the package that the core access only holds (start-up creates them).
class UseStatsManager;
class DeviceSettingsManager;
class LocalPushNotification;

}  // namespace PLCore
