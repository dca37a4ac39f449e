// The arena scene and the levels authored with it: every level is reachable from the arena, and
// each new object loads cleanly with its own materials, "Target" colliders and a few hundred
// placements lying on its parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelDataScriptable.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/physics/Colliders.h"

namespace {

namespace fs = std::filesystem;

// Anchored to the source directory macro, so the tests find the content whatever directory they
// are run from.
const fs::path kContent = fs::path(LATHER_SOURCE_DIR) / "content";

// A missing file is not reported separately: the stream is left empty, the parser throws on empty
// or malformed input, and the test fails with that exception.
nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

// Searches only the array it is given, not the children of its entries, and returns the first
// match. The pointer refers into that array, so the parsed document must outlive it.
const nlohmann::json* FindObject(const nlohmann::json& objects, const std::string& name) {
    for (const auto& o : objects)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

// Null means either that the object has no component list or that none has this type. When a type
// occurs twice, the first one is returned.
const nlohmann::json* FindComponent(const nlohmann::json& object, const std::string& type) {
    const auto components = object.find("components");
    if (components == object.end()) return nullptr;
    for (const auto& c : *components)
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// An object by absolute scene path ("/World/Hoses/Low1").
const nlohmann::json* FindPath(const nlohmann::json& scene, const std::string& path) {
    // The document is const, so looking up a missing key does not add it; the scene must really
    // have an "objects" array.
    const nlohmann::json* objects = &scene["objects"];
    const nlohmann::json* found = nullptr;
    // Starting at 1 skips the leading slash. For "/World/Hoses/Low1" the names start at 1, 7 and
    // 13, and the last search finds no slash, which ends the walk. An empty path never enters the
    // loop and yields null.
    size_t start = 1;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        found = FindObject(*objects, name);
        if (!found) return nullptr;
        if (end == std::string::npos) break;
        const auto children = found->find("children");
        if (children == found->end()) return nullptr;
        // This points at the array inside the document rather than a copy, so it stays valid once
        // the iterator is gone.
        objects = &*children;
        start = end + 1;
    }
    return found;
}

TEST(DesignSceneContentTest, TheArenaIsInDesignModeAndListsEveryLevelAndItsEmitters) {
    const nlohmann::json settings = ReadJson(kContent / "ProjectSettings.json");
    const auto scenes = settings["scenes"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "Design"), scenes.end());

    const nlohmann::json scene = ReadJson(kContent / "Scenes/Design.json");
    const nlohmann::json* root = FindObject(scene["objects"], "GameRoot");
    ASSERT_NE(root, nullptr);
    const nlohmann::json* game = FindComponent(*root, "GameManager");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ((*game)["fields"].value("DesignArena", false), true);

    const nlohmann::json* flow = FindObject(scene["objects"], "LevelFlow");
    ASSERT_NE(flow, nullptr);
    const auto listed =
        (*FindComponent(*flow, "LevelManager"))["fields"]["m_levelScriptables"].get<std::vector<std::string>>();
    // Comparing sets catches both mistakes: a level file that is not listed, and a listed entry
    // with no file behind it. Level04.json becomes "Levels/Level04", the form the scene uses.
    // Order and repeated entries do not matter.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(kContent / "Resources/Levels"))
        if (entry.path().extension() == ".json") files.insert("Levels/" + entry.path().stem().string());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), files) << "lather design N reaches every level";

    const nlohmann::json* design = FindObject(scene["objects"], "Design");
    ASSERT_NE(design, nullptr);
    const auto hoses =
        (*FindComponent(*design, "DesignController"))["fields"]["m_hoses"].get<std::vector<std::string>>();
    ASSERT_GE(hoses.size(), 2u);
    // Hoses are referenced by scene path strings, so renaming or moving one in the scene breaks
    // the link; the path is added to each failure to show which.
    for (const std::string& path : hoses) {
        const nlohmann::json* hose = FindPath(scene, path);
        ASSERT_NE(hose, nullptr) << path;
        const nlohmann::json* component = FindComponent(*hose, "DesignHose");
        ASSERT_NE(component, nullptr) << path;
        const float minPower = (*component)["fields"]["m_minPower"];
        const float maxPower = (*component)["fields"]["m_maxPower"];
        // Power must stay above zero even at its lowest setting. Equal limits are accepted, which
        // gives a hose of fixed power.
        EXPECT_GT(minPower, 0.0f) << path;
        EXPECT_LE(minPower, maxPower) << path;
    }
    // Missed suds must fall out of the arena (below -10) rather than pile up on a floor.
    const nlohmann::json* world = FindObject(scene["objects"], "World");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(FindObject((*world)["children"], "Floor"), nullptr);
}

// The parameter is a resource path without folder root or extension. The fixture is rebuilt for
// each one, so the content root and project settings are set up again before every level loads.
class NewLevelContentTest : public ::testing::TestWithParam<const char*> {
protected:
    NewLevelContentTest() {
        eng::Resources::SetContentRoot(kContent);
        eng::ProjectSettings::Load(kContent / "ProjectSettings.json");
    }
    // Unloading after each level keeps its assets from carrying over into the next one. Pointers
    // obtained from Load must not be used past this point.
    ~NewLevelContentTest() override { eng::Resources::UnloadAll(); }
};

TEST_P(NewLevelContentTest, LoadsWithItsMaterialsCollidersAndPlacementsOnItsParts) {
    // Created before the first load, so errors logged while the level and its prefab are read are
    // counted below.
    eng::LogCapture log;
    const LevelDataScriptable* level = eng::Resources::Load<LevelDataScriptable>(GetParam());
    ASSERT_NE(level, nullptr);
    const eng::Prefab* prefab = level->Target.Get();
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    EXPECT_FALSE(level->LevelName.empty());
    // Completion is a fraction: above one half, and at most 1.0, since a larger share could never
    // be reached.
    EXPECT_GT(level->LevelPercentageCompletion, 0.5f);
    EXPECT_LE(level->LevelPercentageCompletion, 1.0f);
    EXPECT_GT(level->MaxCameraAngle, 0.0f);
    EXPECT_GT(level->CameraYOffset, 0.0f);

    CleaningTarget* target = prefab->Root()->GetComponent<CleaningTarget>();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->SudsParent(), nullptr);
    ASSERT_FALSE(target->MeshRenderers().empty());

    // Washable parts change from a dirty material of their own to the clean one.
    const nlohmann::json file = ReadJson(kContent / "Resources" / (prefab->ResourcePath() + ".json"));
    // The clean material's path is read from the raw prefab file, where it must be a single
    // string. The lookup uses index 0, so the component holding this field has to stay first in
    // the template's list.
    const std::string clean = file["template"]["components"][0]["fields"]["m_cleanMaterials"];
    EXPECT_NE(eng::Resources::Load<eng::MaterialAsset>(clean), nullptr) << clean;
    for (const auto& ref : target->MeshRenderers()) {
        const eng::MeshRenderer* renderer = ref.Get();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->SharedMaterial(), nullptr);
        // An empty path would mean the material does not come from a content file. One equal to
        // the clean path would make washing the part invisible.
        EXPECT_NE(renderer->SharedMaterial()->ResourcePath(), "");
        EXPECT_NE(renderer->SharedMaterial()->ResourcePath(), clean) << renderer->GetGameObject().Name();
        EXPECT_EQ(renderer->GetGameObject().Tag(), "Target") << renderer->GetGameObject().Name();
    }

    // Suds stick where they touch "Target" colliders, so each placement lies on one of them.
    std::vector<eng::Bounds> parts;
    // Depth-first walk with an explicit stack, starting at the root itself. The raw pointers are
    // only borrowed; the prefab keeps ownership of its objects.
    std::vector<const eng::GameObject*> stack{prefab->Root()};
    while (!stack.empty()) {
        const eng::GameObject* o = stack.back();
        stack.pop_back();
        // Children are pushed before the filter below, so a tagged part under an untagged parent
        // is still found.
        for (const auto& child : o->Children()) stack.push_back(child.get());
        if (!o->CompareTag("Target") || !o->GetComponent<eng::Collider>()) continue;
        const eng::MeshRenderer* renderer = o->GetComponent<eng::MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << o->Name();
        eng::Bounds b = renderer->Bounds();
        // The padding gives some tolerance, so suds resting on a surface or just outside it still
        // count as lying on the part.
        b.extents += eng::Vector3(0.25f);
        parts.push_back(b);
    }
    ASSERT_FALSE(parts.empty());
    const auto& placements = target->SoapBubbleData();
    EXPECT_GE(placements.size(), 150u);
    EXPECT_LE(placements.size(), 1000u) << "more than the suds pool holds";
    const eng::Transform* suds = target->SudsParent();
    for (const auto& p : placements) {
        // Placements are stored relative to the suds parent, while the renderer bounds are in
        // world space, so they must be converted before comparing.
        const eng::Vector3 world = suds->TransformPoint(p.SoapBubblePos);
        bool near = false;
        // One containing box is enough. The test is against boxes, not the exact mesh, so a
        // placement in an empty corner of a box also passes.
        for (const eng::Bounds& b : parts) near = near || b.Contains(world);
        EXPECT_TRUE(near) << "placement at " << world.x << ", " << world.y << ", " << world.z;
        EXPECT_GT(p.SoapBubbleScale.x, 0.1f);
    }
}

// Each path becomes a test of its own, so one broken level does not hide the others. A new level
// is checked here only once it is added to this list.
INSTANTIATE_TEST_SUITE_P(Levels, NewLevelContentTest,
                         ::testing::Values("Levels/Level04", "Levels/Level05", "Levels/Level06", "Levels/Level07",
                                           "Levels/Level08"));

}  // namespace
