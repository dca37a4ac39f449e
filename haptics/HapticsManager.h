#pragma once
// Short vibration feedback. Start-up puts one HapticsManager on the "Haptics" object through
// AddTo (the factory the composition root registers) and hands it to Umbrella; other code reaches it through Umbrella's haptics access
// or Pelloc::TriggerHaptics. Feedback is given only when the backend is supported and the
// player's switch ("haptic_enabled", read from the store on every use) is on. The manager also
// ticks (SELECTION) for every press on a selectable UI control. Rate limits are the callers'.
#include <functional>
#include <memory>

#include "core/savedata/Services.h"
#include "core/singletons/SceneSingleton.h"
#include "haptics/HapticsBase.h"
#include "platform/core/Routine.h"

namespace PLHaptics::Haptics {

class HapticsManager : public PLCore::BaseBehaviour, public PLCore::IHapticsService {
    ENG_OBJECT_TYPE(HapticsManager)
public:
    using HapticType = PLCore::HapticType;
    using BackendFactory = std::function<std::unique_ptr<HapticsBase>()>;

    static constexpr const char* DONT_TRIGGER_HAPTIC_TAG = "DontTriggerHaptic";

    // What Initialise creates. By default: the Android backend when an Android bridge is
    // installed, else the desktop (SDL) backend. Tests install a recorder; an empty factory
    // restores the default.
    static void SetBackendFactory(BackendFactory factory);
    static std::unique_ptr<HapticsBase> CreatePlatformBackend();

    // Creates the backend and asks it once whether it is supported.
    void Initialise();
    // Start-up's haptics factory (Bootstrap::SetHapticsManagerFactory): adds an initialised
    // manager to the object.
    static PLCore::IHapticsService* AddTo(eng::GameObject& object);

    // The player's switch. Note: this hides eng::Component::Enabled (the component's own flag);
    // use eng::Component::Enabled() for that.
    bool Enabled() const override;
    void SetEnabled(bool enabled) override;
    bool Supported() const override { return m_supported; }

    void Trigger(HapticType type) override;
    // `hapticBurstAmount` triggers, each followed by a random wait below `timeBetweenHapticsBurst`
    // seconds (real time when `useRealTime`, else scaled game time).
    void TriggerBurst(int hapticBurstAmount, float timeBetweenHapticsBurst, HapticType hapticType,
                      bool useRealTime) override;

    HapticsBase* Backend() const { return m_haptics.get(); }

    // The selection tick.
    void Update() override;

private:
    eng::Routine BurstRoutine(int hapticBurstAmount, float timeBetweenHapticsBurst, HapticType hapticType,
                              bool useRealTime);

    std::unique_ptr<HapticsBase> m_haptics;
    bool m_supported = false;
};

}  // namespace PLHaptics::Haptics
