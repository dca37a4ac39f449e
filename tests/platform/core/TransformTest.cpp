/*
 * Checks the transform hierarchy, the rotation helpers and the approximate float comparison
 * against values worked out by hand. The fixture supplies two root objects, which the tests link,
 * move, turn and scale before comparing world and local results within a tolerance. The
 * expectations fix the conventions that other code depends on: angles in degrees, forward along
 * +z, right along +x, up along +y, and a parent's scale applied before its rotation and position.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace {

using eng::Vector3;
using eng::Quat::Euler;

// Compares each component on its own with an absolute tolerance, so a failure shows which axis is
// off.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct TransformTest : ::testing::Test {
    eng::World world;
    eng::GameObject* parent = world.CreateGameObject("Parent");
    eng::GameObject* child = world.CreateGameObject("Child");
};

TEST_F(TransformTest, SetParentKeepsWorldOrLocal) {
    parent->GetTransform().SetPosition({10, 0, 0});
    parent->GetTransform().SetRotation(Euler(0, 90, 0));
    parent->GetTransform().SetLocalScale({2, 2, 2});
    child->GetTransform().SetPosition({0, 0, 5});

    // Keeping the world placement means rewriting the local one: under a parent scaled by 2, a
    // world scale of 1 needs a local scale of 0.5.
    child->GetTransform().SetParent(&parent->GetTransform(), true);
    ExpectNear(child->GetTransform().Position(), {0, 0, 5});
    ExpectNear(child->GetTransform().LossyScale(), {1, 1, 1});

    // Detaching makes the child a root again, so the local position set next does not depend on
    // the parent.
    child->GetTransform().SetParent(nullptr, true);
    child->GetTransform().SetLocalPosition({1, 0, 0});
    child->GetTransform().SetParent(&parent->GetTransform(), false);
    ExpectNear(child->GetTransform().LocalPosition(), {1, 0, 0});
    // Parent rotated 90° about y maps local +x to world -z, scaled by 2.
    ExpectNear(child->GetTransform().Position(), {10, 0, -2});
}

TEST_F(TransformTest, SiblingOrder) {
    eng::GameObject* b = world.CreateGameObject("B", &parent->GetTransform());
    eng::GameObject* c = world.CreateGameObject("C", &parent->GetTransform());
    // Joins after B and C, so the order starts as B, C, Child; the moves below turn it into C,
    // Child, B and then Child, C, B.
    child->GetTransform().SetParent(&parent->GetTransform());
    eng::Transform& p = parent->GetTransform();
    ASSERT_EQ(p.ChildCount(), 3);
    EXPECT_EQ(p.GetChild(0), &b->GetTransform());
    EXPECT_EQ(p.GetChild(2), &child->GetTransform());
    b->GetTransform().SetAsLastSibling();
    EXPECT_EQ(p.GetChild(0), &c->GetTransform());
    EXPECT_EQ(b->GetTransform().GetSiblingIndex(), 2);
    child->GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(p.GetChild(0), &child->GetTransform());
    EXPECT_EQ(p.GetChild(99), nullptr);
    EXPECT_EQ(p.Find("C"), &c->GetTransform());
}

TEST_F(TransformTest, ReparentingUnderOwnDescendantIsRefused) {
    child->GetTransform().SetParent(&parent->GetTransform());
    // Accepting this would close a loop in the hierarchy. The refused call leaves both existing
    // links as they were.
    parent->GetTransform().SetParent(&child->GetTransform());
    EXPECT_EQ(parent->GetTransform().Parent(), nullptr);
    EXPECT_EQ(child->GetTransform().Parent(), &parent->GetTransform());
}

TEST_F(TransformTest, PointAndDirectionConversionsInvert) {
    // Attached while the parent is still at its defaults, so the child keeps no rotation or scale
    // of its own to offset the parent's later ones.
    child->GetTransform().SetParent(&parent->GetTransform());
    parent->GetTransform().SetPositionAndRotation({1, 2, 3}, Euler(30, 45, 60));
    parent->GetTransform().SetLocalScale({1, 2, 3});
    eng::Transform& t = child->GetTransform();
    t.SetLocalPosition({0.5f, -1, 2});
    Vector3 p{3, -4, 5};
    // TransformPoint first adds the child's offset to give (3.5, -5, 7), then scales to (3.5, -10,
    // 21), then applies the parent's rotation and position; the inverse has to undo these in
    // reverse.
    ExpectNear(t.InverseTransformPoint(t.TransformPoint(p)), p);
    ExpectNear(t.InverseTransformDirection(t.TransformDirection(p)), p);
    // The parent's z scale of 3 would give length 3 here, so this shows that directions ignore
    // scale.
    EXPECT_NEAR(glm::length(t.TransformDirection({0, 0, 1})), 1.0f, 1e-5f);
    ExpectNear(t.InverseTransformVector(t.TransformVector(p)), p);
}

TEST_F(TransformTest, AxesLookAtAndRotate) {
    eng::Transform& t = child->GetTransform();
    t.SetRotation(Euler(0, 90, 0));
    ExpectNear(t.Forward(), {1, 0, 0});
    ExpectNear(t.Right(), {0, 0, -1});
    ExpectNear(t.Up(), {0, 1, 0});

    t.SetPosition({0, 0, 0});
    t.LookAt(Vector3(0, 10, 10), {0, 1, 0});
    ExpectNear(t.Forward(), glm::normalize(Vector3(0, 1, 1)));
    // An upside-down result would have the same forward axis, so the up axis is checked as well.
    EXPECT_GT(t.Up().y, 0.0f);

    // Rotate adds to the current rotation, so the earlier LookAt has to be cleared first.
    t.SetRotation(eng::Quat::Identity());
    t.Rotate({0, 1, 0}, 90.0f);
    ExpectNear(t.Forward(), {1, 0, 0});
    t.SetPosition({1, 0, 0});
    t.RotateAround({0, 0, 0}, {0, 1, 0}, 180.0f);
    ExpectNear(t.Position(), {-1, 0, 0});
}

TEST(Rotation, EulerOrderIsZThenXThenY) {
    // Rotating (1,0,0) by z=90 gives (0,1,0); then x=90 gives (0,0,1); then y=90 gives (1,0,0).
    ExpectNear(Euler(90, 90, 90) * Vector3(1, 0, 0), {1, 0, 0});
    ExpectNear(Euler(0, 0, 90) * Vector3(1, 0, 0), {0, 1, 0});
    // Tells the order apart: x before z would leave (1,0,0) unchanged at first and end at (0,1,0).
    ExpectNear(Euler(90, 0, 90) * Vector3(1, 0, 0), {0, 0, 1});
}

TEST(Rotation, EulerAnglesRoundTrip) {
    const Vector3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 180}, {45, 0, 300}};
    for (const Vector3& e : cases) {
        eng::Quaternion q = Euler(e);
        // Compares rotations rather than angles, since different angle triples can describe the
        // same rotation, such as 350 and -10 about x.
        eng::Quaternion back = Euler(eng::Quat::EulerAngles(q));
        EXPECT_LT(eng::Quat::Angle(q, back), 0.01f) << e.x << "," << e.y << "," << e.z;
    }
    ExpectNear(eng::Quat::EulerAngles(Euler(10, 20, 30)), {10, 20, 30}, 1e-3f);
}

TEST(Rotation, InterpolationIsNormalisedAndShortest) {
    eng::Quaternion a = Euler(0, 0, 0), b = Euler(0, 90, 0);
    eng::Quaternion mid = eng::Quat::Slerp(a, b, 0.5f);
    EXPECT_NEAR(eng::Quat::Angle(a, mid), 45.0f, 1e-3f);
    // Blending the components alone would give a length of about 0.94, so this fails if Lerp stops
    // normalising.
    EXPECT_NEAR(glm::length(eng::Quat::Lerp(a, b, 0.3f)), 1.0f, 1e-6f);
    // -b is the same rotation; interpolation must take the short way either way.
    EXPECT_NEAR(eng::Quat::Angle(a, eng::Quat::Slerp(a, -b, 0.5f)), 45.0f, 1e-3f);
    EXPECT_NEAR(eng::Quat::Angle(a, eng::Quat::Slerp(a, b, 2.0f)), 90.0f, 1e-3f);  // clamped
}

TEST(Floats, ApproximatelyUsesRelativeMillionth) {
    struct Case {
        float a, b;
        bool equal;
    } cases[] = {
        {1.0f, 1.0f + 5e-7f, true}, {1.0f, 1.0f + 2e-6f, false}, {1000.0f, 1000.0005f, true},
        {1000.0f, 1000.01f, false}, {0.0f, 0.0f, true},          {0.0f, 1e-45f, true},
        {0.0f, 1e-30f, false},      {0.0f, 1e-6f, false},
    };
    // The limit scales with the larger value: at 1000 it is about 0.001, so a gap of 0.0005 passes
    // and 0.01 fails. Near zero that limit all but vanishes, and only a tiny absolute floor lets
    // 1e-45 equal 0 while 1e-30 does not.
    for (const Case& c : cases) EXPECT_EQ(eng::Mathf::Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

}  // namespace
