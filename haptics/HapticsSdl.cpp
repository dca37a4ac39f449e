/*
 * Looks up a strength and duration for the feedback number and plays them on the device object
 * created with the backend.
 */
#include "haptics/HapticsSdl.h"

namespace PLHaptics::Haptics {

HapticsSdl::Pulse HapticsSdl::PulseFor(int type) {
    // SELECTION, LIGHT, MEDIUM, HEAVY, NOTIFICATION, SUCCESS, WARNING, FAIL.
    static constexpr Pulse kPulses[] = {
        {0.20f, 12}, {0.30f, 20}, {0.50f, 30}, {0.80f, 45}, {0.45f, 60}, {0.55f, 80}, {0.70f, 100}, {0.90f, 140},
    };
    // The number is the table index, so row order must follow the kinds' numbering; -1 and 8 both
    // give the zero pulse, which Trigger skips.
    if (type < 0 || type >= static_cast<int>(sizeof(kPulses) / sizeof(kPulses[0]))) return {};
    return kPulses[type];
}

HapticsSdl::HapticsSdl() : m_device(std::make_unique<eng::HapticDevice>()) {}

bool HapticsSdl::IsSupported() { return m_device->IsOpen(); }

void HapticsSdl::Trigger(int type) {
    const Pulse pulse = PulseFor(type);
    if (pulse.milliseconds == 0) return;
    m_device->Rumble(pulse.strength, pulse.milliseconds);
}

}  // namespace PLHaptics::Haptics
