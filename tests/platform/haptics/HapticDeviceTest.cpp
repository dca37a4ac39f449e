#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/haptics/AndroidBridge.h"
#include "platform/haptics/HapticDevice.h"

namespace {

// Whatever this machine has, opening the desktop device never reports an error, and a device
// that did not open refuses to rumble.
TEST(HapticDeviceTest, MissingDeviceIsUnsupportedNotAnError) {
    for (int round = 0; round < 3; ++round) {
        eng::LogCapture log;
        eng::HapticDevice device;
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
        if (!device.IsOpen()) {
            EXPECT_FALSE(device.Rumble(0.5f, 10));
            EXPECT_TRUE(device.DeviceName().empty());
        } else {
            EXPECT_FALSE(device.DeviceName().empty());
        }
    }
    // The device released the haptic subsystem it started.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_HAPTIC), 0u);
}

TEST(HapticDeviceTest, KeepsAHapticSubsystemStartedByOthers) {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) GTEST_SKIP() << "no haptic subsystem here: " << SDL_GetError();
    {
        eng::HapticDevice device;
        (void)device.IsOpen();
    }
    EXPECT_NE(SDL_WasInit(SDL_INIT_HAPTIC), 0u);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

TEST(AndroidBridgeTest, NoneIsInstalledOnTheDesktop) { EXPECT_EQ(eng::AndroidBridge::Current(), nullptr); }

}  // namespace
