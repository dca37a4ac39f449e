/*
 * Stateless arithmetic for colours, bounds, floats, vectors and rotations. Public angles are in
 * degrees and are converted to radians around the trigonometric calls. Many functions test for
 * zero lengths or parallel directions first, because dividing there would spread NaN into later
 * results. The rotation functions build on Vec3::Normalized returning an exact zero for very short
 * input, and RotateTowards builds on Angle and Slerp.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace eng {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A default Bounds is a point at the origin, so growing it to (4, 0, 0) gives center 2 and extents
// 2 on x. Start from FromMinMax(p, p) to leave the origin out.
void Bounds::Encapsulate(const Vector3& p) {
    Vector3 mn = glm::min(Min(), p), mx = glm::max(Max(), p);
    *this = FromMinMax(mn, mx);
}
void Bounds::Encapsulate(const Bounds& b) {
    Encapsulate(b.Min());
    Encapsulate(b.Max());
}
bool Bounds::Contains(const Vector3& p) const {
    Vector3 mn = Min(), mx = Max();
    return p.x >= mn.x && p.y >= mn.y && p.z >= mn.z && p.x <= mx.x && p.y <= mx.y && p.z <= mx.z;
}
Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

namespace Mathf {
bool Approximately(float a, float b) {
    // The tolerance scales with the larger value: about 0.001 at 1000. The tiny floor lets two
    // zeros pass the strict comparison.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works on a falling range: a=10, b=0, v=7.5 gives -2.5 / -10 = 0.25. An empty range gives 0.
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
float MoveTowards(float current, float target, float maxDelta) {
    // Landing on the target here prevents overshoot. A negative maxDelta moves away from the
    // target instead.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Using floor wraps negatives upward: Repeat(-30, 360) is -30 + 360 = 330. The clamp catches
// rounding just outside the range; length must be above zero.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Folds the second half of the doubled period back down: t=5, length=3 gives 3 - |5 - 3| = 1.
    return length - std::fabs(t - length);
}
float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}
// Signed shortest turn, above -180 and up to 180. From 10 to 350, Repeat gives 340, which becomes
// -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
}
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
}  // namespace Mathf

namespace Vec3 {
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}
Vector3 Normalized(const Vector3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vector3(0);
}
float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
    float sq = glm::dot(normal, normal);
    if (sq < 1e-12f) return v;
    // Dividing by the squared length means the normal need not be unit length: (1, 2, 0) against
    // (0, 2, 0) leaves (1, 0, 0).
    return v - normal * (glm::dot(v, normal) / sq);
}
float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos returns NaN.
    float c = Mathf::Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}
bool Approximately(const Vector3& a, const Vector3& b, float tolerance) { return glm::length(a - b) <= tolerance; }
}  // namespace Vec3

namespace Quat {
Quaternion Identity() { return Quaternion(1, 0, 0, 0); }

Quaternion Euler(float x, float y, float z) {
    // Applied z first, then x, then y: q = qy * qx * qz.
    Quaternion qx = glm::angleAxis(x * Mathf::Deg2Rad, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(y * Mathf::Deg2Rad, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(z * Mathf::Deg2Rad, Vector3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}
Quaternion Euler(const Vector3& d) { return Euler(d.x, d.y, d.z); }

// The angles describe the same rotation but may differ from those given to Euler, since x comes
// from asin: Euler(100, 0, 0) reads back as (80, 180, 180).
Vector3 EulerAngles(const Quaternion& qIn) {
    Quaternion q = glm::normalize(qIn);
    // Rotation matrix of q = Ry * Rx * Rz; recover x from m[2][1] (row 1, column 2).
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];
    sx = Mathf::Clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x at a right angle, y and z turn about the same axis and only their combination is
        // known: Euler(90, 50, 20) reads back as (90, 30, 0).
        z = 0.0f;
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0 to
        // stay in range.
        if (deg >= 360.0f) deg -= 360.0f;
        return deg;
    };
    return {wrap(x * Mathf::Rad2Deg), wrap(y * Mathf::Rad2Deg), wrap(z * Mathf::Rad2Deg)};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = Vec3::Normalized(axis);
    if (n == Vector3(0)) return Identity();
    return glm::angleAxis(degrees * Mathf::Deg2Rad, n);
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    Vector3 f = Vec3::Normalized(forwardIn);
    if (f == Vector3(0)) return Identity();
    Vector3 r = glm::cross(upIn, f);
    if (glm::length(r) < 1e-6f) {
        // Up parallel to forward: pick any perpendicular.
        r = glm::cross(std::fabs(f.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    // Recomputed from the two perpendicular unit axes, so the matrix columns form a true rotation
    // even when upIn was not perpendicular to forward.
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Vec3::Normalized(from), b = Vec3::Normalized(to);
    if (a == Vector3(0) || b == Vector3(0)) return Identity();
    float c = glm::dot(a, b);
    // For opposite directions s below would approach zero, so use a half turn about any
    // perpendicular axis. The second cross product covers a lying along x.
    if (c < -0.999999f) {
        Vector3 axis = glm::cross(Vector3(1, 0, 0), a);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(Vector3(0, 1, 0), a);
        return glm::angleAxis(Mathf::PI, glm::normalize(axis));
    }
    Vector3 axis = glm::cross(a, b);
    // Half-angle form, with s twice the cosine of half the angle. At 90 degrees c=0 and s=1.414,
    // giving w=0.707 and an axis part of the same length.
    float s = std::sqrt((1.0f + c) * 2.0f);
    return glm::normalize(Quaternion(s * 0.5f, axis.x / s, axis.y / s, axis.z / s));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Mathf::Clamp01(t);
    // q and -q are the same rotation; flipping the sign makes the blend take the shorter arc.
    Quaternion b = glm::dot(a, bIn) < 0 ? -bIn : bIn;
    Quaternion r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return glm::normalize(r);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Mathf::Clamp01(t);
    Quaternion b = glm::dot(a, bIn) < 0 ? -bIn : bIn;
    return glm::normalize(glm::slerp(a, b, t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Rotations closer than roughly 0.16 degrees read as 0, and RotateTowards then returns its
    // target outright.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // At 90 degrees apart with maxDegrees 30, t is 1/3. A negative maxDegrees is clamped to 0 in
    // Slerp, so it never turns away.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }
}  // namespace Quat

}  // namespace eng
