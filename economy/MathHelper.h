#pragma once
// Small numeric helpers of the gameplay kit, single precision unless stated.
#include <cstdint>

namespace PLGameplay {

class MathHelper {
public:
    MathHelper() = delete;

    // (value - inMin) * (outMax - outMin) / (inMax - inMin) + outMin, in that order.
    static float MapFloatUnclamped(float value, float inMin, float inMax, float outMin, float outMax);
    // The same, then below outMin gives outMin, otherwise above outMax gives outMax.
    static float MapFloatClamped(float value, float inMin, float inMax, float outMin, float outMax);
    // A multiplied by itself n times (n = 0 gives 1); a product past the 64-bit range wraps.
    static std::int64_t LongPower(std::int64_t A, std::uint64_t n);
};

}  // namespace PLGameplay
