/*
 * Checks how a SceneSingleton is found or created, when its Init() runs, and what happens to
 * duplicates, after destruction and after the application quits. The small singleton types count
 * their Init() calls in statics. Those counts and the singleton registry outlive a test, so the
 * fixture clears both before each one, while the world is new every time.
 */
#include <gtest/gtest.h>

#include "core/singletons/SceneSingleton.h"

namespace game {

struct Flow : PLCore::SceneSingleton<Flow> {
    static inline int inits = 0;
    void Init() override { ++inits; }
};

struct Pool2 : PLCore::SceneSingleton<Pool2> {
    static inline int inits = 0;
    void Init() override { ++inits; }
};

struct Palette : PLCore::SceneSingleton<Palette> {
    void Init() override {}
};
struct ProjectPalette : Palette {};

}  // namespace game

namespace {

struct SingletonTest : ::testing::Test {
    void SetUp() override {
        PLCore::ResetAllSingletonsForTests();
        game::Flow::inits = game::Pool2::inits = 0;
    }
    eng::World world;
};

TEST_F(SingletonTest, InstanceReadBeforeOwnCreationStepInitialisesOnce) {
    // Reader sits on an object woken before the Flow's object, in the same activation.
    struct Reader : eng::Component {
        game::Flow* seen = nullptr;
        void Awake() override { seen = game::Flow::Instance(); }
    };
    eng::GameObject* root = world.CreateGameObject("Root");
    // Components added under an inactive root are not woken yet. Activating the root later wakes
    // both children in one pass, Reader first.
    root->SetActive(false);
    auto* reader = world.CreateGameObject("Reader", &root->GetTransform())->AddComponent<Reader>();
    auto* flow = world.CreateGameObject("LevelFlow", &root->GetTransform())->AddComponent<game::Flow>();
    root->SetActive(true);
    EXPECT_EQ(reader->seen, flow);
    // Reader's early read already ran Init(), and Flow's own waking must not run it a second time.
    EXPECT_EQ(game::Flow::inits, 1);
    EXPECT_FALSE(game::Flow::isTemporaryInstance());
    EXPECT_EQ(game::Flow::Instance(), flow);
    EXPECT_EQ(game::Flow::inits, 1);
}

TEST_F(SingletonTest, MissingInstanceIsCreatedAsNamedRoot) {
    game::Flow* f = game::Flow::Instance();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(game::Flow::isTemporaryInstance());
    EXPECT_EQ(f->GetGameObject().Name(), "game::Flow");
    EXPECT_EQ(f->GetTransform().Parent(), nullptr);
    EXPECT_TRUE(f->GetGameObject().SurvivesSceneChanges());
    EXPECT_EQ(game::Flow::inits, 1);
    f->Touch();
    EXPECT_EQ(game::Flow::inits, 1);
}

TEST_F(SingletonTest, DuplicateLosesOnlyItsComponent) {
    eng::GameObject* a = world.CreateGameObject("A");
    auto* first = a->AddComponent<game::Pool2>();
    eng::GameObject* b = world.CreateGameObject("B");
    struct Other : eng::Component {};
    b->AddComponent<Other>();
    b->AddComponent<game::Pool2>();
    // Checked without a world step: the extra component is gone as soon as AddComponent returns,
    // so its result must not be kept.
    EXPECT_EQ(b->GetComponent<game::Pool2>(), nullptr);
    EXPECT_NE(b->GetComponent<Other>(), nullptr);
    EXPECT_EQ(game::Pool2::Instance(), first);
    EXPECT_EQ(game::Pool2::inits, 1);
}

TEST_F(SingletonTest, InitNeverRunsAgainAfterDestruction) {
    game::Flow* f = world.CreateGameObject("F")->AddComponent<game::Flow>();
    world.Destroy(&f->GetGameObject());
    // Destruction is carried out by the step; only then does Instance() have to make a new object.
    world.Step(0.016f);
    game::Flow* again = game::Flow::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(eng::Ref<game::Flow>(again), eng::Ref<game::Flow>(nullptr));
    // Init() runs once per type until the registry is reset, not once per object. A replacement
    // therefore starts without it.
    EXPECT_EQ(game::Flow::inits, 1);
}

TEST_F(SingletonTest, AfterQuitNothingIsCreated) {
    game::Flow* f = world.CreateGameObject("F")->AddComponent<game::Flow>();
    world.SendApplicationQuit();
    EXPECT_EQ(game::Flow::Instance(), f);  // still alive: returned
    world.Destroy(&f->GetGameObject());
    world.Step(0.016f);
    // Counted before the read, so an object created by mistake would show up as an extra root.
    size_t roots = world.Roots().size();
    EXPECT_EQ(game::Flow::Instance(), nullptr);
    EXPECT_EQ(world.Roots().size(), roots);
}

TEST_F(SingletonTest, TypedInstanceFindsSubclass) {
    auto* p = world.CreateGameObject("P")->AddComponent<game::ProjectPalette>();
    EXPECT_EQ(game::Palette::GetTypedInstance<game::ProjectPalette>(), p);
    // The subclass inherits SceneSingleton for Palette, so it fills Palette's single slot.
    EXPECT_EQ(game::Palette::Instance(), p);
}

}  // namespace
