/*
 * Holds the installed platform as a plain pointer, which must stay alive until SetCurrent replaces
 * it.
 */
#include "core/startup/DevicePlatform.h"

namespace PLCore {

namespace {
DevicePlatform* g_platform = nullptr;
}

DevicePlatform& DevicePlatform::Current() {
    static DesktopDevicePlatform desktop;
    return g_platform ? *g_platform : desktop;
}

void DevicePlatform::SetCurrent(DevicePlatform* platform) { g_platform = platform; }

}  // namespace PLCore
