/*
 * Drives the particle simulator with fixed time steps and checks particle counts, ages, directions
 * and colours against values worked out by hand. The tests start from Steady(), a looping system
 * with a constant rate, lifetime and speed, change the settings they are about, then step it,
 * mostly through Advance(). Tests that need an exact set of particles use a rate of 0 with bursts
 * or with Emit(), which works without Play(). What would be drawn is read through
 * AppendBillboards().
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/ParticleSimulator.h"

namespace eng {
namespace {

ParticleSettings Steady(float rate, float lifetime) {
    ParticleSettings s;
    s.rateOverTime = rate;
    s.startLifetime = lifetime;
    s.startSpeed = 1.0f;
    s.duration = 1.0f;
    s.looping = true;
    return s;
}

void Advance(ParticleSimulator& sim, float seconds, float dt = 0.02f, const glm::mat4& m = glm::mat4(1.0f)) {
    // Rounds because float division can land just under a whole number: truncating 44.9999 for 0.9
    // s at 0.02 would lose a step.
    const int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) sim.Simulate(dt, m);
}

TEST(ParticleSimulator, EmitsRateTimesTimeParticles) {
    struct Case {
        float rate, seconds, dt;
    };
    for (const Case& c :
         {Case{50, 2.0f, 0.02f}, Case{30, 1.5f, 1.0f / 60.0f}, Case{7, 3.0f, 0.1f}, Case{100, 0.5f, 0.5f}}) {
        // A 100 s lifetime outlasts each case, so nothing dies and the live count equals the
        // number emitted.
        ParticleSimulator sim(Steady(c.rate, 100.0f));
        sim.Play();
        Advance(sim, c.seconds, c.dt);
        EXPECT_NEAR(sim.ParticleCount(), c.rate * c.seconds, 1.0) << c.rate << "/s for " << c.seconds << " s";
    }
}

TEST(ParticleSimulator, ParticlesLiveTheirLifetimeThenDie) {
    ParticleSimulator sim(Steady(100, 0.5f));
    sim.Play();
    Advance(sim, 3.0f);
    EXPECT_NEAR(sim.ParticleCount(), 50, 2);  // rate x lifetime in steady state
    for (const auto& p : sim.Particles()) EXPECT_LT(p.age, 0.5f);
    sim.Stop();
    EXPECT_FALSE(sim.IsPlaying());
    EXPECT_TRUE(sim.IsAlive());
    // Emission has ended, so the youngest particle is nearly new here. After 0.48 s it is still
    // under its 0.5 s lifetime; two more steps make 0.52 s and the last one is gone.
    Advance(sim, 0.48f);
    EXPECT_GT(sim.ParticleCount(), 0);
    Advance(sim, 0.04f);
    EXPECT_EQ(sim.ParticleCount(), 0);
    EXPECT_FALSE(sim.IsAlive());
}

TEST(ParticleSimulator, StopWithClearRemovesEverythingAtOnce) {
    ParticleSimulator sim(Steady(100, 5.0f));
    sim.Play();
    Advance(sim, 0.5f);
    sim.Stop(true);
    EXPECT_EQ(sim.ParticleCount(), 0);
    Advance(sim, 0.5f);
    EXPECT_EQ(sim.ParticleCount(), 0);
}

TEST(ParticleSimulator, BurstsFireOncePerCycleAtTheirTime) {
    ParticleSettings s = Steady(0, 10.0f);
    // 30 particles at 0.5 s into a 1 s cycle; the 10 s lifetime keeps the first burst alive to be
    // counted with the second.
    s.bursts = {{0.5f, 30}};
    ParticleSimulator sim(s);
    sim.Play();
    Advance(sim, 0.48f);
    EXPECT_EQ(sim.ParticleCount(), 0);
    Advance(sim, 0.04f);
    EXPECT_EQ(sim.ParticleCount(), 30);
    Advance(sim, 0.9f);  // to 1.42 s: the next cycle's burst is at 1.5 s
    EXPECT_EQ(sim.ParticleCount(), 30);
    Advance(sim, 0.1f);
    EXPECT_EQ(sim.ParticleCount(), 60);

    s.looping = false;
    s.bursts = {{0.0f, 10}};
    ParticleSimulator once(s);
    once.Play();
    Advance(once, 3.0f);
    EXPECT_EQ(once.ParticleCount(), 10);
    EXPECT_FALSE(once.IsEmitting());
    once.Play();  // a finished system starts a new cycle
    Advance(once, 0.02f);
    // The first ten are 3.02 s into a 10 s life, so the new cycle's burst adds to them.
    EXPECT_EQ(once.ParticleCount(), 20);
}

TEST(ParticleSimulator, MaxParticlesCapsEmission) {
    ParticleSettings s = Steady(1000, 10.0f);
    s.maxParticles = 25;
    ParticleSimulator sim(s);
    sim.Play();
    Advance(sim, 1.0f);
    EXPECT_EQ(sim.ParticleCount(), 25);
    sim.SetMaxParticles(10);
    EXPECT_EQ(sim.ParticleCount(), 10);
}

// The clamp keeps acos in its domain when rounding pushes z past 1, which would give NaN. v must
// not be zero, since it is normalised first.
float AngleToZ(const glm::vec3& v) { return glm::degrees(std::acos(glm::clamp(glm::normalize(v).z, -1.0f, 1.0f))); }

TEST(ParticleSimulator, ConeAngleBoundsDirectionsAndCanChangeWhileRunning) {
    ParticleSettings s = Steady(0, 10.0f);
    s.coneAngle = 20.0f;
    ParticleSimulator sim(s, 9);
    sim.Emit(500);
    float widest = 0.0f;
    for (const auto& p : sim.Particles()) widest = std::max(widest, AngleToZ(p.velocity));
    EXPECT_LE(widest, 20.0f + 1e-3f);
    EXPECT_GT(widest, 15.0f);  // the cone is used, not just its axis
    sim.Clear();
    sim.SetConeAngle(4.71f);
    sim.Emit(500);
    for (const auto& p : sim.Particles()) EXPECT_LE(AngleToZ(p.velocity), 4.71f + 1e-3f);
}

TEST(ParticleSimulator, SameSeedSameParticles) {
    ParticleSettings s = Steady(40, 2.0f);
    s.startSpeed = {1.0f, 5.0f};
    s.startSize = {0.1f, 0.5f};
    ParticleSimulator a(s, 42), b(s, 42), c(s, 43);
    for (auto* sim : {&a, &b, &c}) {
        sim->Play();
        Advance(*sim, 1.0f);
    }
    ASSERT_EQ(a.ParticleCount(), b.ParticleCount());
    bool anyDifferent = false;
    for (int i = 0; i < a.ParticleCount(); ++i) {
        EXPECT_EQ(a.Particles()[i].velocity, b.Particles()[i].velocity);
        EXPECT_EQ(a.Particles()[i].size, b.Particles()[i].size);
        // Indexing c by a's count needs equal counts: rate and lifetime are constants here, so the
        // seed changes the values drawn but not how many particles there are.
        anyDifferent |= a.Particles()[i].velocity != c.Particles()[i].velocity;
    }
    EXPECT_TRUE(anyDifferent);
}

TEST(ParticleSimulator, LocalParticlesFollowTheEmitterWorldOnesStay) {
    for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
        ParticleSettings s = Steady(0, 10.0f);
        s.startSpeed = 0.0f;
        s.simulationSpace = space;
        ParticleSimulator sim(s);
        const glm::mat4 start = glm::translate(glm::mat4(1.0f), {1, 0, 0});
        sim.Emit(1, start);
        sim.Simulate(0.1f, start);
        const glm::mat4 moved = glm::translate(glm::mat4(1.0f), {5, 0, 0});
        sim.Simulate(0.1f, moved);
        std::vector<Billboard> out;
        sim.AppendBillboards(out);
        ASSERT_EQ(out.size(), 1u);
        // A local particle ends at the emitter's current x of 5; a world one keeps the x of 1 it
        // was born at.
        EXPECT_FLOAT_EQ(out[0].position.x, space == SimulationSpace::Local ? 5.0f : 1.0f);
    }
}

TEST(ParticleSimulator, GravitySizeAndColourOverLife) {
    ParticleSettings s = Steady(0, 2.0f);
    s.startSpeed = 0.0f;
    s.startSize = 2.0f;
    s.startColor = {1, 0.5f, 1, 1};
    s.gravityModifier = 1.0f;
    s.simulationSpace = SimulationSpace::World;
    s.sizeOverLifetime = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    s.colorOverLifetime = {{0.0f, glm::vec4(1)}, {0.5f, glm::vec4(1, 1, 1, 0)}};
    ParticleSimulator sim(s);
    sim.Emit(1);
    Advance(sim, 0.5f, 0.01f);
    std::vector<Billboard> out;
    sim.AppendBillboards(out);
    ASSERT_EQ(out.size(), 1u);
    // Age 0.5 of 2 s is 0.25: the size curve is at 0.75, giving 1.5, and alpha, falling to 0 at
    // 0.5, is at half.
    EXPECT_NEAR(out[0].size, 2.0f * 0.75f, 1e-3f);  // a quarter of its life
    EXPECT_NEAR(out[0].color.a, 0.5f, 1e-3f);
    EXPECT_NEAR(out[0].color.g, 0.5f, 1e-6f);
    EXPECT_NEAR(sim.Particles()[0].velocity.y, -9.81f * 0.5f, 1e-3f);
    EXPECT_LT(out[0].position.y, -1.0f);
}

TEST(ParticleSimulator, SteadyStateDoesNotReallocate) {
    ParticleSimulator sim(Steady(200, 0.3f));
    sim.Play();
    std::vector<Billboard> out;
    // One second is over three lifetimes, so the live count has levelled off near 200 x 0.3 = 60
    // and storage has reached its working size before the pointers are taken.
    Advance(sim, 1.0f);
    sim.AppendBillboards(out);
    out.reserve(1000);
    const void* particles = sim.Particles().data();
    const void* billboards = out.data();
    for (int i = 0; i < 200; ++i) {
        sim.Simulate(0.016f);
        out.clear();
        sim.AppendBillboards(out);
    }
    EXPECT_EQ(sim.Particles().data(), particles);
    EXPECT_EQ(out.data(), billboards);
    EXPECT_GT(out.size(), 30u);
}

}  // namespace
}  // namespace eng
