// The physics components in a world: registration, transform sync, queries, callbacks, ropes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Rope.h"

namespace eng {

// Counts every physics callback its object receives and runs optional reactions.
class PhysicsRecorder : public Component {
    ENG_OBJECT_TYPE(PhysicsRecorder)
public:
    // Plain counters, so a test can tell an enter that was reported twice from one followed by
    // stays.
    int enters = 0, stays = 0, exits = 0;
    int triggerEnters = 0, triggerStays = 0, triggerExits = 0;
    // Records are stored by value, so a test can inspect a contact long after the callback
    // returned.
    std::vector<Collision> enterRecords;
    std::vector<std::string> triggerOthers;
    std::function<void(PhysicsRecorder&, const Collision&)> onEnter;

    void OnCollisionEnter(const Collision& c) override {
        ++enters;
        // Stored before the reaction runs: a reaction may look up what was hit through
        // enterRecords.back(), as the case that destroys the other object's collider does.
        enterRecords.push_back(c);
        if (onEnter) onEnter(*this, c);
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision&) override { ++exits; }
    void OnTriggerEnter(Collider& other) override {
        ++triggerEnters;
        triggerOthers.push_back(other.Name());
    }
    void OnTriggerStay(Collider&) override { ++triggerStays; }
    void OnTriggerExit(Collider&) override { ++triggerExits; }
};
ENG_DEFINE_TYPE(PhysicsRecorder, Component)

namespace {

// Fifty steps make one second; the step counts and the expected speeds in the tests rest on this.
constexpr float kStep = 0.02f;
constexpr int kSuds = 8;

// The tolerance applies to each component on its own, not to the distance between the two points.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gives each test a fresh world with physics attached. Tests build objects through Make, Sphere
// and Ground, advance time with Steps, and ask through the static Physics functions, which work on
// the current world. A test that creates a second world therefore has to mind which one is
// current.
class PhysicsComponentsTest : public ::testing::Test {
protected:
    // The system outlives the world, as in the app.
    PhysicsSystem physics;
    World world;

    PhysicsComponentsTest() { world.AddSystem(&physics); }

    // The position is set after parenting and in world space, so a child lands at the given point
    // whatever its parent's pose is. Tests that want a local offset set it afterwards.
    GameObject* Make(const std::string& name, Vector3 position, Transform* parent = nullptr) {
        GameObject* o = world.CreateGameObject(name, parent);
        o->GetTransform().SetPosition(position);
        return o;
    }
    SphereCollider* Sphere(const std::string& name, Vector3 position, float radius, Transform* parent = nullptr,
                           int layer = 0) {
        GameObject* o = Make(name, position, parent);
        // The layer is set before the collider is added, so the collider joins physics on the
        // right layer from the start.
        o->SetLayer(layer);
        auto* c = o->AddComponent<SphereCollider>();
        c->SetRadius(radius);
        return c;
    }
    // The box is one unit thick and centred at y = -0.5, which puts its top face at y = 0. A ball
    // of radius 0.5 therefore rests with its centre at 0.5.
    BoxCollider* Ground() {
        GameObject* o = Make("Ground", {0, -0.5f, 0});
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize({20, 1, 20});
        return box;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(kStep);
    }
    // Turns a query into the name of the nearest collider, or an empty string for a miss, so that
    // hits and misses are compared the same way. The mask defaults to all layers here, which is
    // wider than the default of Physics::Raycast, and the ray ends after 100 units.
    static std::string HitName(const Vector3& origin, const Vector3& direction, int mask = Physics::AllLayers,
                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        RaycastHit hit;
        if (!Physics::Raycast(origin, direction, hit, 100.0f, mask, q)) return "";
        return hit.collider->Name();
    }
};

// --- queries see transforms as they are now -----------------------------------------------

TEST_F(PhysicsComponentsTest, RayHitsSudsUnderAParentRightAfterTheParentMoves) {
    GameObject* target = Make("Target", {0, 0, 0});
    for (int i = 0; i < kSuds; ++i) {
        const float angle = 2.0f * Mathf::PI * float(i) / kSuds;
        Sphere("Sud" + std::to_string(i), {2.0f * std::cos(angle), 0, 2.0f * std::sin(angle)}, 0.25f,
               &target->GetTransform(), 8);
    }
    // Sud0 has angle 0 and so starts at (2, 0, 0). This first query also puts the suds into the
    // simulation at their old places, so a stale pose would show up in the cases below.
    ASSERT_EQ(HitName({2, 5, 0}, Vec3::down), "Sud0");

    struct Case {
        const char* what;
        std::function<void(Transform&)> change;
        Vector3 expectedCentre;  // of Sud0
        float expectedRadius;
    };
    // The cases build on one another, as the target is not reset in between. The quarter turn
    // takes (2, 0, 0) to (0, 0, -2), the move adds y = 3, and the scale of 2 doubles the offset to
    // z = -4 and the radius to 0.5. Reordering them changes the expected values.
    const std::vector<Case> cases = {
        {"rotated a quarter turn about y",
         [](Transform& t) { t.SetRotation(Quat::Euler(0, 90, 0)); },
         {0, 0, -2},
         0.25f},
        {"moved up",
         [](Transform& t) {
             t.SetPosition({0, 3, 0});
         },
         {0, 3, -2},
         0.25f},
        {"scaled twice", [](Transform& t) { t.SetLocalScale(Vector3(2.0f)); }, {0, 3, -4}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(target->GetTransform());
        // No step and no frame in between: the query itself must see the change.
        RaycastHit hit;
        const Vector3 above = c.expectedCentre + Vector3(0, 10, 0);
        // The mask picks layer 8, where the suds live. The ray starts 10 above the expected
        // centre, so it should meet the top of the sphere after 10 minus the radius: 9.75 in the
        // first two cases and 9.5 in the last.
        ASSERT_TRUE(Physics::Raycast(above, Vec3::down, hit, 100.0f, 1 << 8));
        EXPECT_EQ(hit.collider->Name(), "Sud0");
        EXPECT_EQ(hit.gameObject->Name(), "Sud0");
        EXPECT_NEAR(hit.point.y, c.expectedCentre.y + c.expectedRadius, 1e-3f);
        EXPECT_NEAR(hit.distance, 10.0f - c.expectedRadius, 1e-3f);
        ExpectNear(hit.normal, Vec3::up, 1e-4f);
    }
    // Nothing is left where the suds were.
    EXPECT_EQ(HitName({2, 5, 0}, Vec3::down), "");
}

// Many suds on a turning parent, turned by many angles with no step at all: every ray finds
// the same nearest sud as an exact ray-sphere test over all of them.
TEST_F(PhysicsComponentsTest, RaysAgreeWithExactIntersectionWhileTheParentTurns) {
    GameObject* target = Make("Target", {0, 0, 0});
    std::vector<SphereCollider*> suds;
    uint32_t seed = 12345;
    // A small repeatable generator. The unsigned multiplication wraps modulo 2^32, and the upper
    // 24 bits, which a float holds exactly, are mapped to the range from -1 up to but not
    // including 1.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    };
    for (int i = 0; i < 300; ++i) {
        // The suds' centres lie on a shell of radius 2 about the target, so turning the parent
        // moves them while their distance from the middle stays the same.
        const Vector3 p = Vec3::Normalized({next(), next(), next()}) * 2.0f;
        suds.push_back(Sphere("Sud" + std::to_string(i), p, 0.1f + 0.05f * (next() + 1.0f), &target->GetTransform()));
    }
    const Vector3 camera(0, 1, -8);
    int compared = 0;
    for (int turn = 0; turn < 40; ++turn) {
        target->GetTransform().SetRotation(Quat::Euler(3.0f * float(turn), 17.0f * float(turn), 0));
        for (int r = 0; r < 30; ++r) {
            // The rays pass through the plane z = 0 at x from -2.5 to 2.5, wider than the shell on
            // purpose, so that misses are compared as well as hits. The direction has length 1,
            // which the quadratic below relies on.
            const Vector3 d = Vec3::Normalized(Vector3(-2.5f + 5.0f * float(r) / 29.0f, 0.7f * next(), 0) - camera);
            // Exact nearest hit, and the nearest with every sud a little larger: where the two
            // disagree the ray grazes a sud, and Bullet's approximate convex ray test may go
            // either way, so such rays are left out.
            float best = INFINITY, loose = INFINITY;
            for (SphereCollider* s : suds) {
                const Vector3 oc = s->GetTransform().Position() - camera;
                // With a unit direction, b is the distance along the ray to the point nearest the
                // centre and h the squared half chord. A centre 6 ahead on the ray with radius 0.2
                // gives b = 6 and h = 36 - (36 - 0.04) = 0.04, so the hit is at t = 5.8. A
                // negative h is a miss.
                const float b = glm::dot(oc, d);
                for (float grow : {0.0f, 0.03f}) {
                    const float radius = s->Radius() + grow;
                    const float h = b * b - (glm::dot(oc, oc) - radius * radius);
                    if (h < 0) continue;
                    const float t = b - std::sqrt(h);
                    // One loop fills both results: growth 0 feeds the exact distance, 0.03 the
                    // enlarged one. Comparing the float with zero is exact here, as the value
                    // comes straight from the literal list.
                    float& nearest = grow == 0.0f ? best : loose;
                    if (t > 0 && t < nearest) nearest = t;
                }
            }
            // When both are infinite the ray misses clearly and is kept: infinity minus infinity
            // is not a number, and comparing that with 0.05 yields false. A head-on hit differs by
            // 0.03 and is kept too; a grazing one differs by more and is dropped.
            if (std::isinf(best) != std::isinf(loose) || best - loose > 0.05f) continue;
            RaycastHit hit;
            const bool got = Physics::Raycast(camera, d, hit, 50.0f);
            ASSERT_EQ(got, !std::isinf(best)) << "turn " << turn << " ray " << r;
            if (!got) continue;
            ++compared;
            // A stale pose would be far off; the approximation is within centimetres.
            EXPECT_NEAR(hit.distance, best, 0.05f) << "turn " << turn << " ray " << r;
        }
    }
    // Guards the filter above: of 40 * 30 = 1200 rays more than 400 must have been compared as
    // hits, or the test could pass by skipping nearly everything.
    EXPECT_GT(compared, 400);
}

// A fan of rays in one plane gives, ray for ray, what Raycast gives: suds and boxes grouped on
// a turning parent, a body, a trigger and a solid in front, fans at many angles, tilts and
// widths, and sets of directions that are no fan (cast one by one).
TEST_F(PhysicsComponentsTest, AFanOfRaysFindsWhatEachRayFindsAlone) {
    GameObject* target = Make("Target", {0, 0, 0});
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    };
    for (int i = 0; i < 400; ++i) {
        const Vector3 p = Vec3::Normalized({next(), next(), next()}) * 2.0f;
        // Every tenth collider is a box with its own turn, 40 in all. Among the 360 spheres those
        // whose index divides by 3 go on layer 8, which makes 120, and the rest on layer 0, so a
        // layer mask really changes which one is nearest.
        if (i % 10 == 0) {
            GameObject* o = Make("Box" + std::to_string(i), p, &target->GetTransform());
            o->GetTransform().SetRotation(Quat::Euler(40.0f * next(), 90.0f * next(), 0));
            o->AddComponent<BoxCollider>()->SetSize(Vector3(0.3f, 0.2f, 0.25f));
        } else {
            Sphere("Sud" + std::to_string(i), p, 0.1f + 0.05f * (next() + 1.0f), &target->GetTransform(),
                   i % 3 ? 0 : 8);
        }
    }
    // A large sphere just inside the shell of suds, on a layer of its own: rays that slip between
    // the suds find this one instead of passing through.
    Sphere("Body", {0, 0, 0}, 1.8f, &target->GetTransform(), 9);
    GameObject* ball = Make("Ball", {0.5f, 0.5f, -3.2f});
    ball->AddComponent<SphereCollider>()->SetRadius(0.3f);
    // A kinematic body in front of the shell brings a collider with a body into the comparison,
    // next to the static ones.
    ball->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* trigger = Make("Trigger", {-0.8f, 0.2f, -3.0f});
    auto* zone = trigger->AddComponent<BoxCollider>();
    zone->SetSize({0.6f, 0.6f, 0.6f});
    zone->SetIsTrigger(true);

    const Vector3 camera(0.3f, 1.2f, -8);
    std::vector<Vector3> fan;
    std::vector<std::optional<RayHit>> hits;
    std::vector<Collider*> colliders;
    int compared = 0;
    for (int turn = 0; turn < 30; ++turn) {
        target->GetTransform().SetRotation(Quat::Euler(2.0f * float(turn), 13.0f * float(turn), 0));
        // The fan's width varies from 0.5 to 6.5 and its tilt from -0.6 to 0.6, so some fans fit
        // within the shell and others reach well past it.
        const float width = 0.5f + 3.0f * (next() + 1.0f), tilt = 0.6f * next();
        const Vector3 aim(0.5f * next(), 0.4f * next(), 0);
        const Vector3 across = Vec3::Normalized({1.0f, tilt, 0.3f * next()});
        fan.clear();
        // The 60 targets are spread evenly over the width, from -0.5 to +0.5 of it about the aim.
        // The directions are left unnormalised, and the single casts below get the very same
        // vectors.
        for (int r = 0; r < 60; ++r) fan.push_back(aim + across * (width * (float(r) / 59.0f - 0.5f)) - camera);
        if (turn % 5 == 4) fan.back() += Vector3(0, 0, 0.5f);  // no longer in one plane
        // Every third turn looks at layers 8 and 9 alone, and triggers are ignored on even turns
        // and included on odd ones. The two patterns have different periods, so all four
        // combinations come up.
        const int layerMask = turn % 3 == 0 ? (1 << 8) | (1 << 9) : Physics::AllLayers;
        const auto triggers = turn % 2 ? QueryTriggers::Collide : QueryTriggers::Ignore;
        // Has to come after the turn and before the casts on the simulation: those go past the
        // Physics functions, and without the batch they would meet the colliders at an earlier
        // pose.
        const RaycastBatch batch(*zone);  // pushes the turn
        batch.FirstColliders(camera, fan, colliders, 30.0f, layerMask,
                             turn % 2 ? QueryTriggerInteraction::Collide : QueryTriggerInteraction::Ignore);
        const PhysicsWorld& simulation = physics.Simulation();
        // The same fan is asked three ways: through the batch, as a fan on the simulation, and ray
        // by ray below. The single ray is the yardstick for the other two.
        simulation.RaycastFan(camera, fan, 30.0f, uint32_t(layerMask), triggers, hits);
        ASSERT_EQ(hits.size(), fan.size());
        ASSERT_EQ(colliders.size(), fan.size());
        for (size_t r = 0; r < fan.size(); ++r) {
            SCOPED_TRACE("turn " + std::to_string(turn) + " ray " + std::to_string(r));
            const std::optional<RayHit> single =
                simulation.Raycast(camera, fan[r], 30.0f, uint32_t(layerMask), triggers);
            ASSERT_EQ(bool(hits[r]), bool(single));
            // The simulation knows colliders by a user value; it is translated back to the
            // component before comparing it with the batch's answer. A ray that hits nothing must
            // leave a null entry, keeping the results in step with the rays.
            EXPECT_EQ(colliders[r], single ? PhysicsSystem::ColliderFromUserValue(single->userValue) : nullptr);
            if (!single) continue;
            ++compared;
            EXPECT_EQ(hits[r]->collider, single->collider);
            // Compared for equality, not within a tolerance: the fan must choose the same collider
            // at the same distance as the single ray. Points and normals get a small allowance.
            EXPECT_EQ(hits[r]->distance, single->distance);
            ExpectNear(hits[r]->point, single->point, 1e-5f);
            ExpectNear(hits[r]->normal, single->normal, 1e-5f);
        }
    }
    // At least half of the 30 * 60 = 1800 rays must have hit something, so agreement on misses
    // alone cannot pass the test.
    EXPECT_GT(compared, 900);
}

TEST_F(PhysicsComponentsTest, ChildScaleReparentingAndLayerChangesReachQueries) {
    GameObject* a = Make("A", {0, 0, 0});
    GameObject* b = Make("B", {10, 0, 0});
    SphereCollider* sud = Sphere("Sud", {0, 0, 0}, 0.5f, &a->GetTransform(), 8);
    // Shrinking the sud itself.
    sud->GetTransform().SetLocalScale(Vector3(0.5f));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vec3::down, hit));
    // The radius of 0.5 under a scale of 0.5 is 0.25 in the world.
    EXPECT_NEAR(hit.point.y, 0.25f, 1e-3f);
    // Moving it under another parent, keeping its local pose.
    sud->GetTransform().SetParent(&b->GetTransform(), false);
    // Without keeping the world pose, the local position (0, 0, 0) now counts from B, so the sud
    // jumps from the origin to (10, 0, 0).
    EXPECT_EQ(HitName({0, 5, 0}, Vec3::down), "");
    EXPECT_EQ(HitName({10, 5, 0}, Vec3::down), "Sud");
    // The old parent may go; the sud stays where it is.
    world.Destroy(a);
    // Destroy takes effect at the end of a frame, so a step of zero length carries it out without
    // moving anything.
    world.Step(0.0f);
    EXPECT_EQ(HitName({10, 5, 0}, Vec3::down), "Sud");
    b->GetTransform().SetPosition({20, 0, 0});
    EXPECT_EQ(HitName({20, 5, 0}, Vec3::down), "Sud");
    // The object's layer is the collider's layer.
    EXPECT_EQ(HitName({20, 5, 0}, Vec3::down, 1 << 8), "Sud");
    // The layer is changed on the game object, not on the collider. The next query has to refuse
    // the old mask and accept the new one with no step in between.
    sud->GetGameObject().SetLayer(9);
    EXPECT_EQ(HitName({20, 5, 0}, Vec3::down, 1 << 8), "");
    EXPECT_EQ(HitName({20, 5, 0}, Vec3::down, 1 << 9), "Sud");
}

// Changes made together, with no query between them, in every order: children before their
// parents, a layer change with a turn, a stretched parent turned rigidly, a kinematic body and
// riders under the same turning parent. The next query must find each collider where its
// transform now puts it.
TEST_F(PhysicsComponentsTest, ChangesMadeTogetherReachTheNextQueryInAnyOrder) {
    GameObject* table = Make("Table", {0, 0, 0});
    GameObject* object = Make("Object", {0, 0, 0}, &table->GetTransform());
    GameObject* suds = Make("Suds", {0, 0, 0}, &object->GetTransform());
    // The tree is Table, Object, then Suds with its ring of four, Carried, and Stretched with
    // OnStretched. A change to Table or Object thus reaches static colliders, a kinematic body and
    // a collider under uneven scale at once.
    std::vector<SphereCollider*> ring;
    for (int i = 0; i < 4; ++i) {
        const float angle = 0.5f * Mathf::PI * float(i);
        ring.push_back(Sphere("Sud" + std::to_string(i), {2.0f * std::cos(angle), 0, 2.0f * std::sin(angle)}, 0.25f,
                              &suds->GetTransform(), 8));
    }
    SphereCollider* carried = Sphere("Carried", {0, 0, 0}, 0.3f, &object->GetTransform(), 9);
    carried->GetGameObject().AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* stretched = Make("Stretched", {0, 0, 4}, &object->GetTransform());
    // Uneven scale: the child's local offset of (1, 0, 0) lands 2 units from its parent. Its
    // height is not checked later, which is why expectAll passes -1 for it.
    stretched->GetTransform().SetLocalScale({2, 1, 1});
    SphereCollider* onStretched = Sphere("OnStretched", {0, 0, 0}, 0.2f, &stretched->GetTransform(), 10);
    onStretched->GetTransform().SetLocalPosition({1, 0, 0});

    // Hit from straight above, on its own layer; radius < 0: the hit's height is not checked.
    auto expectAt = [&](const Collider& c, float radius) {
        SCOPED_TRACE(c.Name());
        const Vector3 centre = c.GetTransform().Position();
        RaycastHit hit;
        ASSERT_TRUE(
            Physics::Raycast(centre + Vector3(0, 10, 0), Vec3::down, hit, 100.0f, 1 << c.GetGameObject().Layer()));
        EXPECT_EQ(hit.collider->Name(), c.Name());
        if (radius >= 0) {
            EXPECT_NEAR(hit.point.y, centre.y + radius, 1e-3f);
        }
    };
    // The suds' radii: 0.25 as made, the first one's shrunk by `shrink`, all grown by `grow`.
    auto expectAll = [&](float shrink, float grow) {
        expectAt(*ring[0], 0.25f * shrink * grow);
        for (int i = 1; i < 4; ++i) expectAt(*ring[size_t(i)], 0.25f * grow);
        // Carried hangs under Object, not under Suds, so rescaling Suds must leave its radius at
        // 0.3.
        expectAt(*carried, 0.3f);
        expectAt(*onStretched, -1.0f);
    };
    expectAll(1.0f, 1.0f);

    // The sud first, then its ancestors.
    ring[0]->GetTransform().SetLocalScale(Vector3(0.5f));
    // The child was changed first and its ancestors after it, with no query between. If the
    // table's move replaced the sud's own pending change, the sud would turn up in the right place
    // with its old radius of 0.25 instead of 0.125.
    object->GetTransform().SetLocalRotation(Quat::Euler(0, 90, 0));
    table->GetTransform().SetPosition({1, 2, 3});
    expectAll(0.5f, 1.0f);
    // A layer change only, with a turn of the parent above it.
    ring[1]->GetGameObject().SetLayer(11);
    table->GetTransform().SetLocalRotation(Quat::Euler(0, 30, 0));
    expectAll(0.5f, 1.0f);
    // The sud moved from layer 8 to 11, so a ray through its present place must no longer find it
    // on the old layer.
    EXPECT_EQ(HitName(ring[1]->GetTransform().Position() + Vector3(0, 10, 0), Vec3::down, 1 << 8), "");
    // The stretched parent and the object turned together; then the riders' parent rescaled.
    stretched->GetTransform().SetLocalRotation(Quat::Euler(0, 45, 0));
    object->GetTransform().SetLocalRotation(Quat::Euler(0, 200, 0));
    expectAll(0.5f, 1.0f);
    suds->GetTransform().SetLocalScale(Vector3(2.0f));
    table->GetTransform().SetLocalRotation(Quat::Euler(0, 75, 0));
    // Under the doubled scale Sud0 has 0.25 * 0.5 * 2 = 0.25 and the others 0.5, and the ring
    // itself widens from 2 to 4.
    expectAll(0.5f, 2.0f);
    // Taken back the other way in one go: nothing is left where they were.
    const Vector3 wasAt = ring[2]->GetTransform().Position();
    suds->GetTransform().SetLocalScale(Vector3(1.0f));
    table->GetTransform().SetPosition({-5, 0, 0});
    expectAll(0.5f, 1.0f);
    EXPECT_EQ(HitName(wasAt + Vector3(0, 10, 0), Vec3::down, 1 << 8), "");

    // A sud changed and then destroyed before any query: the change is dropped with it.
    ring[3]->GetTransform().SetLocalPosition({0, 5, 0});
    // Reading the position does not push the change to physics; the first query after it comes
    // when the sud is already destroyed. The ray then shows that the sud was left neither at the
    // new place nor as a dangling entry.
    const Vector3 last = ring[3]->GetTransform().Position();
    world.Destroy(&ring[3]->GetGameObject());
    world.Step(0.0f);
    EXPECT_EQ(HitName(last + Vector3(0, 10, 0), Vec3::down, 1 << 8), "");
    expectAt(*ring[0], 0.125f);
}

TEST_F(PhysicsComponentsTest, LayerMasksAndTriggerInteraction) {
    // Four spheres in a row along z at 3, 6, 9 and 12, each on another layer. The name of the
    // first hit thus tells exactly which ones the query skipped.
    SphereCollider* trigger = Sphere("Trigger", {0, 0, 3}, 0.5f, nullptr, 4);
    trigger->SetIsTrigger(true);
    Sphere("Suds", {0, 0, 6}, 0.5f, nullptr, 8);
    Sphere("Wall", {0, 0, 9}, 0.5f, nullptr, 0);
    Sphere("Hidden", {0, 0, 12}, 0.5f, nullptr, 2);  // the "Ignore Raycast" layer
    struct Case {
        int mask;
        QueryTriggerInteraction q;
        bool globalHitsTriggers;
        const char* expected;
    };
    using Q = QueryTriggerInteraction;
    // Where the query gives Ignore or Collide, the global switch is set to the opposite in the two
    // cases that settle who wins: Ignore with the switch on finds the suds, Collide with it off
    // finds the trigger. A mask of 0 matches nothing.
    const Case cases[] = {
        {Physics::AllLayers, Q::UseGlobal, true, "Trigger"},
        {Physics::AllLayers, Q::UseGlobal, false, "Suds"},
        {Physics::AllLayers, Q::Ignore, true, "Suds"},
        {Physics::AllLayers, Q::Collide, false, "Trigger"},
        {(1 << 8) | (1 << 0), Q::Collide, true, "Suds"},
        {1 << 0, Q::Collide, true, "Wall"},
        {1 << 2, Q::Collide, true, "Hidden"},
        {1 << 5, Q::Collide, true, ""},
        {0, Q::Collide, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + " " + c.expected);
        Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
        EXPECT_EQ(HitName({0, 0, 0}, Vec3::forward, c.mask, c.q), c.expected);
    }
    // The switch is static state, so it is put back to true for the queries below, which count on
    // hitting the trigger.
    Physics::SetQueriesHitTriggers(true);
    // The default mask leaves out "Ignore Raycast".
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 0, 10.5f), Vec3::forward, Physics::Infinity, Physics::AllLayers));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 10.5f), Vec3::forward));
    EXPECT_FALSE(
        Physics::Raycast(Vector3(0, 0, 10.5f), Vec3::forward, Physics::Infinity, Physics::DefaultRaycastLayers));

    const std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, Vec3::forward, 100.0f, Physics::AllLayers);
    ASSERT_EQ(all.size(), 4u);
    // Nearest first is part of what is checked: the trigger at 3 must lead and the hidden sphere
    // at 12 must close the list.
    EXPECT_EQ(all[0].collider->Name(), "Trigger");
    EXPECT_EQ(all[3].collider->Name(), "Hidden");
    Ray ray;
    ray.origin = {0, 0, 0};
    ray.direction = Vec3::forward;
    // Within 7 units the ray reaches the suds at 5.5 but not the wall at 8.5, and the trigger is
    // ignored, which leaves one.
    EXPECT_EQ(Physics::RaycastAll(ray, 7.0f, Physics::AllLayers, Q::Ignore).size(), 1u);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(ray, hit, 100.0f, 1 << 0));
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);

    // The trigger and the suds are both 1.5 from the centre, closer than 1.2 + 0.5 = 1.7, so the
    // sphere touches both. The wall is 4.5 away and stays out.
    std::vector<Collider*> near = Physics::OverlapSphere({0, 0, 4.5f}, 1.2f);
    EXPECT_EQ(near.size(), 2u);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 4.5f}, 1.2f, Physics::AllLayers, Q::Ignore).size(), 1u);
}

// A batch sees the scene as it stood when it was made: what moved since is found where it was,
// what left the simulation is gone at once, and the next batch sees the move.
TEST_F(PhysicsComponentsTest, RaycastBatchCastsAgainstTheSceneAtItsStart) {
    SphereCollider* near = Sphere("Near", {0, 0, 5}, 0.5f);
    Sphere("Far", {0, 0, 9}, 0.5f);
    GameObject* probe = world.CreateGameObject("Probe");
    const Ray forward{{0, 0, 0}, Vec3::forward};
    {
        // The batch takes a component just to find its world; the probe has no collider that could
        // get in the way.
        const RaycastBatch rays(probe->GetTransform());
        near->GetTransform().SetPosition({0, 3, 5});
        RaycastHit hit;
        ASSERT_TRUE(rays.Raycast(forward, hit, 100.0f, Physics::AllLayers));
        EXPECT_EQ(hit.collider->Name(), "Near");
        // Still the old place: 5 - 0.5 = 4.5, although the transform is already 3 units higher.
        EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
        EXPECT_EQ(rays.FirstCollider(forward, 100.0f, Physics::AllLayers), near);
        EXPECT_EQ(rays.FirstCollider(forward, 4.0f, Physics::AllLayers), nullptr) << "beyond the distance";
        EXPECT_EQ(rays.FirstCollider(forward, 100.0f, 1 << 3), nullptr) << "another layer";
    }
    {
        // A new batch is a new start: the near sphere is now up at y = 3, out of the ray's way,
        // and the far one is found.
        const RaycastBatch rays(probe->GetTransform());
        EXPECT_EQ(rays.FirstCollider(forward, 100.0f, Physics::AllLayers)->Name(), "Far") << "the move is pushed";
        near->GetTransform().SetPosition({0, 0, 5});
        // Moved back into the ray and then disabled, both while the batch is open. The move alone
        // would not show in this batch; the removal must, since a ray may not return a collider
        // that has left physics.
        near->SetEnabled(false);
        EXPECT_EQ(rays.FirstCollider(forward, 100.0f, Physics::AllLayers)->Name(), "Far") << "a disabled one is gone";
    }
    // A world without physics: every ray misses.
    World bare;
    // The batch goes by the world of the object it is given, which has no physics system, and not
    // by the fixture's world, where the ray would have hit.
    const RaycastBatch none(bare.CreateGameObject("Alone")->GetTransform());
    RaycastHit hit;
    EXPECT_FALSE(none.Raycast(forward, hit));
    EXPECT_EQ(none.FirstCollider(forward), nullptr);
}

TEST_F(PhysicsComponentsTest, DisabledInactiveAndDestroyedCollidersLeaveQueries) {
    SphereCollider* s = Sphere("Sud", {0, 0, 5}, 0.5f);
    ASSERT_EQ(HitName({0, 0, 0}, Vec3::forward), "Sud");
    EXPECT_EQ(physics.ColliderCount(), 1u);
    s->SetEnabled(false);
    EXPECT_EQ(HitName({0, 0, 0}, Vec3::forward), "");
    EXPECT_FALSE(s->InPhysics());
    // A collider outside physics has no shape to measure, and the query point comes back
    // unchanged.
    EXPECT_EQ(s->ClosestPoint({0, 0, 0}), Vector3(0, 0, 0));
    s->SetEnabled(true);
    EXPECT_EQ(HitName({0, 0, 0}, Vec3::forward), "Sud");
    // Deactivating the object must act like disabling the collider: gone from queries at once, and
    // back when the object is active again.
    s->GetGameObject().SetActive(false);
    EXPECT_EQ(HitName({0, 0, 0}, Vec3::forward), "");
    s->GetGameObject().SetActive(true);
    // Moved while out of physics: it comes back where its object is.
    s->GetTransform().SetPosition({0, 0, 8});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vec3::forward, hit));
    // The new centre is at 8, so the surface is at 7.5. A distance of 4.5 would mean it came back
    // at the pose it had when it left.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    world.DestroyImmediate(s);
    EXPECT_EQ(HitName({0, 0, 0}, Vec3::forward), "");
    // DestroyImmediate takes effect without a step, so the count is already back at zero.
    EXPECT_EQ(physics.ColliderCount(), 0u);
}

TEST_F(PhysicsComponentsTest, ShapesAuthoredInCodeAnswerBoundsAndClosestPoints) {
    GameObject* o = Make("Box", {1, 2, 3});
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize({2, 4, 6});
    box->SetCenter({1, 0, 0});
    // The bounds are in world space and include the local centre: (1, 2, 3) + (1, 0, 0) = (2, 2,
    // 3), with half the size, (1, 2, 3), as extents. The extents get a wider tolerance than the
    // centre.
    const Bounds b = box->Bounds();
    ExpectNear(b.center, {2, 2, 3}, 1e-3f);
    ExpectNear(b.extents, {1, 2, 3}, 0.05f);
    // The box's right face lies at x = 2 + 1 = 3, so a point straight out from it drops onto (3,
    // 2, 3). A point inside the box is its own closest point, as the next check shows.
    ExpectNear(box->ClosestPoint({10, 2, 3}), {3, 2, 3}, 1e-4f);
    ExpectNear(box->ClosestPoint({2, 2, 3}), {2, 2, 3}, 1e-6f);

    GameObject* c = Make("Capsule", {0, 0, 0});
    auto* capsule = c->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.5f);
    capsule->SetHeight(3.0f);
    // Direction 0 lays the capsule along x. Its height of 3 includes the round caps, so the tip is
    // at 1.5 and not at 1.5 plus the radius.
    capsule->SetDirection(0);
    ExpectNear(capsule->ClosestPoint({5, 0, 0}), {1.5f, 0, 0}, 1e-3f);
    c->GetTransform().SetRotation(Quat::Euler(0, 0, 90));  // x axis turned onto y
    ExpectNear(capsule->ClosestPoint({0, 5, 0}), {0, 1.5f, 0}, 1e-3f);

    // Penetration of two spheres placed by the caller.
    SphereCollider* s1 = Sphere("S1", {50, 0, 0}, 1.0f);
    // The spheres themselves stand 10 apart. The poses passed to ComputePenetration must be used
    // instead of the transforms: 1.5 apart with radii of 1 and 1 overlap by 0.5, and the direction
    // is the way to push the first sphere out, towards -x. At 3 apart there is no overlap.
    SphereCollider* s2 = Sphere("S2", {60, 0, 0}, 1.0f);
    Vector3 direction;
    float distance = 0;
    ASSERT_TRUE(Physics::ComputePenetration(*s1, {0, 0, 0}, Quat::Identity(), *s2, {1.5f, 0, 0}, Quat::Identity(),
                                            direction, distance));
    ExpectNear(direction, {-1, 0, 0}, 1e-3f);
    EXPECT_NEAR(distance, 0.5f, 1e-2f);
    EXPECT_FALSE(Physics::ComputePenetration(*s1, {0, 0, 0}, Quat::Identity(), *s2, {3, 0, 0}, Quat::Identity(),
                                             direction, distance));
}

// --- bodies ----------------------------------------------------------------------------------

TEST_F(PhysicsComponentsTest, DynamicBodyFallsAndWritesBackItsTransform) {
    GameObject* ball = Make("Ball", {0, 10, 0});
    ball->AddComponent<SphereCollider>();
    auto* body = ball->AddComponent<Rigidbody>();
    Steps(50);  // one second
    const float y = ball->GetTransform().Position().y;
    // The tolerance leaves room for fixed steps: if each step updates the speed before the
    // position, the ball falls 9.81 * 0.02 * 0.02 * 1275 = 5.00 in 50 steps, against 4.905 by the
    // formula.
    EXPECT_NEAR(y, 10.0f - 0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(body->Position().y, y, 1e-4f);
    EXPECT_NEAR(body->Velocity().y, -9.81f, 0.05f);
    // The collider went along.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 20, 0}, Vec3::down, hit));
    EXPECT_EQ(hit.rigidbody.Get(), body);
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
    // Teleporting the transform moves the body; no gravity means it stays.
    body->SetUseGravity(false);
    // Gravity is off and the speed of the fall cleared first; otherwise the ball would drift on
    // from its new place during the five steps.
    body->SetVelocity(Vec3::zero);
    ball->GetTransform().SetPosition({5, 3, 0});
    Steps(5);
    ExpectNear(ball->GetTransform().Position(), {5, 3, 0}, 1e-4f);
    // Forces last one step: 10 N on 2 kg for 0.02 s is 0.1 m/s.
    body->SetMass(2.0f);
    body->AddForce({10, 0, 0});
    // Three steps, not one: a force that was applied again in each would give 0.3 instead of 0.1.
    Steps(3);
    EXPECT_NEAR(body->Velocity().x, 0.1f, 1e-4f);
    body->AddForce({1, 0, 0}, ForceMode::VelocityChange);
    // A velocity change disregards the mass of 2 and acts at once: 0.1 + 1 = 1.1 with no step
    // taken.
    EXPECT_NEAR(body->Velocity().x, 1.1f, 1e-4f);
    // Frozen axes do not move.
    body->SetConstraints(RigidbodyConstraints::FreezePositionX);
    body->SetVelocity({0, 0, 0});
    body->AddForce({100, 0, 100});
    Steps(1);
    EXPECT_NEAR(body->Velocity().x, 0.0f, 1e-6f);
    // The free axis still responds: 100 N on 2 kg for 0.02 s makes about 1 m/s, while the frozen x
    // axis stays at zero.
    EXPECT_GT(body->Velocity().z, 0.1f);
}

TEST_F(PhysicsComponentsTest, KinematicBodyFollowsItsTransformAndMovePosition) {
    Ground();
    GameObject* platform = Make("Platform", {0, 2, 0});
    auto* box = platform->AddComponent<BoxCollider>();
    box->SetSize({2, 0.2f, 2});
    auto* body = platform->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    Steps(3);
    ExpectNear(platform->GetTransform().Position(), {0, 2, 0}, 1e-6f);  // no gravity for it
    platform->GetTransform().SetPosition({3, 2, 0});
    // The body must report the new place before a step has run, and the query after it must find
    // the collider there too.
    EXPECT_NEAR(body->Position().x, 3.0f, 1e-5f);
    EXPECT_EQ(HitName({3, 10, 0}, Vec3::down), "Platform");
    Steps(1);
    ExpectNear(body->Position(), {3, 2, 0}, 1e-5f);
    // MovePosition travels during the step and the transform follows.
    body->MovePosition({3, 4, 0});
    Steps(1);
    ExpectNear(platform->GetTransform().Position(), {3, 4, 0}, 1e-5f);
    body->MoveRotation(Quat::Euler(0, 90, 0));
    Steps(1);
    EXPECT_LT(Quat::Angle(platform->GetTransform().Rotation(), Quat::Euler(0, 90, 0)), 0.01f);

    // A ball dropped on the rising platform is pushed up with it.
    GameObject* ball = Make("Ball", {3, 4.6f, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>();
    Steps(10);
    for (int i = 0; i < 25; ++i) {
        // 25 steps of 0.04 raise the platform by 1 unit, at 2 units a second. The ball must gain
        // more than 0.8; if the platform were merely teleported through it, the ball would be left
        // behind.
        platform->GetTransform().Translate({0, 0.04f, 0}, Space::World);
        world.Step(kStep);
    }
    EXPECT_GT(ball->GetTransform().Position().y, 4.6f + 0.8f);
}

TEST_F(PhysicsComponentsTest, CompoundCollidersBelongToTheNearestBody) {
    Ground();
    GameObject* cart = Make("Cart", {0, 3, 0});
    SphereCollider* left = Sphere("Left", {-1, 3, 0}, 0.5f, &cart->GetTransform());
    SphereCollider* right = Sphere("Right", {1, 3, 0}, 0.5f, &cart->GetTransform());
    EXPECT_EQ(left->AttachedRigidbody(), nullptr);
    // The body is added after its children's colliders exist, so adding it has to claim them from
    // above.
    auto* body = cart->AddComponent<Rigidbody>();
    auto* recorder = cart->AddComponent<PhysicsRecorder>();
    EXPECT_EQ(left->AttachedRigidbody(), body);
    EXPECT_EQ(right->AttachedRigidbody(), body);
    // A nested body takes the colliders below it.
    GameObject* wheel = Make("Wheel", {1, 3, 0}, &right->GetTransform());
    SphereCollider* tyre = Sphere("Tyre", {1, 3, 1}, 0.2f, &wheel->GetTransform());
    EXPECT_EQ(tyre->AttachedRigidbody(), body);
    auto* wheelBody = wheel->AddComponent<Rigidbody>();
    EXPECT_EQ(tyre->AttachedRigidbody(), wheelBody);
    // Removing the nested body hands its colliders back to the next body up, the cart's, instead
    // of making them static.
    world.DestroyImmediate(wheelBody);
    EXPECT_EQ(tyre->AttachedRigidbody(), body);
    // The wheel is taken away before the fall, so that the two plain spheres alone decide how the
    // cart lands.
    world.Destroy(wheel);
    world.Step(0.0f);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 10, 0}, Vec3::down, hit));
    EXPECT_EQ(hit.collider.Get(), right);
    EXPECT_EQ(hit.rigidbody.Get(), body);
    // For a collider under a body, the hit's transform is the body's, while its game object is the
    // collider's own. Code that mixes up the two would act on the cart instead of the sphere.
    EXPECT_EQ(hit.transform.Get(), &cart->GetTransform());
    EXPECT_EQ(hit.gameObject.Get(), &right->GetGameObject());

    // Two seconds; the fall from 3 to 0.5 takes about 0.7, so the cart has come to rest by the
    // end.
    Steps(100);
    // Both children rest on the ground and moved with the body's transform.
    EXPECT_NEAR(cart->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(left->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(right->GetTransform().Position().x - left->GetTransform().Position().x, 2.0f, 1e-3f);
    // The body's object hears of its children's contacts.
    EXPECT_GE(recorder->enters, 1);
    EXPECT_GT(recorder->stays, 0);
    ASSERT_FALSE(recorder->enterRecords.empty());
    // The recorder sits on the cart, which has no collider of its own; the contacts come from the
    // child spheres.
    EXPECT_EQ(recorder->enterRecords[0].gameObject->Name(), "Ground");

    // Without the body the children are static where they lie.
    world.DestroyImmediate(body);
    EXPECT_EQ(left->AttachedRigidbody(), nullptr);
    // Taken after the body is gone, so the check compares the static children with where they were
    // left, not with where they started.
    const Vector3 before = left->GetTransform().Position();
    Steps(10);
    ExpectNear(left->GetTransform().Position(), before, 1e-6f);
    EXPECT_EQ(HitName(before + Vector3(0, 5, 0), Vec3::down), "Left");
}

// --- callbacks -------------------------------------------------------------------------------

TEST_F(PhysicsComponentsTest, CollisionEnterOnceThenStayOnBothObjectsWithContacts) {
    BoxCollider* ground = Ground();
    auto* groundRecorder = ground->GetGameObject().AddComponent<PhysicsRecorder>();
    GameObject* ball = Make("Ball", {0, 1, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* body = ball->AddComponent<Rigidbody>();
    auto* ballRecorder = ball->AddComponent<PhysicsRecorder>();
    int steps = 0;
    // Stops right after the step that made contact, so the stays counted later start from zero.
    // The limit of 100 keeps the loop from running on if the contact fails to come; the fall of
    // 0.5 takes about 16 steps.
    while (ballRecorder->enters == 0 && steps < 100) {
        world.Step(kStep);
        ++steps;
    }
    ASSERT_EQ(ballRecorder->enters, 1);
    EXPECT_EQ(groundRecorder->enters, 1);
    const Collision& onBall = ballRecorder->enterRecords[0];
    EXPECT_EQ(onBall.collider.Get(), ground);
    EXPECT_EQ(onBall.gameObject->Name(), "Ground");
    // The ground has a collider but no body, so the record's body is null and a callback must
    // check before using it.
    EXPECT_EQ(onBall.rigidbody.Get(), nullptr);
    EXPECT_EQ(onBall.thisCollider->Name(), "Ball");
    ASSERT_GT(onBall.ContactCount(), 0);
    ExpectNear(onBall.GetContact(0).normal, Vec3::up, 1e-3f);  // from the ground towards the ball
    EXPECT_NEAR(onBall.GetContact(0).point.y, 0.0f, 0.05f);
    EXPECT_LE(onBall.GetContact(0).separation, 0.0f);
    // The relative velocity is the other side's minus the receiver's own. The ball lands at about
    // -3.1, so it sees the ground at 0 - (-3.1) = +3.1, and the ground sees the ball at -3.1. The
    // contact normals are mirrored in the same way.
    EXPECT_GT(onBall.relativeVelocity.y, 1.0f);  // the ground comes up at the falling ball
    const Collision& onGround = groundRecorder->enterRecords[0];
    EXPECT_EQ(onGround.rigidbody.Get(), body);
    EXPECT_EQ(onGround.transform.Get(), &ball->GetTransform());
    ExpectNear(onGround.GetContact(0).normal, Vec3::down, 1e-3f);
    EXPECT_LT(onGround.relativeVelocity.y, -1.0f);

    Steps(5);
    EXPECT_EQ(ballRecorder->enters, 1);
    // Five steps give five stays: the step of the enter does not count as a stay as well.
    EXPECT_EQ(ballRecorder->stays, 5);
    EXPECT_EQ(groundRecorder->stays, 5);
    EXPECT_EQ(ballRecorder->exits, 0);
    // Lifted clear of the ground by its transform, the ball must end the contact on both objects
    // in the next step.
    ball->GetTransform().SetPosition({0, 5, 0});
    world.Step(kStep);
    EXPECT_EQ(ballRecorder->exits, 1);
    EXPECT_EQ(groundRecorder->exits, 1);
}

TEST_F(PhysicsComponentsTest, AGrowingStaticColliderLiftsWhatRestsOnItWithoutANewContact) {
    GameObject* pad = Make("Pad", {0, -0.5f, 0});
    pad->AddComponent<BoxCollider>()->SetSize({4, 1, 4});
    GameObject* ball = Make("Ball", {0, 0.5f, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    auto* recorder = ball->AddComponent<PhysicsRecorder>();
    Steps(30);
    ASSERT_EQ(recorder->enters, 1);
    for (int i = 1; i <= 25; ++i) {
        // The pad grows about its centre at y = -0.5: with a scale of 1.5 its half height is 0.75
        // and its top at 0.25. Each step lifts the top by 0.01, little enough for the ball to stay
        // in contact.
        pad->GetTransform().SetLocalScale({1, 1.0f + 0.02f * float(i), 1});
        world.Step(kStep);
    }
    Steps(20);
    // The pad's top rose from 0 to 0.25.
    EXPECT_NEAR(ball->GetTransform().Position().y, 0.75f, 0.03f);
    // If resizing had removed the collider and added it anew, the contact would have ended and
    // begun again, and these counts would show it.
    EXPECT_EQ(recorder->enters, 1);
    EXPECT_EQ(recorder->exits, 0);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1.5f, 5, 1.5f}, Vec3::down, hit));
    EXPECT_NEAR(hit.point.y, 0.25f, 1e-3f);
}

// Suds that grow and turn over many steps with nothing in the world to meet them (their pushes
// wait) are where they are now for the first query, and for a body that arrives later.
TEST_F(PhysicsComponentsTest, StaticsGrownWhileNothingCanMeetThemReachQueriesAndLaterBodies) {
    GameObject* target = Make("Target", {0, 0, 0});
    SphereCollider* sud = Sphere("Sud", {2, 0, 0}, 0.5f, &target->GetTransform(), 8);
    // Starts at zero size, so the test also covers a collider growing out of nothing.
    sud->GetTransform().SetLocalScale(Vector3(0.0f));
    Steps(2);
    for (int i = 1; i <= 20; ++i) {
        sud->GetTransform().SetLocalScale(Vector3(0.1f * float(i)));  // to a radius of 1
        target->GetTransform().SetRotation(Quat::Euler(0, 4.5f * float(i), 0));
        world.Step(kStep);
    }
    // Twenty turns of 4.5 degrees: a quarter turn takes the sud to (0, 0, -2).
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, -2}, Vec3::down, hit, 100.0f, 1 << 8));
    EXPECT_EQ(hit.collider.Get(), static_cast<Collider*>(sud));
    // The last scale is 2, which makes the radius 0.5 * 2 = 1 and puts the top at y = 1.
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);

    // More growth with no query, then a body: the step it joins meets the sud at its new size.
    sud->GetTransform().SetLocalScale(Vector3(3.0f));  // radius 1.5
    Steps(3);
    // Dropped exactly above the sud's centre, so the ball settles on its top instead of rolling
    // off. It rests at 1.5 + 0.25 = 1.75; a sud still at its former radius of 1 would give 1.25.
    GameObject* ball = Make("Ball", {0, 3, -2});
    ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
    ball->AddComponent<Rigidbody>();
    auto* recorder = ball->AddComponent<PhysicsRecorder>();
    Steps(60);
    EXPECT_EQ(recorder->enters, 1);
    EXPECT_NEAR(ball->GetTransform().Position().y, 1.75f, 0.05f);
}

// A flying sud that touches the object sticks to it: it moves to the closest point of the
// collider it hit, goes under the object and loses its body; from then on it turns with the
// object and rays find it there.
class StickyTestSud : public Component {
    ENG_OBJECT_TYPE(StickyTestSud)
public:
    Transform* sudsParent = nullptr;
    int stuck = 0;
    void OnCollisionEnter(const Collision& c) override {
        // The counter makes sticking happen once: the body is still there until the end of the
        // frame, so another contact could come in after the first.
        if (!c.gameObject->CompareTag("Target") || stuck > 0) return;
        ++stuck;
        GetTransform().SetPosition(c.collider->ClosestPoint(c.GetContact(0).point));
        // Keeps the world pose. The new parent sits under a target scaled by 4, and keeping the
        // local pose instead would throw the sud away from the surface and enlarge it. The
        // position is therefore set first.
        GetTransform().SetParent(sudsParent, true);
        // Deferred to the end of the frame, so the body is not taken away in the middle of its own
        // collision callback.
        Destroy(GetComponent<Rigidbody>());
    }
};
}  // namespace
// The unnamed namespace is closed before this line and reopened after it, so the definition stands
// directly in eng, like the recorder's.
ENG_DEFINE_TYPE(StickyTestSud, Component)
namespace {

TEST_F(PhysicsComponentsTest, AFlyingSudSticksToTheTargetAndTurnsWithIt) {
    GameObject* turntable = Make("Turntable", {0, 0, 0});
    GameObject* target = Make("Target", {0, 0, 0}, &turntable->GetTransform());
    target->SetTag("Target");
    auto* shell = target->AddComponent<MeshCollider>();
    shell->SetMeshName("sphere");                         // radius 0.5
    target->GetTransform().SetLocalScale(Vector3(4.0f));  // radius 2
    GameObject* sudsParent = Make("Suds", {0, 0, 0}, &target->GetTransform());

    GameObject* sud = Make("Sud", {0, 0, -6});
    sud->SetLayer(8);
    sud->AddComponent<SphereCollider>()->SetRadius(0.1f);
    auto* body = sud->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    auto* sticky = sud->AddComponent<StickyTestSud>();
    sticky->sudsParent = &sudsParent->GetTransform();
    body->AddForce({0, 0, 400});  // 8 m/s after one step
    // At 8 m/s a step covers 0.16, and the way from z = -6 to the shell at -2.1 takes about 25
    // steps. The rest of the 60 shows that the sud stays where it stuck.
    Steps(60);
    ASSERT_EQ(sticky->stuck, 1);
    EXPECT_EQ(sud->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(sud->GetTransform().Parent(), &sudsParent->GetTransform());
    const Vector3 at = sud->GetTransform().Position();
    EXPECT_NEAR(at.z, -2.0f, 0.05f);  // on the shell's surface, where it touched
    RaycastHit hit;
    // Cast on layer 8 alone, since the shell around the sud would otherwise be able to stop the
    // ray first.
    ASSERT_TRUE(Physics::Raycast(at + Vector3(0, 5, 0), Vec3::down, hit, 100.0f, 1 << 8));
    EXPECT_EQ(hit.gameObject.Get(), sud);
    EXPECT_EQ(hit.rigidbody.Get(), nullptr);
    // Half a turn of the turntable takes it to the other side.
    turntable->GetTransform().SetRotation(Quat::Euler(0, 180, 0));
    // Half a turn about y maps (x, z) to (-x, -z). No step is taken after the turn, so the query
    // itself must see the stuck sud carried along, and its former place must be empty.
    ASSERT_TRUE(Physics::Raycast(Vector3(-at.x, 5, -at.z), Vec3::down, hit, 100.0f, 1 << 8));
    EXPECT_EQ(hit.gameObject.Get(), sud);
    EXPECT_FALSE(Physics::Raycast(at + Vector3(0, 5, 0), Vec3::down, 100.0f, 1 << 8));
}

TEST_F(PhysicsComponentsTest, TriggerStayEveryStepOnBothSides) {
    GameObject* water = Make("Water", {0, 0, 0});
    auto* volume = water->AddComponent<BoxCollider>();
    volume->SetSize({4, 4, 4});
    volume->SetIsTrigger(true);
    auto* waterRecorder = water->AddComponent<PhysicsRecorder>();
    GameObject* sud = Make("Sud", {0, 0, 0});
    sud->AddComponent<SphereCollider>()->SetRadius(0.2f);
    // A kinematic body takes no gravity, so the sud stays in the volume for all ten steps.
    sud->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* sudRecorder = sud->AddComponent<PhysicsRecorder>();
    Steps(10);
    EXPECT_EQ(waterRecorder->triggerEnters, 1);
    // Ten steps make one enter and nine stays, on both sides alike.
    EXPECT_EQ(waterRecorder->triggerStays, 9);
    EXPECT_EQ(sudRecorder->triggerEnters, 1);
    EXPECT_EQ(sudRecorder->triggerStays, 9);
    EXPECT_EQ(waterRecorder->triggerOthers, std::vector<std::string>{"Sud"});
    EXPECT_EQ(sudRecorder->triggerOthers, std::vector<std::string>{"Water"});
    EXPECT_EQ(waterRecorder->enters, 0);  // triggers make no collisions
    sud->GetTransform().SetPosition({10, 0, 0});
    world.Step(kStep);
    EXPECT_EQ(waterRecorder->triggerExits, 1);
    EXPECT_EQ(sudRecorder->triggerExits, 1);
    // The step that reports the exit adds no stay, so the count remains at nine.
    EXPECT_EQ(waterRecorder->triggerStays, 9);
}

TEST_F(PhysicsComponentsTest, DestroyingInsideCollisionEnterIsSafe) {
    struct Case {
        const char* what;
        std::function<void(PhysicsRecorder&)> destroy;
        int floorExits;  // a collider left behind without its body ends its contact with an exit
    };
    // Each case removes a different part of the touching pair while the callback is still running.
    // In the third the ball keeps its collider and turns static, and two statics have no contact,
    // so the floor hears an exit.
    const std::vector<Case> cases = {
        {"its own object, at the end of the frame", [](PhysicsRecorder& r) { Destroy(&r.GetGameObject()); }, 0},
        {"its collider at once", [](PhysicsRecorder& r) { DestroyImmediate(r.GetComponent<Collider>()); }, 0},
        {"its body at once", [](PhysicsRecorder& r) { DestroyImmediate(r.GetComponent<Rigidbody>()); }, 1},
        {"the other object's collider at once",
         [](PhysicsRecorder& r) { DestroyImmediate(r.enterRecords.back().collider.Get()); }, 0},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ten units further along for each case, so nothing from an earlier one can touch the
        // next.
        x += 10;
        GameObject* floor = Make("Floor", {x, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->SetSize({4, 1, 4});
        auto* floorRecorder = floor->AddComponent<PhysicsRecorder>();
        GameObject* ball = Make("Ball", {x, 0.6f, 0});
        ball->AddComponent<SphereCollider>();
        ball->AddComponent<Rigidbody>();
        auto* recorder = ball->AddComponent<PhysicsRecorder>();
        // Becomes null when the ball is destroyed, which the cleanup below uses to tell whether
        // there is still a ball to remove.
        const Ref<GameObject> ballRef = ball;
        int enters = 0;  // counted here: the recorder itself may be gone afterwards
        recorder->onEnter = [&](PhysicsRecorder& self, const Collision&) {
            ++enters;
            c.destroy(self);
        };
        Steps(30);
        EXPECT_EQ(enters, 1);
        // Zero is allowed as well: if the ball's side is told first and destroys part of the pair,
        // the floor may not hear of the contact.
        EXPECT_LE(floorRecorder->enters, 1);
        EXPECT_EQ(floorRecorder->exits, c.floorExits);  // removed colliders end their pairs silently
        world.Destroy(floor);
        if (GameObject* still = ballRef.Get()) world.Destroy(still);
        world.Step(0.0f);
    }
    // After all cases the simulation must be empty; a collider or body left over here would belong
    // to a component that no longer exists.
    EXPECT_EQ(physics.ColliderCount(), 0u);
    EXPECT_EQ(physics.BodyCount(), 0u);
}

TEST_F(PhysicsComponentsTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
    BoxCollider* ground = Ground();
    auto* groundRecorder = ground->GetGameObject().AddComponent<PhysicsRecorder>();
    GameObject* ball = Make("Ball", {0, 0.6f, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    auto* thrower = ball->AddComponent<PhysicsRecorder>();
    // A second recorder on the same object, added after the throwing one: the exception must not
    // stop its callbacks, nor those of the ground.
    auto* second = ball->AddComponent<PhysicsRecorder>();
    thrower->onEnter = [](PhysicsRecorder&, const Collision&) { throw std::runtime_error("splash"); };
    LogCapture log;
    Steps(10);
    // The log has to name both the object and the exception's text, so that the faulty component
    // can be found.
    EXPECT_TRUE(log.Contains("Ball"));
    EXPECT_TRUE(log.Contains("splash"));
    // The count goes up before the reaction throws, so it reads 1. The contact is not delivered
    // again because of the exception.
    EXPECT_EQ(thrower->enters, 1);
    EXPECT_EQ(second->enters, 1);
    EXPECT_EQ(groundRecorder->enters, 1);
    EXPECT_GT(second->stays, 0);
}

TEST_F(PhysicsComponentsTest, ComponentsOutlivingTheirSystemLeavePhysics) {
    World other;
    auto system = std::make_unique<PhysicsSystem>();
    other.AddSystem(system.get());
    GameObject* o = other.CreateGameObject("Ball");
    auto* sphere = o->AddComponent<SphereCollider>();
    auto* body = o->AddComponent<Rigidbody>();
    ASSERT_TRUE(sphere->InPhysics() && body->InPhysics());
    // The system leaves the world before it is freed, since the world was given a plain pointer to
    // it. Its components stay behind in a world that goes on living.
    other.RemoveSystem(system.get());
    system.reset();
    EXPECT_FALSE(sphere->InPhysics());
    EXPECT_FALSE(body->InPhysics());
    EXPECT_EQ(sphere->AttachedRigidbody(), nullptr);
    // Still usable as plain components; their transforms no longer report to the gone system.
    body->SetVelocity({1, 0, 0});
    // Without a simulation the body keeps the velocity in the component itself and gives it back
    // unchanged.
    EXPECT_EQ(body->Velocity(), Vector3(1, 0, 0));
    o->GetTransform().SetPosition({1, 2, 3});
    o->SetLayer(3);
    sphere->SetEnabled(false);
    o->SetActive(false);
    // Makes the fixture's world current again before the second one is destroyed at the end of the
    // test.
    World::SetCurrent(&world);
}

TEST_F(PhysicsComponentsTest, IgnoredLayersNeitherCollideNorReport) {
    BoxCollider* ground = Ground();
    ground->GetGameObject().SetLayer(10);
    GameObject* ball = Make("Ball", {0, 1, 0});
    ball->SetLayer(11);
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    auto* recorder = ball->AddComponent<PhysicsRecorder>();
    Physics::IgnoreLayerCollision(10, 11);
    // Set as (10, 11) and read as (11, 10): the rule holds for the pair, whichever layer is named
    // first.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(11, 10));
    Steps(50);
    EXPECT_EQ(recorder->enters, 0);
    // One second of free fall takes the ball from 1 to about -4, well below the ground it would
    // otherwise rest on.
    EXPECT_LT(ball->GetTransform().Position().y, -1.0f);
    Physics::IgnoreLayerCollision(10, 11, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(10, 11));
    ball->GetTransform().SetPosition({0, 1, 0});
    Steps(50);
    // The same ball on the same layers now collides, which shows that the ignore rule alone had
    // kept them apart.
    EXPECT_EQ(recorder->enters, 1);
}

TEST_F(PhysicsComponentsTest, ComponentsEnabledBeforeTheSystemJoinOnFirstUse) {
    World other;
    GameObject* o = other.CreateGameObject("Early");
    o->AddComponent<SphereCollider>();
    PhysicsSystem late;
    other.AddSystem(&late);
    // Adding the system does not register what is already there. The count changes once the system
    // is asked for as the current one, which is the point where the early components join.
    EXPECT_EQ(late.ColliderCount(), 0u);
    World::SetCurrent(&other);
    EXPECT_EQ(PhysicsSystem::Current(), &late);
    EXPECT_EQ(late.ColliderCount(), 1u);
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, Vec3::down));
    // The system was declared after the world and is destroyed before it, so it has to be taken
    // out first.
    other.RemoveSystem(&late);
    World::SetCurrent(&world);
}

// --- meshes ----------------------------------------------------------------------------------

TEST_F(PhysicsComponentsTest, MeshColliderFromAPrimitiveIsHitWithTheFaceNormal) {
    GameObject* o = Make("Crate", {0, 0, 0});
    auto* mesh = o->AddComponent<MeshCollider>();
    mesh->SetMeshName("box");  // unit cube
    ASSERT_NE(mesh->SharedMesh(), nullptr);
    struct Case {
        Quaternion rotation;
        Vector3 scale;
        Vector3 origin, direction;
        Vector3 normal;
        float distance;
    };
    // In the second case the box is 4 wide, so its right face is at x = 2 and the ray from 5
    // travels 3. In the third the edge is at sqrt(0.5) = 0.707 and the face falls by one for each
    // unit of x: at 0.2 its height is 0.507 and the distance 4.493.
    const Case cases[] = {
        {Quat::Identity(), {1, 1, 1}, {0, 5, 0}, Vec3::down, Vec3::up, 4.5f},
        {Quat::Identity(), {4, 1, 1}, {5, 0, 0}, Vec3::left, Vec3::right, 3.0f},
        // Turned 45 degrees about z: a ray straight down meets the edge of two slanted faces;
        // one a little off the edge meets the face whose normal leans towards +x.
        {Quat::Euler(0, 0, 45),
         {1, 1, 1},
         {0.2f, 5, 0},
         Vec3::down,
         Vec3::Normalized({1, 1, 0}),
         5.0f - (std::sqrt(0.5f) - 0.2f)},
    };
    for (const Case& c : cases) {
        // Rotation and scale are both replaced for each case, so the cases do not depend on their
        // order.
        o->GetTransform().SetRotation(c.rotation);
        o->GetTransform().SetLocalScale(c.scale);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit));
        EXPECT_EQ(hit.collider.Get(), mesh);
        ExpectNear(hit.normal, c.normal, 1e-3f);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    }
    // Convex hull of a sphere mesh on a dynamic body lands on the ground.
    Ground();
    GameObject* rock = Make("Rock", {5, 2, 0});
    auto* hull = rock->AddComponent<MeshCollider>();
    hull->SetMeshName("Sphere");
    // Made convex before the body is added: the mesh then takes part as a hull, which a moving
    // body can use.
    hull->SetConvex(true);
    rock->AddComponent<Rigidbody>();
    Steps(100);
    EXPECT_NEAR(rock->GetTransform().Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsComponentsTest, MeshColliderLoadsObjFilesInsideTheResourceRootOnly) {
    namespace fs = std::filesystem;
    // The content root is shared by the whole process, so the old one is kept and put back at the
    // end.
    const fs::path previous = Resources::ContentRoot();
    const fs::path dir =
        fs::temp_directory_path() /
        ("lather-physics-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir / "Resources" / "Meshes");
    {
        // Written in a block of its own so that both streams are closed, and their contents on
        // disk, before the mesh is loaded.
        std::ofstream obj(dir / "Resources" / "Meshes" / "Ramp.obj");
        // A flat square of two triangles at y = 0. The corner order 1, 3, 2 makes the normal point
        // up, which the check below expects; the object's height puts the surface at y = 1.
        obj << "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nf 1 3 2\nf 1 4 3\n";
        std::ofstream outside(dir / "Outside.obj");
        // A valid mesh that does exist, one level above the resource root. Loading it must
        // therefore fail because of where it lies and not because it is absent.
        outside << "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n";
    }
    Resources::SetContentRoot(dir);
    GameObject* o = Make("Ramp", {0, 1, 0});
    auto* mesh = o->AddComponent<MeshCollider>();
    mesh->SetMeshName("Meshes/Ramp");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.5f, 5, 0.5f}, Vec3::down, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
    ExpectNear(hit.normal, Vec3::up, 1e-4f);

    // Three ways to fail: a path that climbs out of the root, an absolute path, and a name inside
    // the root with no file. Each must return null and give a reason.
    for (const char* bad : {"../Outside", "/etc/passwd", "Meshes/Missing"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_EQ(MeshCollider::LoadMesh(bad, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    {
        LogCapture log;
        mesh->SetMeshName("../Outside");
        EXPECT_TRUE(log.Contains("refused mesh path"));
    }
    // A refused name does not leave the former mesh in place: the collider that was hit above is
    // now missed.
    EXPECT_FALSE(Physics::Raycast({0.5f, 5, 0.5f}, Vec3::down));
    Resources::SetContentRoot(previous);
    fs::remove_all(dir);
}

// --- content ---------------------------------------------------------------------------------

TEST_F(PhysicsComponentsTest, TemplatesAuthorColliderAndBodyFields) {
    namespace fs = std::filesystem;
    const fs::path previous = Resources::ContentRoot();
    const fs::path dir =
        fs::temp_directory_path() /
        ("lather-physics-t-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir / "Resources" / "Prefabs");
    {
        std::ofstream f(dir / "Resources" / "Prefabs" / "Sud.json");
        // Layer, enabled flag and component fields all come from the text, and the types span
        // three components on one object. The capsule is written as disabled to check that it
        // stays out of physics from the start.
        f << R"({"template": {"name": "Sud", "layer": 8, "components": [
              {"type": "SphereCollider", "fields": {"radius": 0.75, "center": [0, 1, 0], "isTrigger": false}},
              {"type": "Rigidbody", "fields": {"mass": 3, "isKinematic": true, "useGravity": false,
                                               "drag": 0.5, "constraints": 112}},
              {"type": "CapsuleCollider", "enabled": false, "fields": {"height": 3, "direction": 2}}]}})";
    }
    Resources::SetContentRoot(dir);
    GameObject* sud = Instantiate("Prefabs/Sud");
    ASSERT_NE(sud, nullptr);
    auto* sphere = sud->GetComponent<SphereCollider>();
    auto* body = sud->GetComponent<Rigidbody>();
    auto* capsule = sud->GetComponent<CapsuleCollider>();
    ASSERT_TRUE(sphere && body && capsule);
    EXPECT_FLOAT_EQ(sphere->Radius(), 0.75f);
    EXPECT_FLOAT_EQ(body->Mass(), 3.0f);
    EXPECT_TRUE(body->IsKinematic());
    // The template stores the constraints as a plain number; 112 has to arrive as the
    // freeze-rotation set.
    EXPECT_EQ(body->Constraints(), RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(capsule->Direction(), 2);
    EXPECT_FALSE(capsule->InPhysics());
    EXPECT_EQ(sphere->AttachedRigidbody(), body);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vec3::down, hit, 100.0f, 1 << 8));
    // The authored centre is one unit up and the radius 0.75, so the top is at 1.75. The hit on
    // layer 8 confirms that the layer was taken over too.
    EXPECT_NEAR(hit.point.y, 1.75f, 1e-3f);
    Steps(5);
    ExpectNear(sud->GetTransform().Position(), {0, 0, 0}, 1e-6f);  // kinematic: stays
    Resources::SetContentRoot(previous);
    fs::remove_all(dir);
}

// --- ropes -----------------------------------------------------------------------------------

TEST_F(PhysicsComponentsTest, RopeLengthFollowsTheCursorAndResetRestoresIt) {
    GameObject* start = Make("Reel", {0, 5, 0});
    GameObject* end = Make("Nozzle", {4, 5, 0});
    GameObject* line = Make("Line", {0, 0, 0});
    auto* rope = line->AddComponent<Rope>();
    rope->SetStartAnchor(&start->GetTransform());
    rope->SetEndAnchor(&end->GetTransform());
    rope->SetSegmentCount(8);
    rope->SetEnabled(false);  // segments take effect when the rope is made
    rope->SetEnabled(true);
    ASSERT_TRUE(rope->InPhysics());
    // With no length given, the rope is made as long as the gap between its anchors, which is 4.
    // Eight segments have nine points, both ends included.
    EXPECT_NEAR(rope->RestLength(), 4.0f, 1e-4f);
    EXPECT_NEAR(rope->CalculatedLength(), 4.0f, 1e-3f);
    EXPECT_EQ(rope->Points().size(), 9u);

    auto* cursor = line->AddComponent<RopeCursor>();
    cursor->ChangeCursorPosition(1.0f);
    cursor->ChangeLength(6.0f);
    EXPECT_NEAR(rope->RestLength(), 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rope->Cursor(), 1.0f);
    Steps(50);
    // Slack rope sags between the anchors, which stay put.
    const std::vector<Vector3> points = rope->Points();
    ExpectNear(points.front(), {0, 5, 0}, 1e-4f);
    ExpectNear(points.back(), {4, 5, 0}, 1e-4f);
    // Point 4 is the middle of nine and the place where slack shows most: 6 units of rope across a
    // gap of 4 must hang clearly below the anchors at y = 5.
    EXPECT_LT(points[4].y, 4.5f);
    EXPECT_GT(rope->CalculatedLength(), 4.5f);
    // Shorter than the gap: the rope is stretched.
    rope->ChangeLength(2.0f);
    EXPECT_NEAR(rope->RestLength(), 2.0f, 1e-3f);
    Steps(20);
    // The anchors stay 4 apart while the rest length is 2, so the measured length is about twice
    // the rest length. Shortening the rope must not pull the anchors in.
    EXPECT_GT(rope->CalculatedLength() / rope->RestLength(), 1.5f);
    // Anchors are followed.
    end->GetTransform().SetPosition({4, 2, 0});
    Steps(1);
    ExpectNear(rope->Points().back(), {4, 2, 0}, 1e-4f);

    rope->Reset();
    // Reset goes back to the rope as it was made and not to the present anchors: the end is at (4,
    // 2, 0) by now, a gap of 5, yet the length is 4 again and the middle point lies at (2, 5, 0).
    EXPECT_NEAR(rope->RestLength(), 4.0f, 1e-4f);
    ExpectNear(rope->Points()[4], {2, 5, 0}, 1e-4f);

    // Frozen, it keeps its shape whatever the anchors do.
    Steps(5);
    rope->Freeze(true);
    const std::vector<Vector3> frozen = rope->Points();
    end->GetTransform().SetPosition({8, 0, 0});
    Steps(10);
    // Compared exactly, because a frozen rope must not move at all, even though one anchor has
    // been taken far away.
    EXPECT_EQ(rope->Points(), frozen);
    rope->Freeze(false);
    Steps(1);
    // After unfreezing, a single step is enough to bring the end back to its anchor.
    ExpectNear(rope->Points().back(), {8, 0, 0}, 1e-4f);
}

TEST_F(PhysicsComponentsTest, RopeWithoutAnEndAnchorHangsFromItsStart) {
    GameObject* hook = Make("Hook", {0, 3, 0});
    auto* rope = hook->AddComponent<Rope>();
    // Taken out of physics first, because the segment count and the starting length are read when
    // the rope is made. No start anchor is set, so the rope hangs from its own object.
    rope->SetEnabled(false);
    rope->SetSegmentCount(6);
    rope->ChangeLength(2.0f);  // before it exists: the rest length it is made with
    rope->SetEnabled(true);
    EXPECT_NEAR(rope->RestLength(), 2.0f, 1e-4f);
    hook->GetTransform().SetPosition({1, 3, 0});
    Steps(60);
    const std::vector<Vector3> points = rope->Points();
    ASSERT_EQ(points.size(), 7u);
    ExpectNear(points.front(), {1, 3, 0}, 1e-4f);
    // The free end swings below the moved start, on a rope no longer than its rest length.
    EXPECT_LT(points.back().y, 2.0f);
    EXPECT_LE(Vec3::Distance(points.front(), points.back()), 2.0f + 0.05f);
    EXPECT_GT(points.back().x, 0.0f);
    rope->SetEnabled(false);
    EXPECT_FALSE(rope->InPhysics());
    // The points belong to the simulated rope and go away with it, so callers must expect an empty
    // list while the rope is disabled.
    EXPECT_TRUE(rope->Points().empty());
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST_F(PhysicsComponentsTest, UnloadingTheSceneAtOnceLeavesPhysicsClean) {
    // Scene changes free objects immediately; the next step and query must not see them.
    GameObject* table = Make("Table", {0, 0, 0});
    // Far below the table, so parked suds could not be hit by the test's rays even if they were
    // still active by mistake.
    GameObject* park = Make("Park", {0, -20, 0});
    for (int i = 0; i < kSuds; ++i) Sphere("Sud", {float(i), 1, 0}, 0.2f, &table->GetTransform());
    // Idle pooled suds: parked inactive under another parent.
    for (int i = 0; i < kSuds; ++i) {
        SphereCollider* idle = Sphere("Idle", {float(i), -20, 0}, 0.2f, &table->GetTransform());
        // Reparented and then deactivated with no query between, so colliders leave physics with a
        // change of parent still fresh. Unloading has to cope with these as well as with the
        // active ones.
        idle->GetTransform().SetParent(&park->GetTransform(), true);
        idle->GetGameObject().SetActive(false);
    }
    Ground();
    Steps(2);
    EXPECT_EQ(HitName({0, 5, 0}, {0, -1, 0}), "Sud");
    world.UnloadSceneObjects();
    Steps(2);
    // The ground is a scene object too and lay under this ray, so an empty result shows that the
    // suds and the ground have both gone.
    EXPECT_EQ(HitName({0, 5, 0}, {0, -1, 0}), "");
    Sphere("Fresh", {0, 1, 0}, 0.5f);
    Steps(1);
    // The system must still work after the unload: a new sphere in the place of the old ones is
    // registered and found.
    EXPECT_EQ(HitName({0, 5, 0}, {0, -1, 0}), "Fresh");
}

}  // namespace
}  // namespace eng
