/*
 * Forwards popup, network, sound and haptics requests to the services start-up supplied, so
 * callers need no direct link to those layers. An access object can exist while the service behind
 * it is null, so the methods here test their pointer before using it. A missing service leads to a
 * logged error or a quiet default rather than a crash. Haptics goes one step further and also
 * notices a manager that was destroyed after it was handed over.
 */
#include "core/savedata/Umbrella.h"

#include "platform/core/Log.h"

namespace PLCore {

std::unique_ptr<Umbrella> Umbrella::s_instance;

namespace {

// Returns void so that void methods can log and leave in one return statement. Stop without a
// manager logs "Umbrella: Stop needs the audio manager, which start-up has not provided".
void ReportMissing(const char* service, const char* operation) {
    eng::Log::Error(std::string("Umbrella: ") + operation + " needs the " + service +
                    ", which start-up has not provided");
}

}  // namespace

// ------------------------------------------------------------------ core access

void Umbrella::CoreAccess::ShowPopUpInfo(std::function<void()> closedCallback,
                                         const std::optional<std::string>& overrideBodyText) {
    // On this path closedCallback is dropped without being called, so a caller must not rely on it
    // to continue its flow.
    if (!m_coreUI) {
        ReportMissing("core UI", "ShowPopUpInfo");
        return;
    }
    m_coreUI->ShowPopUpInfo(std::move(closedCallback), overrideBodyText);
}

// Without a network service the answer is true, so play is not blocked, and closeCallback is
// discarded uncalled. Nothing is logged, unlike ShowPopUpInfo.
bool Umbrella::CoreAccess::CheckForConnectionToPlay(std::function<void()> closeCallback) {
    if (m_networkSettingsManager) return m_networkSettingsManager->CheckForConnectionToPlay(std::move(closeCallback));
    return true;
}

bool Umbrella::CoreAccess::IsAirplaneMode() const {
    // Without a network service there is nothing that reports the internet as unreachable.
    return m_networkSettingsManager ? !m_networkSettingsManager->IsInternetReachable() : false;
}

// ------------------------------------------------------------------ audio access

void Umbrella::AudioAccess::PlaySFX(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay, bool force,
                                    bool looping, std::function<void()> callback, int channel, float pitch) {
    if (!m_audioManager) return ReportMissing("audio manager", "PlaySFX");
    // The channel moves from sixth argument here to second in the service call.
    m_audioManager->Play(clipRef, channel, delay, force, looping, std::move(callback), pitch);
}

void Umbrella::AudioAccess::PlayMusic(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay, bool force,
                                      bool looping, std::function<void()> callback, int channel, float pitch) {
    if (!m_audioManager) return ReportMissing("audio manager", "PlayMusic");
    m_audioManager->Play(clipRef, channel, delay, force, looping, std::move(callback), pitch);
}

void Umbrella::AudioAccess::PlayOneShotSFX(const PLAudio::AudioClipReference& clip, float volume, int channel,
                                           float pitch) {
    // The service takes channel before volume, the reverse of this method. Both are numeric and
    // convert implicitly, so swapping them would still compile.
    if (!m_audioManager) return ReportMissing("audio manager", "PlayOneShotSFX");
    m_audioManager->PlayOneShot(clip, channel, volume, pitch);
}

void Umbrella::AudioAccess::Stop(int channel) {
    if (!m_audioManager) return ReportMissing("audio manager", "Stop");
    m_audioManager->Stop(channel);
}

// Callers must handle null, which is the result when there is no audio manager.
const PLAudio::AudioSoundList* Umbrella::AudioAccess::AudioSoundList() const {
    if (!m_audioManager) {
        ReportMissing("audio manager", "AudioSoundList");
        return nullptr;
    }
    return m_audioManager->AudioSoundList();
}

// False can mean either that effects are off or that no manager exists; only the log tells them
// apart.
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

Umbrella::HapticsAccess::HapticsAccess(IHapticsService* hapticsManager) : m_hapticsManager(hapticsManager) {
    // The cast succeeds only if the manager is also an engine object. Otherwise, or for null, the
    // reference stays unassigned and GetHapticsManager returns the raw pointer unchecked, so such
    // a manager must outlive this access.
    if (const auto* object = dynamic_cast<const eng::Object*>(hapticsManager)) m_hapticsObject = object;
}

// Common gate for the haptics calls: returns a usable manager, or logs why there is none and
// returns null.
IHapticsService* Umbrella::HapticsAccess::Manager(const char* operation) const {
    if (IHapticsService* manager = GetHapticsManager()) return manager;
    // A non-null pointer here means the engine reference has expired. The pointer is only compared
    // with null, never followed, because its object is gone.
    if (m_hapticsManager) {
        // Destroyed with its scene object (shutting down, or a test): nothing to vibrate.
        eng::Log::Warning(std::string("Umbrella: ") + operation + ": the haptics manager has been destroyed");
    } else {
        ReportMissing("haptics manager", operation);
    }
    return nullptr;
}

void Umbrella::HapticsAccess::Trigger(HapticType type) {
    if (IHapticsService* manager = Manager("Trigger")) manager->Trigger(type);
}

void Umbrella::HapticsAccess::TriggerBurst(int hapticBurstAmount, float timeBetweenHapticsBurst, HapticType hapticType,
                                           bool useRealTime) {
    if (IHapticsService* manager = Manager("TriggerBurst"))
        manager->TriggerBurst(hapticBurstAmount, timeBetweenHapticsBurst, hapticType, useRealTime);
}

bool Umbrella::HapticsAccess::GetSupported() const {
    IHapticsService* manager = Manager("GetSupported");
    return manager ? manager->Supported() : false;
}

bool Umbrella::HapticsAccess::GetEnabled() const {
    IHapticsService* manager = Manager("GetEnabled");
    return manager ? manager->Enabled() : false;
}

void Umbrella::HapticsAccess::SetEnabled(bool enabled) {
    if (IHapticsService* manager = Manager("SetEnabled")) manager->SetEnabled(enabled);
}

// ------------------------------------------------------------------ locator

void Umbrella::InitialiseCoreUmbrella(SaveDataManager* saveDataManager, UseStatsManager* useStatsManager,
                                      eng::Ref<DeviceSettingsManager> deviceSettingsManager,
                                      LocalPushNotification* localPushNotification, ICoreUIService* coreUI,
                                      INetworkSettingsService* networkSettingsManager) {
    // The first call wins even if some of its services were null; a later call cannot fill them in
    // unless Reset drops the instance first.
    if (m_coreAccess) return;
    m_coreAccess = std::make_unique<CoreAccess>(saveDataManager, useStatsManager, deviceSettingsManager,
                                                localPushNotification, coreUI, networkSettingsManager);
}

void Umbrella::InitialiseAudioUmbrella(IAudioService* audioManager) {
    // Replacing the access destroys the previous one, so pointers obtained earlier from Audio()
    // must not be kept across this call.
    m_audioAccess = std::make_unique<AudioAccess>(audioManager);
}

void Umbrella::InitialiseHapticsUmbrella(IHapticsService* hapticsManager) {
    // A first call with null does not block a later one, since GetHapticsManager then returns null
    // and the access is rebuilt. Rebuilding invalidates pointers taken earlier from Haptics().
    if (m_hapticsAccess && m_hapticsAccess->GetHapticsManager()) return;
    m_hapticsAccess = std::make_unique<HapticsAccess>(hapticsManager);
}

}  // namespace PLCore
