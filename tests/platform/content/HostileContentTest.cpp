// Content files written to break the loader: numbers no double holds, nesting that would exhaust
// the stack or memory, chains of loads. Each is an error naming the file, never a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/content/SceneManager.h"
#include "tests/platform/content/TestTypes.h"

namespace {

namespace fs = std::filesystem;

// How deep objects may nest, nested templates included.
constexpr size_t kObjectLimit = 64;

// Gives a test its own content folder and current world. The world member is declared after the
// folder, so it is destroyed first, while the folder object still exists.
class HostileContentTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the pointer refers to a finished world.
    HostileContentTest() { eng::World::SetCurrent(&world); }
    ~HostileContentTest() override {
        // The scene is unloaded while the world is still current and alive; the pointer is cleared
        // before the member it refers to is destroyed.
        eng::SceneManager::UnloadScene();
        eng::World::SetCurrent(nullptr);
    }

    // Maps a resource name to its file, so "Data/Bare" becomes Resources/Data/Bare.json, and
    // creates missing folders. An existing file is overwritten, and the stream closes before the
    // return, so a following load sees the whole text.
    void Write(const std::string& resource, const std::string& text) {
        fs::path file = content.Path() / "Resources" / (resource + ".json");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A template whose object has `depth` levels of children.
    static std::string DeepTemplate(size_t depth) {
        // A depth of n gives n + 1 objects, counting the leaf, and 2n + 2 levels of JSON, because
        // a child level opens both an object and an array. A depth of 80 is 81 objects but only
        // 162 JSON levels.
        std::string text = "{\"template\": ";
        for (size_t i = 0; i < depth; ++i) text += "{\"name\": \"L\", \"children\": [";
        text += "{\"name\": \"Leaf\"}";
        for (size_t i = 0; i < depth; ++i) text += "]}";
        return text + "}";
    }
    // Counts objects along the longest path, the given one included, so an object without children
    // has height 1.
    static size_t Height(const eng::GameObject& o) {
        size_t h = 0;
        for (const auto& child : o.Children()) h = std::max(h, Height(*child));
        return h + 1;
    }

    ContentDir content;
    eng::World world;
};

TEST_F(HostileContentTest, NumbersBeyondTheDoubleRangeAreReportedNotThrown) {
    struct Case {
        const char* resource;
        std::string text;
    };
    // A double ends near 1.8e308, so 2e308 is only just too large. The rows place such a number at
    // the top level, in an asset field, in a transform and inside a list.
    const Case cases[] = {
        {"Data/Bare", "7e444"},
        {"Data/InField", R"({"asset": "TestData", "fields": {"m_count": -1e999}})"},
        {"Prefabs/InTransform", R"({"template": {"name": "A", "transform": {"position": [0, 1e400, 0]}}})"},
        {"Prefabs/InList", R"({"template": {"components": [{"type": "Mover", "fields": {"m_ints": [1, 2e308]}}]}})"},
    };
    for (const Case& c : cases) {
        Write(c.resource, c.text);
        // A new capture for each row keeps the count of exactly one error from including earlier
        // rows.
        eng::LogCapture log;
        EXPECT_EQ(eng::Resources::Load<eng::Asset>(c.resource), nullptr) << c.resource;
        EXPECT_TRUE(
            log.Contains("Resources/" + std::string(c.resource) + ".json: invalid JSON: number overflow parsing"))
            << log.Text();
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
    }
    // The same in a scene.
    std::ofstream(content.Path() / "Scenes" / "Huge.json") << R"({"objects": [{"name": "A", "active": 7e444}]})";
    eng::LogCapture log;
    EXPECT_FALSE(eng::SceneManager::LoadSceneFile(content.Path() / "Scenes" / "Huge.json"));
    EXPECT_TRUE(log.Contains("Scenes/Huge.json: invalid JSON: number overflow parsing '7e444'\n")) << log.Text();
    EXPECT_EQ(log.Text().find(content.Path().string()), std::string::npos) << "paths are relative to the content root";
}

TEST_F(HostileContentTest, NumbersBeyondTheFloatRangeLeaveTheFieldAtItsDefault) {
    // A float ends near 3.4e38, so 1e39 and -3.5e38 do not fit one, while a double holds 1e39
    // easily. The file is therefore valid JSON and the prefab loads.
    Write("Prefabs/BigFloats", R"({"template": {"name": "A", "components": [{"type": "Mover",
        "fields": {"m_float": 1e39, "m_vec3": [0, -3.5e38, 0], "m_double": 1e39, "m_int": 4}}]}})");
    eng::LogCapture log;
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/BigFloats");
    ASSERT_NE(prefab, nullptr) << log.Text();
    const Mover* mover = prefab->Root()->GetComponent<Mover>();
    EXPECT_EQ(mover->m_float, 0.0f);
    // One component out of range discards the whole vector, not just its y.
    EXPECT_EQ(mover->m_vec3, eng::Vector3(0.0f));
    EXPECT_EQ(mover->m_double, 1e39);
    // Fields that do fit are still read in a component where others failed.
    EXPECT_EQ(mover->m_int, 4);
    EXPECT_TRUE(log.Contains("Resources/Prefabs/BigFloats.json: A: m_float: 1e+39 is out of range for a float\n"))
        << log.Text();
    EXPECT_TRUE(log.Contains("Resources/Prefabs/BigFloats.json: A: m_vec3: -3.5e+38 is out of range for a float\n"))
        << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2) << log.Text();
}

// 50,000 levels used to overflow the stack and 5,000 to take 400 MB.
TEST_F(HostileContentTest, DeepNestingIsRefusedWithTheLimitNamed) {
    for (size_t depth : {size_t{5000}, size_t{50000}}) {
        Write("Prefabs/Deep", DeepTemplate(depth));
        // Both depths reuse one resource name, so resources are unloaded to keep an earlier result
        // from standing in for the new file.
        eng::Resources::UnloadAll();
        eng::LogCapture log;
        EXPECT_EQ(eng::Resources::Load<eng::Prefab>("Prefabs/Deep"), nullptr);
        EXPECT_TRUE(
            log.Contains("Resources/Prefabs/Deep.json: arrays and objects nest deeper than 200 levels; "
                         "the file is refused"))
            << log.Text();
    }
    // Within the document limit but beyond the object limit: the deepest children are left out.
    Write("Prefabs/Tall", DeepTemplate(80));
    eng::LogCapture log;
    auto* tall = eng::Resources::Load<eng::Prefab>("Prefabs/Tall");
    ASSERT_NE(tall, nullptr) << log.Text();
    // The template describes 81 objects, and the tree is cut at 64 instead of being refused.
    EXPECT_EQ(Height(*tall->Root()), kObjectLimit);
    std::string path = "L";
    // The path starts with one L and gains 63 more, naming the 64th object, the deepest one kept,
    // whose children are dropped.
    for (size_t i = 1; i < kObjectLimit; ++i) path += "/L";
    EXPECT_TRUE(log.Contains("Resources/Prefabs/Tall.json: " + path +
                             ": children: objects nest deeper than 64 levels; the children are left out\n"))
        << log.Text();
    // The cut is reported once, at the object where it happens, not once for each object left out.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
}

TEST_F(HostileContentTest, NestedTemplatesCountTowardsTheDepthLimit) {
    // Each template is 40 levels tall and nests the next at its bottom: two fit side by side in
    // height only once.
    auto chain = [](const std::string& inner) {
        // The 39 wrapping levels and the innermost object make 40. The innermost is a plain leaf
        // when no name is given, otherwise a reference to another template.
        std::string text = "{\"template\": ";
        for (int i = 0; i < 39; ++i) text += "{\"name\": \"L\", \"children\": [";
        text += inner.empty() ? "{\"name\": \"Leaf\"}" : "{\"prefab\": \"" + inner + "\"}";
        for (int i = 0; i < 39; ++i) text += "]}";
        return text + "}";
    };
    Write("Prefabs/Bottom", chain(""));
    Write("Prefabs/Top", chain("Prefabs/Bottom"));
    eng::LogCapture log;
    // Bottom's 40 objects below the 39 above the reference would reach 79, beyond 64. The nested
    // template is left out as a whole and Top still loads.
    auto* top = eng::Resources::Load<eng::Prefab>("Prefabs/Top");
    ASSERT_NE(top, nullptr) << log.Text();
    EXPECT_LE(Height(*top->Root()), kObjectLimit);
    // The 39 levels named L lead to the object holding the reference, which has no name of its own
    // and appears in the path as GameObject.
    EXPECT_TRUE(
        log.Contains("Resources/Prefabs/Top.json: L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/L/"
                     "L/L/L/L/L/L/L/L/L/L/L/GameObject: prefab: 'Prefabs/Bottom' would nest objects deeper "
                     "than 64 levels; left out\n"))
        << log.Text();
}

TEST_F(HostileContentTest, LongChainsOfLoadsStopAtTheLimit) {
    // Templates nesting templates, and assets naming assets, each a new file.
    const int length = 3000;
    // The whole chain is written before the first load, because loading one file follows its
    // reference to the next. The last file names no successor.
    for (int i = 0; i < length; ++i) {
        const std::string next = std::to_string(i + 1);
        // The raw string ends right after "Chain/T" so that the number can be joined on, giving
        // "Chain/T1" in the first file.
        Write("Chain/T" + std::to_string(i),
              i + 1 < length ? R"({"template": {"children": [{"prefab": "Chain/T)" + next + R"("}]}})"
                             : R"({"template": {}})");
        Write("Chain/A" + std::to_string(i),
              i + 1 < length ? R"({"asset": "TestData", "fields": {"m_next": "Chain/A)" + next + R"("}})"
                             : R"({"asset": "TestData"})");
    }
    {
        eng::LogCapture log;
        // T0 to T31 make up the 32 permitted loads, so T32 is the one refused. The outermost
        // template still comes back.
        EXPECT_NE(eng::Resources::Load<eng::Prefab>("Chain/T0"), nullptr);
        EXPECT_TRUE(log.Contains("'Chain/T32': templates and assets nest deeper than 32 loads; refused")) << log.Text();
    }
    {
        eng::LogCapture log;
        auto* first = eng::Resources::Load<TestData>("Chain/A0");
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(
            log.Contains("Resources/Chain/A31.json: m_next: 'Chain/A32': templates and assets nest deeper "
                         "than 32 loads; refused\n"))
            << log.Text();
        int links = 0;
        // A0 to A31 are linked. The refused reference in A31 stays empty, so Get() yields null
        // there and the walk ends after 32.
        for (const TestData* d = first; d; d = d->m_next.Get()) ++links;
        EXPECT_EQ(links, 32);
    }
}

// One form everywhere: "file: object/path: field: what", the file relative to the content root.
TEST_F(HostileContentTest, SceneErrorsNameTheSceneFileAndTheObjectPath) {
    // Written directly because Write() places files under Resources, not Scenes. One field has the
    // wrong type and the other names a missing resource, giving two different errors for the same
    // object.
    std::ofstream(content.Path() / "Scenes" / "Bad.json")
        << R"({"objects": [{"name": "Root", "children": [{"name": "Hose", "components": [{"type": "Mover",
              "fields": {"m_int": "ten", "m_data": "Data/Nowhere"}}]}]}]})";
    // The settings are shared by the whole process, so a copy is kept and put back further down.
    // The checks in between are EXPECT, not ASSERT, since a failed ASSERT would return before the
    // restore.
    eng::ProjectSettings saved = eng::ProjectSettings::Current();
    eng::ProjectSettings::Current().scenes = {"Bad"};
    eng::LogCapture log;
    // Field errors are logged but do not fail the scene, so the load still reports success.
    EXPECT_TRUE(eng::SceneManager::LoadScene("Bad"));
    EXPECT_EQ(eng::SceneManager::ActiveSceneFile(), "Scenes/Bad.json");
    EXPECT_TRUE(log.Contains("Scenes/Bad.json: Root/Hose: m_int: expected an integer, got \"ten\"\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Scenes/Bad.json: Root/Hose: m_data: no resource at 'Data/Nowhere' (looked for .json"))
        << log.Text();
    EXPECT_EQ(log.Text().find(content.Path().string()), std::string::npos) << log.Text();
    // Without clearing, the message from the first load would satisfy the check on the second.
    log.Clear();
    // A file given by path reads the same when it lies in the content folder.
    EXPECT_TRUE(eng::SceneManager::LoadSceneFile(content.Path() / "Scenes" / "Bad.json"));
    EXPECT_TRUE(log.Contains("Scenes/Bad.json: Root/Hose: m_int:")) << log.Text();
    eng::ProjectSettings::Current() = saved;
    // A resource asked for by code and missing names the path it was asked by.
    log.Clear();
    EXPECT_EQ(eng::Resources::Load<TestData>("Data/Nowhere"), nullptr);
    // No file was found, so the prefix is the resource path without .json, unlike errors found
    // inside a file.
    EXPECT_TRUE(log.Contains("Resources/Data/Nowhere: no resource at 'Data/Nowhere'")) << log.Text();
}

}  // namespace
