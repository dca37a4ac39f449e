/*
 * Exercises scene loading, reloading, unloading and failed loads against a temporary copy of the
 * fixture content. The fixture makes its own world current and lists one scene in the project
 * settings. The scene manager is then called through static functions with no world passed in, and
 * results are read from that world and the captured log. Because the current world, the settings
 * and the active scene are shared by the whole process, the fixture puts them back after each
 * test. Some tests write extra JSON files into the copied content before loading them.
 */
#include <gtest/gtest.h>
#include <fstream>

#include "platform/content/SceneManager.h"
#include "tests/platform/content/TestTypes.h"

namespace {

// Members are destroyed in reverse order after the destructor body, so the content directory
// outlives the world, whose objects may refer to assets loaded from it.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        eng::World::SetCurrent(&world);
        // Copied before the next line changes the settings; the destructor writes this copy back
        // so later tests don't inherit the scene list.
        saved = eng::ProjectSettings::Current();
        eng::ProjectSettings::Current().scenes = {"Main"};
    }
    ~SceneTest() override {
        // Must come before the current world is cleared, since the scene's objects live in that
        // world.
        eng::SceneManager::UnloadScene();
        eng::ProjectSettings::Current() = saved;
        eng::World::SetCurrent(nullptr);
    }
    ContentDir content;
    eng::World world;
    eng::ProjectSettings saved;
};

TEST_F(SceneTest, LoadResolvesAbsolutePathsAndWakesTheObjects) {
    eng::LogCapture log;
    ASSERT_TRUE(eng::SceneManager::LoadScene("Main")) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(eng::SceneManager::ActiveSceneName(), "Main");
    // GameRoot and Camera are the two roots; Hose hangs below GameRoot and doesn't count.
    ASSERT_EQ(world.Roots().size(), 2u);
    eng::GameObject* root = world.Find("GameRoot");
    eng::GameObject* camera = world.Find("Camera");
    ASSERT_TRUE(root && camera);
    auto* hose = world.Find("GameRoot/Hose")->GetComponent<Mover>();
    ASSERT_NE(hose, nullptr);
    EXPECT_EQ(hose->m_object.Get(), camera);  // a forward reference to a later root
    EXPECT_EQ(hose->m_counter.Get(), root->GetComponent<Counter>());
    // Pointer equality, not just equal content: the scene's reference and a direct load must yield
    // the same shared prefab.
    EXPECT_EQ(hose->m_template.Get(), eng::Resources::Load<eng::Prefab>("Prefabs/Inner"));
    EXPECT_TRUE(root->GetComponent<Counter>()->IsAwake());
    // The counter comes out of the file at 11, as the reload test confirms, so the listeners
    // stored with m_onPress must add the other 2.
    hose->m_onPress.Invoke();
    EXPECT_EQ(root->GetComponent<Counter>()->Value(), 13);
}

TEST_F(SceneTest, ReloadAndUnloadKeepSurvivors) {
    ASSERT_TRUE(eng::SceneManager::LoadScene("Main"));
    eng::GameObject* survivor = world.CreateGameObject("Survivor");
    eng::DontDestroyOnLoad(survivor);
    // Held as a Ref because it can still be asked after the reload has destroyed the object; a raw
    // pointer would dangle.
    eng::Ref<eng::GameObject> oldRoot = world.Find("GameRoot");
    // Takes the counter from 11 to 111, so a reload that kept the old object would be told apart
    // from one that rebuilt it.
    world.Find("GameRoot")->GetComponent<Counter>()->Add(100);

    ASSERT_TRUE(eng::SceneManager::ReloadScene());
    EXPECT_FALSE(oldRoot);
    // Two roots from the file plus the survivor.
    ASSERT_EQ(world.Roots().size(), 3u);
    EXPECT_EQ(world.Find("Survivor"), survivor);
    EXPECT_EQ(world.Find("GameRoot")->GetComponent<Counter>()->Value(), 11);  // fresh from the file

    eng::SceneManager::UnloadScene();
    ASSERT_EQ(world.Roots().size(), 1u);
    EXPECT_EQ(world.Roots()[0].get(), survivor);
    EXPECT_EQ(eng::SceneManager::ActiveSceneName(), "");
}

TEST_F(SceneTest, UnknownScenesAndBadFilesAreErrors) {
    eng::LogCapture log;
    EXPECT_FALSE(eng::SceneManager::LoadScene("Elsewhere"));
    EXPECT_TRUE(log.Contains("LoadScene: 'Elsewhere' is not one of the project's scenes (Main)")) << log.Text();
    EXPECT_FALSE(eng::SceneManager::LoadScene("../Main"));

    std::filesystem::path bad = content.Path() / "Scenes" / "Bad.json";
    std::ofstream(bad) << "{\"objects\": [\n  {\"name\": \"A\"}\n  {\"name\": \"B\"}\n]}";
    // Drops the messages of the earlier failures so the next check can't be satisfied by them.
    log.Clear();
    EXPECT_FALSE(eng::SceneManager::LoadSceneFile(bad));
    EXPECT_TRUE(log.Contains("Scenes/Bad.json: invalid JSON at line 3")) << log.Text();

    std::filesystem::path refs = content.Path() / "Scenes" / "Refs.json";
    std::ofstream(refs)
        << R"({"objects": [{"name": "A", "components": [{"type": "Mover", "fields": {"m_object": "/Nobody", "m_counter": "Relative"}}]}]})";
    log.Clear();
    // A reference that can't be resolved is logged but doesn't fail the load: the object still
    // exists and the field reads as none. The file also loads without being in the project's scene
    // list, which LoadScene insists on.
    EXPECT_TRUE(eng::SceneManager::LoadSceneFile(refs));
    EXPECT_EQ(eng::SceneManager::ActiveSceneName(), "Refs");
    EXPECT_TRUE(log.Contains("Scenes/Refs.json: A: m_object: no object at '/Nobody' in the scene")) << log.Text();
    EXPECT_TRUE(log.Contains("Scenes/Refs.json: A: m_counter: no object at 'Relative' in the scene")) << log.Text();
    ASSERT_NE(world.Find("A"), nullptr);
    EXPECT_FALSE(world.Find("A")->GetComponent<Mover>()->m_object);
}

// A component that removes itself while its object wakes (a duplicate scene singleton) leaves
// the component after it woken, on scene load and on template instantiation alike.
TEST_F(SceneTest, TheComponentAfterASelfRemovingOneWakesOnLoadAndInstantiation) {
    const char* object = R"({"name": "Dup", "components": [{"type": "SelfRemover"},
        {"type": "Counter", "fields": {"m_value": 41}}, {"type": "Counter", "fields": {"m_value": 42}}]})";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the load below.
    std::ofstream(content.Path() / "Scenes" / "Dup.json") << "{\"objects\": [" << object << "]}";
    std::ofstream(content.Path() / "Resources" / "Prefabs" / "Dup.json") << "{\"template\": " << object << "}";
    Counter::s_awakeValues.clear();
    eng::LogCapture log;
    ASSERT_TRUE(eng::SceneManager::LoadSceneFile(content.Path() / "Scenes" / "Dup.json")) << log.Text();
    // If the cascade walked by index and SelfRemover left slot 0, 41 would slide into that slot
    // and be passed over, leaving just 42.
    EXPECT_EQ(Counter::s_awakeValues, (std::vector<int>{41, 42})) << "scene load";
    // The list is static and keeps growing across loads; without this the next check would see 41,
    // 42, 41, 42.
    Counter::s_awakeValues.clear();
    eng::GameObject* copy = eng::Instantiate("Prefabs/Dup");
    ASSERT_NE(copy, nullptr) << log.Text();
    EXPECT_EQ(Counter::s_awakeValues, (std::vector<int>{41, 42})) << "template instantiation";
    EXPECT_EQ(copy->GetComponent<SelfRemover>(), nullptr);
    // Waking happens on instantiation, but Start waits for a frame, so HasStarted needs this step.
    world.Step(0.016f);
    std::vector<Counter*> counters;
    copy->GetComponents(counters);
    ASSERT_EQ(counters.size(), 2u);
    for (Counter* counter : counters) EXPECT_TRUE(counter->IsAwake() && counter->HasStarted());
}

}  // namespace
