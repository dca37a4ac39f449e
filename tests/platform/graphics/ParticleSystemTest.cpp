// The particle component over the simulator: emission, stopping, bursts, the cone angle
// changed while running, world-space simulation and seeded repeatability.
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/render/Frame.h"
#include "tests/platform/graphics/GraphicsTestUtil.h"

namespace eng {
namespace {

struct ParticleFixture : graphicstest::WorldFixture {
    // Hides the base's Make(name), which is why the call below is qualified. The default lifetime
    // of 10 seconds outlasts the short runs, so counts only grow unless a test asks otherwise. A
    // zero cone radius emits everything from one point, which lets WidestAngle measure directions
    // from the emitter's position.
    ParticleSystem* Make(float rate, float lifetime = 10.0f) {
        GameObject* o = WorldFixture::Make("Spray");
        auto* p = o->AddComponent<ParticleSystem>();
        p->SetEmissionRate(rate);
        p->SetStartLifetime(lifetime);
        p->SetStartSpeed(1.0f);
        p->SetConeRadius(0.0f);
        return p;
    }
    // Steps the whole world at a fixed rate. The 1e-4 slack stops rounding in the summed time from
    // adding a step: half a second is meant to be 30 steps, not 31.
    void Run(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) world.Step(dt);
    }
    std::vector<Billboard> Billboards(const ParticleSystem& p) {
        std::vector<Billboard> out;
        p.AppendBillboards(out);
        return out;
    }
    // Largest angle (degrees) between a particle's offset from the emitter and the emitter's +Z.
    float WidestAngle(const ParticleSystem& p, const Vector3& origin, const Vector3& axis) {
        float widest = 0;
        for (const Billboard& b : Billboards(p)) {
            Vector3 d = b.position - origin;
            // A particle still at the emitter has no direction, so its angle would be meaningless.
            if (glm::length(d) < 1e-4f) continue;
            widest = std::max(widest, Vec3::Angle(axis, d));
        }
        return widest;
    }
};

TEST_F(ParticleFixture, PlaysOnAwakeEmitsAtItsRateAndStops) {
    ParticleSystem* p = Make(100.0f);
    EXPECT_TRUE(p->IsPlaying());
    Run(1.0f);
    EXPECT_NEAR(p->ParticleCount(), 100, 2);
    p->Stop();
    EXPECT_FALSE(p->IsPlaying());
    const int stopped = p->ParticleCount();
    Run(0.5f);
    EXPECT_EQ(p->ParticleCount(), stopped);  // no new ones, the old ones live on
    EXPECT_TRUE(p->IsAlive());
    p->Play();
    Run(0.5f);
    // Half a second at 100 per second adds about 50 to those still alive; asking for more than 40
    // leaves room for timing.
    EXPECT_GT(p->ParticleCount(), stopped + 40);
    // Passing true also removes the living particles, where the plain Stop above let them live on.
    p->Stop(true);
    EXPECT_EQ(p->ParticleCount(), 0);
    EXPECT_FALSE(p->IsAlive());

    ParticleSystem* quiet = Make(100.0f);
    quiet->SetPlayOnAwake(false);
    // Make has already started the system, since playing on awake is the default. Switching the
    // object off and on again is what brings the changed flag into effect.
    quiet->GetGameObject().SetActive(false);
    quiet->GetGameObject().SetActive(true);
    Run(0.5f);
    EXPECT_EQ(quiet->ParticleCount(), 0);
    EXPECT_FALSE(quiet->IsPlaying());
}

TEST_F(ParticleFixture, LifetimeEndsParticlesAndTheCapHolds) {
    ParticleSystem* p = Make(100.0f, 0.5f);
    Run(2.0f);
    EXPECT_NEAR(p->ParticleCount(), 50, 3);  // half a second's worth alive at a time
    p->SetMaxParticles(20);
    // About 50 particles are alive when the cap drops to 20, so this also covers lowering it below
    // the current count.
    Run(0.2f);
    EXPECT_LE(p->ParticleCount(), 20);
}

// Every system and every frame's batch reserve room for the whole cap, so a cap from content
// that no memory holds is cut with an error instead of allocated.
TEST_F(ParticleFixture, AnAbsurdCapIsCutWithAnError) {
    LogCapture log;
    ParticleSystem* p = Make(100.0f);
    p->SetMaxParticles(2000000000);
    Run(0.1f);
    EXPECT_EQ(p->MaxParticles(), ParticleSystem::kMostParticles);
    EXPECT_TRUE(log.Contains("Spray: ParticleSystem: maxParticles: 2000000000 is more than 100000")) << log.Text();
    EXPECT_GT(p->ParticleCount(), 0);
}

TEST_F(ParticleFixture, BurstsEmitAtTheirTimeOncePerCycle) {
    // With a rate of zero, every particle counted below comes from a burst.
    ParticleSystem* p = Make(0.0f);
    p->SetDuration(1.0f);
    p->SetBursts({{0.0f, 30}, {0.5f, 5}});
    // Restarting puts the cycle back at time 0 with the bursts in place, so the one at 0.0 is due.
    // The checks then fall at 0.25 s (30) and 0.75 s (30 + 5).
    p->Stop(true);
    p->Play();
    Run(0.25f);
    EXPECT_EQ(p->ParticleCount(), 30);
    Run(0.5f);
    EXPECT_EQ(p->ParticleCount(), 35);
    p->SetLooping(false);
    // Two more seconds run well past the one-second cycle. Were it still looping, the bursts would
    // fire twice more and the count would reach 105.
    Run(2.0f);
    EXPECT_EQ(p->ParticleCount(), 35);  // the cycle ended and does not repeat
}

TEST_F(ParticleFixture, ConeAngleChangedWhileRunningWidensTheSpray) {
    ParticleSystem* p = Make(400.0f, 0.3f);
    Transform& t = p->GetTransform();
    t.SetPosition({1, 2, 3});
    t.SetEulerAngles({0, 90, 0});  // +Z of the emitter is world +X
    const Vector3 axis = t.Forward();
    p->SetSimulationSpace(ParticleSimulationSpace::World);
    p->SetConeAngle(0.0f);
    // 0.25 s at 400 per second gives about 100 particles, and none has reached its 0.3 s lifetime
    // yet.
    Run(0.25f);
    EXPECT_GT(p->ParticleCount(), 50);
    EXPECT_LT(WidestAngle(*p, t.Position(), axis), 0.5f);

    // The hose's upgrade: a radius of 1.5 gives 1.5 * pi degrees.
    p->SetConeAngle(1.5f * 3.1415927f);
    // Clearing first means the angle is measured only on particles emitted with the new setting.
    p->Clear();
    Run(0.25f);
    float widest = WidestAngle(*p, t.Position(), axis);
    EXPECT_LE(widest, 4.72f + 0.05f);
    // Directions are random, so the widest of about 100 only has to come near the limit; the upper
    // bound is the strict one.
    EXPECT_GT(widest, 3.0f);

    p->SetConeAngle(30.0f);
    p->Clear();
    Run(0.25f);
    widest = WidestAngle(*p, t.Position(), axis);
    EXPECT_LE(widest, 30.05f);
    EXPECT_GT(widest, 20.0f);
}

TEST_F(ParticleFixture, WorldSpaceParticlesStayWhereTheyWereEmitted) {
    ParticleSystem* world_ = Make(0.0f);
    ParticleSystem* local = Make(0.0f);
    world_->SetSimulationSpace(ParticleSimulationSpace::World);
    for (ParticleSystem* p : {world_, local}) {
        // No speed and no rate: the single particle emitted at the origin can change position only
        // through the move to x = 5 that follows.
        p->SetStartSpeed(0.0f);
        p->Emit(1);
        p->GetTransform().SetPosition({5, 0, 0});
    }
    Run(0.1f);
    EXPECT_TRUE(Vec3::Approximately(Billboards(*world_)[0].position, {0, 0, 0}, 1e-4f));
    EXPECT_TRUE(Vec3::Approximately(Billboards(*local)[0].position, {5, 0, 0}, 1e-4f));
}

TEST_F(ParticleFixture, TheEngineSeedRepeatsTheSpray) {
    auto run = [&](uint64_t seed) {
        // Seeding comes before the system is made, because it gets no seed of its own here. The
        // billboards are copied out before the system is destroyed, and destroying it keeps one
        // run's particles out of the next.
        Random::InitState(seed);
        ParticleSystem* p = Make(120.0f);
        p->SetConeAngle(25.0f);
        p->SetStartSize(ParticleRange(0.1f, 0.4f));
        Run(0.5f);
        std::vector<Billboard> b = Billboards(*p);
        world.DestroyImmediate(p);
        return b;
    };
    auto a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.size(), b.size());
    // Without this, two empty sprays would pass as identical, since the loop would never run.
    ASSERT_FALSE(a.empty());
    bool same = true, differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        same = same && a[i].position == b[i].position && a[i].size == b[i].size;
        // Another seed may give another count, so the index is checked against c before it is
        // read.
        differs = differs || (i < c.size() && a[i].position != c[i].position);
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace eng
