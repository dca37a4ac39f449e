#pragma once
// Seeded uniform randomness. One engine-wide generator (xoshiro128**) so a run is reproducible
// from its seed on every platform, unlike the standard library's distributions.
#include <cstdint>

#include "platform/core/Math.h"

namespace eng {

class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 0x5eed);
    void Seed(uint64_t seed);
    uint32_t NextU32();
    float Value();                      // [0, 1]
    float Range(float min, float max);  // [min, max]
    int Range(int min, int max);        // [min, max); min when max <= min
    Vector2 InsideUnitCircle();
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();
    Quaternion RotationUniform();

private:
    uint32_t m_s[4];
};

class Random {
public:
    static void InitState(uint64_t seed);
    static RandomGenerator& Generator();
    static float Value() { return Generator().Value(); }
    static float Range(float min, float max) { return Generator().Range(min, max); }
    static int Range(int min, int max) { return Generator().Range(min, max); }
    static Vector2 InsideUnitCircle() { return Generator().InsideUnitCircle(); }
    static Vector3 InsideUnitSphere() { return Generator().InsideUnitSphere(); }
    static Vector3 OnUnitSphere() { return Generator().OnUnitSphere(); }
    static Quaternion RotationUniform() { return Generator().RotationUniform(); }
};

}  // namespace eng
