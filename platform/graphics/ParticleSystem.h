#pragma once
// A particle effect over the renderer's CPU simulator: emission over time and in bursts from a
// cone along the transform's +Z, start lifetime/speed/size/rotation/colour (each a constant or
// a random range), size and colour over life, gravity, world or local simulation, a particle
// cap, looping cycles and playing on awake. The random stream is seeded from the engine's seeded
// generator when the effect wakes, so a run with a given seed repeats exactly.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/content/AnimationCurve.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Assets.h"

namespace eng {

class ParticleSimulator;
struct Billboard;

// A constant or a uniform random range; authored as 2.5, [1, 3] or {"min": 1, "max": 3}.
struct ParticleRange {
    float min = 0.0f;
    float max = 0.0f;
    ParticleRange() = default;
    ParticleRange(float v) : min(v), max(v) {}  // NOLINT: a constant converts implicitly
    ParticleRange(float lo, float hi) : min(lo), max(hi) {}
    friend bool operator==(const ParticleRange&, const ParticleRange&) = default;
};

template <>
struct Codec<ParticleRange> {
    static bool Read(ContentValue j, ParticleRange& out, ReadContext& ctx);
    static void Write(const ParticleRange& r, ContentWriter out, WriteContext&);
    static void Copy(const ParticleRange& src, ParticleRange& dst, const CloneContext&) { dst = src; }
};

struct ParticleBurstEntry {
    float time = 0.0f;  // seconds into the cycle
    int count = 10;
    static void Reflect(StructBuilder<ParticleBurstEntry>& s) {
        s.Field("time", &ParticleBurstEntry::time).Field("count", &ParticleBurstEntry::count);
    }
};

struct ParticleColorKey {
    float time = 0.0f;  // 0..1 of a particle's life
    Color color = Color::White();
    static void Reflect(StructBuilder<ParticleColorKey>& s) {
        s.Field("time", &ParticleColorKey::time).Field("color", &ParticleColorKey::color);
    }
};

enum class ParticleSimulationSpace { Local, World };
ENG_ENUM(ParticleSimulationSpace, Local, World)

class ParticleSystem final : public Component {
    ENG_OBJECT_TYPE(ParticleSystem)
public:
    static void Reflect(TypeBuilder<ParticleSystem>& t);
    ParticleSystem();
    ~ParticleSystem() override;

    // Starts (or resumes) emitting; a finished cycle of a non-looping effect starts again.
    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear();
    bool IsPlaying() const;
    bool IsEmitting() const;
    // Playing, or particles still alive.
    bool IsAlive() const;
    int ParticleCount() const;
    // Emits `count` particles at once from the current pose.
    void Emit(int count);
    // Advances by `seconds` (the engine does this every frame with the scaled frame time).
    void Simulate(float seconds);
    float Time() const;

    float ConeAngle() const { return m_coneAngle; }
    // Takes effect for the next particles emitted; live ones keep their direction.
    void SetConeAngle(float degrees);
    float ConeRadius() const { return m_coneRadius; }
    void SetConeRadius(float radius);
    float EmissionRate() const { return m_rateOverTime; }
    void SetEmissionRate(float perSecond);
    const std::vector<ParticleBurstEntry>& Bursts() const { return m_bursts; }
    void SetBursts(std::vector<ParticleBurstEntry> bursts);
    static constexpr int kMostParticles = 100000;
    int MaxParticles() const { return m_maxParticles; }
    void SetMaxParticles(int count);
    float Duration() const { return m_duration; }
    void SetDuration(float seconds);
    bool Looping() const { return m_looping; }
    void SetLooping(bool looping);
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }
    ParticleRange StartLifetime() const { return m_startLifetime; }
    void SetStartLifetime(ParticleRange r);
    ParticleRange StartSpeed() const { return m_startSpeed; }
    void SetStartSpeed(ParticleRange r);
    ParticleRange StartSize() const { return m_startSize; }
    void SetStartSize(ParticleRange r);
    Color StartColor() const { return m_startColor; }
    void SetStartColor(const Color& c);
    float GravityModifier() const { return m_gravityModifier; }
    void SetGravityModifier(float g);
    ParticleSimulationSpace SimulationSpace() const { return m_simulationSpace; }
    void SetSimulationSpace(ParticleSimulationSpace s);
    // Multiplier of the start size over normalised life (no keys: 1).
    void SetSizeOverLifetime(const AnimationCurve& curve);
    // Multiplier of the start colour over normalised life (no keys: white).
    void SetColorOverLifetime(std::vector<ParticleColorKey> keys);
    MaterialAsset* SharedMaterial() const { return m_material.Get(); }
    void SetSharedMaterial(MaterialAsset* m) { m_material = m; }
    // 0 seeds from the engine's generator when the effect wakes; anything else is used as is.
    void SetRandomSeed(uint32_t seed);

    // This frame's billboards in world space, appended to `out` (its memory is reused).
    void AppendBillboards(std::vector<Billboard>& out) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static const std::vector<ParticleSystem*>& ActiveSystems();

private:
    ParticleSimulator& Sim();
    void Apply();

    float m_duration = 5.0f;
    bool m_looping = true;
    bool m_playOnAwake = true;
    ParticleRange m_startLifetime{5.0f};
    ParticleRange m_startSpeed{5.0f};
    ParticleRange m_startSize{1.0f};
    ParticleRange m_startRotation{0.0f};  // degrees
    Color m_startColor = Color::White();
    float m_gravityModifier = 0.0f;
    ParticleSimulationSpace m_simulationSpace = ParticleSimulationSpace::Local;
    int m_maxParticles = 1000;
    float m_rateOverTime = 10.0f;
    std::vector<ParticleBurstEntry> m_bursts;
    bool m_shapeEnabled = true;
    float m_coneAngle = 25.0f;
    float m_coneRadius = 0.0f;
    AnimationCurve m_sizeOverLifetime;
    std::vector<ParticleColorKey> m_colorOverLifetime;
    Ref<MaterialAsset> m_material;
    uint32_t m_randomSeed = 0;

    std::unique_ptr<ParticleSimulator> m_sim;
    bool m_dirty = true;
    bool m_seeded = false;
    int m_activeSlot = -1;
};

}  // namespace eng
