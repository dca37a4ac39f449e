// The hose's fan of rays, the water volume and the cannons, in a small scene.
#include <gtest/gtest.h>

#include <vector>

#include "core/events/GameplayEvents.h"
#include "gameplay/cleaning/HoseController.h"
#include "gameplay/cleaning/SudsCannon.h"
#include "gameplay/cleaning/WaterCleaner.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Rigidbody.h"
#include "tests/gameplay/cleaning/CleaningFixture.h"

namespace {

class HoseTest : public CleaningTest {
protected:
    // Builds the managers and a hose whose fan has the given ray spacing. The marker and the water
    // are created before the fields are set, because the fields name them by absolute path. The
    // nozzle stays inactive until then, so the hose wakes with its references and spacing in
    // place. The closing step also leaves 1/60 s as the current frame time, which the damage
    // numbers in the tests below rely on.
    void MakeHose(float spacing) {
        MakeManagers();
        body = world.CreateGameObject("HoseBody");
        body->GetTransform().SetPosition({0.0f, -3.0f, -8.0f});
        world.CreateGameObject("Marker");
        eng::GameObject* nozzle = world.CreateGameObject("Nozzle", &body->GetTransform());
        nozzle->SetActive(false);
        hose = nozzle->AddComponent<HoseController>();
        water = world.CreateGameObject("Water", &nozzle->GetTransform())->AddComponent<eng::ParticleSystem>();
        water->SetPlayOnAwake(false);
        ApplyFields(*hose, {{"m_rayTransform", "/Marker"},
                            {"m_particleSystem", "/HoseBody/Nozzle/Water"},
                            {"m_rayDistMulti", spacing}});
        nozzle->SetActive(true);
        world.Step(kFrame);
    }

    // A sud sitting still at `position`, soaped to full size `size`.
    Sud* PlaceSud(const eng::Vector3& position, float size) {
        // The sud comes from the shared pool, so MakeHose() or MakeManagers() has to run first.
        Sud* sud = pool->GetSud();
        sud->SudSpawnedOnMesh();
        sud->GetTransform().SetPosition(position);
        sud->GetTransform().SetLocalScale(eng::Vector3(size));
        GameplayEvents::SendFinisedSoapingEvent();
        return sud;
    }

    // Looks along z at the origin from ten units away, so the x and y of a sud at z 0 are its
    // offsets from an aim at zero.
    const eng::Vector3 camera{0.0f, 0.0f, -10.0f};
    eng::GameObject* body = nullptr;
    HoseController* hose = nullptr;
    eng::ParticleSystem* water = nullptr;
};

}  // namespace

TEST_F(HoseTest, TheFanCastsOneRayPerSpacingAcrossTwiceTheRadius) {
    struct Case {
        float spacing;
        int rays;
    };
    // The count is the fan's width of 2 divided by the spacing, rounded up: 2 / 0.25 = 8, 2 / 3
    // gives 1, and 2 / 0.3 = 6.67 gives 7.
    for (const Case c : {Case{0.25f, 8}, Case{3.0f, 1}, Case{0.3f, 7}}) {
        MakeHose(c.spacing);
        ASSERT_FLOAT_EQ(hose->Radius(), 1.0f);
        hose->EnableHose(true);
        hose->UpdateHose(eng::Vec3::zero, camera);
        EXPECT_EQ(hose->LastRayCount(), c.rays) << "spacing " << c.spacing;
        // Each case builds its scene again under the same names, so the old objects and singletons
        // have to go first. Otherwise a path such as /Marker could find an object of the previous
        // case.
        for (const auto& root : world.Roots()) world.Destroy(root.get());
        world.Step(kFrame);
        PLCore::ResetAllSingletonsForTests();
    }
}

TEST_F(HoseTest, ASpacingThatCannotEndTheFanIsReportedAndCastsOneRay) {
    // The capture has to be open before the hose is built, because the bad spacing is reported
    // during set-up and not when spraying.
    eng::LogCapture log;
    MakeHose(0.0f);
    EXPECT_TRUE(log.Contains("m_rayDistMulti: must be above 0"));
    hose->EnableHose(true);
    hose->UpdateHose(eng::Vec3::zero, camera);
    EXPECT_EQ(hose->LastRayCount(), 1);
}

TEST_F(HoseTest, RaysDamageTheSudsTheyReachAndTheFanWidensWithTheSprayUpgrade) {
    MakeHose(0.25f);
    // At size 0.2, a sud inside the fan takes one ray of a fan spaced 0.25 apart, so health falls
    // in steps of 25.
    Sud* centre = PlaceSud({0.5f, 0.0f, 0.0f}, 0.2f);
    Sud* edge = PlaceSud({1.25f, 0.0f, 0.0f}, 0.2f);
    hose->EnableHose(true);
    hose->UpdateHose(eng::Vec3::zero, camera);
    EXPECT_FLOAT_EQ(centre->m_currentHealth, 75.0f) << "one ray, 25 damage";
    EXPECT_FLOAT_EQ(edge->m_currentHealth, 100.0f) << "outside a fan of radius 1";
    // The water cone's angle is the radius times pi, so the visible spray widens together with the
    // fan.
    EXPECT_NEAR(water->ConeAngle(), 3.1415927f, 1e-5f);

    // Buying the upgrade widens the fan at once: radius 1.5 reaches offset 1.25.
    PLGameplay::UpgradeManager::Instance()->Upgrade("upgrade_spray");
    EXPECT_FLOAT_EQ(hose->Radius(), 1.5f);
    EXPECT_NEAR(water->ConeAngle(), 1.5f * 3.1415927f, 1e-5f);
    hose->UpdateHose(eng::Vec3::zero, camera);
    // The spacing stays fixed while the width grows to 3, and 3 / 0.25 = 12 rays.
    EXPECT_EQ(hose->LastRayCount(), 12);
    EXPECT_FLOAT_EQ(edge->m_currentHealth, 75.0f);
    EXPECT_FLOAT_EQ(centre->m_currentHealth, 50.0f);
}

// Held under the water for the same time, a sud loses the same health at 30, 60 and 120 frames
// a second, and a 60 fps frame still takes 25 per ray.
TEST_F(HoseTest, WaterDamageFollowsTimeNotFrames) {
    MakeHose(0.25f);
    struct Case {
        float frameTime;
        int frames;  // frames in 1/30 s
    };
    const float x[] = {0.5f, -0.5f, 0.0f};
    int i = 0;
    // Each case covers 1/30 s, which is two reference frames of 25, so 100 falls to 50 every time:
    // one frame of 50, two of 25 or four of 12.5.
    for (const Case c : {Case{1.0f / 30.0f, 1}, Case{1.0f / 60.0f, 2}, Case{1.0f / 120.0f, 4}}) {
        Sud* sud = PlaceSud({x[i++], 0.0f, 0.0f}, 0.2f);
        hose->EnableHose(true);
        float afterFirst = 0.0f;
        for (int f = 0; f < c.frames; ++f) {
            // The step comes before the update because the hose scales its damage by the current
            // frame time.
            world.Step(c.frameTime);
            hose->UpdateHose(eng::Vec3::zero, camera);
            if (f == 0) afterFirst = sud->m_currentHealth;
        }
        EXPECT_FLOAT_EQ(sud->m_currentHealth, 50.0f) << "frame time " << c.frameTime;
        if (c.frames == 2) {
            EXPECT_FLOAT_EQ(afterFirst, 75.0f) << "a 60 fps frame takes 25 per ray, as always";
        }
        // Takes the washed sud out of the way of the next case's rays.
        sud->GetGameObject().SetActive(false);
    }
}

// A frame ten times the reference sweeps ten fans from the last aim to this one, so a sud the
// aim passed over between two slow frames is washed as at 60 frames a second; the first frame
// of a spray has no last aim and casts one fan.
TEST_F(HoseTest, ASlowFrameSweepsTheFanFromTheLastAimToThisOne) {
    MakeHose(0.25f);
    // The sud sits halfway between the two aims, at y 0 and y 4, so neither aim alone reaches it
    // and a hit can come only from the sweep between them.
    Sud* passed = PlaceSud({0.0f, 2.0f, 0.0f}, 0.2f);
    hose->EnableHose(true);
    world.Step(1.0f / 6.0f);
    hose->UpdateHose({0.0f, 0.0f, 0.0f}, camera);
    EXPECT_EQ(hose->LastSweepSteps(), 1);
    EXPECT_FLOAT_EQ(passed->m_currentHealth, 100.0f);
    world.Step(1.0f / 6.0f);
    hose->UpdateHose({0.0f, 4.0f, 0.0f}, camera);
    EXPECT_EQ(hose->LastSweepSteps(), 10);
    // The count covers the whole sweep: ten fans of 8 rays.
    EXPECT_EQ(hose->LastRayCount(), 80);
    EXPECT_LT(passed->m_currentHealth, 100.0f) << "the aim passed over the sud between the two frames";
    // The ten fans are spread over 4 units, about 0.4 apart, so few of them touch the sud. The
    // bound allows two hits of 25 and rules out one fan carrying the damage of the whole slow
    // frame.
    EXPECT_GE(passed->m_currentHealth, 50.0f) << "each of the ten fans takes what a 60 fps frame takes";

    EXPECT_EQ(HoseController::SweepSteps(1.0f / 60.0f), 1);
    EXPECT_EQ(HoseController::SweepSteps(1.0f / 30.0f), 2);
    EXPECT_EQ(HoseController::SweepSteps(1.0f / 3.0f), 20);
    // Five seconds would be 300 reference frames, so the cap applies and limits the rays that one
    // long stall can cost.
    EXPECT_EQ(HoseController::SweepSteps(5.0f), HoseController::MAX_SWEEP_STEPS);
}

TEST_F(HoseTest, TheObjectShieldsSudsBehindIt) {
    MakeHose(0.25f);
    // A box on the washable layer between the camera and the sud.
    eng::GameObject* wall = world.CreateGameObject("Wall");
    wall->SetLayer(eng::LayerMask::NameToLayer("SudsAndWaterCollision"));
    // A line from the camera to the sud at x 0.5 crosses z -2 at x 0.4, near the middle of the
    // box.
    wall->GetTransform().SetPosition({0.5f, 0.0f, -2.0f});
    wall->AddComponent<eng::BoxCollider>();
    Sud* hidden = PlaceSud({0.5f, 0.0f, 0.0f}, 0.2f);
    hose->EnableHose(true);
    hose->UpdateHose(eng::Vec3::zero, camera);
    EXPECT_FLOAT_EQ(hidden->m_currentHealth, 100.0f);
}

TEST_F(HoseTest, SprayingFollowsEnableAndStopsAtLevelComplete) {
    MakeHose(0.25f);
    Sud* sud = PlaceSud({0.5f, 0.0f, 0.0f}, 0.2f);
    eng::Transform& marker = world.Find("Marker")->GetTransform();
    // Moves the marker to a place no aim uses, so that any write by the hose would show.
    marker.SetPosition({9.0f, 9.0f, 9.0f});
    hose->UpdateHose(eng::Vec3::zero, camera);
    EXPECT_EQ(marker.Position(), eng::Vector3(9.0f)) << "not spraying yet";
    EXPECT_FLOAT_EQ(sud->m_currentHealth, 100.0f);

    hose->EnableHose(true);
    // Enabling a hose that is already on must change nothing.
    hose->EnableHose(true);
    EXPECT_TRUE(hose->CanUpdate());
    EXPECT_TRUE(water->IsPlaying());
    hose->UpdateHose(eng::Vec3::zero, camera);
    EXPECT_EQ(marker.Position(), eng::Vec3::zero);
    EXPECT_FLOAT_EQ(hose->SprayHitY(), 0.0f);
    hose->EnableHose(false);
    EXPECT_FALSE(water->IsPlaying());
    hose->UpdateHose(eng::Vec3::zero, camera);
    // Of the three updates so far, just the one made while the hose was enabled cost health.
    EXPECT_FLOAT_EQ(sud->m_currentHealth, 75.0f);

    hose->EnableHose(true);
    GameplayEvents::SendLevelCompleteEvent();
    // Level completion stops the hose by itself, with no EnableHose(false) from the caller.
    EXPECT_FALSE(hose->CanUpdate());
    hose->UpdateHose(eng::Vec3::zero, camera);
    EXPECT_FLOAT_EQ(sud->m_currentHealth, 75.0f);
}

TEST_F(HoseTest, TheHoseGlidesInOverASecondThenCallsBackAndHidesAtItsStart) {
    MakeHose(0.25f);
    const eng::Vector3 start = body->GetTransform().Position();
    const eng::Vector3 end{0.0f, -1.0f, -8.0f};
    // BringHoseIn() moves the body within the call, using the frame time of the latest step.
    // Setting that to 0.25 s here makes the call cover the first quarter of the one-second glide,
    // and the three steps after it complete the second.
    world.Step(0.25f);  // the call's own frame time
    int called = 0;
    hose->BringHoseIn(end, [&] { ++called; });
    EXPECT_TRUE(eng::Vec3::Approximately(body->GetTransform().Position(), eng::Vec3::Lerp(start, end, 0.25f)));
    for (int i = 0; i < 3; ++i) world.Step(0.25f);
    EXPECT_TRUE(eng::Vec3::Approximately(body->GetTransform().Position(), end));
    EXPECT_EQ(called, 0) << "the callback comes one frame after arrival";
    world.Step(0.25f);
    EXPECT_EQ(called, 1);

    // The water is running when the hose is hidden, which shows that HideHose() also stops the
    // spray as it puts the body back at its start.
    hose->EnableHose(true);
    hose->HideHose();
    EXPECT_TRUE(eng::Vec3::Approximately(body->GetTransform().Position(), start));
    EXPECT_FALSE(water->IsPlaying());
}

TEST_F(HoseTest, AWaterVolumeDamagesASudTenPerPhysicsStep) {
    MakeManagers();
    eng::GameObject* volume = world.CreateGameObject("WaterVolume");
    // The volume is kept inactive until the trigger, the kinematic body and the cleaner are all in
    // place, so they wake together.
    volume->SetActive(false);
    auto* box = volume->AddComponent<eng::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize(eng::Vector3(2.0f));
    volume->AddComponent<eng::Rigidbody>()->SetIsKinematic(true);
    volume->AddComponent<WaterCleaner>();
    volume->SetActive(true);
    Sud* sud = pool->GetSud();
    sud->SudSpawnedOnMesh();
    sud->GetTransform().SetPosition(eng::Vec3::zero);
    sud->GetTransform().SetLocalScale(eng::Vector3(1.0f));
    GameplayEvents::SendFinisedSoapingEvent();

    std::vector<float> health;
    // The loop ends when the sud bursts and is deactivated, and the limit of 20 stops it if that
    // never happens. The health is also recorded after the bursting step, so the last entry is the
    // value at which it burst.
    for (int step = 0; step < 20 && sud->GetGameObject().ActiveSelf(); ++step) {
        world.Step(0.02f);
        health.push_back(sud->m_currentHealth);
    }
    ASSERT_FALSE(health.empty());
    EXPECT_FALSE(sud->GetGameObject().ActiveSelf()) << "burst at 20 % health";
    EXPECT_FLOAT_EQ(health.back(), 20.0f);
    for (size_t i = 1; i < health.size(); ++i) {
        // A frame may take no damage, but it must not take two physics steps' worth.
        const float drop = health[i - 1] - health[i];
        EXPECT_TRUE(drop == 0.0f || drop == 10.0f) << "step " << i;
    }
    // Going from 100 to 20 takes eight hits of 10, which leaves two frames for steps without one.
    EXPECT_LE(health.size(), 10u);
}

namespace {

class CannonTest : public CleaningTest {
protected:
    // Builds a cannon with its animator on the same object and its foam as a child. As with the
    // hose, it wakes after its fields are set, since they refer to both by path.
    void MakeCannon() {
        MakeManagers();
        eng::GameObject* object = world.CreateGameObject("Cannon");
        object->SetActive(false);
        animator = object->AddComponent<eng::Animator>();
        ApplyFields(*animator, {{"m_controller", "Animations/Cannon"}});
        cannon = object->AddComponent<SudsCannon>();
        foam = world.CreateGameObject("Foam", &object->GetTransform())->AddComponent<eng::ParticleSystem>();
        foam->SetPlayOnAwake(false);
        ApplyFields(*cannon, {{"m_foamParticle", "/Cannon/Foam"},
                              {"m_cannonAnimator", "/Cannon"},
                              {"m_minPower", 1.0f},
                              {"m_maxPower", 2.0f}});
        object->SetActive(true);
        world.Step(kFrame);
    }

    eng::Animator* animator = nullptr;
    SudsCannon* cannon = nullptr;
    eng::ParticleSystem* foam = nullptr;
};

}  // namespace

TEST_F(CannonTest, CannonsEnterOnGameStartAndLeaveWithTheFoamOffWhenSoapingEnds) {
    MakeCannon();
    GameplayEvents::SendGameStartedEvent();
    world.Step(kFrame);
    EXPECT_EQ(animator->CurrentStateName(), SudsCannon::ANIM_ENTER);
    cannon->TryEnableParticle();
    // The second call checks that asking for foam that is already on leaves it on.
    cannon->TryEnableParticle();
    EXPECT_TRUE(cannon->ParticleIsActive());
    EXPECT_TRUE(foam->IsPlaying());
    GameplayEvents::SendFinisedSoapingEvent();
    world.Step(kFrame);
    EXPECT_EQ(animator->CurrentStateName(), SudsCannon::ANIM_LEAVE);
    EXPECT_FALSE(cannon->ParticleIsActive());
    EXPECT_FALSE(foam->IsPlaying());
    // The event has already turned the foam off, so this call must find nothing to do.
    cannon->TryDisableParticle();
    EXPECT_FALSE(cannon->ParticleIsActive());
}

TEST_F(CannonTest, FiringTicksFireEveryFireRateSecondsStartingAtOnce) {
    MakeCannon();
    ASSERT_FLOAT_EQ(cannon->FireRate(), 0.5f);
    // This frame time holds for all seven ticks, since the loop never steps the world. Tick 1
    // fires at once, then 0.2 and 0.4 fall short of 0.5 and 0.6 passes it on tick 4, and the same
    // wait leads to tick 7.
    world.Step(0.2f);
    std::vector<int> firedOnTick;
    for (int tick = 1; tick <= 7; ++tick) {
        const size_t idle = pool->GetPool()->IdleCount();
        cannon->SpinUpCannon();
        // A shot takes a sud from the pool, so a drop in the idle count marks a tick that fired.
        // This needs idle suds in the pool at every tick.
        if (pool->GetPool()->IdleCount() < idle) firedOnTick.push_back(tick);
    }
    EXPECT_EQ(firedOnTick, (std::vector<int>{1, 4, 7}));
}
