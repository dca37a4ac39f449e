#pragma once
// The desktop backend: a short rumble on the first rumble-capable device, stronger and longer
// for the weightier kinds; unsupported when there is no such device.
#include <cstdint>
#include <memory>

#include "haptics/HapticsBase.h"
#include "platform/haptics/HapticDevice.h"

namespace PLHaptics::Haptics {

class HapticsSdl : public HapticsBase {
public:
    struct Pulse {
        float strength = 0.0f;  // 0..1
        std::uint32_t milliseconds = 0;
    };
    // The rumble for a feedback kind; a zero pulse for numbers that name no kind.
    static Pulse PulseFor(int type);

    HapticsSdl();
    bool IsSupported() override;
    void Trigger(int type) override;

private:
    std::unique_ptr<eng::HapticDevice> m_device;
};

}  // namespace PLHaptics::Haptics
