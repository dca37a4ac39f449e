/*
 * Looks up the feedback constant and player view once, then reuses them for each trigger.
 */
#include "haptics/HapticsAndroid.h"

namespace PLHaptics::Haptics {

HapticsAndroid::HapticsAndroid(eng::AndroidBridge& bridge) : m_bridge(bridge) {
    HapticFeedbackConstantsKey = bridge.GetStaticIntField("android.view.HapticFeedbackConstants", "VIRTUAL_KEY");
    PlayerView = bridge.CurrentPlayerView();
}

// The limit is inclusive: 1024 MB passes, 1023 doesn't.
bool HapticsAndroid::IsSupported() { return m_bridge.SystemMemorySizeMb() >= MIN_MEMORY_MB; }

// Doesn't test IsSupported itself, and drops the call's result.
void HapticsAndroid::Trigger(int /*type*/) {
    (void)m_bridge.PerformHapticFeedback(PlayerView, HapticFeedbackConstantsKey);
}

}  // namespace PLHaptics::Haptics
