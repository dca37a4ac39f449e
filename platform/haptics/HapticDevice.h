#pragma once
// The desktop's vibration facility: the first SDL haptic device that can rumble (a gamepad, a
// laptop's force-feedback touchpad). No device, or a haptic subsystem that will not start,
// means "unsupported" and is not an error.
#include <cstdint>
#include <string>

namespace eng {

class HapticDevice {
public:
    // Opens the first rumble-capable device, if any.
    HapticDevice();
    ~HapticDevice();
    HapticDevice(const HapticDevice&) = delete;
    HapticDevice& operator=(const HapticDevice&) = delete;

    bool IsOpen() const { return m_device != nullptr; }
    const std::string& DeviceName() const { return m_name; }
    // Strength in 0..1 (clamped). False when there is no device or the device refused.
    bool Rumble(float strength, std::uint32_t milliseconds);

private:
    void* m_device = nullptr;  // SDL_Haptic*, kept out of this header
    bool m_subsystemStarted = false;
    std::string m_name;
};

}  // namespace eng
