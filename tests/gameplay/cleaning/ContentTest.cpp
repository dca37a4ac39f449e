// The game's own cleaning content: the sud template and the target templates load cleanly, and
// every stored placement sits on the surface of the object it belongs to.
#include <gtest/gtest.h>

#include <string>

#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/Sud.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Rigidbody.h"

namespace {

// Loads the game's own prefabs through the resource loader and checks them as data, without
// running a world. The fixture points the loader at the content folder of the source tree and
// unloads the assets after each test. One test reads the sud prefab. The other runs once per
// target path in the value list at the end: it checks the target's references first, then turns
// its stored placements into world positions and compares them with the bounds of the tagged
// parts.
class CleaningContentTest : public ::testing::TestWithParam<const char*> {
protected:
    // The content root has to be set first, because the settings path is built from it.
    CleaningContentTest() {
        eng::Resources::SetContentRoot(std::string(LATHER_SOURCE_DIR) + "/content");
        eng::ProjectSettings::Load(eng::Resources::ContentRoot() / "ProjectSettings.json");
    }
    // Unloading makes the next case read its template afresh, so load errors land in that case's
    // own log capture.
    ~CleaningContentTest() override { eng::Resources::UnloadAll(); }
};

}  // namespace

// A plain TEST_F on a parameterised fixture runs once and must not call GetParam().
TEST_F(CleaningContentTest, TheSudTemplateCarriesItsBodyColliderAndTheSudLayer) {
    eng::LogCapture log;
    const eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Suds/Sud");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    const eng::GameObject* root = prefab->Root();
    const Sud* sud = root->GetComponent<Sud>();
    ASSERT_NE(sud, nullptr);
    EXPECT_EQ(sud->RigidBody(), root->GetComponent<eng::Rigidbody>());
    EXPECT_NE(root->GetComponent<eng::SphereCollider>(), nullptr);
    EXPECT_EQ(root->Layer(), eng::LayerMask::NameToLayer("Sud"));
}

TEST_P(CleaningContentTest, ATargetTemplateHoldsHundredsOfPlacementsOnItsSurface) {
    // Capturing starts before the load, so errors logged while the template is read are counted.
    eng::LogCapture log;
    eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>(GetParam());
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    CleaningTarget* target = prefab->Root()->GetComponent<CleaningTarget>();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->SudsParent(), nullptr);
    const auto& placements = target->SoapBubbleData();
    // Both limits are inclusive: 200 and 1000 placements pass, 199 and 1001 do not.
    EXPECT_GE(placements.size(), 200u);
    EXPECT_LE(placements.size(), 1000u) << "more than the suds pool holds";
    ASSERT_FALSE(target->MeshRenderers().empty());

    for (const auto& ref : target->MeshRenderers()) {
        const eng::MeshRenderer* renderer = ref.Get();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->SharedMaterial(), nullptr);
        EXPECT_NE(renderer->SharedMaterial()->ResourcePath(), "") << "a dirty material of its own";
    }
    // Each placement lies close to the bounds of a part that suds stick to (tagged "Target",
    // the car's tyres too, which stay black when clean); suds sit half sunk.
    std::vector<eng::MeshRenderer*> renderers;
    prefab->Root()->GetComponentsInChildren(renderers);
    std::vector<eng::Bounds> parts;
    for (const eng::MeshRenderer* renderer : renderers) {
        if (!renderer->GetGameObject().CompareTag("Target")) continue;
        // The bounds are copied, so widening them by 0.2 leaves the renderer alone.
        eng::Bounds b = renderer->Bounds();
        b.extents += eng::Vector3(0.2f);
        parts.push_back(b);
    }
    // With no tagged part every placement would count as misplaced; stopping here gives one clear
    // failure instead of hundreds.
    ASSERT_FALSE(parts.empty());
    const eng::Transform* suds = target->SudsParent();
    for (const auto& p : placements) {
        // Placements are stored relative to the suds parent, while renderer bounds are in world
        // space.
        const eng::Vector3 world = suds->TransformPoint(p.SoapBubblePos);
        bool near = false;
        for (const eng::Bounds& b : parts) near = near || b.Contains(world);
        EXPECT_TRUE(near) << "placement at " << world.x << ", " << world.y << ", " << world.z;
        EXPECT_GT(p.SoapBubbleScale.x, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CleaningContentTest,
                         ::testing::Values("Prefabs/Targets/RubberDuck", "Prefabs/Targets/ToyCar",
                                           "Prefabs/Targets/Statue", "Prefabs/Targets/Boot", "Prefabs/Targets/Teapot",
                                           "Prefabs/Targets/Robot", "Prefabs/Targets/Mug"));
