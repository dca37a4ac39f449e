#pragma once
#include <cstdint>

namespace eng {

// The clock of the running world. Scaled time stops at a time scale of 0; unscaled time never does.
struct TimeState {
    float deltaTime = 0.0f;  // scaled; fixedDeltaTime while inside a fixed step
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // caps the fixed steps taken in one frame
    double time = 0.0;                     // scaled seconds since start
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    double realtimeSinceStartup = 0.0;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;  // frames per second a windowed run paces itself to; -1: the display's
};

class Time {
public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float step);
    static float TimeSinceStart();  // scaled seconds ("time")
    static float UnscaledTime();
    static float RealtimeSinceStartup();
    static uint64_t FrameCount();
    // Frames per second a windowed run aims for (-1: as the display presents them).
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
};

}  // namespace eng
