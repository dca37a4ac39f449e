#include "economy/MathHelper.h"

namespace PLGameplay {

float MathHelper::MapFloatUnclamped(float value, float inMin, float inMax, float outMin, float outMax) {
    return (value - inMin) * (outMax - outMin) / (inMax - inMin) + outMin;
}

float MathHelper::MapFloatClamped(float value, float inMin, float inMax, float outMin, float outMax) {
    const float mapped = MapFloatUnclamped(value, inMin, inMax, outMin, outMax);
    if (mapped < outMin) return outMin;
    if (mapped > outMax) return outMax;
    return mapped;
}

std::int64_t MathHelper::LongPower(std::int64_t A, std::uint64_t n) {
    // Squaring gives the same product as n multiplications, in log n steps; unsigned products
    // wrap where signed ones would be undefined.
    std::uint64_t result = 1;
    std::uint64_t base = static_cast<std::uint64_t>(A);
    for (; n > 0; n >>= 1) {
        if (n & 1) result *= base;
        base *= base;
    }
    return static_cast<std::int64_t>(result);
}

}  // namespace PLGameplay
