#pragma once
// Input components driven by the engine's pointer (the window's mouse or touch, a pointer script
// or a replay): quick straight swipes, endless steering of a rigid body by dragging anywhere,
// and a UI element that reports presses on itself.
#include "core/events/EventList.h"
#include "platform/content/Event.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/EventSystem.h"

namespace eng {
class Camera;
class Rigidbody;
}  // namespace eng

// Fires one of four events for a quick straight swipe of the primary pointer.
class SwipeDetector : public eng::Component {
    ENG_OBJECT_TYPE(SwipeDetector)
public:
    static void Reflect(eng::TypeBuilder<SwipeDetector>& t);

    void Update() override;

    eng::Event& OnSwipeUp() { return m_onSwipeUp; }
    eng::Event& OnSwipeDown() { return m_onSwipeDown; }
    eng::Event& OnSwipeLeft() { return m_onSwipeLeft; }
    eng::Event& OnSwipeRight() { return m_onSwipeRight; }

private:
    void PressStarted(eng::Vector2 position, float now);
    void PressEnded(eng::Vector2 position, float now);

    float m_maxAngleDiff = 45.0f;
    float m_minDist = 60.0f;
    float m_minSpeed = 1500.0f;
    eng::Event m_onSwipeUp, m_onSwipeDown, m_onSwipeLeft, m_onSwipeRight;
    eng::Vector2 m_startPos{0, 0};
    float m_mouseDownTime = 0.0f;
    bool m_pressed = false;
};

// Turns a drag anywhere on the screen into a steering direction on the ground plane and pushes
// the rigid body on its object along it, optionally turning the body to face its way.
class InfinityControls : public eng::Component {
    ENG_OBJECT_TYPE(InfinityControls)
public:
    enum class Direction : int { NON_INVERT = 1, INVERT = -1 };

    static void Reflect(eng::TypeBuilder<InfinityControls>& t);

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    eng::Vector3 GetMoveDirecrtion() const { return m_directionVec; }
    float GetSpeed() const { return m_speed; }
    void SetDirection(Direction d) { m_direction = d; }
    void SetLookAt(bool on) { m_setLookAt = on; }
    void SetSpeed(float speed) { m_speed = speed; }

private:
    eng::Vector3 ViewportPosition(eng::Vector2 screen);

    float m_speed = 10.0f;
    float m_rotationLerp = 0.5f;
    Direction m_direction = Direction::NON_INVERT;
    bool m_setLookAt = false;
    eng::Ref<eng::Rigidbody> m_body;
    eng::Vector3 m_initialMousePress{0};
    eng::Vector3 m_directionVec{0};
    eng::Ref<eng::Camera> m_camera;
};

ENG_ENUM(InfinityControls::Direction, NON_INVERT, INVERT)

namespace PLGameplay {

// A UI element that reports pointer down and pointer up on itself through one static event.
// It needs a raycast-target graphic on its object or below it to be hit.
class TouchArea : public eng::Component, public eng::IPointerDownHandler, public eng::IPointerUpHandler {
    ENG_OBJECT_TYPE(TouchArea)
public:
    enum class PressType : int { DOWN = 0, UP = 1 };
    using InputEvent = PLCore::EventList<PressType>;
    static InputEvent Input;

    static void Reflect(eng::TypeBuilder<TouchArea>&) {}

    static void SendInputEvent(PressType press) { Input.Invoke(press); }

    void OnPointerDown(eng::Vector2 position) override;
    void OnPointerUp(eng::Vector2 position) override;
};

ENG_ENUM(TouchArea::PressType, DOWN, UP)

}  // namespace PLGameplay
