#pragma once
// The browser backend: the vibration call for as long as the desktop's rumble of the same kind
// (browsers vibrate at one strength); unsupported where the browser has no such call.
#include "haptics/HapticsBase.h"

namespace PLHaptics::Haptics {

class HapticsWeb : public HapticsBase {
public:
    bool IsSupported() override;
    void Trigger(int type) override;
};

}  // namespace PLHaptics::Haptics
