#pragma once
// Phones: every feedback kind is the view's virtual-key feedback; devices with less than 1 GB of
// memory get none.
#include "haptics/HapticsBase.h"
#include "platform/haptics/AndroidBridge.h"

namespace PLHaptics::Haptics {

class HapticsAndroid : public HapticsBase {
public:
    static constexpr int MIN_MEMORY_MB = 1024;

    // Reads the feedback constant and the player view through the bridge (kept, not owned).
    explicit HapticsAndroid(eng::AndroidBridge& bridge);

    bool IsSupported() override;
    // The kind is not used: the platform offers one feedback for all of them.
    void Trigger(int type) override;

    int HapticFeedbackConstantsKey = 0;
    eng::AndroidObject PlayerView = 0;

private:
    eng::AndroidBridge& m_bridge;
};

}  // namespace PLHaptics::Haptics
