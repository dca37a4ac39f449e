/*
 * Checks object references, lookup, survival across scene unloads and layer names. Most tests
 * build a small tree in a local world, destroy or deactivate part of it and look at what
 * references and searches return. World::Destroy takes effect at the end of a step, whereas
 * DestroyImmediate acts at once, so the tests step the world where deferred removal matters. The
 * layer test works on process-wide project settings instead of a world.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace {

struct Health : eng::Component {
    int value = 100;
};

TEST(References, ReadAsNoneAfterEndOfFrameDestroy) {
    eng::World world;
    eng::GameObject* go = world.CreateGameObject("Target");
    // Destroying the parent must also clear references to this child and to the component on it.
    eng::GameObject* child = world.CreateGameObject("Child", &go->GetTransform());
    auto* health = child->AddComponent<Health>();
    eng::Ref<eng::GameObject> goRef(go), childRef(child);
    eng::Ref<Health> healthRef(health);

    world.Destroy(go);
    // Still there until the frame ends.
    EXPECT_TRUE(goRef);
    EXPECT_TRUE(goRef->IsDestroyPending());
    world.Step(0.016f);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(healthRef);
    EXPECT_EQ(healthRef.Get(), nullptr);
    EXPECT_TRUE(healthRef == nullptr);
    // A reference whose target was destroyed still counts as assigned, which tells it apart from
    // one that was never set.
    EXPECT_TRUE(healthRef.IsAssigned());
}

TEST(References, SlotReuseDoesNotResurrectOldReference) {
    eng::World world;
    eng::Ref<eng::GameObject> stale(world.CreateGameObject("A"));
    world.Destroy(stale.Get());
    world.Step(0.016f);
    // The freed slot is taken by new objects; the old reference must still read as none.
    std::vector<eng::GameObject*> fresh;
    // Several objects are created so that the freed slot is likely to be taken again, whichever
    // order slots are handed out in.
    for (int i = 0; i < 8; ++i) fresh.push_back(world.CreateGameObject("B"));
    EXPECT_FALSE(stale);
    for (auto* f : fresh) EXPECT_NE(stale.Get(), f);
}

TEST(References, DestroyImmediateRemovesOnlyTheComponent) {
    eng::World world;
    eng::GameObject* go = world.CreateGameObject("Holder");
    auto* a = go->AddComponent<Health>();
    eng::Ref<Health> ref(a);
    world.DestroyImmediate(a);
    // Checked without a step in between, because the removal must not wait for the frame to end.
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Health>(), nullptr);
    EXPECT_EQ(go->Components().size(), 1u);  // the transform stays
    // A further frame must run normally with the component gone from its object.
    world.Step(0.016f);
    EXPECT_EQ(go->Name(), "Holder");
}

TEST(References, StoredHandlerSeesNoneAfterDestroy) {
    eng::World world;
    eng::GameObject* go = world.CreateGameObject("Listener");
    eng::Ref<Health> ref(go->AddComponent<Health>());
    int calls = 0;
    // Captures the reference by value and resolves it on every call. The first call finds the
    // component and counts 1; after the destruction it gets null and leaves the count alone.
    std::function<void()> handler = [ref, &calls] {
        if (Health* h = ref.Get()) {
            h->value -= 1;
            ++calls;
        }
    };
    handler();
    world.Destroy(go);
    world.Step(0.016f);
    handler();  // must not touch freed memory (ASan would report it)
    EXPECT_EQ(calls, 1);
}

TEST(References, DowncastChecksType) {
    eng::World world;
    eng::GameObject* go = world.CreateGameObject();
    eng::Ref<eng::Component> asComponent(go->AddComponent<Health>());
    EXPECT_TRUE(asComponent.As<Health>());
    // A cast to a type the target doesn't have reads as none.
    EXPECT_FALSE(asComponent.As<eng::Transform>());
}

TEST(Objects, NamesTagsLayersAndFind) {
    eng::World world;
    eng::GameObject* root = world.CreateGameObject("Root");
    eng::GameObject* arm = world.CreateGameObject("Arm", &root->GetTransform());
    eng::GameObject* hand = world.CreateGameObject("Hand", &arm->GetTransform());
    hand->SetTag("Target");
    hand->SetLayer(9);
    EXPECT_EQ(world.Find("Hand"), hand);
    // A bare name and a full path from the root reach the same object.
    EXPECT_EQ(world.Find("Root/Arm/Hand"), hand);
    EXPECT_EQ(world.FindWithTag("Target"), hand);
    EXPECT_EQ(hand->Path(), "Root/Arm/Hand");
    EXPECT_EQ(hand->Layer(), 9);
    arm->SetActive(false);
    EXPECT_EQ(world.Find("Hand"), nullptr);  // only active objects are found
    EXPECT_FALSE(hand->ActiveInHierarchy());
    // The object's own flag is unchanged; it is inactive in the hierarchy because its parent is
    // off.
    EXPECT_TRUE(hand->ActiveSelf());
}

TEST(Objects, FindObjectOfTypeSkipsInactive) {
    eng::World world;
    eng::GameObject* off = world.CreateGameObject("Off");
    off->AddComponent<Health>();
    off->SetActive(false);
    EXPECT_EQ(world.FindObjectOfType<Health>(), nullptr);
    eng::GameObject* on = world.CreateGameObject("On");
    auto* h = on->AddComponent<Health>();
    EXPECT_EQ(world.FindObjectOfType<Health>(), h);
    // The inactive object still has a Health, so a count of 1 shows that it was left out.
    EXPECT_EQ(world.FindObjectsOfType<Health>().size(), 1u);
}

TEST(Objects, UnloadKeepsSurvivors) {
    eng::World world;
    eng::GameObject* keep = world.CreateGameObject("Keep");
    eng::GameObject* child = world.CreateGameObject("KeepChild", &keep->GetTransform());
    eng::Ref<eng::GameObject> gone(world.CreateGameObject("Gone"));
    world.DontDestroyOnLoad(child);  // marks its root
    world.UnloadSceneObjects();
    EXPECT_FALSE(gone);
    // KeepChild stays under Keep, so one root remains although two objects survive.
    EXPECT_EQ(world.Roots().size(), 1u);
    EXPECT_TRUE(keep->SurvivesSceneChanges());
}

TEST(Layers, NamedTableAndMasks) {
    // Starts from default settings, because earlier tests may have changed the shared ones and the
    // names "Default" and "UI" are expected from the defaults.
    eng::ProjectSettings::Current() = eng::ProjectSettings();
    eng::ProjectSettings::Current().layers[8] = "SudsAndWaterCollision";
    EXPECT_EQ(eng::LayerMask::NameToLayer("SudsAndWaterCollision"), 8);
    EXPECT_EQ(eng::LayerMask::NameToLayer("Nope"), -1);
    // Each name sets the bit of its layer: 1 for layer 0 and 256 for layer 8, 257 together.
    EXPECT_EQ(eng::LayerMask::GetMask({"Default", "SudsAndWaterCollision"}), (1 << 0) | (1 << 8));
    EXPECT_EQ(eng::LayerMask::LayerToName(5), "UI");
}

}  // namespace
