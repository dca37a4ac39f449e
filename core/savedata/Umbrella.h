#pragma once
// The process-wide service locator: persistence and device services (Core), audio (Audio) and
// haptics (Haptics). Start-up fills it; each access is none until then. The services are not
// owned: start-up keeps them alive for the whole process. Start-up does, in this order:
//
//   saveDataManager->Initialise(&projectSaveDataInterface);          // creates, registers, loads
//   Umbrella::Instance().InitialiseCoreUmbrella(saveDataManager, useStats, deviceSettings,
//                                               pushNotifications, coreUI, networkSettings);
//   Umbrella::Instance().InitialiseAudioUmbrella(audioManager);       // an IAudioService
//   Umbrella::Instance().InitialiseHapticsUmbrella(hapticsManager);   // an IHapticsService
//
// and on pause (true) and quit calls saveDataManager->DoOnAppPause / DoOnAppQuit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Services.h"
#include "platform/core/Object.h"

namespace PLCore {

class Umbrella {
public:
    // Persistence in the facade's argument order, handed to the store in its own order
    // (key, sub key, value or default). With no store every getter returns its default and every
    // setter does nothing.
    class CoreAccess {
    public:
        // The device settings manager is a scene component: held as an engine reference, so the
        // access reads none once it is destroyed.
        CoreAccess(SaveDataManager* saveDataManager, UseStatsManager* useStatsManager,
                   eng::Ref<DeviceSettingsManager> deviceSettingsManager, LocalPushNotification* localPushNotification,
                   ICoreUIService* coreUI, INetworkSettingsService* networkSettingsManager)
            : m_saveDataManager(saveDataManager),
              m_useStatsManager(useStatsManager),
              m_deviceSettingsManager(deviceSettingsManager),
              m_localPushNotification(localPushNotification),
              m_coreUI(coreUI),
              m_networkSettingsManager(networkSettingsManager) {}

        int GetInt(std::string_view bucketKey, int defaultValue, std::string_view subKey = {}) const {
            return m_saveDataManager ? m_saveDataManager->GetInt(bucketKey, subKey, defaultValue) : defaultValue;
        }
        void SetInt(std::string_view bucketKey, int value, std::string_view subKey = {}) {
            if (m_saveDataManager) m_saveDataManager->SetInt(bucketKey, subKey, value);
        }
        std::int64_t GetLong(std::string_view bucketKey, std::int64_t defaultValue,
                             std::string_view subKey = {}) const {
            return m_saveDataManager ? m_saveDataManager->GetLong(bucketKey, subKey, defaultValue) : defaultValue;
        }
        // The store keeps 64-bit amounts as their decimal text.
        void SetLong(std::string_view bucketKey, std::int64_t value, std::string_view subKey = {}) {
            if (m_saveDataManager) m_saveDataManager->SetValue(bucketKey, subKey, JsonValue(std::to_string(value)));
        }
        bool GetBool(std::string_view bucketKey, bool defaultValue, std::string_view subKey = {}) const {
            return m_saveDataManager ? m_saveDataManager->GetBool(bucketKey, subKey, defaultValue) : defaultValue;
        }
        void SetBool(std::string_view bucketKey, bool value, std::string_view subKey = {}) {
            if (m_saveDataManager) m_saveDataManager->SetBool(bucketKey, subKey, value);
        }
        float GetFloat(std::string_view bucketKey, float defaultValue, std::string_view subKey = {}) const {
            return m_saveDataManager ? m_saveDataManager->GetFloat(bucketKey, subKey, defaultValue) : defaultValue;
        }
        void SetFloat(std::string_view bucketKey, float value, std::string_view subKey = {}) {
            if (m_saveDataManager) m_saveDataManager->SetFloat(bucketKey, subKey, value);
        }
        std::optional<std::string> GetString(std::string_view bucketKey, const std::optional<std::string>& defaultValue,
                                             std::string_view subKey = {}) const {
            return m_saveDataManager ? m_saveDataManager->GetString(bucketKey, subKey, defaultValue) : defaultValue;
        }
        void SetString(std::string_view bucketKey, const std::optional<std::string>& value,
                       std::string_view subKey = {}) {
            if (m_saveDataManager) m_saveDataManager->SetString(bucketKey, subKey, value);
        }
        template <class T>
        std::vector<T> GetList(std::string_view bucketKey, std::string_view subKey = {}) const {
            return m_saveDataManager ? m_saveDataManager->GetList<T>(bucketKey, subKey) : std::vector<T>{};
        }
        template <class T>
        void SetList(std::string_view bucketKey, const std::vector<T>& value, std::string_view subKey = {}) {
            if (m_saveDataManager) m_saveDataManager->SetList<T>(bucketKey, subKey, value);
        }
        template <class K, class V>
        std::map<K, V> GetDictionary(std::string_view bucketKey, std::string_view subKey = {}) const {
            return m_saveDataManager ? m_saveDataManager->GetDictionary<K, V>(bucketKey, subKey) : std::map<K, V>{};
        }
        template <class K, class V>
        void SetDictionary(std::string_view bucketKey, const std::map<K, V>& value, std::string_view subKey = {}) {
            if (m_saveDataManager) m_saveDataManager->SetDictionary<K, V>(bucketKey, subKey, value);
        }
        // Writes the dirty buckets and flushes the preferences store.
        void SaveBucketData() {
            if (m_saveDataManager) m_saveDataManager->Save();
        }
        void DeleteKey(std::string_view bucketKey, std::string_view subKey = {}) {
            if (m_saveDataManager) m_saveDataManager->DeleteKey(bucketKey, subKey);
        }

        // Asks the core UI for its information popup; none keeps its default text.
        void ShowPopUpInfo(std::function<void()> closedCallback,
                           const std::optional<std::string>& overrideBodyText = std::nullopt);
        // This program always lets the player play; the callback is not used.
        bool CheckForConnectionToPlay(std::function<void()> closeCallback);
        // True when the platform reports the internet as unreachable.
        bool IsAirplaneMode() const;

        SaveDataManager* GetSaveDataManager() const { return m_saveDataManager; }
        UseStatsManager* GetUseStats() const { return m_useStatsManager; }
        // None once the manager is destroyed.
        eng::Ref<DeviceSettingsManager> GetDeviceSettingsManager() const { return m_deviceSettingsManager; }
        LocalPushNotification* GetLocalPushNotification() const { return m_localPushNotification; }
        ICoreUIService* GetCoreUI() const { return m_coreUI; }
        INetworkSettingsService* GetNetworkSettingsManager() const { return m_networkSettingsManager; }

    private:
        SaveDataManager* m_saveDataManager;
        UseStatsManager* m_useStatsManager;
        eng::Ref<DeviceSettingsManager> m_deviceSettingsManager;
        LocalPushNotification* m_localPushNotification;
        ICoreUIService* m_coreUI;
        INetworkSettingsService* m_networkSettingsManager;
    };

    // Sound forwarding to the audio manager, same argument values.
    class AudioAccess {
    public:
        explicit AudioAccess(IAudioService* audioManager) {
            if (!m_audioManager) m_audioManager = audioManager;
        }

        void PlaySFX(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay, bool force, bool looping,
                     std::function<void()> callback, int channel, float pitch);
        // Music and effects differ only by the channel the caller passes.
        void PlayMusic(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay, bool force, bool looping,
                       std::function<void()> callback, int channel, float pitch);
        void PlayOneShotSFX(const PLAudio::AudioClipReference& clip, float volume, int channel, float pitch);
        void Stop(int channel);
        const PLAudio::AudioSoundList* AudioSoundList() const;
        bool SFXEnabled() const;
        void SetSFXEnabled(bool enabled);
        bool MusicEnabled() const;
        void SetMusicEnabled(bool enabled);

        IAudioService* GetAudioManager() const { return m_audioManager; }

    private:
        IAudioService* m_audioManager = nullptr;
    };

    // Haptics forwarding to the haptics manager. A manager that is an engine object (the
    // game's is a component) is tracked by an engine reference: once it is destroyed the
    // access reads none and its calls do nothing.
    class HapticsAccess {
    public:
        explicit HapticsAccess(IHapticsService* hapticsManager);

        void Trigger(HapticType type);
        void TriggerBurst(int hapticBurstAmount, float timeBetweenHapticsBurst, HapticType hapticType,
                          bool useRealTime);
        bool GetSupported() const;
        bool GetEnabled() const;
        void SetEnabled(bool enabled);

        IHapticsService* GetHapticsManager() const {
            return m_hapticsObject.IsAssigned() && !m_hapticsObject ? nullptr : m_hapticsManager;
        }

    private:
        IHapticsService* Manager(const char* operation) const;

        IHapticsService* m_hapticsManager;
        eng::Ref<eng::Object> m_hapticsObject;  // the manager as an engine object, if it is one
    };

    // Created on first read.
    static Umbrella& Instance() {
        if (!s_instance) s_instance.reset(new Umbrella());
        return *s_instance;
    }

    CoreAccess* Core() const { return m_coreAccess.get(); }
    AudioAccess* Audio() const { return m_audioAccess.get(); }
    HapticsAccess* Haptics() const { return m_hapticsAccess.get(); }

    // Creates the core access only if there is none.
    void InitialiseCoreUmbrella(SaveDataManager* saveDataManager, UseStatsManager* useStatsManager,
                                eng::Ref<DeviceSettingsManager> deviceSettingsManager,
                                LocalPushNotification* localPushNotification, ICoreUIService* coreUI,
                                INetworkSettingsService* networkSettingsManager);
    // Creates a new audio access on every call.
    void InitialiseAudioUmbrella(IAudioService* audioManager);
    // Creates the haptics access only if there is none, or if the manager it reached is gone
    // (a later manager is then reached).
    void InitialiseHapticsUmbrella(IHapticsService* hapticsManager);

    // Drops the instance and its access objects (end of the process, tests).
    static void Reset() { s_instance.reset(); }

    Umbrella(const Umbrella&) = delete;
    Umbrella& operator=(const Umbrella&) = delete;

private:
    Umbrella() = default;

    static std::unique_ptr<Umbrella> s_instance;
    std::unique_ptr<AudioAccess> m_audioAccess;
    std::unique_ptr<CoreAccess> m_coreAccess;
    std::unique_ptr<HapticsAccess> m_hapticsAccess;
};

}  // namespace PLCore
