#pragma once
// Conversions and integer arithmetic with defined results: float-to-integer truncation toward
// zero that saturates at the target's range (NaN gives 0) and two's-complement wrapping sums.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/Log.h"

namespace PLGameplay::detail {

template <class I>
I TruncateToInteger(double v) {
    if (std::isnan(v)) return 0;
    // Both bounds are powers of two, so they are exact in a double.
    constexpr double upper = -static_cast<double>(std::numeric_limits<I>::min());
    if (v >= upper) return std::numeric_limits<I>::max();
    if (v <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    return static_cast<I>(v);
}

inline std::int64_t TruncateToInt64(float v) { return TruncateToInteger<std::int64_t>(v); }
inline std::int32_t TruncateToInt32(float v) { return TruncateToInteger<std::int32_t>(v); }

inline std::int32_t SaturateToInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

inline std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t WrappingSub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t WrappingSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// A value read from the save brought into [lo, hi]: saves can be edited, damaged or written by
// another build, and a value the game itself never stores must not play on. Logged with the
// key and the value when it had to move.
template <class I>
I ClampLoaded(const std::string& key, I value, I lo, I hi) {
    if (value >= lo && value <= hi) return value;
    const I clamped = value < lo ? lo : hi;
    eng::Log::Warning("Save data: \"" + key + "\" = " + std::to_string(value) + " is outside [" + std::to_string(lo) +
                      ", " + std::to_string(hi) + "]; using " + std::to_string(clamped));
    return clamped;
}

}  // namespace PLGameplay::detail
