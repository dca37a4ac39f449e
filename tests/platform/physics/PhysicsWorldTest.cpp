/*
 * Exercises PhysicsWorld through its public calls: ray casts, moving frames, bodies, contact
 * events, closest-point, penetration and overlap queries, and misuse. A test builds a scene from
 * ColliderDesc, BodyDesc and Pose values, steps it where motion or contacts matter, and compares
 * the outcome with numbers worked out from the geometry. For the moving-frame rays the expected
 * values come from ExactDistance, a brute-force reference independent of the world. Queries are
 * expected to see pose changes at once, while contact events come out of Step and wait in a queue
 * until polled, so tests that count events per step drain it after each one. Several table-driven
 * tests build a separate PhysicsWorld per case so that earlier cases cannot leave colliders in the
 * way.
 */
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Log.h"

namespace eng {
namespace {

// Fifty steps make one simulated second. The loop counts and the distance thresholds below are
// chosen for this step, so changing it shifts how far bodies fall within each loop.
constexpr float kStep = 0.02f;
// Must equal the world's default gravity, because the tests never set one and the free-fall test
// compares velocity and drop against this number.
constexpr float kG = 9.81f;

// Sets just the position. Callers count on the Pose defaults for the rest: no rotation and unit
// scale.
Pose At(glm::vec3 p) {
    Pose pose;
    pose.position = p;
    return pose;
}

// Works on its own copy of the description, so a shared or temporary desc can be passed and the
// caller's value keeps its old layer and user value.
ColliderDesc Layered(ColliderDesc d, int layer, uint64_t user = 0) {
    d.layer = layer;
    d.userValue = user;
    return d;
}

// The tolerance applies to each axis separately, not to the distance between the points, so a
// failure shows which component is off.
void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Empties the queue and returns the events in polling order. Called once per step it yields that
// step's events; called with the result dropped it clears out old ones so that a later check sees
// new events only.
std::vector<ContactEvent> Drain(PhysicsWorld& world) {
    std::vector<ContactEvent> out;
    ContactEvent e;
    while (world.PollEvent(e)) out.push_back(e);
    return out;
}

// A flat two-triangle quad on y = 0, facing up, 2 x 2 units.
ColliderDesc Quad() { return ColliderDesc::Mesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2}); }

// GoogleTest constructs a new fixture object for each test, so every test starts with an empty
// world and handles never carry over.
class PhysicsWorldTest : public ::testing::Test {
protected:
    PhysicsWorld world;
};

// --- ray casts -----------------------------------------------------------------------------

// Nearest hit by brute force on exact shapes: spheres and boxes at world poses.
struct Solid {
    ColliderHandle handle;
    // Decides how size is read: a sphere uses size.x alone, a box uses all three components.
    bool sphere = true;
    // Relative to the frame in the list the test first builds, and in world space in the copy it
    // makes for each turn.
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 size{0.5f};  // radius in x, or box half extents
};

// Returns the distance along the ray to the first surface, or -1 for a miss. An origin inside or
// on the solid also gives -1, so callers must start their rays outside. The direction must be unit
// length, because the sphere formula leaves out the squared-length factor and the result is read
// as a distance.
float ExactDistance(const Solid& s, glm::vec3 o, glm::vec3 d) {
    if (s.sphere) {
        const glm::vec3 m = o - s.position;
        // These are the terms of t*t + 2*b*t + c = 0. With the origin 5 units before a sphere of
        // radius 0.5 and aimed at its centre, b = -5 and c = 25 - 0.25 = 24.75, so b*b - c = 0.25
        // and the result is 5 - 0.5 = 4.5.
        const float b = glm::dot(m, d), c = glm::dot(m, m) - s.size.x * s.size.x;
        // In order: the origin is inside or on the sphere, the centre lies behind the origin, or
        // the line passes by without touching. The last test also keeps the square root below from
        // getting a negative argument.
        if (c <= 0 || b > 0 || b * b - c < 0) return -1.0f;
        return -b - std::sqrt(b * b - c);
    }
    // Brings the ray into the box's own axes, where each pair of faces is a simple interval.
    // Rotation keeps lengths, so a distance found there is also the world distance.
    const glm::quat inv = glm::inverse(s.rotation);
    const glm::vec3 lo = inv * (o - s.position), ld = inv * d;
    // The stretch of the ray still inside every slab handled so far. It starts at 0 so that
    // nothing behind the origin counts.
    float t0 = 0.0f, t1 = 1e9f;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces would divide by zero. It is between them for its
        // whole length or not at all, so it either misses outright or leaves the interval as it
        // is.
        if (ld[a] == 0.0f) {
            if (std::abs(lo[a]) > s.size[a]) return -1.0f;
            continue;
        }
        float n = (-s.size[a] - lo[a]) / ld[a], f = (s.size[a] - lo[a]) / ld[a];
        // When the ray runs towards negative values on this axis it meets the positive face first,
        // so entry and exit have to be exchanged.
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        // The ray leaves one slab before entering another, or the box lies wholly behind the
        // origin and its exit is negative.
        if (t0 > t1) return -1.0f;
    }
    // A t0 still at 0 here means no face was entered ahead of the origin, so the ray began inside
    // the box, which counts as no hit just as for spheres.
    return t0 > 0.0f ? t0 : -1.0f;
}

// Static colliders in a frame that turns and travels: each ray finds the nearest of hundreds of
// spheres and boxes where they now are, with the exact distance; RaycastAll lists it too.
TEST_F(PhysicsWorldTest, RaysFindTheNearestColliderRidingAMovingFrame) {
    // A fixed seed gives the same scene on each run of a given build. The expected results are
    // computed from whatever was drawn, so the test does not rest on particular random values.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.1f, 0.3f);
    const FrameHandle frame = world.CreateFrame({0, 0, 0}, glm::quat(1, 0, 0, 0));
    std::vector<Solid> solids;
    for (int i = 0; i < 300; ++i) {
        Solid s;
        // Every third solid, starting with index 0, is a box: 100 boxes and 200 spheres. Indices 1
        // and 2, used at the end of the test, are therefore spheres.
        s.sphere = i % 3 != 0;
        // Centres fall in a cube reaching 3 units from the frame's origin on each axis. Solids may
        // overlap, which is fine because only the nearest surface is compared.
        s.position = glm::vec3(unit(rng), unit(rng), unit(rng)) * 3.0f;
        s.rotation =
            s.sphere ? glm::quat(1, 0, 0, 0) : glm::angleAxis(unit(rng) * 3.0f, glm::normalize(glm::vec3(1, 2, 3)));
        s.size = s.sphere ? glm::vec3(size(rng)) : glm::vec3(size(rng), size(rng), size(rng));
        Pose pose = At(s.position);
        pose.rotation = s.rotation;
        s.handle = world.CreateCollider(s.sphere ? ColliderDesc::Sphere(s.size.x) : ColliderDesc::Box(s.size), pose);
        // The frame is still at the identity here, so the world pose just given and the pose
        // relative to the frame are the same. That is what lets the solids list serve as
        // frame-relative poses in the turns below.
        world.SetColliderFrame(s.handle, frame);
        EXPECT_EQ(world.ColliderFrame(s.handle), frame);
        solids.push_back(s);
    }
    for (int turn = 0; turn < 4; ++turn) {
        const glm::quat r = glm::angleAxis(0.7f * float(turn + 1), glm::normalize(glm::vec3(0.2f, 1.0f, 0.1f)));
        const glm::vec3 t(0.5f * float(turn), -0.25f, 1.0f);
        // The frame's pose is set outright rather than added to the last one: the first turn uses
        // 0.7 radians, the fourth 2.8 radians and x = 1.5.
        world.SetFramePose(frame, t, r);
        // A fresh copy each turn, since the loop below overwrites the poses with world ones;
        // reusing the list would apply the turns on top of each other.
        std::vector<Solid> now = solids;
        for (Solid& s : now) {
            // Rotate about the frame's origin first, then translate. The check after it confirms
            // that the world composes the frame and the collider in the same order.
            s.position = t + r * s.position;
            s.rotation = r * s.rotation;
            ExpectNear(world.ColliderPose(s.handle).position, s.position, 1e-4f);
        }
        for (int ray = 0; ray < 40; ++ray) {
            // Puts the origin 13 units before the frame's centre in z. A solid's centre is at most
            // about 5.2 units from that centre and its corners little more than half a unit
            // further, so no ray starts inside a solid, a case ExactDistance reports as a miss.
            const glm::vec3 origin = glm::vec3(unit(rng), unit(rng), -1.0f) * 3.0f + glm::vec3(t.x, t.y, t.z - 10.0f);
            // Aims at a random point within 2.5 units per axis of the frame's centre, so the rays
            // pass through the crowded region from varied angles.
            const glm::vec3 d = glm::normalize(t + glm::vec3(unit(rng), unit(rng), unit(rng)) * 2.5f - origin);
            float nearest = -1.0f;
            ColliderHandle expected;
            for (const Solid& s : now) {
                const float dist = ExactDistance(s, origin, d);
                // A negative nearest means nothing has been hit yet, so the first hit is taken
                // whatever its distance.
                if (dist >= 0.0f && (nearest < 0.0f || dist < nearest)) {
                    nearest = dist;
                    expected = s.handle;
                }
            }
            const auto hit = world.Raycast(origin, d, 100.0f);
            // Hits and misses must both agree. This is an assertion that ends the test, because
            // the lines after it read the hit.
            ASSERT_EQ(hit.has_value(), nearest >= 0.0f) << "turn " << turn << " ray " << ray;
            if (!hit) continue;
            EXPECT_EQ(hit->collider, expected) << "turn " << turn << " ray " << ray;
            EXPECT_NEAR(hit->distance, nearest, 2e-3f);
            ExpectNear(hit->point, origin + d * hit->distance, 1e-3f);
            EXPECT_NEAR(glm::length(hit->normal), 1.0f, 1e-3f);
            // The reported normal must face back along the ray, that is, belong to the side that
            // was entered.
            EXPECT_LT(glm::dot(hit->normal, d), 0.0f);
            const std::vector<RayHit> all = world.RaycastAll(origin, d, 100.0f);
            // Bullet's casts behind RaycastAll are looser than the closed forms (centimetres
            // at ten units), so only its list is compared.
            bool listed = false;
            for (const RayHit& h : all) listed = listed || h.collider == expected;
            EXPECT_TRUE(listed);
        }
    }
    // Leaving the frame (or the frame going) keeps every collider where it is.
    const glm::vec3 before = world.ColliderPose(solids[1].handle).position;
    // An empty frame handle detaches the collider. It must keep its current world pose rather than
    // fall back to the pose it had inside the frame.
    world.SetColliderFrame(solids[1].handle, {});
    ExpectNear(world.ColliderPose(solids[1].handle).position, before, 1e-4f);
    const glm::vec3 other = world.ColliderPose(solids[2].handle).position;
    world.DestroyFrame(frame);
    EXPECT_FALSE(world.IsValid(frame));
    EXPECT_FALSE(world.ColliderFrame(solids[2].handle));
    ExpectNear(world.ColliderPose(solids[2].handle).position, other, 1e-4f);
    // Aimed at the sphere's centre, so the ray has to meet something. Which collider it names is
    // left open, because another solid may lie in front of it.
    const auto hit = world.Raycast(other - glm::vec3(0, 0, 5), {0, 0, 1}, 100.0f);
    ASSERT_TRUE(hit);
}

// A frame's colliders, primitives and meshes alike, meet bodies where the frame has taken
// them, and a primitive that grows in place keeps its contacts named.
TEST_F(PhysicsWorldTest, BodiesMeetCollidersWhereTheirFrameHasTakenThem) {
    // Created at the identity, so attaching the colliders afterwards does not shift them and their
    // offsets in the frame are zero.
    const FrameHandle frame = world.CreateFrame({0, 0, 0}, glm::quat(1, 0, 0, 0));
    const ColliderHandle box = world.CreateCollider(Layered(ColliderDesc::Box({1, 0.1f, 1}), 0, 1), At({0, 0, 0}));
    const ColliderHandle mesh = world.CreateCollider(Layered(Quad(), 0, 2), At({0, 0, 0}));
    world.SetColliderFrame(box, frame);
    world.SetColliderFrame(mesh, frame);
    // Both carried 10 units away: a body dropped at the origin falls through where they were.
    world.SetFramePose(frame, {10, 0, 0}, glm::quat(1, 0, 0, 0));
    // Starts well above the box, whose top is at y = 0.1. With a radius of 0.25 the ball comes to
    // rest near y = 0.35.
    const BodyHandle body = world.CreateBody(BodyDesc{}, At({10, 1, 0}));
    const ColliderHandle ball = world.CreateCollider(Layered(ColliderDesc::Sphere(0.25f), 0, 3), At({10, 1, 0}), body);
    // The control: it falls at the place the colliders have left. In 100 steps, two seconds, it
    // drops nearly 20 units if nothing remains there.
    const BodyHandle missed = world.CreateBody(BodyDesc{}, At({0, 1, 0}));
    world.CreateCollider(ColliderDesc::Sphere(0.25f), At({0, 1, 0}), missed);
    bool touched = false;
    for (int i = 0; i < 100; ++i) {
        world.Step(kStep);
        // The two handles of an event may come in either order, so the ball is looked for on both
        // sides.
        for (const ContactEvent& e : Drain(world))
            if (e.type == ContactEventType::CollisionEnter && (e.a == ball || e.b == ball)) touched = true;
    }
    EXPECT_TRUE(touched);
    // Any height above 0.2 means the ball was held up; in free fall it would be far below zero by
    // now.
    EXPECT_GT(world.BodyPosition(body).y, 0.2f);
    EXPECT_LT(world.BodyPosition(missed).y, -1.0f);
    // The box grows in place under the resting ball: the ball rises with it.
    Pose bigger = world.ColliderPose(box);
    // The half height grows from 0.1 to 0.5, so the ball should end near 0.5 + 0.25 = 0.75. The
    // check for more than 0.6 rules out the old resting height of 0.35.
    bigger.scale = glm::vec3(1.0f, 5.0f, 1.0f);
    world.SetColliderPose(box, bigger);
    for (int i = 0; i < 50; ++i) world.Step(kStep);
    EXPECT_GT(world.BodyPosition(body).y, 0.6f);
    glm::vec3 mn, mx;
    world.ColliderBounds(box, mn, mx);
    // The bounds are in world space: the top is 0.1 * 5 = 0.5, and the left side is the frame's 10
    // less the half width of 1, which the scale leaves alone.
    EXPECT_NEAR(mx.y, 0.5f, 1e-3f);
    EXPECT_NEAR(mn.x, 9.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, RaycastLayerMaskSkipsMaskedLayersAndHitsWhatIsBehind) {
    // The nearer sphere is on layer 3 and the one hidden behind it on layer 0, so masking out
    // layer 3 must reveal the second and not simply lose the hit. Their near surfaces are at 5 -
    // 0.5 = 4.5 and 10 - 0.5 = 9.5.
    const ColliderHandle front = world.CreateCollider(Layered(ColliderDesc::Sphere(0.5f), 3, 11), At({0, 0, 5}));
    const ColliderHandle back = world.CreateCollider(Layered(ColliderDesc::Sphere(0.5f), 0, 22), At({0, 0, 10}));
    struct Case {
        uint32_t mask;
        ColliderHandle expected;
        float distance;
    };
    // Bit n of the mask admits layer n. Bit 7 alone matches neither sphere, and its empty expected
    // handle marks a case where no hit may be returned.
    const Case cases[] = {
        {0xFFFFFFFFu, front, 4.5f},        {1u << 3, front, 4.5f}, {~(1u << 3), back, 9.5f}, {1u << 0, back, 9.5f},
        {1u << 7, ColliderHandle{}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, c.mask);
        // A default-made handle converts to false, so it can stand for "no hit" in the table.
        if (!c.expected) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, c.expected);
        EXPECT_EQ(hit->userValue, world.ColliderUserValue(c.expected));
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        ExpectNear(hit->point, {0, 0, c.distance}, 1e-3f);
        ExpectNear(hit->normal, {0, 0, -1}, 1e-3f);
    }
}

TEST_F(PhysicsWorldTest, RaycastStopsAtMaxDistanceAndRejectsBadDirections) {
    world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0, 10}));
    // The near surface is at 9.5, so a limit of 9.0 falls short of it and 9.6 just reaches it,
    // although the centre at 10 is beyond both.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 9.0f).has_value());
    EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 9.6f).has_value());
    // The direction need not be unit length.
    const auto hit = world.Raycast({0, 0, 0}, {0, 0, 7}, 20.0f);
    ASSERT_TRUE(hit.has_value());
    // The distance is in world units, not in multiples of the given vector: 9.5 rather than 9.5 /
    // 7.
    EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
    // A zero direction cannot be normalised and a zero range covers nothing. Both must give an
    // empty result instead of a hit with meaningless numbers.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 20.0f).has_value());
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 0.0f).has_value());
}

TEST_F(PhysicsWorldTest, RaycastIncludesOrExcludesTriggers) {
    // The trigger stands in front of the solid box, so the two query modes have to name different
    // colliders: its face is at 5 - 1 = 4, the solid one's at 10 - 1 = 9.
    ColliderDesc trigger = ColliderDesc::Box(glm::vec3(1.0f));
    trigger.isTrigger = true;
    const ColliderHandle t = world.CreateCollider(trigger, At({0, 0, 5}));
    const ColliderHandle solid = world.CreateCollider(ColliderDesc::Box(glm::vec3(1.0f)), At({0, 0, 10}));

    const auto withTriggers = world.Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, ~0u, QueryTriggers::Collide);
    ASSERT_TRUE(withTriggers.has_value());
    EXPECT_EQ(withTriggers->collider, t);
    EXPECT_NEAR(withTriggers->distance, 4.0f, 1e-3f);

    const auto without = world.Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, ~0u, QueryTriggers::Ignore);
    ASSERT_TRUE(without.has_value());
    EXPECT_EQ(without->collider, solid);
    EXPECT_NEAR(without->distance, 9.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, DisabledAndDestroyedCollidersAreNotHit) {
    const ColliderHandle front = world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0, 5}));
    const ColliderHandle back = world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0, 10}));
    // No step is taken anywhere in this test, so enabling, disabling and destroying must affect
    // ray casts at once.
    world.SetColliderEnabled(front, false);
    auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, back);
    world.SetColliderEnabled(front, true);
    EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, 50.0f)->collider, front);

    world.SetColliderTag(front, "Target");
    EXPECT_EQ(world.ColliderTag(front), "Target");
    world.DestroyCollider(front);
    EXPECT_FALSE(world.IsValid(front));
    // Reading the tag through a dead handle gives an empty string, not the tag last stored in that
    // slot.
    EXPECT_EQ(world.ColliderTag(front), "");
    EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, 50.0f)->collider, back);
    // The freed slot is reused under a new generation; the old handle stays dead.
    const ColliderHandle again = world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0, 3}));
    EXPECT_EQ(again.index, front.index);
    EXPECT_FALSE(world.IsValid(front));
    EXPECT_TRUE(world.IsValid(again));
}

TEST_F(PhysicsWorldTest, RaycastAllReturnsEveryColliderNearestFirst) {
    // The farthest collider is created first, so a list in creation order would fail the checks
    // below.
    const ColliderHandle far = world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0, 10}));
    const ColliderHandle near = world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0, 5}));
    // Turning the quad a quarter turn about x makes it face +z, away from the ray's origin, so it
    // is hit from behind. The ray also crosses the diagonal its two triangles share, yet the
    // expected count of three allows the mesh only one entry.
    const ColliderHandle mesh = world.CreateCollider(
        Quad(), Pose{{0, 0, 7}, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)), glm::vec3(1.0f)});
    // Lies between the quad and the far sphere, but its layer is masked out, so it must not show
    // up as a fourth hit.
    world.CreateCollider(Layered(ColliderDesc::Sphere(0.5f), 4), At({0, 0, 8}));
    const auto hits = world.RaycastAll({0, 0, 0}, {0, 0, 1}, 50.0f, ~(1u << 4));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, near);
    EXPECT_EQ(hits[1].collider, mesh);
    EXPECT_EQ(hits[2].collider, far);
    EXPECT_NEAR(hits[1].distance, 7.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, RaysSeeEachShapeAtItsSizeAxisCentreAndScale) {
    struct Case {
        const char* name;
        ColliderDesc desc;
        glm::vec3 scale;
        glm::vec3 origin;
        glm::vec3 direction;
        float distance;
    };
    // Expected distances are 10 less the shape's reach towards the origin. Sphere at scale (1, 3,
    // 1): radius 0.5 * 3 = 1.5, giving 8.5 even along x. Box with scaled centre: the centre moves
    // to y = 2 and the half height becomes 2, so the top is at 4, giving 6. A capsule's height
    // includes its caps, so height 4 reaches 2 from the centre, giving 8. Height 1 with radius 1
    // leaves no room for a straight part, so it acts as a sphere of radius 1, giving 9.
    const Case cases[] = {
        {"sphere", ColliderDesc::Sphere(0.5f), glm::vec3(1.0f), {-10, 0, 0}, {1, 0, 0}, 9.5f},
        {"sphere takes the largest scale", ColliderDesc::Sphere(0.5f), {1, 3, 1}, {-10, 0, 0}, {1, 0, 0}, 8.5f},
        {"sphere centre", ColliderDesc::Sphere(0.5f, {2, 0, 0}), glm::vec3(1.0f), {-10, 0, 0}, {1, 0, 0}, 11.5f},
        {"box", ColliderDesc::Box({1, 2, 3}), glm::vec3(1.0f), {0, 10, 0}, {0, -1, 0}, 8.0f},
        {"box scaled", ColliderDesc::Box({1, 2, 3}), {1, 2, 1}, {0, 10, 0}, {0, -1, 0}, 6.0f},
        {"box centre scaled", ColliderDesc::Box(glm::vec3(1.0f), {0, 1, 0}), {1, 2, 1}, {0, 10, 0}, {0, -1, 0}, 6.0f},
        {"capsule along x, end on",
         ColliderDesc::Capsule(0.5f, 4.0f, 0),
         glm::vec3(1.0f),
         {-10, 0, 0},
         {1, 0, 0},
         8.0f},
        {"capsule along y, side on",
         ColliderDesc::Capsule(0.5f, 4.0f, 1),
         glm::vec3(1.0f),
         {-10, 0, 0},
         {1, 0, 0},
         9.5f},
        {"capsule along y, end on",
         ColliderDesc::Capsule(0.5f, 4.0f, 1),
         glm::vec3(1.0f),
         {0, 10, 0},
         {0, -1, 0},
         8.0f},
        {"capsule along z, end on",
         ColliderDesc::Capsule(0.5f, 4.0f, 2),
         glm::vec3(1.0f),
         {0, 0, -10},
         {0, 0, 1},
         8.0f},
        {"capsule height scaled", ColliderDesc::Capsule(0.5f, 4.0f, 1), {1, 2, 1}, {0, 10, 0}, {0, -1, 0}, 6.0f},
        {"capsule shorter than its caps",
         ColliderDesc::Capsule(1.0f, 1.0f, 1),
         glm::vec3(1.0f),
         {0, 10, 0},
         {0, -1, 0},
         9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A world per case, since every shape is placed at the origin and would otherwise overlap
        // the earlier ones.
        PhysicsWorld w;
        Pose pose;
        pose.scale = c.scale;
        const ColliderHandle h = w.CreateCollider(c.desc, pose);
        const auto hit = w.Raycast(c.origin, c.direction, 50.0f);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, h);
        // Bullet casts against round convex shapes iteratively, to a few millimetres.
        EXPECT_NEAR(hit->distance, c.distance, 5e-3f);
    }
}

TEST_F(PhysicsWorldTest, MeshColliderHitReportsTheFaceNormalTowardsTheRay) {
    struct Case {
        const char* name;
        Pose pose;
        glm::vec3 origin;
        glm::vec3 direction;
        glm::vec3 point;
        glm::vec3 normal;
    };
    const glm::quat tilt = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // The first two cases hit the same quad from opposite sides. Its winding faces up, so the
    // expected (0, -1, 0) from below shows that the normal is turned to face the ray rather than
    // taken from the winding.
    const Case cases[] = {
        {"from above",
         Pose{{0, 2, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)},
         {0.3f, 10, 0.2f},
         {0, -1, 0},
         {0.3f, 2, 0.2f},
         {0, 1, 0}},
        {"from below",
         Pose{{0, 2, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)},
         {0.3f, -10, 0.2f},
         {0, 1, 0},
         {0.3f, 2, 0.2f},
         {0, -1, 0}},
        // Rotated a quarter turn about z, the quad stands in the yz plane facing -x.
        {"rotated", Pose{{5, 0, 0}, tilt, glm::vec3(1.0f)}, {0, 0.5f, 0.5f}, {1, 0, 0}, {5, 0.5f, 0.5f}, {-1, 0, 0}},
        // Scaled by 3 the quad reaches x = 2.5, which the unscaled one would miss.
        {"scaled",
         Pose{{0, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(3.0f)},
         {2.5f, 5, 0},
         {0, -1, 0},
         {2.5f, 0, 0},
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        const ColliderHandle mesh = w.CreateCollider(Quad(), c.pose);
        const auto hit = w.Raycast(c.origin, c.direction, 50.0f);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, mesh);
        ExpectNear(hit->point, c.point, 1e-3f);
        ExpectNear(hit->normal, c.normal, 1e-3f);
    }
}

TEST_F(PhysicsWorldTest, ConvexMeshColliderIsHitOnItsHull) {
    // A tetrahedron given as points only: the hull is what counts.
    ColliderDesc hull = ColliderDesc::Mesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, {0, 2, 0}}, {}, true);
    const ColliderHandle c = world.CreateCollider(hull, At({0, 0, 0}));
    // Goes up into the base, the face at y = 0, so the outward normal points down. The index list
    // is empty, so this face can come only from the hull built around the points.
    const auto hit = world.Raycast({0, -5, 0}, {0, 1, 0}, 10.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, c);
    EXPECT_NEAR(hit->point.y, 0.0f, 0.02f);
    ExpectNear(hit->normal, {0, -1, 0}, 1e-2f);
}

TEST_F(PhysicsWorldTest, TeleportedKinematicBodyIsFoundByRaysWithoutAStep) {
    BodyDesc kinematic;
    kinematic.isKinematic = true;
    const BodyHandle body = world.CreateBody(kinematic, At({0, 0, 5}));
    const ColliderHandle c = world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0, 5}), body);
    // Confirms that the body is there to be found first, so that the miss after the move means
    // something.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 50.0f).has_value());

    // No Step follows. The ray at the old place must miss and the ray at the new one must hit
    // straight away, so the move has to reach whatever the ray casts search.
    world.SetBodyPose(body, {3, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 50.0f).has_value());
    const auto hit = world.Raycast({3, 0, -5}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, c);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    // The collider's pose follows from its body's, so moving the body is enough to change it.
    ExpectNear(world.ColliderPose(c).position, {3, 0, 0}, 1e-5f);

    // A static collider that follows its object moves the same way.
    const ColliderHandle s = world.CreateCollider(ColliderDesc::Box(glm::vec3(0.5f)), At({0, 0, 20}));
    // Moves the box from z = 20 to y = 10, so its lower face is 9.5 above the origin.
    world.SetColliderPose(s, At({0, 10, 0}));
    const auto up = world.Raycast({0, 0, 0}, {0, 1, 0}, 50.0f);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->collider, s);
    EXPECT_NEAR(up->distance, 9.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, CompoundBodyRaysNameTheChildAndHonourEachChildsLayer) {
    const BodyHandle body = world.CreateBody(BodyDesc{}, At({0, 0, 0}));
    world.SetBodyUseGravity(body, false);
    // Poses given for colliders on a body are in world space. The body is at the origin, so here
    // they equal the offsets from it.
    const ColliderHandle left = world.CreateCollider(Layered(ColliderDesc::Sphere(0.5f), 1), At({-2, 0, 0}), body);
    const ColliderHandle right = world.CreateCollider(Layered(ColliderDesc::Sphere(0.5f), 2), At({2, 0, 0}), body);
    EXPECT_EQ(world.BodyColliders(body).size(), 2u);

    auto hit = world.Raycast({-2, 0, -5}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, left);
    hit = world.Raycast({2, 0, -5}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, right);
    // Along x the ray meets the left child first unless its layer is masked out.
    hit = world.Raycast({-10, 0, 0}, {1, 0, 0}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, left);
    hit = world.Raycast({-10, 0, 0}, {1, 0, 0}, 50.0f, 1u << 2);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, right);
    // From x = -10 to the right sphere's near side at 2 - 0.5 = 1.5 is 11.5. The masked left child
    // must not shorten or block the ray, though both belong to one body.
    EXPECT_NEAR(hit->distance, 11.5f, 1e-3f);

    // Moving one child changes its offset from the body, not the body.
    world.SetColliderPose(right, At({2, 3, 0}));
    ExpectNear(world.BodyPosition(body), {0, 0, 0}, 1e-6f);
    // The child's old place must be empty at once. The mask limits the ray to layer 2, the layer
    // of the moved child.
    EXPECT_FALSE(world.Raycast({2, 0, -5}, {0, 0, 1}, 50.0f, 1u << 2).has_value());
    hit = world.Raycast({2, 3, -5}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, right);
    // And the children follow the body when it is moved.
    world.SetBodyPose(body, {0, 0, 10}, glm::quat(1, 0, 0, 0));
    // The offset (2, 3, 0) set just before is kept and added to the body's new position.
    ExpectNear(world.ColliderPose(right).position, {2, 3, 10}, 1e-5f);
    hit = world.Raycast({2, 3, 0}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, right);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, TriggerOnABodyFollowsItAndIsNotPartOfItsSolidShape) {
    const BodyHandle body = world.CreateBody(BodyDesc{}, At({0, 10, 0}));
    world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 10, 0}), body);
    // Larger than the solid sphere and on the same body, so which of the two a ray meets first
    // shows whether the trigger is found around the moving body.
    ColliderDesc zone = ColliderDesc::Sphere(2.0f);
    zone.isTrigger = true;
    const ColliderHandle trigger = world.CreateCollider(zone, At({0, 10, 0}), body);
    EXPECT_EQ(world.ColliderBody(trigger), body);
    for (int i = 0; i < 25; ++i) world.Step(kStep);
    // 25 steps drop a free body by about 1.28, to roughly 8.7. The position is read back instead
    // of computed because the checks below compare the trigger with the body.
    const float y = world.BodyPosition(body).y;
    EXPECT_LT(y, 9.0f);
    EXPECT_NEAR(world.ColliderPose(trigger).position.y, y, 1e-5f);
    const auto hit = world.Raycast({0, 20, 0}, {0, -1, 0}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    // The query names no trigger mode, so this also fixes the default: triggers are included. The
    // hit is on the trigger's top, 2 above the body.
    EXPECT_EQ(hit->collider, trigger);
    EXPECT_NEAR(hit->point.y, y + 2.0f, 1e-3f);
}

// --- bodies --------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, DynamicBodyFallsUnderGravityUnlessGravityIsOff) {
    const BodyHandle falling = world.CreateBody(BodyDesc{}, At({0, 10, 0}));
    world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 10, 0}), falling);
    BodyDesc floating;
    floating.useGravity = false;
    const BodyHandle still = world.CreateBody(floating, At({5, 10, 0}));
    world.CreateCollider(ColliderDesc::Sphere(0.5f), At({5, 10, 0}), still);

    const int steps = 50;
    for (int i = 0; i < steps; ++i) world.Step(kStep);
    // Semi-implicit Euler: the velocity is exact, the drop sums each step's velocity.
    const float t = steps * kStep;
    // After one second this is -9.81. It holds to such a tolerance only if a default body has no
    // linear damping.
    EXPECT_NEAR(world.BodyVelocity(falling).y, -kG * t, 1e-3f);
    // Step k moves the body by k * g * dt * dt, and 1 + 2 + ... + 50 = 1275, so the drop is 9.81 *
    // 0.0004 * 1275, about 5.003. The continuous formula would give 4.905, well outside the
    // tolerance.
    const float drop = kG * kStep * kStep * steps * (steps + 1) / 2.0f;
    EXPECT_NEAR(world.BodyPosition(falling).y, 10.0f - drop, 1e-3f);
    ExpectNear(world.BodyPosition(still), {5, 10, 0}, 1e-6f);
    // The collider follows its body.
    EXPECT_NEAR(world.BodyPosition(falling).y, world.ColliderPose(world.BodyColliders(falling)[0]).position.y, 1e-6f);
}

TEST_F(PhysicsWorldTest, AddForceActsForOneStepAndEachModeScalesAsDocumented) {
    struct Case {
        ForceMode mode;
        float expectedVelocity;  // after two steps, mass 2, push 10 before the first
    };
    // Force is divided by the mass and multiplied by the step: 10 / 2 * 0.02 = 0.1. Acceleration
    // skips the mass: 0.2. Impulse skips the step: 5. VelocityChange skips both: 10. A mass of 2
    // keeps the four results apart.
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * kStep},
        {ForceMode::Acceleration, 10.0f * kStep},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        PhysicsWorld w;
        BodyDesc desc;
        desc.mass = 2.0f;
        desc.useGravity = false;
        desc.angularDrag = 0.0f;
        const BodyHandle body = w.CreateBody(desc, At({0, 0, 0}));
        w.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0, 0}), body);
        w.AddForce(body, {10, 0, 0}, c.mode);
        w.Step(kStep);
        EXPECT_NEAR(w.BodyVelocity(body).x, c.expectedVelocity, 1e-4f);
        // No push is added before this step, so the velocity must stay as it was.
        w.Step(kStep);
        EXPECT_NEAR(w.BodyVelocity(body).x, c.expectedVelocity, 1e-4f) << "a force must not carry over";
    }
}

TEST_F(PhysicsWorldTest, KinematicBodiesIgnoreForcesAndGravity) {
    BodyDesc desc;
    desc.isKinematic = true;
    const BodyHandle body = world.CreateBody(desc, At({0, 3, 0}));
    world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 3, 0}), body);
    world.AddForce(body, {100, 0, 0});
    for (int i = 0; i < 10; ++i) world.Step(kStep);
    ExpectNear(world.BodyPosition(body), {0, 3, 0}, 1e-6f);

    // Switching to dynamic lets it fall.
    world.SetBodyKinematic(body, false);
    // Ten steps of free fall cover about 0.22, comfortably more than the 0.1 required below.
    for (int i = 0; i < 10; ++i) world.Step(kStep);
    EXPECT_LT(world.BodyPosition(body).y, 3.0f - 0.1f);
}

TEST_F(PhysicsWorldTest, KinematicMoveBodyPushesDynamicBodies) {
    world.CreateCollider(ColliderDesc::Box({10, 0.5f, 10}), At({0, -0.5f, 0}));
    BodyDesc kinematic;
    kinematic.isKinematic = true;
    const BodyHandle pusher = world.CreateBody(kinematic, At({-2, 0.5f, 0}));
    world.CreateCollider(ColliderDesc::Box(glm::vec3(0.5f)), At({-2, 0.5f, 0}), pusher);
    const BodyHandle box = world.CreateBody(BodyDesc{}, At({0, 0.5f, 0}));
    world.CreateCollider(ColliderDesc::Box(glm::vec3(0.5f)), At({0, 0.5f, 0}), box);
    // The pusher advances 0.04 per step, or 2 units per second. Its front starts at x = -1.5 and
    // the box's near side at -0.5, so they meet after about 25 steps.
    for (int i = 0; i < 100; ++i) {
        // MoveBody sets the target for the coming Step, so it must be called before each one. Each
        // target is computed from the loop index, so it does not depend on where the pusher
        // actually got to.
        world.MoveBody(pusher, {-2.0f + 0.04f * float(i + 1), 0.5f, 0}, glm::quat(1, 0, 0, 0));
        world.Step(kStep);
    }
    // The pusher's front face ends at x = 2.5: the box was shoved ahead of it.
    EXPECT_GT(world.BodyPosition(box).x, 2.0f);
}

TEST_F(PhysicsWorldTest, DestroyingABodyLeavesItsCollidersAsStaticOnes) {
    const BodyHandle body = world.CreateBody(BodyDesc{}, At({0, 5, 0}));
    const ColliderHandle c = world.CreateCollider(ColliderDesc::Sphere(0.5f, {0, 0, 1}), At({0, 5, 0}), body);
    for (int i = 0; i < 10; ++i) world.Step(kStep);
    // Read before the body is destroyed: the collider must stay where the fall had brought it, not
    // return to where it was created.
    const glm::vec3 where = world.ColliderPose(c).position;
    world.DestroyBody(body);
    EXPECT_FALSE(world.IsValid(body));
    ASSERT_TRUE(world.IsValid(c));
    // The handle survives but no longer names a body. The steps after this show that gravity has
    // stopped acting on it.
    EXPECT_FALSE(world.ColliderBody(c));
    for (int i = 0; i < 10; ++i) world.Step(kStep);
    ExpectNear(world.ColliderPose(c).position, where, 1e-6f);
    // The centre offset still applies: the sphere sits at z = 1 from its pose.
    const auto hit = world.Raycast({where.x, where.y, -5}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, c);
    EXPECT_NEAR(hit->point.z, where.z + 0.5f, 1e-3f);
}

// --- contacts ------------------------------------------------------------------------------

class ContactTest : public PhysicsWorldTest {
protected:
    ColliderHandle floor;
    // The floor's centre is half its thickness below zero, so its top is at y = 0 and a ball of
    // radius 0.5 rests at y = 0.5.
    void SetUp() override { floor = world.CreateCollider(ColliderDesc::Box({10, 0.5f, 10}), At({0, -0.5f, 0})); }
    // Makes a dynamic body carrying one sphere of radius 0.5 with user value 7. It returns the
    // body and writes the collider through the pointer, which must not be null.
    BodyHandle Ball(glm::vec3 at, ColliderHandle* collider, int layer = 0) {
        const BodyHandle b = world.CreateBody(BodyDesc{}, At(at));
        *collider = world.CreateCollider(Layered(ColliderDesc::Sphere(0.5f), layer, 7), At(at), b);
        return b;
    }
};

TEST_F(ContactTest, CollisionEnterFiresOnceThenStayEachStep) {
    ColliderHandle ball;
    Ball({0, 0.6f, 0}, &ball);
    int enters = 0, stays = 0, exits = 0, stepsAfterEnter = 0;
    for (int i = 0; i < 60; ++i) {
        world.Step(kStep);
        const auto events = Drain(world);
        // Comes before this step's events are looked at, so the step that reports the enter is not
        // counted. The stays must then match the later steps one for one.
        if (enters > 0) ++stepsAfterEnter;
        for (const ContactEvent& e : events) {
            ASSERT_TRUE((e.a == ball && e.b == floor) || (e.a == floor && e.b == ball));
            EXPECT_FALSE(e.points.empty());
            if (e.type == ContactEventType::CollisionEnter) {
                ++enters;
                // Which collider is a and which is b is not fixed. Flipping the event when needed
                // gives the ball's view, so one expected normal serves both orders.
                const ContactEvent fromBall = e.a == ball ? e : e.Flipped();
                EXPECT_EQ(fromBall.userValueA, 7u);
                // The normal points from the floor towards the ball, the point lies on y = 0.
                ExpectNear(fromBall.points[0].normal, {0, 1, 0}, 1e-3f);
                EXPECT_NEAR(fromBall.points[0].point.y, 0.0f, 0.05f);
                EXPECT_LE(fromBall.points[0].separation, 0.0f);
            }
            if (e.type == ContactEventType::CollisionStay) ++stays;
            if (e.type == ContactEventType::CollisionExit) ++exits;
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(stays, stepsAfterEnter);
}

TEST_F(ContactTest, CollisionExitFiresWhenThePairSeparates) {
    ColliderHandle ball;
    const BodyHandle b = Ball({0, 0.6f, 0}, &ball);
    // The ball starts 0.1 above the floor and covers that in about seven steps, so ten are enough
    // to make contact.
    for (int i = 0; i < 10; ++i) world.Step(kStep);
    // Drops the enter and any stays, so the single event expected below can only come from the
    // step after the move.
    Drain(world);
    world.SetBodyPose(b, {0, 5, 0}, glm::quat(1, 0, 0, 0));
    // Moving the body alone is not enough here: the pair is found to have separated when the world
    // steps.
    world.Step(kStep);
    const auto events = Drain(world);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ContactEventType::CollisionExit);
    EXPECT_TRUE(events[0].points.empty());
}

TEST_F(ContactTest, LayerMatrixStopsBothCollisionAndReports) {
    world.SetLayerCollision(0, 1, false);
    // Set as (0, 1) and read back as (1, 0): the layer matrix is symmetric.
    EXPECT_FALSE(world.LayerCollision(1, 0));
    EXPECT_TRUE(world.LayerCollision(0, 2));
    EXPECT_EQ(world.LayerCollisionMask(1) & 1u, 0u);
    // The ghost goes on layer 1, which ignores the floor's layer 0. The solid ball on layer 2 is
    // the control, showing that other layers still collide with the floor.
    ColliderHandle ghost, solid;
    const BodyHandle g = Ball({-2, 0.6f, 0}, &ghost, 1);
    const BodyHandle s = Ball({2, 0.6f, 0}, &solid, 2);
    int ghostEvents = 0, solidEvents = 0;
    for (int i = 0; i < 50; ++i) {
        world.Step(kStep);
        for (const ContactEvent& e : Drain(world)) {
            ghostEvents += (e.a == ghost || e.b == ghost) ? 1 : 0;
            solidEvents += (e.a == solid || e.b == solid) ? 1 : 0;
        }
    }
    EXPECT_EQ(ghostEvents, 0);
    EXPECT_GT(solidEvents, 0);
    // One second of free fall takes the ball from 0.6 to about -4.4.
    EXPECT_LT(world.BodyPosition(g).y, -1.0f) << "fell through the floor";
    EXPECT_NEAR(world.BodyPosition(s).y, 0.5f, 0.05f) << "rests on the floor";
}

TEST_F(ContactTest, TriggerEnterThenStayEveryStepWhileOverlapping) {
    ColliderDesc zone = ColliderDesc::Box(glm::vec3(2.0f));
    zone.isTrigger = true;
    zone.userValue = 99;
    // Its lower side is at y = 3, clear of the floor, so the body inside is the only thing it can
    // report.
    const ColliderHandle trigger = world.CreateCollider(zone, At({0, 5, 0}));
    BodyDesc kinematic;
    kinematic.isKinematic = true;
    const BodyHandle body = world.CreateBody(kinematic, At({0, 5, 0}));
    const ColliderHandle inside = world.CreateCollider(ColliderDesc::Sphere(0.25f), At({0, 5, 0}), body);

    for (int i = 0; i < 10; ++i) {
        world.Step(kStep);
        const auto events = Drain(world);
        // Exactly one event per step: neither a gap nor a second stay for the same pair.
        ASSERT_EQ(events.size(), 1u) << "step " << i;
        EXPECT_EQ(events[0].type, i == 0 ? ContactEventType::TriggerEnter : ContactEventType::TriggerStay);
        EXPECT_EQ(events[0].a, trigger) << "the trigger comes first";
        EXPECT_EQ(events[0].b, inside);
        EXPECT_EQ(events[0].userValueA, 99u);
    }
    // The trigger does not push the body and leaving it reports an exit.
    ExpectNear(world.BodyPosition(body), {0, 5, 0}, 1e-6f);
    // Moves the body to x = 10, well outside the trigger's half width of 2.
    world.SetBodyPose(body, {10, 5, 0}, glm::quat(1, 0, 0, 0));
    world.Step(kStep);
    const auto events = Drain(world);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ContactEventType::TriggerExit);
}

TEST_F(ContactTest, DynamicBodyPassesThroughATriggerWithoutBeingStopped) {
    // Spans y = 2.5 to 3.5, in the ball's way from y = 5 to the floor. If it acted as a solid the
    // ball would stop at y = 4, not at 0.5.
    ColliderDesc zone = ColliderDesc::Box({3, 0.5f, 3});
    zone.isTrigger = true;
    const ColliderHandle trigger = world.CreateCollider(zone, At({0, 3, 0}));
    ColliderHandle ball;
    const BodyHandle b = Ball({0, 5, 0}, &ball);
    int triggerSteps = 0;
    for (int i = 0; i < 100; ++i) {
        world.Step(kStep);
        for (const ContactEvent& e : Drain(world))
            if (e.a == trigger && (e.type == ContactEventType::TriggerEnter || e.type == ContactEventType::TriggerStay))
                ++triggerSteps;
    }
    EXPECT_GT(triggerSteps, 0);
    EXPECT_NEAR(world.BodyPosition(b).y, 0.5f, 0.05f);
}

TEST_F(ContactTest, StaticCollidersAndTriggersWithoutBodiesReportNothing) {
    ColliderDesc zone = ColliderDesc::Box(glm::vec3(2.0f));
    zone.isTrigger = true;
    world.CreateCollider(zone, At({0, 0, 0}));
    // Overlaps both the trigger and the floor. None of the three has a body, so no pair of them
    // may produce an event.
    world.CreateCollider(ColliderDesc::Sphere(1.0f), At({0, 0.5f, 0}));
    for (int i = 0; i < 5; ++i) {
        world.Step(kStep);
        EXPECT_EQ(Drain(world).size(), 0u);
    }
}

TEST_F(ContactTest, RemovingCollidersWhileDrainingDropsTheirEvents) {
    ColliderHandle first, second;
    // Both balls start 0.01 deep in the floor, so the very first step reports each of them and
    // exactly two events are waiting.
    Ball({-2, 0.49f, 0}, &first);
    const BodyHandle secondBody = Ball({2, 0.49f, 0}, &second);
    world.Step(kStep);
    ASSERT_EQ(world.PendingEventCount(), 2u);
    ContactEvent e;
    ASSERT_TRUE(world.PollEvent(e));
    // Whichever ball came first, remove the other one (and its body) before its event is read.
    const ColliderHandle other = (e.a == first || e.b == first) ? second : first;
    // The event order is not assumed, so both outcomes are covered. The collider goes before its
    // body, because destroying only the body would leave the collider behind as a static one.
    if (other == second) {
        world.DestroyCollider(second);
        world.DestroyBody(secondBody);
    } else {
        world.DestroyCollider(first);
    }
    // The second event was already queued, but it names a collider that no longer exists, so
    // polling must skip it and find nothing.
    EXPECT_FALSE(world.PollEvent(e));
    // The removed collider takes its contact state with it: the next step reports only the
    // remaining ball, as staying.
    world.Step(kStep);
    const auto events = Drain(world);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ContactEventType::CollisionStay);
    EXPECT_TRUE(events[0].a != other && events[0].b != other);
}

TEST_F(ContactTest, DisabledColliderStopsColliding) {
    ColliderHandle ball;
    const BodyHandle b = Ball({0, 0.55f, 0}, &ball);
    world.Step(kStep);
    Drain(world);
    world.SetColliderEnabled(floor, false);
    for (int i = 0; i < 20; ++i) world.Step(kStep);
    // The queue is read once after all twenty steps, so not one of them, including the first after
    // the floor was disabled, may have reported anything.
    EXPECT_EQ(Drain(world).size(), 0u);
    EXPECT_LT(world.BodyPosition(b).y, 0.0f);
}

TEST_F(ContactTest, SleepingBodiesWakeWhenTheirSupportMovesOrGoes) {
    // Three ways to take the support away. A sleeping body is not simulated, so each has to wake
    // the ball or it would hang in the air.
    enum class Change { Move, Disable, Destroy };
    for (const Change change : {Change::Move, Change::Disable, Change::Destroy}) {
        SCOPED_TRACE(int(change));
        PhysicsWorld w;
        const ColliderHandle support = w.CreateCollider(ColliderDesc::Box({10, 0.5f, 10}), At({0, -0.5f, 0}));
        const BodyHandle ball = w.CreateBody(BodyDesc{}, At({0, 0.5f, 0}));
        w.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0.5f, 0}), ball);
        // Starts exactly at resting height and stops as soon as the ball sleeps. The limit of 200
        // steps keeps a ball that never sleeps from looping forever; the assertion after it then
        // fails.
        for (int i = 0; i < 200 && !w.IsSleeping(ball); ++i) w.Step(kStep);
        ASSERT_TRUE(w.IsSleeping(ball));
        if (change == Change::Move) w.SetColliderPose(support, At({0, -3, 0}));
        if (change == Change::Disable) w.SetColliderEnabled(support, false);
        if (change == Change::Destroy) w.DestroyCollider(support);
        for (int i = 0; i < 20; ++i) w.Step(kStep);
        // Twenty steps of free fall cover about 0.82, from 0.5 to below -0.3. A ball still asleep
        // would remain at 0.5.
        EXPECT_LT(w.BodyPosition(ball).y, 0.0f);
    }
}

TEST_F(ContactTest, CompoundBodyContactsNameTheTouchingChild) {
    const BodyHandle body = world.CreateBody(BodyDesc{}, At({0, 2, 0}));
    // Its underside is just 0.02 above the floor, while the body's origin is at y = 2 and the
    // other child's underside at 2.7. Only this child can touch down within the 20 steps.
    const ColliderHandle low = world.CreateCollider(ColliderDesc::Sphere(0.5f), At({0, 0.52f, 0}), body);
    const ColliderHandle high = world.CreateCollider(ColliderDesc::Box(glm::vec3(0.3f)), At({0, 3, 0}), body);
    world.SetBodyPose(body, {0, 2, 0}, glm::quat(1, 0, 0, 0));
    bool sawLow = false;
    for (int i = 0; i < 20; ++i) {
        world.Step(kStep);
        for (const ContactEvent& e : Drain(world)) {
            EXPECT_TRUE(e.a != high && e.b != high);
            sawLow = sawLow || e.a == low || e.b == low;
        }
    }
    EXPECT_TRUE(sawLow);
}

// --- closest point, penetration, overlap ---------------------------------------------------

TEST_F(PhysicsWorldTest, ClosestPointOnEachShape) {
    struct Case {
        const char* name;
        ColliderDesc desc;
        Pose pose;
        glm::vec3 query;
        glm::vec3 expected;
    };
    const glm::quat quarterY = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // A query inside a solid shape comes back unchanged; outside, the nearest surface point is
    // expected. Sphere off centre: centre (1, 2, 0), radius 1, top at y = 3. Box rotated: the half
    // extent of 2 along x is turned onto z. A capsule of height 3 and radius 0.5 has a core from y
    // = -1 to 1, so its side is at x = 0.5 and its top at 1.5.
    const Case cases[] = {
        {"sphere outside", ColliderDesc::Sphere(1.0f), At({0, 0, 0}), {3, 0, 0}, {1, 0, 0}},
        {"sphere off centre", ColliderDesc::Sphere(1.0f, {0, 2, 0}), At({1, 0, 0}), {1, 5, 0}, {1, 3, 0}},
        {"sphere scaled",
         ColliderDesc::Sphere(1.0f),
         Pose{{0, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(2.0f)},
         {0, 0, 5},
         {0, 0, 2}},
        {"sphere inside", ColliderDesc::Sphere(1.0f), At({0, 0, 0}), {0.2f, 0.3f, 0}, {0.2f, 0.3f, 0}},
        {"box face", ColliderDesc::Box(glm::vec3(1.0f)), At({0, 0, 0}), {3, 0.5f, 0}, {1, 0.5f, 0}},
        {"box corner", ColliderDesc::Box(glm::vec3(1.0f)), At({0, 0, 0}), {3, 3, 3}, {1, 1, 1}},
        {"box rotated", ColliderDesc::Box({2, 1, 1}), Pose{{0, 0, 0}, quarterY, glm::vec3(1.0f)}, {0, 0, 5}, {0, 0, 2}},
        {"box inside", ColliderDesc::Box(glm::vec3(1.0f)), At({0, 0, 0}), {0.5f, -0.5f, 0.9f}, {0.5f, -0.5f, 0.9f}},
        {"capsule side", ColliderDesc::Capsule(0.5f, 3.0f), At({0, 0, 0}), {2, 0.5f, 0}, {0.5f, 0.5f, 0}},
        {"capsule cap", ColliderDesc::Capsule(0.5f, 3.0f), At({0, 0, 0}), {0, 4, 0}, {0, 1.5f, 0}},
        {"mesh surface", Quad(), At({0, 1, 0}), {0.5f, 4, 0.25f}, {0.5f, 1, 0.25f}},
        {"mesh edge", Quad(), At({0, 1, 0}), {3, 1, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        const ColliderHandle h = w.CreateCollider(c.desc, c.pose);
        ExpectNear(w.ClosestPoint(h, c.query), c.expected, 2e-3f);
    }
}

TEST_F(PhysicsWorldTest, PenetrationReportsOverlapDirectionAndDepth) {
    const ColliderHandle sphere = world.CreateCollider(ColliderDesc::Sphere(1.0f), At({0, 0, 0}));
    const ColliderHandle box = world.CreateCollider(ColliderDesc::Box(glm::vec3(1.0f)), At({0, 0, 0}));
    struct Case {
        const char* name;
        glm::vec3 spherePos;
        bool overlap;
        glm::vec3 direction;
        float distance;
    };
    // The direction is the way to move the first collider out of the second. At x = 1.5 the sphere
    // reaches back to 0.5 and the box's face is at 1, so the depth is 0.5. At y = 1.75 it is 1 -
    // 0.75 = 0.25. At 2.01 the two are 0.01 apart, which must not count as overlap.
    const Case cases[] = {
        {"right side", {1.5f, 0, 0}, true, {1, 0, 0}, 0.5f},
        {"above", {0, 1.75f, 0}, true, {0, 1, 0}, 0.25f},
        {"apart", {3, 0, 0}, false, {}, 0},
        {"touching gap", {2.01f, 0, 0}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The poses passed in replace the colliders' own. Both colliders stay at the origin
        // throughout, which the shorter form below relies on.
        const auto p = world.ComputePenetration(sphere, At(c.spherePos), box, At({0, 0, 0}));
        ASSERT_EQ(p.has_value(), c.overlap);
        if (!c.overlap) continue;
        ExpectNear(p->direction, c.direction, 1e-3f);
        EXPECT_NEAR(p->distance, c.distance, 1e-3f);
        // Swapping the pair reverses the direction.
        const auto q = world.ComputePenetration(box, At({0, 0, 0}), sphere, At(c.spherePos));
        ASSERT_TRUE(q.has_value());
        ExpectNear(q->direction, -c.direction, 1e-3f);
    }
    // The current-pose form: both sit at the origin, fully overlapping.
    EXPECT_TRUE(world.ComputePenetration(sphere, box).has_value());
    // A collider paired with itself gives no result, although it trivially overlaps.
    EXPECT_FALSE(world.ComputePenetration(sphere, sphere).has_value());
}

TEST_F(PhysicsWorldTest, PenetrationAtAnotherScaleUsesThatScale) {
    const ColliderHandle a = world.CreateCollider(ColliderDesc::Sphere(1.0f), At({0, 0, 0}));
    const ColliderHandle b = world.CreateCollider(ColliderDesc::Sphere(1.0f), At({0, 0, 0}));
    EXPECT_FALSE(world.ComputePenetration(a, At({3, 0, 0}), b, At({0, 0, 0})).has_value());
    Pose big = At({2.5f, 0, 0});
    // Doubles the radius for this query only; the collider itself was created at scale 1. At that
    // scale the spheres would reach 1 + 1 = 2 and miss each other at 2.5, so an overlap can come
    // only from the scale passed in.
    big.scale = glm::vec3(2.0f);
    const auto p = world.ComputePenetration(a, big, b, At({0, 0, 0}));
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->distance, 2.0f + 1.0f - 2.5f, 1e-3f);
    ExpectNear(p->direction, {1, 0, 0}, 1e-3f);
}

TEST_F(PhysicsWorldTest, OverlapSphereFindsCollidersInRangeOnTheMaskedLayers) {
    // The near side is at 1.2 - 0.5 = 0.7, inside the query radius of 1, though the centre is
    // outside it. The box and the trigger below reach equally far along other axes, while the
    // sphere at x = 5 is out of range.
    const ColliderHandle near = world.CreateCollider(ColliderDesc::Sphere(0.5f), At({1.2f, 0, 0}));
    world.CreateCollider(ColliderDesc::Sphere(0.5f), At({5, 0, 0}));
    const ColliderHandle otherLayer =
        world.CreateCollider(Layered(ColliderDesc::Box(glm::vec3(0.5f)), 5), At({0, 1.2f, 0}));
    ColliderDesc zone = ColliderDesc::Sphere(0.5f);
    zone.isTrigger = true;
    const ColliderHandle trigger = world.CreateCollider(zone, At({-1.2f, 0, 0}));

    auto found = world.OverlapSphere({0, 0, 0}, 1.0f);
    // The near sphere, the box on layer 5 and the trigger: without further arguments all layers
    // and triggers are included.
    EXPECT_EQ(found.size(), 3u);
    // Each restriction removes one collider: the mask drops the box, and ignoring triggers drops
    // the trigger.
    found = world.OverlapSphere({0, 0, 0}, 1.0f, ~(1u << 5), QueryTriggers::Ignore);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], near);
    found = world.OverlapSphere({0, 0, 0}, 1.0f, 1u << 5);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], otherLayer);
    (void)trigger;
}

// --- misuse --------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, StaleHandlesAndBadArgumentsAreHarmless) {
    // Declared before the bad calls so that their messages are captured and can be checked below.
    LogCapture log;
    ColliderDesc bad = ColliderDesc::Sphere(1.0f);
    // One past the end: layers are bits of a 32-bit mask, so the valid range is 0 to 31.
    bad.layer = 32;
    EXPECT_FALSE(world.CreateCollider(bad, At({0, 0, 0})));
    EXPECT_TRUE(log.Contains("layer 32"));
    // This handle was never issued. The collider must be refused, not created as a static one
    // without a body.
    EXPECT_FALSE(world.CreateCollider(ColliderDesc::Sphere(1.0f), At({0, 0, 0}), BodyHandle{5, 1}));

    const BodyHandle body = world.CreateBody(BodyDesc{}, At({0, 0, 0}));
    world.DestroyBody(body);
    // A second destroy through the same handle must do nothing, and so must the two calls after
    // it.
    world.DestroyBody(body);
    world.AddForce(body, {1, 0, 0});
    world.SetBodyPose(body, {1, 1, 1}, glm::quat(1, 0, 0, 0));
    // Reading through a dead handle gives zero, not the (1, 1, 1) just passed to SetBodyPose.
    EXPECT_EQ(world.BodyPosition(body), glm::vec3(0.0f));
    const ColliderHandle c = world.CreateCollider(ColliderDesc::Sphere(1.0f), At({0, 0, 0}));
    world.DestroyCollider(c);
    world.DestroyCollider(c);
    world.SetColliderPose(c, At({1, 1, 1}));
    // With no collider to measure against, the query point itself comes back.
    EXPECT_EQ(world.ClosestPoint(c, {4, 0, 0}), glm::vec3(4, 0, 0));

    // A mesh with an index past its vertices keeps its good triangles.
    ColliderDesc mesh = Quad();
    // The quad has four vertices, so index 9 is invalid. The bad triangle is added after the two
    // good ones, which must still form a collider that rays can hit.
    mesh.indices.insert(mesh.indices.end(), {0, 1, 9});
    const ColliderHandle m = world.CreateCollider(mesh, At({0, 0, 0}));
    EXPECT_TRUE(log.Contains("out of range"));
    EXPECT_TRUE(world.Raycast({0.5f, 3, 0.5f}, {0, -1, 0}, 10.0f).has_value());
    EXPECT_EQ(world.Raycast({0.5f, 3, 0.5f}, {0, -1, 0}, 10.0f)->collider, m);
    // Zero and negative time steps have no result to check; the calls only have to return.
    world.Step(0.0f);
    world.Step(-1.0f);
}

}  // namespace
}  // namespace eng
