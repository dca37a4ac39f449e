#pragma once
// Value types and the float conventions the game code was written against.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    Vector4 ToVec4() const { return {r, g, b, a}; }
    static Color FromVec4(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
    friend bool operator==(const Color&, const Color&) = default;
    friend Color operator*(const Color& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
    friend Color operator*(const Color& x, const Color& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend Color operator+(const Color& x, const Color& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    static Color Lerp(const Color& a, const Color& b, float t);
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Bounds {
    Vector3 center{0};
    Vector3 extents{0};
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    void Encapsulate(const Vector3& p);
    void Encapsulate(const Bounds& b);
    bool Contains(const Vector3& p) const;
    static Bounds FromMinMax(const Vector3& min, const Vector3& max);
};

// A half-line: cameras make them from screen points, physics casts them.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

namespace Mathf {
constexpr float PI = 3.14159265358979323846f;
constexpr float Deg2Rad = PI / 180.0f;
constexpr float Rad2Deg = 180.0f / PI;
constexpr float Epsilon = 1.401298e-45f;

// Equal within a relative difference of one millionth (with a floor near zero).
bool Approximately(float a, float b);
float Clamp01(float v);
float Clamp(float v, float lo, float hi);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
float Repeat(float t, float length);
float PingPong(float t, float length);
float SmoothStep(float from, float to, float t);
float DeltaAngle(float current, float target);
int RoundToInt(float v);
int FloorToInt(float v);
int CeilToInt(float v);
}  // namespace Mathf

namespace Vec3 {
inline const Vector3 zero{0, 0, 0}, one{1, 1, 1}, up{0, 1, 0}, down{0, -1, 0}, right{1, 0, 0}, left{-1, 0, 0},
    forward{0, 0, 1}, back{0, 0, -1};
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);  // t clamped
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);
Vector3 Normalized(const Vector3& v);  // zero stays zero
float Distance(const Vector3& a, const Vector3& b);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal);
float Angle(const Vector3& from, const Vector3& to);  // degrees
bool Approximately(const Vector3& a, const Vector3& b, float tolerance = 1e-5f);
}  // namespace Vec3

namespace Quat {
Quaternion Identity();
// Rotation by Euler angles in degrees, applied about z, then x, then y.
Quaternion Euler(float x, float y, float z);
Quaternion Euler(const Vector3& degrees);
// Euler angles in degrees (each in [0, 360)) that Euler() maps back to q.
Vector3 EulerAngles(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vec3::up);
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);   // normalised, shortest path, t clamped
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // shortest path, t clamped
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float Angle(const Quaternion& a, const Quaternion& b);  // degrees
Quaternion Inverse(const Quaternion& q);
}  // namespace Quat

}  // namespace eng
