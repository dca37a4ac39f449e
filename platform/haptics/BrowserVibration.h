#pragma once
// A browser's vibration call (navigator.vibrate: Android's browsers have it, iOS's do not).
// Outside a browser, and in a browser without it, nothing vibrates and Available() is false.
#include <cstdint>

namespace eng {

class BrowserVibration {
public:
    static bool Available();
    // False when unavailable or refused (browsers refuse before the player's first tap).
    static bool Vibrate(std::uint32_t milliseconds);
};

}  // namespace eng
