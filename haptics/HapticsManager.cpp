/*
 * Picks a vibration backend once and passes feedback on to it while it is supported and the
 * player's switch is on. Single triggers, the steps of a burst and the tick for a pressed control
 * all meet that same test in Trigger, the tick by way of Umbrella. Initialise has to run before
 * feedback can be given, which AddTo sees to.
 */
#include "haptics/HapticsManager.h"

#include <chrono>

#include "core/savedata/Buckets.h"
#include "core/savedata/Umbrella.h"
#include "haptics/HapticsAndroid.h"
#include "haptics/HapticsSdl.h"
#include "haptics/HapticsWeb.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/haptics/AndroidBridge.h"
#include "platform/haptics/BrowserVibration.h"
#include "platform/ui/EventSystem.h"

ENG_DEFINE_TYPE(PLHaptics::Haptics::HapticsManager, PLCore::BaseBehaviour)

namespace PLHaptics::Haptics {

namespace {
HapticsManager::BackendFactory& Factory() {
    // Built on first use, so a factory can be installed at any point of start-up. Until then it is
    // empty, which selects the platform's own backend.
    static HapticsManager::BackendFactory factory;
    return factory;
}
}  // namespace

void HapticsManager::SetBackendFactory(BackendFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<HapticsBase> HapticsManager::CreatePlatformBackend() {
    if (eng::AndroidBridge* bridge = eng::AndroidBridge::Current()) return std::make_unique<HapticsAndroid>(*bridge);
    if (eng::BrowserVibration::Available()) return std::make_unique<HapticsWeb>();
    // The fallback is created without a test here; whether it can vibrate shows only when
    // Initialise asks it.
    return std::make_unique<HapticsSdl>();
}

void HapticsManager::Initialise() {
    m_haptics = Factory() ? Factory()() : CreatePlatformBackend();
    // A factory may return null: the manager then counts as unsupported and Trigger does nothing.
    m_supported = m_haptics ? m_haptics->IsSupported() : false;
}

PLCore::IHapticsService* HapticsManager::AddTo(eng::GameObject& object) {
    auto* manager = object.AddComponent<HapticsManager>();
    manager->Initialise();
    return manager;
}

bool HapticsManager::Enabled() const {
    // Read afresh every time: the switch has no copy here.
    PLCore::Umbrella::CoreAccess* core = PLCore::Umbrella::Instance().Core();
    // A store that is not set up yet counts as switched on.
    return core ? core->GetBool(PLCore::BucketHaptic::HAPTIC_ENABLED, true) : true;
}

void HapticsManager::SetEnabled(bool enabled) {
    PLCore::Umbrella::CoreAccess* core = PLCore::Umbrella::Instance().Core();
    if (!core) {
        eng::Log::Error("HapticsManager: the haptics switch cannot be stored before start-up has set up the store");
        return;
    }
    core->SetBool(PLCore::BucketHaptic::HAPTIC_ENABLED, enabled);
}

void HapticsManager::Trigger(HapticType type) {
    // Tested on every trigger, so switching haptics off during a burst silences the rest of it,
    // though its waits still run out.
    if (!m_haptics || !m_supported || !Enabled()) return;
    m_haptics->Trigger(static_cast<int>(type));
}

void HapticsManager::TriggerBurst(int hapticBurstAmount, float timeBetweenHapticsBurst, HapticType hapticType,
                                  bool useRealTime) {
    if (!GetWorld()) {
        eng::Log::Error("HapticsManager: a burst needs the manager to be in a world");
        return;
    }
    StartRoutine(BurstRoutine(hapticBurstAmount, timeBetweenHapticsBurst, hapticType, useRealTime));
}

namespace {
// Each wait in a routine of its own: LLVM 14 (the WebAssembly build's) crashes splitting a
// routine that picks between two kinds of wait.
eng::Routine PauseScaled(float seconds) { co_await eng::WaitForSeconds{seconds}; }
eng::Routine PauseRealtime(float seconds) { co_await eng::WaitForSecondsRealtime{seconds}; }
}  // namespace

// An amount of zero or less triggers nothing. The last trigger is followed by a wait too, which
// only delays the routine's end.
eng::Routine HapticsManager::BurstRoutine(int hapticBurstAmount, float timeBetweenHapticsBurst, HapticType hapticType,
                                          bool useRealTime) {
    eng::RandomGenerator random(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int i = 0; i < hapticBurstAmount; ++i) {
        Trigger(hapticType);
        // Uniform in [0, 1): 24 random bits over 2^24.
        const float r = static_cast<float>(random.NextU32() >> 8) * (1.0f / 16777216.0f);
        // A float holds 24 bits exactly, so the factor never rounds up to 1. With 0.5 and a limit
        // of 0.2 s the wait is 0.1 s.
        const float wait = r * timeBetweenHapticsBurst;
        if (useRealTime) co_await PauseRealtime(wait);
        else co_await PauseScaled(wait);
    }
}

void HapticsManager::Update() {
    if (!eng::Input::GetMouseButtonDown(0) || !Enabled()) return;
    eng::EventSystem* events = eng::EventSystem::Current();
    eng::GameObject* selected = events ? events->CurrentSelectedGameObject() : nullptr;
    // Only a selected control ticks; the tag lets a single control opt out, for example one that
    // gives feedback of its own.
    if (!selected || !selected->GetComponent<eng::Selectable>() || selected->CompareTag(DONT_TRIGGER_HAPTIC_TAG))
        return;
    // Goes through the registered access and not straight to this object's Trigger; with none
    // registered there is no tick.
    if (PLCore::Umbrella::HapticsAccess* access = PLCore::Umbrella::Instance().Haptics())
        access->Trigger(HapticType::SELECTION);
}

}  // namespace PLHaptics::Haptics
