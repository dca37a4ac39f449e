/*
 * Produces repeatable pseudo-random numbers and shapes them into ranges, points and rotations.
 * Seed spreads one 64-bit value over four state words, NextU32 advances them, and the other draws
 * build on it, the float ones through Value. Adding or reordering draws on a generator therefore
 * changes its later results for the same seed.
 */
#include "platform/core/Random.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

RandomGenerator::RandomGenerator(uint64_t seed) { Seed(seed); }

void RandomGenerator::Seed(uint64_t seed) {
    uint64_t a = SplitMix(seed), b = SplitMix(seed);
    m_s[0] = static_cast<uint32_t>(a);
    m_s[1] = static_cast<uint32_t>(a >> 32);
    m_s[2] = static_cast<uint32_t>(b);
    m_s[3] = static_cast<uint32_t>(b >> 32);
    // An all-zero state would stay zero under the shifts and xors, so one bit is forced.
    if ((m_s[0] | m_s[1] | m_s[2] | m_s[3]) == 0) m_s[0] = 1;
}

uint32_t RandomGenerator::NextU32() {
    uint32_t result = Rotl(m_s[1] * 5, 7) * 9;
    uint32_t t = m_s[1] << 9;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = Rotl(m_s[3], 11);
    return result;
}

// Keeps 24 bits, which a float holds exactly; dividing by 2^24 - 1 makes 1 reachable.
float RandomGenerator::Value() { return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1); }

float RandomGenerator::Range(float min, float max) { return min + (max - min) * Value(); }

int RandomGenerator::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first, since max - min can overflow an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Scales the draw by its high bits: with a span of 10, a draw of 2^31 gives 5.
    return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(NextU32()) * span) >> 32));
}

Vector2 RandomGenerator::InsideUnitCircle() {
    // The square root spreads points evenly by area instead of crowding the centre.
    float r = std::sqrt(Value());
    float a = Value() * 2.0f * Mathf::PI;
    return {r * std::cos(a), r * std::sin(a)};
}

Vector3 RandomGenerator::OnUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float a = Value() * 2.0f * Mathf::PI;
    // Rounding could take the difference below zero, where sqrt gives NaN.
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

Vector3 RandomGenerator::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value()); }

Quaternion RandomGenerator::RotationUniform() {
    float u1 = Value(), u2 = Value() * 2.0f * Mathf::PI, u3 = Value() * 2.0f * Mathf::PI;
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return glm::normalize(Quaternion(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

void Random::InitState(uint64_t seed) { Generator().Seed(seed); }
RandomGenerator& Random::Generator() {
    static RandomGenerator generator;
    return generator;
}

}  // namespace eng
