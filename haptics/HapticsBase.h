#pragma once
// One platform's way of giving haptic feedback. The manager asks IsSupported once and then
// triggers with the feedback kind as a number (HapticsManager::HapticType).
namespace PLHaptics::Haptics {

class HapticsBase {
public:
    virtual ~HapticsBase() = default;
    virtual bool IsSupported() = 0;
    virtual void Trigger(int type) = 0;
};

}  // namespace PLHaptics::Haptics
