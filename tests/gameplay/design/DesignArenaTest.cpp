// The design arena: emitters switched by the pointer, flying suds that stick to the object or
// fall back into the pool, and recording placements.
#include "tests/gameplay/design/DesignFixture.h"

namespace {

using design_test::DesignArenaTest;

TEST_F(DesignArenaTest, EmittersReadTheTuningAndStartReadyToFire) {
    MakeArena();
    MakeEmitters(1);
    const DesignHose& hose = *hoses[0];
    EXPECT_FLOAT_EQ(hose.FireRate(), 0.5f);
    // Minimum and maximum are equal, so each fired sud has size 0.4, which the flight and sticking
    // tests rely on.
    EXPECT_FLOAT_EQ(hose.MinSudsSize(), 0.4f);
    EXPECT_FLOAT_EQ(hose.MaxSudsSize(), 0.4f);
    // A timer that starts at the rate is what lets the first held frame fire without a wait.
    EXPECT_FLOAT_EQ(hose.FireTimer(), hose.FireRate());
    // The mask holds one bit, at the layer's index; index 8, for example, would give 256.
    EXPECT_EQ(hose.TargetLayerMask(), 1 << eng::LayerMask::NameToLayer("SudsAndWaterCollision"));
    EXPECT_FALSE(hose.CanUpdate());
    EXPECT_EQ(hose.FiredCount(), 0);
}

TEST_F(DesignArenaTest, HoldingFiresAtOnceThenEveryFireRateFromEveryEmitterAndReleasingStopsAll) {
    MakeArena();
    MakeEmitters(2);
    // Frames of 0.125 s against a rate of 0.5 s: a sud on the 1st, 5th, 9th … held frame.
    constexpr float kStep = 0.125f;
    Press();
    std::vector<int> firedAt;
    for (int frame = 1; frame <= 12; ++frame) {
        const int before = hoses[0]->FiredCount();
        // The queued press is handled inside this step, so the first frame both switches the
        // emitters on and fires.
        world.Step(kStep);
        EXPECT_TRUE(hoses[0]->CanUpdate() && hoses[1]->CanUpdate()) << frame;
        EXPECT_EQ(hoses[0]->FiredCount(), hoses[1]->FiredCount()) << frame;
        if (hoses[0]->FiredCount() > before) firedAt.push_back(frame);
    }
    // After a shot the timer needs four frames, 4 x 0.125 = 0.5, to reach the rate. Those values
    // are exact in binary floating point, so the shot falls on frame 5 and not one frame later.
    EXPECT_EQ(firedAt, (std::vector<int>{1, 5, 9}));

    Release();
    world.Step(kStep);
    EXPECT_FALSE(hoses[0]->CanUpdate());
    EXPECT_FALSE(hoses[1]->CanUpdate());
    // Counted after the step that handled the release. The 12 frames that follow last 1.5 s, three
    // times the fire rate, so an emitter still running would show.
    const int fired = hoses[0]->FiredCount() + hoses[1]->FiredCount();
    for (int frame = 0; frame < 12; ++frame) world.Step(kStep);
    EXPECT_EQ(hoses[0]->FiredCount() + hoses[1]->FiredCount(), fired);
}

TEST_F(DesignArenaTest, SpinUpCannonFiresOnlyWhenTheTimerHasReachedTheRate) {
    MakeArena();
    MakeEmitters(1);
    DesignHose& hose = *hoses[0];
    // Ticks by hand, as an animation event would: 0.2 s frames against 0.5 s.
    std::vector<int> firedAt;
    for (int tick = 1; tick <= 7; ++tick) {
        world.Step(0.2f);
        const int before = hose.FiredCount();
        // No pointer is pressed here, so the controller leaves the emitter off and these calls are
        // the only thing that can fire it.
        hose.SpinUpCannon();
        if (hose.FiredCount() > before) firedAt.push_back(tick);
    }
    // The timer passes the rate at 0.6 on the third tick after a shot. The gap stays at three
    // ticks because the extra 0.1 is dropped rather than kept for the next shot.
    EXPECT_EQ(firedAt, (std::vector<int>{1, 4, 7}));
    EXPECT_FALSE(hose.CanUpdate()) << "ticking by hand does not switch the emitter on";
    hose.EnableHose(true);
    EXPECT_TRUE(hose.CanUpdate());
}

TEST_F(DesignArenaTest, AFiredSudFliesUpItsEmittersAxisWithinTheSideSpread) {
    MakeArena();
    MakeEmitters(1);
    const int idleBefore = static_cast<int>(pool->GetPool()->IdleCount());
    Press();
    world.Step(kFrame);
    // The release is handled in the next step. The timer has only just restarted by then, so the
    // press yields exactly one sud.
    Release();
    ASSERT_EQ(hoses[0]->FiredCount(), 1);
    EXPECT_EQ(static_cast<int>(pool->GetPool()->IdleCount()), idleBefore - 1);
    ASSERT_EQ(ActiveInPool(), 1);
    // The fired sud is the one active child of the pool; the idle ones stay there switched off.
    Sud* sud = nullptr;
    for (int i = 0; i < pool->GetTransform().ChildCount() && !sud; ++i)
        if (pool->GetTransform().GetChild(i)->GetGameObject().ActiveSelf())
            sud = pool->GetTransform().GetChild(i)->GetComponent<Sud>();
    ASSERT_NE(sud, nullptr);
    EXPECT_NEAR(sud->GetTransform().LocalScale().x, 0.4f, 1e-5f);
    const eng::Vector3 start = sud->GetTransform().Position();
    for (int i = 0; i < 3; ++i) world.Step(kFrame);
    // Compares positions a few frames apart instead of reading a velocity, so the check covers the
    // motion physics really produced.
    const eng::Vector3 moved = sud->GetTransform().Position() - start;
    EXPECT_GT(moved.y, 0.0f) << "up the emitter's axis";
    EXPECT_LE(std::fabs(moved.x), moved.y + 1e-4f) << "at most 45 degrees sideways";
    EXPECT_NEAR(moved.z, 0.0f, 1e-4f) << "spread only in the emitter's x-y plane";
}

TEST_F(DesignArenaTest, FiredSudsStickToTheTargetKeepingTheirSizeAndStoreBubbleDataAppendsEachTime) {
    MakeArena();
    MakeEmitters(2, false, 20.0f, 3.0f);
    // One sud from each emitter, far enough apart that neither lands on the other.
    Press();
    world.Step(kFrame);
    Release();
    // 90 frames are 1.5 s, time for both suds to reach the slab.
    for (int frame = 0; frame < 90; ++frame) world.Step(kFrame);
    const int fired = hoses[0]->FiredCount() + hoses[1]->FiredCount();
    ASSERT_EQ(fired, 2);
    EXPECT_EQ(ActiveInPool(), 0) << "nothing is left in the air";
    ASSERT_EQ(target->GetNumSuds(), 2) << "both suds fired at the slab's underside stick";

    eng::Transform* parent = target->SudsParent();
    for (int i = 0; i < parent->ChildCount(); ++i) {
        const eng::Transform* sud = parent->GetChild(i);
        // The size has to survive the move from the pool to the target's suds parent.
        EXPECT_NEAR(sud->LocalScale().x, 0.4f, 1e-4f) << i;
        EXPECT_NEAR(sud->GetComponent<Sud>()->StartSize().x, 0.4f, 1e-4f) << i;
        // A stuck sud has given up its rigidbody, so it follows its parent instead of being
        // simulated.
        EXPECT_EQ(sud->GetComponent<Sud>()->RigidBody(), nullptr) << i;
        // On the slab's underside, where it touched: within a sud's radius (0.2) of the face,
        // since a fast sud's contact point can lie a little inside the slab.
        EXPECT_NEAR(sud->Position().y, 1.0f, 0.2f) << i;
    }

    // The template's one stored placement was not placed (only the fired suds are on the
    // slab); recording appends after it, once per call.
    const size_t stored = target->SoapBubbleData().size();
    ASSERT_EQ(stored, 1u);
    target->StoreBubbleData();
    target->StoreBubbleData();
    const auto& data = target->SoapBubbleData();
    // One stored placement plus two recordings of two suds makes five entries: index 0 is the old
    // one, 1 and 2 come from the first call, 3 and 4 from the second.
    ASSERT_EQ(data.size(), stored + static_cast<size_t>(2 * fired));
    EXPECT_EQ(data[0].SoapBubblePos, eng::Vector3(0.5f, 0.75f, 0.0f));
    for (int i = 0; i < fired; ++i) {
        const size_t first = stored + static_cast<size_t>(i);
        // Placements hold local values, relative to the suds parent, so they stay valid wherever
        // the target stands.
        EXPECT_EQ(data[first].SoapBubblePos, parent->GetChild(i)->LocalPosition());
        EXPECT_EQ(data[first].SoapBubbleScale, parent->GetChild(i)->LocalScale());
        // The same sud in the second recording lies `fired` entries further on: index 1 pairs with
        // 3, and 2 with 4.
        EXPECT_EQ(data[first + static_cast<size_t>(fired)].SoapBubblePos, data[first].SoapBubblePos);
    }
}

TEST_F(DesignArenaTest, ASudThatMissesFallsBackIntoThePool) {
    MakeArena();
    MakeEmitters(1, /*down=*/true);
    const size_t idle = pool->GetPool()->IdleCount();
    Press();
    world.Step(kFrame);
    Release();
    ASSERT_EQ(hoses[0]->FiredCount(), 1);
    EXPECT_EQ(pool->GetPool()->IdleCount(), idle - 1);
    // Stops as soon as the sud is gone and gives up after 180 frames, 3 s; the checks below then
    // tell which of the two happened.
    for (int frame = 0; frame < 180 && ActiveInPool() > 0; ++frame) world.Step(kFrame);
    EXPECT_EQ(ActiveInPool(), 0);
    // The idle count returns to its value before the shot, so the sud was handed back and not just
    // hidden.
    EXPECT_EQ(pool->GetPool()->IdleCount(), idle);
    EXPECT_EQ(target->GetNumSuds(), 0);
    EXPECT_FALSE(target->IsClean()) << "a fallen sud reports nothing in the arena";
}

}  // namespace
