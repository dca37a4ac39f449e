/*
 * Runs a particle system on the CPU: emits from a cone, ages and moves the particles, and turns
 * them into billboards. Simulate first updates the living particles and then walks the emission
 * cycle, so new ones start at age 0 and first move on the next call. m_particles is a pool in no
 * fixed order, capped by maxParticles. m_emitter keeps the last matrix given to Emit or Simulate,
 * which AppendBillboards uses to place local-space particles.
 */
#include "platform/render/ParticleSimulator.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Keys must be sorted by time. Outside their range the end values hold, and between two keys the
// value is linear: keys of 1 at time 0 and 0 at time 1 give 0.75 at t = 0.25.
template <typename T>
T Evaluate(const std::vector<LifeKey<T>>& keys, float t, const T& fallback) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            float span = b.time - a.time;
            float u = span > 1e-9f ? (t - a.time) / span : 1.0f;
            return a.value + (b.value - a.value) * u;
        }
    return keys.back().value;
}

}  // namespace

ParticleSimulator::ParticleSimulator(ParticleSettings settings, uint64_t seed)
    : m_settings(std::move(settings)), m_random(seed) {
    m_particles.reserve(static_cast<size_t>(std::max(m_settings.maxParticles, 0)));
}

void ParticleSimulator::SetMaxParticles(int count) {
    m_settings.maxParticles = std::max(count, 0);
    if (m_particles.size() > static_cast<size_t>(m_settings.maxParticles))
        m_particles.resize(static_cast<size_t>(m_settings.maxParticles));
    m_particles.reserve(static_cast<size_t>(m_settings.maxParticles));
}

void ParticleSimulator::Play() {
    if (m_cycleDone || !m_playing) {
        if (m_cycleDone) {
            m_time = 0.0f;
            m_cycleDone = false;
        }
        m_playing = true;
    }
}

void ParticleSimulator::Stop(bool clear) {
    m_playing = false;
    m_time = 0.0f;
    m_emitAccumulator = 0.0f;
    m_cycleDone = false;
    if (clear) Clear();
}

void ParticleSimulator::Clear() { m_particles.clear(); }

bool ParticleSimulator::IsEmitting() const { return m_playing && !m_cycleDone; }

void ParticleSimulator::EmitOne(const glm::mat4& emitterToWorld) {
    // A full pool returns before any random number is drawn, so a rejected particle does not shift
    // the sequence.
    if (m_particles.size() >= static_cast<size_t>(std::max(m_settings.maxParticles, 0))) return;
    const ParticleSettings& s = m_settings;
    glm::vec3 direction(0.0f, 0.0f, 1.0f);
    glm::vec3 position(0.0f);
    if (s.shapeEnabled) {
        // Uniform over the spherical cap of the cone.
        float angle = glm::radians(std::clamp(s.coneAngle, 0.0f, 90.0f));
        // Spreading cosTheta evenly gives equal areas of the cap equal chances. For a 60 degree
        // cone, a Value() of 0.5 gives 0.75, about 41 degrees off the axis.
        float cosTheta = 1.0f - m_random.Value() * (1.0f - std::cos(angle));
        float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        float phi = m_random.Value() * 2.0f * kPi;
        direction = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
        if (s.coneRadius > 0.0f) {
            // The square root evens out the density over the disc; without it particles would
            // crowd the centre.
            float r = s.coneRadius * std::sqrt(m_random.Value());
            float a = m_random.Value() * 2.0f * kPi;
            position = {r * std::cos(a), r * std::sin(a), 0.0f};
        }
    }
    float speed = m_random.Range(s.startSpeed.min, s.startSpeed.max);
    Particle p;
    if (s.simulationSpace == SimulationSpace::World) {
        p.position = glm::vec3(emitterToWorld * glm::vec4(position, 1.0f));
        glm::vec3 d = glm::mat3(emitterToWorld) * direction;
        float len = glm::length(d);
        // Normalizing keeps the emitter's scale out of the speed; if the matrix flattens the
        // direction to nothing, the untransformed one is used.
        p.velocity = (len > 1e-9f ? d / len : direction) * speed;
    } else {
        p.position = position;
        p.velocity = direction * speed;
    }
    p.age = 0.0f;
    // Stays above zero because AppendBillboards divides by it.
    p.lifetime = std::max(m_random.Range(s.startLifetime.min, s.startLifetime.max), 1e-4f);
    p.size = m_random.Range(s.startSize.min, s.startSize.max);
    p.rotation = m_random.Range(s.startRotation.min, s.startRotation.max);
    p.color = s.startColor;
    m_particles.push_back(p);
}

void ParticleSimulator::Emit(int count, const glm::mat4& emitterToWorld) {
    m_emitter = emitterToWorld;
    for (int i = 0; i < count; ++i) EmitOne(emitterToWorld);
}

void ParticleSimulator::Simulate(float dt, const glm::mat4& emitterToWorld) {
    if (dt < 0.0f) dt = 0.0f;
    m_emitter = emitterToWorld;
    const ParticleSettings& s = m_settings;

    glm::vec3 gravity(0.0f, -9.81f * s.gravityModifier, 0.0f);
    if (s.simulationSpace == SimulationSpace::Local && s.gravityModifier != 0.0f) {
        glm::mat3 m(emitterToWorld);
        // Local velocities are in the emitter's axes, so world gravity is converted into them. A
        // matrix that cannot be inverted leaves gravity as it is.
        if (std::abs(glm::determinant(m)) > 1e-12f) gravity = glm::inverse(m) * gravity;
    }
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Fills the gap with the last particle. i is not advanced, so the moved particle still
            // gets its update in this call.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }

    if (!m_playing) return;
    // A finished one-shot system still counts as playing until its last particle dies.
    if (m_cycleDone) {
        if (m_particles.empty()) m_playing = false;
        return;
    }
    const float duration = std::max(s.duration, 1e-4f);
    float remaining = dt;
    // Walks the cycle, possibly wrapping several times in one long step.
    while (remaining > 0.0f) {
        float step = std::min(remaining, duration - m_time);
        float from = m_time, to = m_time + step;
        // The range is half-open, so a burst on the border between two steps fires in the later
        // one only, and a burst at 0 fires as a cycle starts.
        for (const auto& burst : s.bursts)
            if (burst.time >= from && burst.time < to)
                for (int k = 0; k < burst.count; ++k) EmitOne(emitterToWorld);
        m_emitAccumulator += std::max(s.rateOverTime, 0.0f) * step;
        // The fraction is carried over: 10 per second for 0.25 seconds is 2.5, so 2 are emitted
        // and 0.5 waits for the next step.
        int count = static_cast<int>(m_emitAccumulator);
        m_emitAccumulator -= static_cast<float>(count);
        for (int k = 0; k < count; ++k) EmitOne(emitterToWorld);
        m_time = to;
        remaining -= step;
        if (m_time >= duration) {
            if (!s.looping) {
                m_cycleDone = true;
                break;
            }
            m_time = 0.0f;
        }
        // Ends the loop when a step makes no progress, as when duration was shortened to m_time or
        // less between calls.
        if (step <= 0.0f) break;
    }
}

void ParticleSimulator::AppendBillboards(std::vector<Billboard>& out) const {
    const bool local = m_settings.simulationSpace == SimulationSpace::Local;
    // Room for a full system at once, so a frame with more particles than before does not grow
    // the frame's list.
    const size_t most = out.size() + static_cast<size_t>(std::max(m_settings.maxParticles, 0));
    if (out.capacity() < most) out.reserve(most);
    for (const Particle& p : m_particles) {
        float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        Billboard b;
        // Local particles move with the emitter as a whole, but the matrix does not scale their
        // size.
        b.position = local ? glm::vec3(m_emitter * glm::vec4(p.position, 1.0f)) : p.position;
        b.size = p.size * Evaluate(m_settings.sizeOverLifetime, t, 1.0f);
        b.color = p.color * Evaluate(m_settings.colorOverLifetime, t, glm::vec4(1.0f));
        b.rotation = p.rotation;
        out.push_back(b);
    }
}

}  // namespace eng
