/*
 * Drives ropes through the calls of PhysicsWorld: tests build a RopeDesc, create the rope, step
 * the world at a fixed rate and read back points and lengths. Two lengths are told apart
 * throughout. The rest length changes as soon as it is set, while the measured length follows the
 * points and needs steps to catch up, so it is checked after a settling run and with looser
 * bounds.
 */
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace eng {
namespace {

// Seconds per step, so a run of 300 steps covers 6 simulated seconds.
constexpr float kStep = 0.02f;

class RopeTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no rope carries over. Tests that loop over
    // cases make a world per case for the same reason.
    PhysicsWorld world;

    // Four units long, pinned at the start, the end hanging free.
    RopeHandle Hanging() {
        RopeDesc desc;
        desc.start = {0, 10, 0};
        desc.end = {4, 10, 0};
        desc.segments = 16;
        desc.fixEnd = false;
        return world.CreateRope(desc);
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) world.Step(kStep);
    }
};

TEST_F(RopeTest, StartsStraightAtItsRestLength) {
    const RopeHandle rope = Hanging();
    ASSERT_TRUE(world.IsValid(rope));
    EXPECT_NEAR(world.RopeRestLength(rope), 4.0f, 1e-4f);
    EXPECT_NEAR(world.RopeLength(rope), 4.0f, 1e-4f);
    const auto points = world.RopePoints(rope);
    // 16 segments have 17 points, as both ends count.
    ASSERT_EQ(points.size(), 17u);
    EXPECT_EQ(points.front(), glm::vec3(0, 10, 0));
    EXPECT_NEAR(points.back().x, 4.0f, 1e-5f);
}

TEST_F(RopeTest, HangsFromItsAnchorUnderGravityKeepingItsLength) {
    const RopeHandle rope = Hanging();
    Run(300);
    const auto points = world.RopePoints(rope);
    EXPECT_EQ(points.front(), glm::vec3(0, 10, 0));
    // The free end swings down below the anchor.
    EXPECT_LT(points.back().y, 8.0f);
    EXPECT_NEAR(world.RopeRestLength(rope), 4.0f, 1e-4f) << "stepping must not reset rest lengths";
    // Ten percent of slack, since the solver may leave the rope slightly stretched or still
    // moving.
    EXPECT_NEAR(world.RopeLength(rope), 4.0f, 0.4f);
}

TEST_F(RopeTest, CursorLengthChangesGrowAndShrinkTheSimulatedRope) {
    const RopeHandle rope = Hanging();
    world.SetRopeCursor(rope, 1.0f);
    EXPECT_EQ(world.RopeCursor(rope), 1.0f);
    Run(100);

    world.ChangeRopeLength(rope, 8.0f);
    // Checked before any step: the new rest length must hold at once, and the check after the run
    // shows that stepping keeps it.
    EXPECT_NEAR(world.RopeRestLength(rope), 8.0f, 1e-3f);
    Run(300);
    EXPECT_NEAR(world.RopeRestLength(rope), 8.0f, 1e-3f);
    EXPECT_GT(world.RopeLength(rope), 7.0f);

    world.ChangeRopeLength(rope, 2.0f);
    EXPECT_NEAR(world.RopeRestLength(rope), 2.0f, 1e-3f);
    Run(300);
    EXPECT_LT(world.RopeLength(rope), 2.6f);
    EXPECT_GT(world.RopeLength(rope), 1.8f);
}

TEST_F(RopeTest, RopeIsAddedWhereTheCursorIs) {
    // A rope hanging straight down, doubled in length a little each step (as a controller
    // letting out rope does): added at the start, its upper half takes nearly all the new
    // rope; added at the end, the upper half keeps its two units.
    struct Case {
        float cursor;
        bool upperHalfGrows;
    };
    for (const Case c : {Case{1.0f, false}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.cursor);
        PhysicsWorld w;
        RopeDesc desc;
        desc.start = {0, 10, 0};
        desc.end = {0, 6, 0};
        desc.segments = 16;
        desc.fixEnd = false;
        const RopeHandle rope = w.CreateRope(desc);
        w.SetRopeCursor(rope, c.cursor);
        for (int i = 1; i <= 40; ++i) {
            // Takes the target length, not an increment: 4.1 on the first pass, 8.0 on the last.
            w.ChangeRopeLength(rope, 4.0f + 0.1f * float(i));
            w.Step(kStep);
        }
        EXPECT_NEAR(w.RopeRestLength(rope), 8.0f, 1e-3f);
        for (int i = 0; i < 300; ++i) w.Step(kStep);
        const auto points = w.RopePoints(rope);
        EXPECT_NEAR(points.back().x, 0.0f, 0.01f);
        // Point 8 is the middle of the 17 starting points, 8 * 0.25 = 2 units below the anchor.
        // Four units added above it make about 6, hence the 5.5 bound; added below it they leave
        // about 2, hence 2.5. The straight distance serves as a length only because the rope hangs
        // straight.
        const float upperHalf = glm::length(points[8] - points[0]);
        if (c.upperHalfGrows) EXPECT_GT(upperHalf, 5.5f);
        else EXPECT_LT(upperHalf, 2.5f);
        EXPECT_GT(w.RopeLength(rope), 7.8f);
    }
}

TEST_F(RopeTest, ResetRestoresTheInitialLayoutAndLength) {
    const RopeHandle rope = Hanging();
    // Taken before the length change and the run, as the reset must bring back exactly these
    // points.
    const auto initial = world.RopePoints(rope);
    world.ChangeRopeLength(rope, 9.0f);
    Run(200);
    world.ResetRope(rope);
    EXPECT_NEAR(world.RopeRestLength(rope), 4.0f, 1e-4f);
    EXPECT_NEAR(world.RopeLength(rope), 4.0f, 1e-4f);
    EXPECT_EQ(world.RopePoints(rope), initial);
    // And it simulates on from there as a fresh rope would.
    Run(300);
    EXPECT_NEAR(world.RopeLength(rope), 4.0f, 0.4f);
}

TEST_F(RopeTest, AnchoredEndsFollowTheirAnchors) {
    RopeDesc desc;
    desc.start = {0, 0, 0};
    desc.end = {4, 0, 0};
    desc.segments = 8;
    const RopeHandle rope = world.CreateRope(desc);
    for (int i = 0; i < 100; ++i) {
        // Moves the pin 0.04 units a step, from 4.04 on the first pass to 8.0 on the last.
        world.SetRopeAnchor(rope, RopeEnd::End, {4.0f + 0.04f * float(i + 1), 0, 0});
        world.Step(kStep);
    }
    const auto points = world.RopePoints(rope);
    EXPECT_EQ(points.front(), glm::vec3(0, 0, 0));
    EXPECT_NEAR(points.back().x, 8.0f, 1e-4f);
    // Pulled to twice its rest length between two pins, it is stretched.
    EXPECT_GT(world.RopeLength(rope), 7.9f);
    EXPECT_NEAR(world.RopeRestLength(rope), 4.0f, 1e-4f);
}

TEST_F(RopeTest, RopesCollideWithSolidCollidersOnlyWhenAsked) {
    for (const bool collide : {false, true}) {
        SCOPED_TRACE(collide);
        PhysicsWorld w;
        // Half extents: centred at y = -0.5, the box spans y from -1 to 0. A rope that collides
        // rests near 0, and one that doesn't must end below the underside at -1.
        w.CreateCollider(ColliderDesc::Box({10, 0.5f, 10}),
                         Pose{{0, -0.5f, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
        RopeDesc desc;
        desc.start = {0, 1, 0};
        desc.end = {4, 1, 0};
        desc.segments = 8;
        // With both ends free nothing holds the rope up, so only the box can stop its fall.
        desc.fixStart = false;
        desc.fixEnd = false;
        desc.collide = collide;
        const RopeHandle rope = w.CreateRope(desc);
        for (int i = 0; i < 100; ++i) w.Step(kStep);
        const float y = w.RopePoints(rope)[4].y;
        if (collide) EXPECT_GT(y, -0.1f);
        else EXPECT_LT(y, -1.0f);
    }
}

TEST_F(RopeTest, DestroyedRopesAreGone) {
    const RopeHandle rope = Hanging();
    world.DestroyRope(rope);
    EXPECT_FALSE(world.IsValid(rope));
    EXPECT_EQ(world.RopeLength(rope), 0.0f);
    EXPECT_TRUE(world.RopePoints(rope).empty());
    // A stale handle must be tolerated here and by the steps after it; the test passes by getting
    // through them.
    world.ChangeRopeLength(rope, 3.0f);
    Run(2);
    RopeDesc bad;
    // A rope without segments is refused, and the returned handle tests false.
    bad.segments = 0;
    EXPECT_FALSE(world.CreateRope(bad));
}

}  // namespace
}  // namespace eng
