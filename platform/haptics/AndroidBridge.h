#pragma once
// The few calls into the Android runtime that the game's services make, behind an interface of
// our own. The Android runner installs an implementation at start-up; on the desktop none is
// installed and Current() is null, so services choose their desktop path.
#include <cstdint>
#include <string_view>

namespace eng {

// An opaque reference to a Java object held by the bridge (0: none).
using AndroidObject = std::uintptr_t;

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;

    // A static int field of a Java class ("android.view.HapticFeedbackConstants", "VIRTUAL_KEY").
    virtual int GetStaticIntField(std::string_view className, std::string_view fieldName) = 0;
    // The engine's player view of the current activity.
    virtual AndroidObject CurrentPlayerView() = 0;
    // View.performHapticFeedback(feedbackConstant); the platform's answer.
    virtual bool PerformHapticFeedback(AndroidObject view, int feedbackConstant) = 0;
    // The device's system memory size in megabytes.
    virtual int SystemMemorySizeMb() = 0;

    static AndroidBridge* Current();
    static void SetCurrent(AndroidBridge* bridge);  // not owned
};

}  // namespace eng
