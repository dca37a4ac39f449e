/*
 * Tests the resource cache: loading assets by path, refusing bad paths, reporting faulty files,
 * custom loaders and unloading. Paths are relative to the Resources directory and carry no
 * extension. A successful load stays cached, so repeated loads return the same object until an
 * unload drops it. Failures give null and a logged error, so most tests check both.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/content/TestTypes.h"

namespace {

// Supplies only the content directory. Unlike the prefab tests, no world is made current here; a
// test that needs one sets it up itself.
class ResourcesTest : public ::testing::Test {
protected:
    ContentDir content;
};

TEST_F(ResourcesTest, DataAssetsLoadWithReferencesToAssetsAndTemplates) {
    eng::LogCapture log;
    auto* shared = eng::Resources::Load<TestData>("Data/Shared");
    ASSERT_NE(shared, nullptr) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(shared->m_count, 7);
    EXPECT_EQ(shared->m_label, "shared");
    EXPECT_EQ(shared->m_mode, Mode::WASHING);
    EXPECT_EQ(shared->ResourcePath(), "Data/Shared");
    EXPECT_EQ(shared->Name(), "Shared");
    // A cycle of assets: each refers to the other.
    ASSERT_TRUE(shared->m_next);
    // Shared and its neighbour refer to each other, so loading either one has to end even though
    // each asks for the other. The count of 2 shows that the neighbour is a different asset from
    // Shared, which has 7.
    EXPECT_EQ(shared->m_next->m_count, 2);
    EXPECT_EQ(shared->m_next->m_next.Get(), shared);
    ASSERT_TRUE(shared->m_template);
    EXPECT_EQ(shared->m_template->ResourcePath(), "Prefabs/Inner");
    // Cached: the same object each time.
    EXPECT_EQ(eng::Resources::Load<TestData>("Data/Shared"), shared);
    // Asking for the base type finds the same cached object; the cache does not keep one copy per
    // requested type.
    EXPECT_EQ(eng::Resources::Load<eng::Asset>("Data/Shared"), shared);
}

TEST_F(ResourcesTest, BadFieldsKeepTheirDefaultsAndTheRestLoads) {
    eng::LogCapture log;
    auto* asset = eng::Resources::Load<TestData>("Data/BadFields");
    ASSERT_NE(asset, nullptr);
    // -1 is the default of m_count, left in place because the text "ten" could not be read.
    EXPECT_EQ(asset->m_count, -1);
    EXPECT_EQ(asset->m_label, "kept");
    EXPECT_FALSE(asset->m_next);
    EXPECT_TRUE(log.Contains("Resources/Data/BadFields.json: m_count: expected an integer, got \"ten\"\n"))
        << log.Text();
    EXPECT_TRUE(log.Contains("Resources/Data/BadFields.json: m_next: no resource at 'Data/Missing'")) << log.Text();
    EXPECT_TRUE(log.Contains("Resources/Data/BadFields.json: unknown field 'm_nope' of TestData")) << log.Text();
    // Matches the three messages above, so one bad field does not set off further errors.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 3);
}

TEST_F(ResourcesTest, MissingOrMistypedResourcesAreNullWithAnError) {
    eng::LogCapture log;
    EXPECT_EQ(eng::Resources::Load<TestData>("Data/Nothing"), nullptr);
    EXPECT_TRUE(log.Contains("no resource at 'Data/Nothing'")) << log.Text();
    log.Clear();
    // The resource exists but has another type. The result is null, not a pointer cast to the
    // wrong class.
    EXPECT_EQ(eng::Resources::Load<eng::Prefab>("Data/Shared"), nullptr);
    EXPECT_TRUE(log.Contains("'Data/Shared' is a TestData, not a Prefab")) << log.Text();
    log.Clear();
    // An empty path is an error as well; only the number of messages is fixed here, not the
    // wording.
    EXPECT_EQ(eng::Resources::Load<TestData>(""), nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheRootAreRefused) {
    // Something outside the resource root that each path below would reach if it were followed.
    std::filesystem::path outside = content.Path() / "Outside";
    // The target has to exist. Otherwise a null result could just mean that nothing was found, and
    // the refusal would go untested.
    std::filesystem::create_directories(outside);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything loads it.
    std::ofstream(outside / "Secret.json") << R"({"asset": "TestData", "fields": {"m_count": 1}})";
    // The link lies inside the resource root and its path contains no "..", so only resolving the
    // link reveals that it leads outside.
    std::filesystem::create_directory_symlink(outside, content.Path() / "Resources" / "Escape");
    std::ofstream(content.Path() / "Resources" / "Data" / "Plain.json") << R"({"asset": "TestData"})";

    struct Case {
        // A std::string, because one path contains a NUL. Its length is given explicitly as 16: 10
        // for "Data/Plain", 1 for the NUL and 5 for ".json". Without the length it would end at
        // the NUL and become the valid path "Data/Plain".
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"../Outside/Secret", "'..' would leave the resource root"},
        {"Data/../../Outside/Secret", "'..' would leave the resource root"},
        {(content.Path() / "Outside" / "Secret").string(), "it is absolute"},
        {"Data\\Plain", "it contains a backslash"},
        {std::string("Data/Plain\0.json", 16), "it contains a NUL character"},
        {"Escape/Secret", "outside the resource root (through a symbolic link)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        eng::LogCapture log;
        EXPECT_EQ(eng::Resources::Load<TestData>(c.path), nullptr);
        EXPECT_TRUE(log.Contains("refused resource path")) << log.Text();
        // Checks the reason too, so that a path refused by the wrong rule does not pass.
        EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
    }
    // The checks do not get in the way of ordinary paths.
    eng::LogCapture log;
    EXPECT_NE(eng::Resources::Load<TestData>("Data/Plain"), nullptr) << log.Text();
}

TEST_F(ResourcesTest, SyntaxErrorsNameTheFileAndLine) {
    eng::LogCapture log;
    EXPECT_EQ(eng::Resources::Load<eng::Prefab>("Prefabs/Broken"), nullptr);
    // The text stops at "column", so the line number is fixed but the column is not.
    EXPECT_TRUE(log.Contains("Resources/Prefabs/Broken.json: invalid JSON at line 3, column")) << log.Text();
    EXPECT_TRUE(log.Contains("syntax error")) << log.Text();
}

TEST_F(ResourcesTest, RegisteredLoadersServeTheirExtensionsAfterJson) {
    int calls = 0;
    // The loader receives the file on disk and the resource path. It captures `calls` by
    // reference, so it must not run after this test has returned.
    eng::Resources::RegisterLoader(".blob", [&](const std::filesystem::path& file, const std::string& path) {
        ++calls;
        auto blob = std::make_unique<Blob>();
        std::ifstream in(file);
        // getline drops the newline, so "abc\n" becomes "abc" and the result is "abc from
        // Data/Raw".
        std::getline(in, blob->bytes);
        blob->bytes += " from " + path;
        return std::unique_ptr<eng::Asset>(std::move(blob));
    });
    std::ofstream(content.Path() / "Resources" / "Data" / "Raw.blob") << "abc\n";
    // A JSON file of the same name wins: ".json" is looked up first.
    std::ofstream(content.Path() / "Resources" / "Data" / "Both.blob") << "blob\n";
    std::ofstream(content.Path() / "Resources" / "Data" / "Both.json") << R"({"asset": "TestData"})";

    auto* blob = eng::Resources::Load<Blob>("Data/Raw");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->bytes, "abc from Data/Raw");
    EXPECT_EQ(eng::Resources::Load<Blob>("Data/Raw"), blob);
    // The second load came from the cache, so the loader ran once.
    EXPECT_EQ(calls, 1);
    EXPECT_NE(eng::Resources::Load<TestData>("Data/Both"), nullptr);
    // Still 1: for Both the JSON file was used and the loader was not called.
    EXPECT_EQ(calls, 1);
}

TEST_F(ResourcesTest, UnloadUnusedKeepsWhatReflectedFieldsReferTo) {
    // UnloadUnused is tested with a component in a live world as the holder, so this test makes a
    // world current and clears it again before the local world is destroyed.
    eng::World world;
    eng::World::SetCurrent(&world);
    auto* shared = eng::Resources::Load<TestData>("Data/Shared");  // also loads Other and Inner
    auto* bad = eng::Resources::Load<TestData>("Data/BadFields");
    ASSERT_TRUE(shared && bad);
    // Refs read as none once their asset is unloaded, whereas the plain pointers would dangle.
    // They do not keep an asset loaded themselves: BadFields is dropped although badRef still
    // names it.
    eng::Ref<TestData> badRef = bad;
    eng::Ref<TestData> sharedRef = shared;
    auto* mover = world.CreateGameObject("Holder")->AddComponent<Mover>();
    // This reflected field is the only thing that keeps Shared loaded, and through Shared its
    // neighbour and template.
    mover->m_data = shared;

    EXPECT_EQ(eng::Resources::UnloadUnused(), 1u);  // BadFields only
    EXPECT_FALSE(badRef);
    EXPECT_EQ(sharedRef.Get(), shared);
    EXPECT_NE(shared->m_next.Get(), nullptr);      // kept through the kept asset
    EXPECT_NE(shared->m_template.Get(), nullptr);  // and the template it names

    mover->m_data = nullptr;
    // Shared, Other and Inner go together. Shared and Other still refer to each other, so what
    // counts is being reachable from a live holder, not merely being referred to.
    EXPECT_EQ(eng::Resources::UnloadUnused(), 3u);
    EXPECT_FALSE(sharedRef);
    EXPECT_EQ(eng::Resources::LoadedCount(), 0u);
    eng::World::SetCurrent(nullptr);
}

}  // namespace
