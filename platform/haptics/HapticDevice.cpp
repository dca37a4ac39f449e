/*
 * Searches for a rumble device once, in the constructor, and plays on it until destruction; a
 * device plugged in later is not picked up.
 */
#include "platform/haptics/HapticDevice.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/Log.h"

namespace eng {

HapticDevice::HapticDevice() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        Log::Info(std::string("Haptics: no haptic subsystem (") + SDL_GetError() + "); vibration is unsupported");
        return;
    }
    // Set only after a successful start, so the destructor's quit pairs with exactly one init of
    // SDL's counted subsystem.
    m_subsystemStarted = true;
    const int count = SDL_NumHaptics();
    for (int i = 0; i < count; ++i) {
        SDL_Haptic* haptic = SDL_HapticOpen(i);
        if (!haptic) continue;
        if (SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0) {
            m_device = haptic;
            const char* name = SDL_HapticName(i);
            // SDL may have no name to give, and a std::string must not be built from null.
            m_name = name ? name : "haptic device";
            Log::Info("Haptics: rumble on '" + m_name + "'");
            return;
        }
        SDL_HapticClose(haptic);
    }
}

HapticDevice::~HapticDevice() {
    // The device is closed first, while its subsystem is still running.
    if (m_device) SDL_HapticClose(static_cast<SDL_Haptic*>(m_device));
    if (m_subsystemStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool HapticDevice::Rumble(float strength, std::uint32_t milliseconds) {
    if (!m_device) return false;
    strength = strength >= 0.0f ? std::min(strength, 1.0f) : 0.0f;  // NaN reads as 0
    return SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(m_device), strength, milliseconds) == 0;
}

}  // namespace eng
