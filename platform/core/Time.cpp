/*
 * Forwards static clock calls to the current world's TimeState, looked up anew on each call, so
 * values follow whichever world is current.
 */
#include "platform/core/Time.h"

#include "platform/core/World.h"

namespace eng {
namespace {
TimeState& State() {
    // Without a current world, reads and writes share this one state, which lives until the
    // program ends.
    static TimeState fallback;
    World* w = World::Current();
    return w ? w->Time() : fallback;
}
}  // namespace

float Time::DeltaTime() { return State().deltaTime; }
float Time::UnscaledDeltaTime() { return State().unscaledDeltaTime; }
float Time::TimeScale() { return State().timeScale; }
void Time::SetTimeScale(float scale) { State().timeScale = scale < 0 ? 0 : scale; }
float Time::FixedDeltaTime() { return State().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float step) {
    // A zero or negative step is ignored and the previous one stays.
    if (step > 0) State().fixedDeltaTime = step;
}
float Time::TimeSinceStart() { return static_cast<float>(State().time); }
float Time::UnscaledTime() { return static_cast<float>(State().unscaledTime); }
float Time::RealtimeSinceStartup() { return static_cast<float>(State().realtimeSinceStartup); }
uint64_t Time::FrameCount() { return State().frameCount; }
int Time::TargetFrameRate() { return State().targetFrameRate; }
void Time::SetTargetFrameRate(int framesPerSecond) {
    // Zero and negative rates collapse to -1.
    State().targetFrameRate = framesPerSecond > 0 ? framesPerSecond : -1;
}

}  // namespace eng
