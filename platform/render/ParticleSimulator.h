#pragma once
// A CPU particle system: emission over time and in bursts from a cone, lifetime, speed, size
// and colour over life, gravity, world or local simulation. Deterministic for a given seed,
// and allocation-free once running (storage is reserved for maxParticles).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Random.h"
#include "platform/render/Frame.h"

namespace eng {

struct MinMax {
    float min = 0.0f;
    float max = 0.0f;
    MinMax() = default;
    MinMax(float v) : min(v), max(v) {}  // NOLINT: a constant converts implicitly, as authored
    MinMax(float lo, float hi) : min(lo), max(hi) {}
};

template <typename T>
struct LifeKey {
    float time;  // 0..1 of the particle's life
    T value;
};

enum class SimulationSpace { Local, World };

struct ParticleBurst {
    float time = 0.0f;  // seconds into the cycle
    int count = 10;
};

struct ParticleSettings {
    float duration = 5.0f;  // length of one emission cycle
    bool looping = true;
    MinMax startLifetime{5.0f};
    MinMax startSpeed{5.0f};
    MinMax startSize{1.0f};
    MinMax startRotation{0.0f};  // radians
    glm::vec4 startColor{1.0f};
    float gravityModifier = 0.0f;  // times (0, -9.81, 0)
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    float rateOverTime = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts;
    // Cone along the emitter's +Z: directions within `coneAngle` degrees of the axis, starting
    // on a disc of `coneRadius`. An angle of 0 emits straight ahead.
    bool shapeEnabled = true;
    float coneAngle = 25.0f;
    float coneRadius = 0.0f;
    // Multipliers over normalized life; empty = constant 1 (size) or white (colour).
    std::vector<LifeKey<float>> sizeOverLifetime;
    std::vector<LifeKey<glm::vec4>> colorOverLifetime;
};

class ParticleSimulator {
public:
    explicit ParticleSimulator(ParticleSettings settings = {}, uint64_t seed = 1);

    // Settings may be changed at any time (e.g. the cone angle); maxParticles applies at once.
    ParticleSettings& Settings() { return m_settings; }
    const ParticleSettings& Settings() const { return m_settings; }
    void SetConeAngle(float degrees) { m_settings.coneAngle = degrees; }
    void SetEmissionRate(float perSecond) { m_settings.rateOverTime = perSecond; }
    void SetMaxParticles(int count);
    void Seed(uint64_t seed) { m_random.Seed(seed); }

    // Starts (or resumes) emitting; restarting a finished non-looping system starts a new cycle.
    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear();
    bool IsPlaying() const { return m_playing; }
    bool IsEmitting() const;
    // Playing or still has live particles.
    bool IsAlive() const { return m_playing || !m_particles.empty(); }
    float Time() const { return m_time; }

    // Emits `count` particles now (they count against maxParticles).
    void Emit(int count, const glm::mat4& emitterToWorld = glm::mat4(1.0f));
    // Advances by `dt` seconds with the emitter at `emitterToWorld`.
    void Simulate(float dt, const glm::mat4& emitterToWorld = glm::mat4(1.0f));

    int ParticleCount() const { return static_cast<int>(m_particles.size()); }
    // Appends this frame's billboards (world space) to `out`; reuse `out` to stay allocation-free.
    void AppendBillboards(std::vector<Billboard>& out) const;

    struct Particle {
        glm::vec3 position;  // in the simulation space
        glm::vec3 velocity;
        float age;
        float lifetime;
        float size;
        float rotation;
        glm::vec4 color;
    };
    const std::vector<Particle>& Particles() const { return m_particles; }

private:
    void EmitOne(const glm::mat4& emitterToWorld);

    ParticleSettings m_settings;
    RandomGenerator m_random;
    std::vector<Particle> m_particles;
    glm::mat4 m_emitter{1.0f};  // last emitter matrix, for local-space output
    float m_time = 0.0f;        // in the current cycle
    float m_emitAccumulator = 0.0f;
    bool m_playing = false;
    bool m_cycleDone = false;
};

}  // namespace eng
