/*
 * Runs a timer and turns it, through a ratio and a curve, into a pose on the target transform.
 * Play and PlayBackwards prepare a run in Begin, Update advances it, and the end of the last pass
 * hands the leftover seconds to the callback. A run changes only its own copies, m_currentLoops
 * and m_internalReversed, so m_loops and m_reversed can start the next one. s_endCallbacks is
 * shared by all movements and tells Begin whether it was called from inside another movement's
 * end.
 */
#include "toolkit/PatternMovement.h"

#include <algorithm>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "toolkit/Pattern.h"

ENG_DEFINE_TYPE(PLGameplay::PatternMovement, eng::Component)

namespace PLGameplay {

using eng::Vector3;

int PatternMovement::s_endCallbacks = 0;

void PatternMovement::Reflect(eng::TypeBuilder<PatternMovement>& t) {
    t.Field("m_type", &PatternMovement::m_type)
        .Field("m_initial", &PatternMovement::m_initial)
        .Field("m_end", &PatternMovement::m_end)
        .Field("m_pingpong", &PatternMovement::m_pingpong)
        .Field("m_reversed", &PatternMovement::m_reversed)
        .Field("m_duration", &PatternMovement::m_duration)
        .Field("m_loops", &PatternMovement::m_loops)
        .Field("m_curve", &PatternMovement::m_curve)
        .Field("m_initialTime", &PatternMovement::m_initialTime)
        .Field("m_timeOffset", &PatternMovement::m_timeOffset)
        .Field("m_playAtStart", &PatternMovement::m_playAtStart)
        .Field("m_spline", &PatternMovement::m_spline)
        .Field("m_rotationDirectionVector", &PatternMovement::m_rotationDirectionVector)
        .Field("m_orientateToSplineDirection", &PatternMovement::m_orientateToSplineDirection)
        .Field("m_directionColour", &PatternMovement::m_directionColour)
        .Field("m_MovementTransform", &PatternMovement::m_MovementTransform)
        .Method("GrabRotationInitial", &PatternMovement::GrabRotationInitial)
        .Method("GrabRotationEnd", &PatternMovement::GrabRotationEnd)
        .Method("GrabScaleInitial", &PatternMovement::GrabScaleInitial)
        .Method("GrabScaleEnd", &PatternMovement::GrabScaleEnd)
        .Method("Pause", &PatternMovement::Pause);
}

// The case numbers follow DirectionVector, which SplineRotation casts to int; the two must change
// together.
Vector3 UpHint(const eng::Transform& transform, int direction) {
    switch (direction) {
        case 0: return transform.Up();
        case 1: return -transform.Up();
        case 2: return transform.Forward();
        case 3: return -transform.Forward();
        case 4: return -transform.Right();
        case 5: return transform.Right();
        default: return Vector3(0);
    }
}

void PatternMovement::Awake() {
    // A pattern on the same object sequences its movements: they must not run by themselves.
    if (GetComponent<Pattern>()) {
        m_playAtStart = false;
        // Repeats would delay the callback the pattern waits for, and a negative count would never
        // reach it, leaving the chain stuck here.
        m_loops = 0;
        m_timeOffset = 0.0f;
        m_pingpong = false;
    }
}

void PatternMovement::Start() {
    if (m_playAtStart) Play(nullptr, m_timeOffset, 1.0f);
}

void PatternMovement::Play(Callback callback, float timeOffset, float speedMultiplier) {
    Begin(std::move(callback), timeOffset, speedMultiplier, false);
}

void PatternMovement::PlayBackwards(Callback callback, float timeOffset, float speedMultiplier) {
    Begin(std::move(callback), timeOffset, speedMultiplier, true);
}

void PatternMovement::Begin(Callback callback, float timeOffset, float speedMultiplier, bool backwards) {
    m_callback = std::move(callback);
    m_speedMultiplier = speedMultiplier;
    m_active = true;
    m_currentLoops = m_loops;
    // The offset counts from the start phase, not from zero: start phase 1 and offset 0.5 begin at
    // 1.5.
    m_timer = m_initialTime + timeOffset;
    // Playing backwards flips the setting, so a movement already marked reversed then runs from
    // m_initial to m_end.
    m_internalReversed = backwards ? !m_reversed : m_reversed;
    // UINT64_MAX matches no real frame count, so a run started elsewhere is not held back.
    m_heldFrame = s_endCallbacks > 0 ? eng::Time::FrameCount() : UINT64_MAX;
}

eng::Transform& PatternMovement::Target() const {
    eng::Transform* t = m_MovementTransform.Get();
    return t ? *t : GetTransform();
}

float PatternMovement::EvaluateCurve(float ratio) const {
    // A movement without a curve runs linearly rather than standing still at its start.
    return m_curve.Length() == 0 ? ratio : m_curve.Evaluate(ratio);
}

// Reversal swaps the two ends but still reads the curve forwards: from 0 to 10 at f 0.25 gives
// 2.5, reversed 7.5. The clamp cuts off curves that overshoot.
Vector3 PatternMovement::GetValue(float ratio) const {
    const float f = std::clamp(EvaluateCurve(ratio), 0.0f, 1.0f);
    return m_internalReversed ? m_end + (m_initial - m_end) * f : m_initial + (m_end - m_initial) * f;
}

void PatternMovement::Update() {
    if (!m_active || m_heldFrame == eng::Time::FrameCount()) return;
    const float end = m_duration + m_initialTime;
    // An offset already past the end adds no time and sets no pose; the surplus goes straight to
    // the end handling below.
    if (m_timer < end) {
        m_timer += eng::Time::DeltaTime() * m_speedMultiplier;
        float local = m_timer;
        // With a start phase the motion wraps round: duration 4 and start phase 1 run the timer
        // from 1 to 5, and at 4.5 the pose is that of 0.5.
        if (local > m_duration && m_initialTime > 0.0f) local -= m_duration;
        if (m_type != TYPE::DELAY) {
            // The timer usually overshoots on the last frame; the cap makes the pose land exactly
            // on its end value.
            const float ratio = m_duration > 0.0f ? std::min(local / m_duration, 1.0f) : 1.0f;
            eng::Transform& target = Target();
            switch (m_type) {
                case TYPE::ROTATION: target.SetLocalRotation(eng::Quat::Euler(GetValue(ratio))); break;
                case TYPE::SCALE: target.SetLocalScale(GetValue(ratio)); break;
                case TYPE::POSITION: target.SetLocalPosition(GetValue(ratio)); break;
                case TYPE::SPLINE:
                    if (const Spline* spline = m_spline.Get()) {
                        // Here reversal mirrors the input of the curve, so the ride retraces the
                        // forward one, easing included.
                        const float s = EvaluateCurve(m_internalReversed ? 1.0f - ratio : ratio);
                        target.SetLocalPosition(spline->GetPoint(s));
                        if (m_orientateToSplineDirection) SplineRotation(s);
                    }
                    break;
                case TYPE::DELAY: break;
            }
        }
    }
    if (m_timer >= end) {
        // A pass ending at 2 with the timer at 2.03 leaves 0.03 seconds for the next pass or the
        // callback.
        const float leftover = m_timer - end;
        // The count is of extra passes: m_loops 2 plays three times. Ping-pong turns round only
        // between passes, so it needs at least one repeat to come back.
        if (m_currentLoops != 0) {
            if (m_currentLoops > 0) --m_currentLoops;  // negative: endless, never counts down
            m_timer = leftover + m_initialTime;
            if (m_pingpong) m_internalReversed = !m_internalReversed;
        } else {
            // Cleared before the callback runs; afterwards it would switch off a run the callback
            // had just started.
            m_active = false;
            if (m_callback) {
                // The callback may start this movement again with a new callback.
                Callback callback = std::move(m_callback);
                // A moved-from std::function has an unspecified content, so it is emptied
                // explicitly.
                m_callback = nullptr;
                ++s_endCallbacks;
                // The destructor lowers the count even if the callback throws; a count stuck above
                // zero would make every later start lose its first frame.
                struct Done {
                    ~Done() { --s_endCallbacks; }
                } done;
                callback(leftover);
            }
        }
    }
}

void PatternMovement::SplineRotation(float s) {
    eng::Transform& target = Target();
    const Vector3 direction = GetSplineDirection(s);
    if (direction == Vector3(0)) return;  // no way to face
    const Vector3 up = UpHint(target, static_cast<int>(m_rotationDirectionVector));
    // The look point is built from the current local position, so Update must place the target on
    // the spline first.
    target.LookAt(target.LocalPosition() + direction, up);
}

// Ends the run without calling the callback, and puts the timer, direction and repeats back to
// their starting settings. Without reset the target stays where the run left it.
void PatternMovement::Stop(bool reset) {
    m_active = false;
    m_timer = m_initialTime;
    m_internalReversed = m_reversed;
    m_currentLoops = m_loops;
    if (!reset) return;
    eng::Transform& target = Target();
    switch (m_type) {
        case TYPE::ROTATION: target.SetLocalRotation(eng::Quat::Euler(m_initial)); break;
        case TYPE::SCALE: target.SetLocalScale(m_initial); break;
        case TYPE::POSITION: target.SetLocalPosition(m_initial); break;
        case TYPE::SPLINE:
            if (const Spline* spline = m_spline.Get()) target.SetLocalPosition(spline->GetPoint(0.0f));
            target.SetLocalRotation(eng::Quat::Identity());
            break;
        case TYPE::DELAY: break;
    }
}

// What m_initial and m_end mean depends on m_type: Euler angles, a scale or a local position.
// Grabbing does not check the type.
void PatternMovement::GrabRotationInitial() { m_initial = Target().LocalEulerAngles(); }
void PatternMovement::GrabRotationEnd() { m_end = Target().LocalEulerAngles(); }
void PatternMovement::GrabScaleInitial() { m_initial = Target().LocalScale(); }
void PatternMovement::GrabScaleEnd() { m_end = Target().LocalScale(); }

// Moves both ends alike, so the distance travelled stays the same. A run in progress picks it up
// at its next Update.
void PatternMovement::ApplyOffset(const Vector3& offset) {
    m_initial += offset;
    m_end += offset;
}

Vector3 PatternMovement::GetSplinePoint(float t) const {
    const Spline* spline = m_spline.Get();
    return spline ? spline->GetPoint(t) : Vector3(0);
}

// Zero without a spline, which SplineRotation takes as having no way to face.
Vector3 PatternMovement::GetSplineDirection(float t) const {
    const Spline* spline = m_spline.Get();
    return spline ? eng::Vec3::Normalized(spline->GetVelocity(t)) : Vector3(0);
}

int PatternMovement::GetSplineCount() const {
    const Spline* spline = m_spline.Get();
    return spline ? spline->CurveCount() : 0;
}

}  // namespace PLGameplay
