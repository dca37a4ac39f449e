/*
 * Stores each trigger's number with the frame and both clocks, read during the call.
 */
#include "haptics/HapticsRecorder.h"

#include "platform/core/Time.h"

namespace PLHaptics::Haptics {

void HapticsRecorder::Trigger(int type) {
    m_triggers.push_back({type, eng::Time::FrameCount(), eng::Time::TimeSinceStart(), eng::Time::UnscaledTime()});
}

}  // namespace PLHaptics::Haptics
