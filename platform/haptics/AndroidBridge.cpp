/*
 * Holds the one process-wide bridge pointer, null until SetCurrent is given one.
 */
#include "platform/haptics/AndroidBridge.h"

namespace eng {

namespace {
AndroidBridge* g_bridge = nullptr;
}

AndroidBridge* AndroidBridge::Current() { return g_bridge; }
void AndroidBridge::SetCurrent(AndroidBridge* bridge) { g_bridge = bridge; }

}  // namespace eng
