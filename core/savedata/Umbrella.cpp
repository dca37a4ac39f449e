#include "core/savedata/Umbrella.h"

#include "platform/core/Log.h"

namespace PLCore {

std::unique_ptr<Umbrella> Umbrella::s_instance;

namespace {

void ReportMissing(const char* service, const char* operation) {
    eng::Log::Error(std::string("Umbrella: ") + operation + " needs the " + service +
                    ", which start-up has not provided");
}

}  // namespace

// ------------------------------------------------------------------ core access

void Umbrella::CoreAccess::ShowPopUpInfo(std::function<void()> closedCallback,
                                         const std::optional<std::string>& overrideBodyText) {
    if (!m_coreUI) {
        ReportMissing("core UI", "ShowPopUpInfo");
        return;
    }
    m_coreUI->ShowPopUpInfo(std::move(closedCallback), overrideBodyText);
}

bool Umbrella::CoreAccess::CheckForConnectionToPlay(std::function<void()> closeCallback) {
    if (m_networkSettingsManager) return m_networkSettingsManager->CheckForConnectionToPlay(std::move(closeCallback));
    return true;
}

bool Umbrella::CoreAccess::IsAirplaneMode() const {
    // Without a network service there is nothing that reports the internet as unreachable.
    return m_networkSettingsManager ? !m_networkSettingsManager->IsInternetReachable() : false;
}

// ------------------------------------------------------------------ audio access

void Umbrella::AudioAccess::PlaySFX(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay,
                                    bool force, bool looping, std::function<void()> callback,
                                    int channel, float pitch) {
    if (!m_audioManager) return ReportMissing("audio manager", "PlaySFX");
    m_audioManager->Play(clipRef, channel, delay, force, looping, std::move(callback), pitch);
}

void Umbrella::AudioAccess::PlayMusic(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay,
                                      bool force, bool looping, std::function<void()> callback,
                                      int channel, float pitch) {
    if (!m_audioManager) return ReportMissing("audio manager", "PlayMusic");
    m_audioManager->Play(clipRef, channel, delay, force, looping, std::move(callback), pitch);
}

void Umbrella::AudioAccess::PlayOneShotSFX(const PLAudio::AudioClipReference& clip, float volume,
                                           int channel, float pitch) {
    if (!m_audioManager) return ReportMissing("audio manager", "PlayOneShotSFX");
    m_audioManager->PlayOneShot(clip, channel, volume, pitch);
}

void Umbrella::AudioAccess::Stop(int channel) {
    if (!m_audioManager) return ReportMissing("audio manager", "Stop");
    m_audioManager->Stop(channel);
}

const PLAudio::AudioSoundList* Umbrella::AudioAccess::AudioSoundList() const {
    if (!m_audioManager) {
        ReportMissing("audio manager", "AudioSoundList");
        return nullptr;
    }
    return m_audioManager->AudioSoundList();
}

bool Umbrella::AudioAccess::SFXEnabled() const {
    if (!m_audioManager) {
        ReportMissing("audio manager", "SFXEnabled");
        return false;
    }
    return m_audioManager->SFXEnabled();
}

void Umbrella::AudioAccess::SetSFXEnabled(bool enabled) {
    if (!m_audioManager) return ReportMissing("audio manager", "SetSFXEnabled");
    m_audioManager->SetSFXEnabled(enabled);
}

bool Umbrella::AudioAccess::MusicEnabled() const {
    if (!m_audioManager) {
        ReportMissing("audio manager", "MusicEnabled");
        return false;
    }
    return m_audioManager->MusicEnabled();
}

void Umbrella::AudioAccess::SetMusicEnabled(bool enabled) {
    if (!m_audioManager) return ReportMissing("audio manager", "SetMusicEnabled");
    m_audioManager->SetMusicEnabled(enabled);
}

// ------------------------------------------------------------------ haptics access

void Umbrella::HapticsAccess::Trigger(HapticType type) {
    if (!m_hapticsManager) return ReportMissing("haptics manager", "Trigger");
    m_hapticsManager->Trigger(type);
}

void Umbrella::HapticsAccess::TriggerBurst(int hapticBurstAmount, float timeBetweenHapticsBurst,
                                           HapticType hapticType, bool useRealTime) {
    if (!m_hapticsManager) return ReportMissing("haptics manager", "TriggerBurst");
    m_hapticsManager->TriggerBurst(hapticBurstAmount, timeBetweenHapticsBurst, hapticType, useRealTime);
}

bool Umbrella::HapticsAccess::GetSupported() const {
    if (!m_hapticsManager) {
        ReportMissing("haptics manager", "GetSupported");
        return false;
    }
    return m_hapticsManager->Supported();
}

bool Umbrella::HapticsAccess::GetEnabled() const {
    if (!m_hapticsManager) {
        ReportMissing("haptics manager", "GetEnabled");
        return false;
    }
    return m_hapticsManager->Enabled();
}

void Umbrella::HapticsAccess::SetEnabled(bool enabled) {
    if (!m_hapticsManager) return ReportMissing("haptics manager", "SetEnabled");
    m_hapticsManager->SetEnabled(enabled);
}

// ------------------------------------------------------------------ locator

void Umbrella::InitialiseCoreUmbrella(SaveDataManager* saveDataManager, UseStatsManager* useStatsManager,
                                      DeviceSettingsManager* deviceSettingsManager,
                                      LocalPushNotification* localPushNotification, ICoreUIService* coreUI,
                                      INetworkSettingsService* networkSettingsManager) {
    if (m_coreAccess) return;
    m_coreAccess = std::make_unique<CoreAccess>(saveDataManager, useStatsManager, deviceSettingsManager,
                                                localPushNotification, coreUI, networkSettingsManager);
}

void Umbrella::InitialiseAudioUmbrella(IAudioService* audioManager) {
    m_audioAccess = std::make_unique<AudioAccess>(audioManager);
}

void Umbrella::InitialiseHapticsUmbrella(IHapticsService* hapticsManager) {
    if (m_hapticsAccess) return;
    m_hapticsAccess = std::make_unique<HapticsAccess>(hapticsManager);
}

}  // namespace PLCore
