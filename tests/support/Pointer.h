#pragma once
// A finger in a running scene: pointer events queued on the world's input, the path the
// window's and the touch screen's events take.
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"

namespace testkit {

// One event at `at` (screen pixels, rows from the bottom), at the world's unscaled time.
inline void QueuePointer(eng::World& world, eng::PointerEvent::Type type, eng::Vector2 at) {
    eng::PointerEvent e;
    e.time = world.Time().unscaledTime;
    e.type = type;
    e.position = at;
    world.Input().Queue(e);
}

// A press and its release in the same frame.
inline void Tap(eng::World& world, eng::Vector2 at) {
    QueuePointer(world, eng::PointerEvent::Type::Down, at);
    QueuePointer(world, eng::PointerEvent::Type::Up, at);
}

// The middle of a UI object's rectangle on the screen ((0, 0) for an object without one).
inline eng::Vector2 CentreOf(const eng::GameObject& object) {
    const eng::RectTransform* rect = object.GetComponent<eng::RectTransform>();
    if (!rect) return {0.0f, 0.0f};
    eng::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
}

}  // namespace testkit
