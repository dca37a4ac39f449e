/*
 * Exercises PLGameplay::Pool, which keeps inactive copies of a template object and hands them out
 * on request. The fixture builds a detached template carrying a PoolProbe, a pool root and a
 * target, all at different positions so that local and world placement can be told apart. The
 * tests follow elements through fill, hand-out, return, growth and clearing, and read the probe's
 * counters to see how often an element was enabled or disabled. Pools are built with a flag that
 * decides whether they may create more elements once the idle ones run out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pool/Pool.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/content/Reflection.h"
#include "platform/core/Engine.h"

namespace {

// A pooled element that counts its lifecycle calls.
class PoolProbe : public eng::Component {
    ENG_OBJECT_TYPE(PoolProbe)
public:
    // Only m_value is registered, and it is the value the tests expect copies to take over from
    // the template.
    static void Reflect(eng::TypeBuilder<PoolProbe>& t) { t.Field("m_value", &PoolProbe::m_value); }
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    int m_value = 0;
    int awakes = 0;
    int enables = 0;
    int disables = 0;
};

// A component that no pooled object carries, used to ask a pool for the wrong type.
class OtherProbe : public eng::Component {
    ENG_OBJECT_TYPE(OtherProbe)
};

}  // namespace

ENG_DEFINE_TYPE(PoolProbe, eng::Component)
ENG_DEFINE_TYPE(OtherProbe, eng::Component)

namespace {

using eng::Vector3;

// Moving between parents converts between local and world coordinates in floats, so positions are
// compared by distance and not for equality.
bool Near(const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-4f; }

class PoolTest : public ::testing::Test {
protected:
    PoolTest() {
        PLCore::ResetAllSingletonsForTests();
        eng::World::SetCurrent(&world);
        // The template is a prototype outside the world, as a loaded template's is.
        prototype = eng::GameObject::CreateDetached("Sud");
        probe = prototype->AddComponent<PoolProbe>();
        // Differs from the default of 0, so a copy holding 7 must have received it from the
        // template.
        probe->m_value = 7;
        prototype->GetTransform().SetLocalPosition({1, 2, 3});
        poolRoot = world.CreateGameObject("SudsPool");
        // With the root at x = 10, a copy at local (1, 2, 3) stands at world (11, 2, 3), so mixing
        // up the two spaces shows in the results.
        poolRoot->GetTransform().SetPosition({10, 0, 0});
        target = world.CreateGameObject("Target");
        target->GetTransform().SetPosition({0, 5, 0});
    }
    // The body runs before the members are destroyed, so the current-world pointer is reset while
    // world still exists.
    ~PoolTest() override { eng::World::SetCurrent(nullptr); }

    eng::Transform* PoolParent() const { return &poolRoot->GetTransform(); }

    // Declared before prototype and so destroyed after it, since members are destroyed in reverse
    // order.
    eng::World world;
    std::unique_ptr<eng::GameObject> prototype;
    // Points into prototype, which owns the component; it is the template passed to most pools
    // here.
    PoolProbe* probe = nullptr;
    eng::GameObject* poolRoot = nullptr;
    eng::GameObject* target = nullptr;
};

TEST_F(PoolTest, FillMakesIdleCopiesUnderTheDefaultParent) {
    PLGameplay::Pool pool(false, probe, 3, PoolParent());
    ASSERT_EQ(pool.IdleCount(), 3u);
    ASSERT_EQ(poolRoot->GetTransform().ChildCount(), 3);
    for (int i = 0; i < 3; ++i) {
        eng::GameObject& copy = poolRoot->GetTransform().GetChild(i)->GetGameObject();
        EXPECT_EQ(copy.Name(), "Sud");
        EXPECT_FALSE(copy.ActiveSelf());
        // Local values are kept when parented, so the copy sits at the parent plus (1, 2, 3).
        EXPECT_TRUE(Near(copy.GetTransform().LocalPosition(), {1, 2, 3}));
        PoolProbe* element = copy.GetComponent<PoolProbe>();
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->m_value, 7);
        // The fill leaves a copy enabled once and disabled once. Later tests count on from there,
        // so the first hand-out brings enables to 2.
        EXPECT_EQ(element->enables, 1);
        EXPECT_EQ(element->disables, 1);
    }
}

// A size of zero or below creates no copies. A fixed pool then has nothing to give, while a
// dynamic one creates its first element on demand and hands it out active.
TEST_F(PoolTest, NonPositiveInitialSizeStartsEmpty) {
    for (int size : {0, -1, -50}) {
        PLGameplay::Pool fixed(false, probe, size, PoolParent());
        EXPECT_EQ(fixed.IdleCount(), 0u) << size;
        EXPECT_EQ(fixed.GetElement<PoolProbe>(), nullptr) << size;
    }
    EXPECT_EQ(poolRoot->GetTransform().ChildCount(), 0);
    PLGameplay::Pool dynamic(true, probe, 0, PoolParent());
    PoolProbe* grown = dynamic.GetElement<PoolProbe>();
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(grown->GetGameObject().ActiveInHierarchy());
}

TEST_F(PoolTest, ThirdRequestOnAPoolOfTwo) {
    struct Case {
        bool dynamic;
        bool thirdExpected;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        PLGameplay::Pool pool(c.dynamic, probe, 2, PoolParent());
        // Recorded before any request, because hand-out moves elements away from the pool root.
        // Child order is creation order, which the first two requests must follow.
        std::vector<eng::GameObject*> premade;
        for (int i = 0; i < 2; ++i) premade.push_back(&poolRoot->GetTransform().GetChild(i)->GetGameObject());

        PoolProbe* first = pool.GetElement<PoolProbe>(&target->GetTransform(), true);
        PoolProbe* second = pool.GetElement<PoolProbe>(&target->GetTransform(), true);
        PoolProbe* third = pool.GetElement<PoolProbe>(&target->GetTransform(), true);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(&first->GetGameObject(), premade[0]) << "creation order";
        EXPECT_EQ(&second->GetGameObject(), premade[1]);
        EXPECT_EQ(third != nullptr, c.thirdExpected) << "dynamic " << c.dynamic;
        // Only the dynamic pool gets here. The extra element must be a new copy with the
        // template's name and value, placed under the requested parent like the others.
        if (third) {
            EXPECT_NE(&third->GetGameObject(), premade[0]);
            EXPECT_NE(&third->GetGameObject(), premade[1]);
            EXPECT_EQ(third->GetGameObject().Name(), "Sud");
            EXPECT_EQ(third->m_value, 7);
            EXPECT_EQ(third->GetTransform().Parent(), &target->GetTransform());
            EXPECT_TRUE(third->GetGameObject().ActiveInHierarchy());
            eng::Destroy(&third->GetGameObject());
        }
        eng::Destroy(&first->GetGameObject());
        eng::Destroy(&second->GetGameObject());
        // Lets the destroy calls take effect before the next case. The elements had moved to
        // target, so children 0 and 1 of the root will belong to the next pool.
        world.Step(0.016f);
    }
}

TEST_F(PoolTest, ReturnedElementComesBackActivatedUnderTheNewParent) {
    PLGameplay::Pool pool(false, probe, 1, PoolParent());
    PoolProbe* element = pool.GetElement<PoolProbe>(&target->GetTransform(), false);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->enables, 2);
    // The return keeps the world position, so under the root at x = 10 the local position becomes
    // (-6, 4, 4). The next hand-out keeps that local position under a parent at x = -3, which puts
    // the element at (-9, 4, 4).
    element->GetTransform().SetPosition({4, 4, 4});

    pool.ReturnElement(element);
    EXPECT_EQ(pool.IdleCount(), 1u);
    EXPECT_FALSE(element->GetGameObject().ActiveSelf());
    EXPECT_EQ(element->disables, 2);
    EXPECT_EQ(element->GetTransform().Parent(), PoolParent());
    EXPECT_TRUE(Near(element->GetTransform().Position(), {4, 4, 4})) << "world position kept on return";

    eng::GameObject* other = world.CreateGameObject("Other");
    other->GetTransform().SetPosition({-3, 0, 0});
    PoolProbe* again = pool.GetElement<PoolProbe>(&other->GetTransform(), false);
    ASSERT_EQ(again, element);
    EXPECT_EQ(again->enables, 3) << "OnEnable runs again on each hand-out";
    // Still 1 because the same object is reused and not copied again; only enabling repeats.
    EXPECT_EQ(again->awakes, 1);
    EXPECT_TRUE(again->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(again->GetTransform().Parent(), &other->GetTransform());
    // worldPositionStays false keeps the local position (relative to the pool) under `other`.
    EXPECT_TRUE(Near(again->GetTransform().Position(), Vector3(-3, 0, 0) + Vector3(4 - 10, 4, 4)));
}

TEST_F(PoolTest, NoArgumentRequestKeepsTheWorldTransformUnderTheDefaultParent) {
    PLGameplay::Pool pool(true, probe, 1, PoolParent());
    // Position of the idle copy under the root, (11, 2, 3). A request without arguments must leave
    // it there.
    const Vector3 idleAt = poolRoot->GetTransform().GetChild(0)->Position();
    PoolProbe* element = pool.GetElement<PoolProbe>();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetTransform().Parent(), PoolParent());
    EXPECT_TRUE(Near(element->GetTransform().Position(), idleAt));
    EXPECT_TRUE(element->GetGameObject().ActiveInHierarchy());

    // A null parent means the default parent too.
    PoolProbe* grown = pool.GetElement<PoolProbe>(nullptr, true);
    // The single filled element is already out, so this one was created on demand and must end up
    // under the default parent as well.
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->GetTransform().Parent(), PoolParent());
}

// Elements come back in the order b, c, a and are handed out in that same order. Last-in-first-out
// reuse would give a, c, b.
TEST_F(PoolTest, ReusesTheLeastRecentlyReturnedFirst) {
    PLGameplay::Pool pool(false, probe, 3, PoolParent());
    PoolProbe* a = pool.GetElement<PoolProbe>();
    PoolProbe* b = pool.GetElement<PoolProbe>();
    PoolProbe* c = pool.GetElement<PoolProbe>();
    pool.ReturnElement(b);
    pool.ReturnElement(c);
    pool.ReturnElement(a);
    EXPECT_EQ(pool.GetElement<PoolProbe>(), b);
    EXPECT_EQ(pool.GetElement<PoolProbe>(), c);
    EXPECT_EQ(pool.GetElement<PoolProbe>(), a);
    EXPECT_EQ(pool.GetElement<PoolProbe>(), nullptr);
}

TEST_F(PoolTest, GrowsPastItsFillAndKeepsOrderAcrossTheRing) {
    PLGameplay::Pool pool(true, probe, 2, PoolParent());
    std::vector<PoolProbe*> out;
    // The fill covers the first two requests; the other 18 create new elements. Returning all 20
    // makes the idle list hold ten times its initial size.
    for (int i = 0; i < 20; ++i) out.push_back(pool.GetElement<PoolProbe>());
    for (PoolProbe* e : out) ASSERT_NE(e, nullptr);
    for (PoolProbe* e : out) pool.ReturnElement(e);
    EXPECT_EQ(pool.IdleCount(), 20u);
    // Each step takes the front element and returns it to the back, so 20 steps restore the
    // starting order. Three rounds make 60 steps, enough to show an ordering mistake when
    // positions in the storage wrap around.
    for (int round = 0; round < 3; ++round) {
        for (PoolProbe* expected : out) {
            PoolProbe* got = pool.GetElement<PoolProbe>();
            ASSERT_EQ(got, expected);
            pool.ReturnElement(got);
        }
    }
}

TEST_F(PoolTest, IdleElementDestroyedElsewhereIsSkipped) {
    PLGameplay::Pool pool(false, probe, 2, PoolParent());
    eng::GameObject* first = &poolRoot->GetTransform().GetChild(0)->GetGameObject();
    eng::GameObject* second = &poolRoot->GetTransform().GetChild(1)->GetGameObject();
    eng::Destroy(first);
    // After this step the object is gone, while the pool was never told and may still hold an
    // entry for it.
    world.Step(0.016f);
    PoolProbe* element = pool.GetElement<PoolProbe>();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(&element->GetGameObject(), second);
    // The destroyed element is passed over and not replaced: a fixed pool of two that lost one
    // yields a single element.
    EXPECT_EQ(pool.GetElement<PoolProbe>(), nullptr);
}

// A failed request must not use up the element. It stays idle, and a request for the right type
// still gets it.
TEST_F(PoolTest, RequestForAnotherTypeYieldsNoneAndKeepsTheElementIdle) {
    PLGameplay::Pool pool(false, probe, 1, PoolParent());
    EXPECT_EQ(pool.GetElement<OtherProbe>(), nullptr);
    EXPECT_EQ(pool.IdleCount(), 1u);
    EXPECT_NE(pool.GetElement<PoolProbe>(), nullptr);
}

TEST_F(PoolTest, ClearDestroysOnlyIdleElements) {
    PLGameplay::Pool pool(false, probe, 3, PoolParent());
    PoolProbe* out = pool.GetElement<PoolProbe>(&target->GetTransform(), true);
    pool.Clear();
    EXPECT_EQ(pool.IdleCount(), 0u);
    // Clear empties the idle list at once, but the children are counted only after a step. The
    // count reaches 0 because the element handed out earlier sits under target, where Clear leaves
    // it alone.
    world.Step(0.016f);
    EXPECT_EQ(poolRoot->GetTransform().ChildCount(), 0);
    eng::Ref<PoolProbe> kept(out);
    EXPECT_TRUE(kept);
    EXPECT_EQ(pool.GetElement<PoolProbe>(), nullptr);
}

TEST_F(PoolTest, CopiesOfALiveTemplateCarryItsNameAndWorldPlacement) {
    eng::GameObject* holder = world.CreateGameObject("Holder");
    holder->GetTransform().SetPosition({0, 0, 5});
    eng::GameObject* live = world.CreateGameObject("Coin", &holder->GetTransform());
    live->GetTransform().SetLocalPosition({1, 0, 0});
    live->SetActive(false);
    auto* liveProbe = live->AddComponent<PoolProbe>();
    liveProbe->m_value = 3;

    // Without a default parent the copies have no parent to offset them, so they must take the
    // template's world position: holder (0, 0, 5) plus local (1, 0, 0) gives (1, 0, 5).
    PLGameplay::Pool pool(true, liveProbe, 1, nullptr);
    PoolProbe* idle = pool.GetElement<PoolProbe>();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetGameObject().Name(), "Coin");
    EXPECT_EQ(idle->m_value, 3);
    EXPECT_TRUE(Near(idle->GetTransform().Position(), {1, 0, 5}));
    // The second request exceeds the fill of one, so it checks that a copy made on demand carries
    // the plain template name too.
    PoolProbe* grown = pool.GetElement<PoolProbe>();
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->GetGameObject().Name(), "Coin");
}

}  // namespace
