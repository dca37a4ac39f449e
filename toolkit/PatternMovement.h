#pragma once
// One timed movement of an object: a wait, a rotation, a scale change, a position change or a
// ride along a spline, shaped by an easing curve, with repeats, ping-pong, reverse play, a
// start phase and a speed factor. Calls back with the leftover time when its last pass ends,
// so a chain of movements (Pattern) keeps exact time.
#include <cstdint>
#include <functional>

#include "platform/content/AnimationCurve.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "toolkit/Spline.h"

namespace PLGameplay {

class PatternMovement : public eng::Component {
    ENG_OBJECT_TYPE(PatternMovement)
public:
    enum class TYPE : int { DELAY = 0, ROTATION = 1, SCALE = 2, POSITION = 3, SPLINE = 4 };
    enum class DirectionVector : int { UP = 0, DOWN = 1, FORWARD = 2, BACKWARD = 3, LEFT = 4, RIGHT = 5 };
    using Callback = std::function<void(float)>;

    static void Reflect(eng::TypeBuilder<PatternMovement>& t);

    void Awake() override;
    void Start() override;
    void Update() override;

    void Play(Callback callback, float timeOffset, float speedMultiplier);
    void PlayBackwards(Callback callback, float timeOffset, float speedMultiplier);
    void Stop(bool reset);
    void Pause() { m_active = false; }

    void SetMovementTarget(eng::Transform* target) { m_MovementTransform = target; }
    void SetLoops(int loops) { m_loops = loops; }
    void GrabRotationInitial();
    void GrabRotationEnd();
    void GrabScaleInitial();
    void GrabScaleEnd();
    void SetPositionInitial(const eng::Vector3& pos) { m_initial = pos; }
    void SetPositionEnd(const eng::Vector3& pos) { m_end = pos; }
    void ApplyOffset(const eng::Vector3& offset);
    void SetEditorValues(const eng::Color& colour) { m_directionColour = colour; }

    eng::Vector3 GetSplinePoint(float t) const;
    eng::Vector3 GetSplineDirection(float t) const;
    int GetSplineCount() const;
    eng::Color GetSplineDirectionColour() const { return m_directionColour; }

    int Loops() const { return m_loops; }
    TYPE PatternType() const { return m_type; }
    void SetPatternType(TYPE type) { m_type = type; }
    bool PlayAtStart() const { return m_playAtStart; }
    void SetPlayAtStart(bool play) { m_playAtStart = play; }
    float Duration() const { return m_duration; }
    void SetDuration(float seconds) { m_duration = seconds; }
    const eng::Vector3& Initial() const { return m_initial; }
    void SetInitial(const eng::Vector3& v) { m_initial = v; }
    const eng::Vector3& End() const { return m_end; }
    void SetEnd(const eng::Vector3& v) { m_end = v; }
    DirectionVector RotationDirectionVector() const { return m_rotationDirectionVector; }
    void SetRotationDirectionVector(DirectionVector v) { m_rotationDirectionVector = v; }
    bool Orientate() const { return m_orientateToSplineDirection; }
    void SetOrientate(bool on) { m_orientateToSplineDirection = on; }
    eng::Vector3 GetStart() const { return m_initial; }
    eng::Vector3 GetEnd() const { return m_end; }
    TYPE GetPatternType() const { return m_type; }

    // Settings and state the editor and tests read or set.
    void SetPingpong(bool on) { m_pingpong = on; }
    bool Pingpong() const { return m_pingpong; }
    void SetReversed(bool on) { m_reversed = on; }
    void SetCurve(const eng::AnimationCurve& curve) { m_curve = curve; }
    void SetInitialTime(float seconds) { m_initialTime = seconds; }
    float InitialTime() const { return m_initialTime; }
    void SetTimeOffset(float seconds) { m_timeOffset = seconds; }
    float TimeOffset() const { return m_timeOffset; }
    void SetSpline(Spline* spline) { m_spline = spline; }
    Spline* GetSpline() const { return m_spline.Get(); }
    bool IsActive() const { return m_active; }
    float Timer() const { return m_timer; }
    bool InternalReversed() const { return m_internalReversed; }
    int CurrentLoops() const { return m_currentLoops; }

private:
    void Begin(Callback callback, float timeOffset, float speedMultiplier, bool backwards);
    eng::Transform& Target() const;
    float EvaluateCurve(float ratio) const;
    eng::Vector3 GetValue(float ratio) const;
    void SplineRotation(float s);

    TYPE m_type = TYPE::DELAY;
    eng::Vector3 m_initial{0, 0, 0};
    eng::Vector3 m_end{1, 1, 1};
    bool m_pingpong = false;
    bool m_reversed = false;
    float m_duration = 0.0f;
    int m_loops = 0;
    eng::AnimationCurve m_curve;
    float m_initialTime = 0.0f;
    float m_timeOffset = 0.0f;
    bool m_playAtStart = false;
    eng::Ref<Spline> m_spline;
    DirectionVector m_rotationDirectionVector = DirectionVector::UP;
    bool m_orientateToSplineDirection = false;
    eng::Color m_directionColour{0, 1, 0, 1};
    float m_timer = 0.0f;
    bool m_active = false;
    bool m_internalReversed = false;
    int m_currentLoops = 0;
    Callback m_callback;
    float m_speedMultiplier = 0.0f;
    eng::Ref<eng::Transform> m_MovementTransform;
    // Started from another movement's end this frame: its leftover is already in the timer,
    // so this frame's time must not be added again (whatever the update order).
    uint64_t m_heldFrame = UINT64_MAX;
    static int s_endCallbacks;  // end callbacks running now
};

ENG_ENUM(PatternMovement::TYPE, DELAY, ROTATION, SCALE, POSITION, SPLINE)
ENG_ENUM(PatternMovement::DirectionVector, UP, DOWN, FORWARD, BACKWARD, LEFT, RIGHT)

// The up hint for turning along a path: the transform's own up, down, forward, back, left or
// right in world space (zero for a value outside the enumeration).
eng::Vector3 UpHint(const eng::Transform& transform, int direction);

}  // namespace PLGameplay
