/*
 * Drives a CPU particle simulator from the component's authored settings. Most setters only store
 * a value and mark the settings dirty; Sim() is the gateway that creates the simulator, seeds it
 * once and applies dirty settings before handing it out. Update advances the simulation with the
 * frame time, and AppendBillboards copies the result out for rendering. The const queries never
 * create a simulator and answer as an idle effect until one exists.
 */
#include "platform/graphics/ParticleSystem.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/graphics/ActiveSet.h"
#include "platform/render/ParticleSimulator.h"

namespace eng {

ENG_DEFINE_TYPE(ParticleSystem, Component)
namespace {
ActiveSet<ParticleSystem>& Systems() {
    static ActiveSet<ParticleSystem> set;
    return set;
}
// The size curve reaches the simulator as this many evenly spaced keys, so detail narrower than an
// eighth of a particle's life can fall between them.
constexpr int kSizeCurveSamples = 9;
}  // namespace

// Tries the three authored forms in turn. When none fits, it reports the error and leaves out
// untouched, so the caller's earlier value stands.
bool Codec<ParticleRange>::Read(ContentValue j, ParticleRange& out, ReadContext& ctx) {
    if (j.IsNumber()) {
        out = ParticleRange(j.Float());
        return true;
    }
    if (j.IsArray() && j.Size() == 2 && j[0].IsNumber() && j[1].IsNumber()) {
        out = ParticleRange(j[0].Float(), j[1].Float());
        return true;
    }
    // Both keys have to be numbers; an object with only one of them falls through to the error.
    if (ContentValue min = j.Find("min"), max = j.Find("max"); min.IsNumber() && max.IsNumber()) {
        out = ParticleRange(min.Float(), max.Float());
        return true;
    }
    ctx.Error("expected a number, [min, max] or {\"min\", \"max\"}, got " + j.Describe());
    return false;
}

void Codec<ParticleRange>::Write(const ParticleRange& r, ContentWriter out, WriteContext&) {
    // Equal bounds collapse to one number: [3, 3] is written as 3, which Read turns back into the
    // same range.
    if (r.min == r.max) return out.SetFloat(r.min);
    out.MakeArray();
    out.Append().SetFloat(r.min);
    out.Append().SetFloat(r.max);
}

// The simulator, the dirty and seeded flags and the active slot are left out because they are
// runtime state. m_dirty starts true, so loaded values reach the simulator on the first Sim()
// call.
void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("duration", &ParticleSystem::m_duration)
        .Field("looping", &ParticleSystem::m_looping)
        .Field("playOnAwake", &ParticleSystem::m_playOnAwake)
        .Field("startLifetime", &ParticleSystem::m_startLifetime)
        .Field("startSpeed", &ParticleSystem::m_startSpeed)
        .Field("startSize", &ParticleSystem::m_startSize)
        .Field("startRotation", &ParticleSystem::m_startRotation)
        .Field("startColor", &ParticleSystem::m_startColor)
        .Field("gravityModifier", &ParticleSystem::m_gravityModifier)
        .Field("simulationSpace", &ParticleSystem::m_simulationSpace)
        .Field("maxParticles", &ParticleSystem::m_maxParticles)
        .Field("rateOverTime", &ParticleSystem::m_rateOverTime)
        .Field("bursts", &ParticleSystem::m_bursts)
        .Field("shapeEnabled", &ParticleSystem::m_shapeEnabled)
        .Field("coneAngle", &ParticleSystem::m_coneAngle)
        .Field("coneRadius", &ParticleSystem::m_coneRadius)
        .Field("sizeOverLifetime", &ParticleSystem::m_sizeOverLifetime)
        .Field("colorOverLifetime", &ParticleSystem::m_colorOverLifetime)
        .Field("material", &ParticleSystem::m_material)
        .Field("randomSeed", &ParticleSystem::m_randomSeed)
        .Method("Play", &ParticleSystem::Play)
        .Method("Clear", &ParticleSystem::Clear);
}

// The header only forward-declares ParticleSimulator, so the constructor and destructor are
// defined here, where the type is complete and the unique_ptr can destroy it.
ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() { Systems().Remove(m_activeSlot); }

const std::vector<ParticleSystem*>& ParticleSystem::ActiveSystems() { return Systems().Items(); }

// The order matters: Apply dereferences m_sim without a check, so the simulator has to exist
// first. Code that changes the simulation should come through here, or it may run on outdated
// settings.
ParticleSimulator& ParticleSystem::Sim() {
    if (!m_sim) m_sim = std::make_unique<ParticleSimulator>();
    if (!m_seeded) {
        m_seeded = true;
        // Happens once per component, so the random stream continues across stops and restarts.
        // Seed 0 takes one number from the engine's generator, which makes the order in which
        // effects wake part of what a seeded run repeats.
        m_sim->Seed(m_randomSeed != 0 ? m_randomSeed : Random::Generator().NextU32());
    }
    if (m_dirty) Apply();
    return *m_sim;
}

// Copies every setting, whichever one changed. The lists are cleared before they are refilled,
// since a second Apply would otherwise append duplicates.
void ParticleSystem::Apply() {
    m_dirty = false;
    ParticleSettings& s = m_sim->Settings();
    s.duration = m_duration;
    s.looping = m_looping;
    s.startLifetime = {m_startLifetime.min, m_startLifetime.max};
    s.startSpeed = {m_startSpeed.min, m_startSpeed.max};
    s.startSize = {m_startSize.min, m_startSize.max};
    // Rotation is authored in degrees and handed over in radians, so 90 becomes about 1.571.
    s.startRotation = {m_startRotation.min * Mathf::Deg2Rad, m_startRotation.max * Mathf::Deg2Rad};
    s.startColor = ToLinear(m_startColor);
    s.gravityModifier = m_gravityModifier;
    s.simulationSpace =
        m_simulationSpace == ParticleSimulationSpace::World ? eng::SimulationSpace::World : eng::SimulationSpace::Local;
    s.rateOverTime = m_rateOverTime;
    s.bursts.clear();
    for (const auto& b : m_bursts) s.bursts.push_back({b.time, b.count});
    s.shapeEnabled = m_shapeEnabled;
    s.coneAngle = m_coneAngle;
    s.coneRadius = m_coneRadius;
    s.sizeOverLifetime.clear();
    // A curve without keys leaves the list empty, which stands for a constant multiplier of 1.
    if (m_sizeOverLifetime.Length() > 0)
        for (int i = 0; i < kSizeCurveSamples; ++i) {
            // Dividing by the count less one puts samples on both ends: i = 0, 4 and 8 give t = 0,
            // 0.5 and 1.
            float t = static_cast<float>(i) / (kSizeCurveSamples - 1);
            s.sizeOverLifetime.push_back({t, m_sizeOverLifetime.Evaluate(t)});
        }
    s.colorOverLifetime.clear();
    for (const auto& k : m_colorOverLifetime) s.colorOverLifetime.push_back({k.time, ToLinear(k.color)});
    // Each system and each frame's batch reserve room for all of them, so an absurd count from
    // content is cut, not allocated.
    if (m_maxParticles > kMostParticles) {
        Log::Error(GetGameObject().Name() + ": ParticleSystem: maxParticles: " + std::to_string(m_maxParticles) +
                   " is more than " + std::to_string(kMostParticles) + "; using " + std::to_string(kMostParticles));
        // Storing the cut value means the error is logged once rather than on each Apply, and
        // MaxParticles() then reports the real cap, which the render system uses to reserve room.
        // A count of 250000 ends up as 100000.
        m_maxParticles = kMostParticles;
    }
    m_sim->SetMaxParticles(m_maxParticles);
}

// Called for its side effects: the seed is drawn when the effect wakes, not when it first plays.
void ParticleSystem::Awake() { Sim(); }

void ParticleSystem::OnEnable() {
    Systems().Add(this, m_activeSlot);
    if (m_playOnAwake) {
        // Clearing first makes each enable start without old particles. With playOnAwake off, a
        // re-enabled effect stays stopped until Play is called.
        Sim().Clear();
        Sim().Play();
    }
}

void ParticleSystem::OnDisable() {
    Systems().Remove(m_activeSlot);
    // Stops and drops live particles at once. An effect that has no simulator yet doesn't need one
    // made just to be stopped.
    if (m_sim) m_sim->Stop(true);
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

void ParticleSystem::Simulate(float seconds) {
    // Fetched before the alive check, so pending settings are applied even while the effect is
    // idle.
    ParticleSimulator& sim = Sim();
    if (!sim.IsAlive()) return;
    // The matrix is read afresh for each step, so a moving transform is followed.
    sim.Simulate(seconds, GetTransform().LocalToWorldMatrix());
}

void ParticleSystem::Play() { Sim().Play(); }
void ParticleSystem::Stop(bool clear) { Sim().Stop(clear); }
void ParticleSystem::Clear() { Sim().Clear(); }
// A const query can't go through Sim(), so before the simulator exists these report false or zero.
bool ParticleSystem::IsPlaying() const { return m_sim && m_sim->IsPlaying(); }
bool ParticleSystem::IsEmitting() const { return m_sim && m_sim->IsEmitting(); }
bool ParticleSystem::IsAlive() const { return m_sim && m_sim->IsAlive(); }
int ParticleSystem::ParticleCount() const { return m_sim ? m_sim->ParticleCount() : 0; }
float ParticleSystem::Time() const { return m_sim ? m_sim->Time() : 0.0f; }
void ParticleSystem::Emit(int count) { Sim().Emit(count, GetTransform().LocalToWorldMatrix()); }

void ParticleSystem::AppendBillboards(std::vector<Billboard>& out) const {
    if (m_sim) m_sim->AppendBillboards(out);
}

// Settings take effect through the simulator on its next use.
void ParticleSystem::SetConeAngle(float degrees) {
    m_coneAngle = degrees;
    // Forwarded directly rather than marked dirty, which spares a full Apply when the angle
    // changes often. The stored copy keeps a later Apply from restoring the old angle.
    if (m_sim) m_sim->SetConeAngle(degrees);
}
void ParticleSystem::SetConeRadius(float radius) {
    m_coneRadius = radius;
    // Only flagged here, so several setters called in a row cost a single Apply at the next use.
    m_dirty = true;
}
void ParticleSystem::SetEmissionRate(float perSecond) {
    m_rateOverTime = perSecond;
    // Passed straight on, like the cone angle, with the member kept in step for the next Apply.
    if (m_sim) m_sim->SetEmissionRate(perSecond);
}
void ParticleSystem::SetBursts(std::vector<ParticleBurstEntry> bursts) {
    m_bursts = std::move(bursts);
    m_dirty = true;
}
void ParticleSystem::SetMaxParticles(int count) {
    // The upper limit isn't checked here but in Apply, when the value is handed to the simulator.
    m_maxParticles = count;
    m_dirty = true;
}
void ParticleSystem::SetDuration(float seconds) {
    m_duration = seconds;
    m_dirty = true;
}
void ParticleSystem::SetLooping(bool looping) {
    m_looping = looping;
    m_dirty = true;
}
void ParticleSystem::SetStartLifetime(ParticleRange r) {
    m_startLifetime = r;
    m_dirty = true;
}
void ParticleSystem::SetStartSpeed(ParticleRange r) {
    m_startSpeed = r;
    m_dirty = true;
}
void ParticleSystem::SetStartSize(ParticleRange r) {
    m_startSize = r;
    m_dirty = true;
}
void ParticleSystem::SetStartColor(const Color& c) {
    m_startColor = c;
    m_dirty = true;
}
void ParticleSystem::SetGravityModifier(float g) {
    m_gravityModifier = g;
    m_dirty = true;
}
void ParticleSystem::SetSimulationSpace(ParticleSimulationSpace s) {
    m_simulationSpace = s;
    m_dirty = true;
}
void ParticleSystem::SetSizeOverLifetime(const AnimationCurve& curve) {
    m_sizeOverLifetime = curve;
    m_dirty = true;
}
void ParticleSystem::SetColorOverLifetime(std::vector<ParticleColorKey> keys) {
    m_colorOverLifetime = std::move(keys);
    m_dirty = true;
}
void ParticleSystem::SetRandomSeed(uint32_t seed) {
    m_randomSeed = seed;
    // Without a simulator yet, the seed is taken when it is made.
    if (m_sim) m_sim->Seed(seed != 0 ? seed : Random::Generator().NextU32());
}

}  // namespace eng
