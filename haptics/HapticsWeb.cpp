/*
 * Vibrates the browser for the duration of the desktop pulse, ignoring its strength and skipping
 * kinds whose pulse lasts zero milliseconds.
 */
#include "haptics/HapticsWeb.h"

#include "haptics/HapticsSdl.h"
#include "platform/haptics/BrowserVibration.h"

namespace PLHaptics::Haptics {

bool HapticsWeb::IsSupported() { return eng::BrowserVibration::Available(); }

void HapticsWeb::Trigger(int type) {
    const HapticsSdl::Pulse pulse = HapticsSdl::PulseFor(type);
    if (pulse.milliseconds > 0) eng::BrowserVibration::Vibrate(pulse.milliseconds);
}

}  // namespace PLHaptics::Haptics
