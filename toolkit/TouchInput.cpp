/*
 * Turns pointer input into swipe events, forces on a rigid body and press notifications.
 * SwipeDetector remembers where and when a press began and judges the whole movement on release.
 * InfinityControls splits its work: Update turns the drag into a direction, and FixedUpdate
 * applies the latest one to the body in physics steps. TouchArea passes the UI system's pointer
 * callbacks to one static event shared by its instances.
 */
#include "toolkit/TouchInput.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/Rigidbody.h"

ENG_DEFINE_TYPE(SwipeDetector, eng::Component)
ENG_DEFINE_TYPE(InfinityControls, eng::Component)
ENG_DEFINE_TYPE(PLGameplay::TouchArea, eng::Component)

using eng::Vector2;
using eng::Vector3;

// ---- SwipeDetector ----

void SwipeDetector::Reflect(eng::TypeBuilder<SwipeDetector>& t) {
    t.Field("m_maxAngleDiff", &SwipeDetector::m_maxAngleDiff)
        .Field("m_minDist", &SwipeDetector::m_minDist)
        .Field("m_minSpeed", &SwipeDetector::m_minSpeed)
        .Field("m_onSwipeUp", &SwipeDetector::m_onSwipeUp)
        .Field("m_onSwipeDown", &SwipeDetector::m_onSwipeDown)
        .Field("m_onSwipeLeft", &SwipeDetector::m_onSwipeLeft)
        .Field("m_onSwipeRight", &SwipeDetector::m_onSwipeRight);
}

void SwipeDetector::Update() {
    const float now = eng::Time::TimeSinceStart();
    const auto& events = eng::Input::FrameEvents();
    if (!events.empty()) {
        // The frame's events in order: a press and release within one frame keep their own
        // positions (the frame's final position alone would make every such swipe zero long).
        for (const eng::PointerEvent& e : events) {
            if (e.type == eng::PointerEvent::Type::Down) PressStarted(e.position, now);
            else if (e.type == eng::PointerEvent::Type::Up) PressEnded(e.position, now);
        }
        // The polled button state below is only for frames without events; reading both could
        // handle the same press twice.
        return;
    }
    const Vector3 p = eng::Input::MousePosition();
    if (eng::Input::GetMouseButtonDown(0)) PressStarted({p.x, p.y}, now);
    if (eng::Input::GetMouseButtonUp(0)) PressEnded({p.x, p.y}, now);
}

void SwipeDetector::PressStarted(Vector2 position, float now) {
    m_startPos = position;
    m_mouseDownTime = now;
    m_pressed = true;
}

// Both limits must be exceeded. With the defaults, 120 units in 0.05 s is a speed of 2400 and
// passes, while the same distance in 0.1 s gives 1200 and is dropped.
void SwipeDetector::PressEnded(Vector2 position, float now) {
    if (!m_pressed) return;  // a release whose press this detector never saw
    m_pressed = false;
    Vector2 d = position - m_startPos;
    const float distance = glm::length(d);
    const float duration = now - m_mouseDownTime;
    // Zero time counts as infinitely fast: only the distance decides then.
    const float speed = duration > 0.0f ? distance / duration : std::numeric_limits<float>::infinity();
    if (!(speed > m_minSpeed && distance > m_minDist)) return;
    // With a minimum distance of zero or more, a zero-length swipe has already returned, so this
    // does not divide by zero.
    d /= distance;
    constexpr float kDegrees = 57.29578f;
    // Angle from straight left. The clamp matters because rounding can push the dot product just
    // past 1, where acos gives NaN. For d = (0.8, 0.6) the dot is -0.8 and a is about 143, so 180
    // - a is about 37 and counts as right at the default 45.
    const float a = std::acos(std::clamp(glm::dot(d, Vector2(-1, 0)), -1.0f, 1.0f)) * kDegrees;
    if (a < m_maxAngleDiff) {
        m_onSwipeLeft.Invoke();
        return;
    }
    if (180.0f - a < m_maxAngleDiff) {
        m_onSwipeRight.Invoke();
        return;
    }
    // Vertical is tested last, so with a limit above 45 degrees the overlapping diagonals go to
    // left or right. With a smaller limit, swipes between the sectors fire nothing.
    const float b = std::acos(std::clamp(glm::dot(d, Vector2(0, 1)), -1.0f, 1.0f)) * kDegrees;
    if (b < m_maxAngleDiff) m_onSwipeUp.Invoke();
    else if (180.0f - b < m_maxAngleDiff) m_onSwipeDown.Invoke();
}

// ---- InfinityControls ----

void InfinityControls::Reflect(eng::TypeBuilder<InfinityControls>& t) {
    t.Field("m_speed", &InfinityControls::m_speed)
        .Field("m_rotationLerp", &InfinityControls::m_rotationLerp)
        .Field("m_direction", &InfinityControls::m_direction)
        .Field("m_setLookAt", &InfinityControls::m_setLookAt);
}

void InfinityControls::Awake() {
    m_body = GetComponent<eng::Rigidbody>();
    m_camera = eng::Camera::Main();
    if (!m_body) eng::Log::Error(GetGameObject().Path() + ": InfinityControls: no Rigidbody on the object to push");
}

// Maps a screen position to fractions of the camera's rectangle, or of the whole screen without a
// camera. In an 800 by 400 rectangle at the origin, (200, 100) becomes (0.25, 0.25). An empty
// rectangle gives zero.
Vector3 InfinityControls::ViewportPosition(Vector2 screen) {
    if (!m_camera) m_camera = eng::Camera::Main();  // a camera enabled after this object woke
    eng::Rect r{0, 0, static_cast<float>(eng::Screen::Width()), static_cast<float>(eng::Screen::Height())};
    if (const eng::Camera* camera = m_camera.Get()) r = camera->PixelRect();
    if (r.width <= 0.0f || r.height <= 0.0f) return Vector3(0);
    return {(screen.x - r.x) / r.width, (screen.y - r.y) / r.height, 0.0f};
}

void InfinityControls::Update() {
    const Vector3 p = eng::Input::MousePosition();
    const Vector2 screen(p.x, p.y);
    if (eng::Input::GetMouseButtonDown(0)) m_initialMousePress = ViewportPosition(screen);
    if (eng::Input::GetMouseButton(0)) {
        // Measured from the press point, so holding still after a drag keeps steering. Normalising
        // drops the drag's length, and a tiny drag counts as none.
        Vector3 d = ViewportPosition(screen) - m_initialMousePress;
        const float length = glm::length(d);
        d = length < 0.00001f ? Vector3(0) : d / length;
        // Screen up becomes world z, which keeps the steering on the ground plane.
        m_directionVec = Vector3(d.x, 0.0f, d.y);
    } else {
        m_directionVec = Vector3(0);
    }
}

void InfinityControls::FixedUpdate() {
    eng::Rigidbody* body = m_body.Get();
    const Vector3 dir = m_directionVec;
    if (!body || glm::dot(dir, dir) < 1e-12f) return;
    // The enum's values are the factors themselves, 1 and -1, so renumbering them would change the
    // force.
    const float sign = static_cast<float>(static_cast<int>(m_direction));
    // With direction (1, 0, 0), speed 10, INVERT and a step of 0.02 s, the force is (-0.2, 0, 0).
    body->AddForce(dir * m_speed * sign * eng::Time::FixedDeltaTime());
    if (!m_setLookAt) return;
    Vector3 look = dir * sign;
    look.y = 0.0f;
    if (glm::dot(look, look) < 1e-12f) return;
    const eng::Quaternion target = eng::Quat::LookRotation(glm::normalize(look), eng::Vec3::up);
    // Turns by a share of the remaining angle in each physics step: at 0.5, a 90 degree gap
    // shrinks to 45, then 22.5.
    body->MoveRotation(eng::Quat::Slerp(body->Rotation(), target, m_rotationLerp));
}

// ---- TouchArea ----

namespace PLGameplay {

TouchArea::InputEvent TouchArea::Input;

// The position is dropped, so listeners learn only the press type, not where it happened or on
// which element.
void TouchArea::OnPointerDown(Vector2) { SendInputEvent(PressType::DOWN); }
void TouchArea::OnPointerUp(Vector2) { SendInputEvent(PressType::UP); }

}  // namespace PLGameplay
