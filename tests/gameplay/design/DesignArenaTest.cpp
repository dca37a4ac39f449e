// The design arena: emitters switched by the pointer, flying suds that stick to the object or
// fall back into the pool, recording placements, and the authoring tool's write-back into the
// target's template file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/DesignTool.h"
#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/design/DesignController.h"
#include "gameplay/design/DesignHose.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/root/GameManager.h"
#include "platform/content/ContentJson.h"
#include "platform/content/Contexts.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/Preferences.h"

namespace {

namespace fs = std::filesystem;

// The test content, copied per test into a folder of this process so write-backs stay there.
fs::path FreshContent() {
    const fs::path dir = fs::temp_directory_path() / ("lather-design-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(LATHER_DESIGN_TEST_DATA, dir, fs::copy_options::recursive);
    return dir;
}

nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

class DesignArenaTest : public ::testing::Test {
protected:
    DesignArenaTest() {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        eng::PlayerPrefs::SetStore(&prefs);
        eng::ProjectSettings::Load(std::string(LATHER_SOURCE_DIR) + "/content/ProjectSettings.json");
        content = FreshContent();
        eng::Resources::SetContentRoot(content);
        eng::Random::InitState(7);
        store.Initialise(&project);
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(&store, nullptr, nullptr, nullptr, nullptr, nullptr);
        eng::World::SetCurrent(&world);
        world.AddSystem(&physics);
    }

    ~DesignArenaTest() override {
        for (const auto& root : world.Roots()) world.Destroy(root.get());
        world.Step(kFrame);
        eng::World::SetCurrent(nullptr);
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        eng::PlayerPrefs::SetStore(nullptr);
        eng::Resources::UnloadAll();
        std::error_code ec;
        fs::remove_all(content, ec);
    }

    static constexpr float kFrame = 1.0f / 60.0f;

    static void ApplyFields(eng::Object& target, const nlohmann::json& fields) {
        eng::ReadContext ctx;
        ctx.file = "test";
        ctx.mode = eng::PathMode::Absolute;
        ctx.world = eng::World::Current();
        for (const auto& [name, value] : fields.items()) {
            const eng::FieldBase* field = target.GetType().FindField(name);
            ASSERT_NE(field, nullptr) << name;
            field->Read(eng::ViewOf(value), target, ctx);
        }
        ctx.RunDeferred();
        ASSERT_EQ(ctx.errors, 0);
    }

    template <class T>
    T* Make(const std::string& name, const nlohmann::json& fields = nlohmann::json::object(),
            eng::Vector3 position = eng::Vector3(0.0f), eng::Vector3 euler = eng::Vector3(0.0f)) {
        eng::GameObject* object = world.CreateGameObject(name);
        object->SetActive(false);
        object->GetTransform().SetPosition(position);
        object->GetTransform().SetRotation(eng::Quat::Euler(euler));
        T* component = object->AddComponent<T>();
        ApplyFields(*component, fields);
        object->SetActive(true);
        return component;
    }

    // The arena's managers: the game root in design mode, the suds pool, a turntable and the
    // level flow spawning the slab.
    void MakeArena() {
        eng::GameObject* rootObject = world.CreateGameObject("GameRoot");
        rootObject->SetActive(false);
        GameManager* root = rootObject->AddComponent<GameManager>();
        ApplyFields(*root, {{"m_localGameSettings", "Settings/Tuning"}, {"DesignArena", true}});
        rootObject->SetActive(true);
        pool = Make<SudsPool>("SudsPool", {{"m_sud", "Prefabs/Suds/Sud"}});
        world.CreateGameObject("Turntable");
        levels = Make<LevelManager>(
            "LevelFlow",
            {{"m_levelScriptables", {"Levels/Slab"}}, {"m_platform", "/Turntable"}, {"m_levelRepeatBuffer", 1}});
        world.Step(kFrame);
        if (!levels->ActiveCleaningTarget()) levels->LoadNextObject();
        world.Step(kFrame);
        world.Step(kFrame);
        target = levels->ActiveCleaningTarget();
        ASSERT_NE(target, nullptr);
    }

    // A controller over `count` emitters below the slab, each firing straight up (the spread
    // stays under the slab) or straight down.
    void MakeEmitters(int count, bool down = false, float power = 20.0f, float spacing = 1.2f) {
        std::vector<std::string> paths;
        controller = Make<DesignController>("Design");
        for (int i = 0; i < count; ++i) {
            const std::string name = "Hose" + std::to_string(i);
            hoses.push_back(Make<DesignHose>(
                name, {{"m_minPower", power}, {"m_maxPower", power}},
                eng::Vector3(spacing * (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)), 0.0f, 0.0f),
                eng::Vector3(0.0f, 0.0f, down ? 180.0f : 0.0f)));
            paths.push_back("/" + name);
        }
        ApplyFields(*controller, {{"m_hoses", paths}});
        world.Step(kFrame);  // the emitters read their tuning before their first frame
    }

    void Press() { Queue(eng::PointerEvent::Type::Down); }
    void Release() { Queue(eng::PointerEvent::Type::Up); }
    void Queue(eng::PointerEvent::Type type) {
        eng::PointerEvent e;
        e.type = type;
        e.position = {100.0f, 100.0f};
        world.Input().Queue(e);
    }

    int ActiveInPool() const {
        int n = 0;
        const eng::Transform& parent = pool->GetTransform();
        for (int i = 0; i < parent.ChildCount(); ++i)
            if (parent.GetChild(i)->GetGameObject().ActiveSelf()) ++n;
        return n;
    }

    fs::path content;
    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    PLCore::SaveDataManager store;
    eng::PhysicsSystem physics;
    eng::World world;

    SudsPool* pool = nullptr;
    LevelManager* levels = nullptr;
    CleaningTarget* target = nullptr;
    DesignController* controller = nullptr;
    std::vector<DesignHose*> hoses;
};

TEST_F(DesignArenaTest, EmittersReadTheTuningAndStartReadyToFire) {
    MakeArena();
    MakeEmitters(1);
    const DesignHose& hose = *hoses[0];
    EXPECT_FLOAT_EQ(hose.FireRate(), 0.5f);
    EXPECT_FLOAT_EQ(hose.MinSudsSize(), 0.4f);
    EXPECT_FLOAT_EQ(hose.MaxSudsSize(), 0.4f);
    EXPECT_FLOAT_EQ(hose.FireTimer(), hose.FireRate());
    EXPECT_EQ(hose.TargetLayerMask(), 1 << eng::LayerMask::NameToLayer("SudsAndWaterCollision"));
    EXPECT_FALSE(hose.CanUpdate());
    EXPECT_EQ(hose.FiredCount(), 0);
}

TEST_F(DesignArenaTest, HoldingFiresAtOnceThenEveryFireRateFromEveryEmitterAndReleasingStopsAll) {
    MakeArena();
    MakeEmitters(2);
    // Frames of 0.125 s against a rate of 0.5 s: a sud on the 1st, 5th, 9th … held frame.
    constexpr float kStep = 0.125f;
    Press();
    std::vector<int> firedAt;
    for (int frame = 1; frame <= 12; ++frame) {
        const int before = hoses[0]->FiredCount();
        world.Step(kStep);
        EXPECT_TRUE(hoses[0]->CanUpdate() && hoses[1]->CanUpdate()) << frame;
        EXPECT_EQ(hoses[0]->FiredCount(), hoses[1]->FiredCount()) << frame;
        if (hoses[0]->FiredCount() > before) firedAt.push_back(frame);
    }
    EXPECT_EQ(firedAt, (std::vector<int>{1, 5, 9}));

    Release();
    world.Step(kStep);
    EXPECT_FALSE(hoses[0]->CanUpdate());
    EXPECT_FALSE(hoses[1]->CanUpdate());
    const int fired = hoses[0]->FiredCount() + hoses[1]->FiredCount();
    for (int frame = 0; frame < 12; ++frame) world.Step(kStep);
    EXPECT_EQ(hoses[0]->FiredCount() + hoses[1]->FiredCount(), fired);
}

TEST_F(DesignArenaTest, SpinUpCannonFiresOnlyWhenTheTimerHasReachedTheRate) {
    MakeArena();
    MakeEmitters(1);
    DesignHose& hose = *hoses[0];
    // Ticks by hand, as an animation event would: 0.2 s frames against 0.5 s.
    std::vector<int> firedAt;
    for (int tick = 1; tick <= 7; ++tick) {
        world.Step(0.2f);
        const int before = hose.FiredCount();
        hose.SpinUpCannon();
        if (hose.FiredCount() > before) firedAt.push_back(tick);
    }
    EXPECT_EQ(firedAt, (std::vector<int>{1, 4, 7}));
    EXPECT_FALSE(hose.CanUpdate()) << "ticking by hand does not switch the emitter on";
    hose.EnableHose(true);
    EXPECT_TRUE(hose.CanUpdate());
}

TEST_F(DesignArenaTest, AFiredSudFliesUpItsEmittersAxisWithinTheSideSpread) {
    MakeArena();
    MakeEmitters(1);
    const int idleBefore = static_cast<int>(pool->GetPool()->IdleCount());
    Press();
    world.Step(kFrame);
    Release();
    ASSERT_EQ(hoses[0]->FiredCount(), 1);
    EXPECT_EQ(static_cast<int>(pool->GetPool()->IdleCount()), idleBefore - 1);
    ASSERT_EQ(ActiveInPool(), 1);
    Sud* sud = nullptr;
    for (int i = 0; i < pool->GetTransform().ChildCount() && !sud; ++i)
        if (pool->GetTransform().GetChild(i)->GetGameObject().ActiveSelf())
            sud = pool->GetTransform().GetChild(i)->GetComponent<Sud>();
    ASSERT_NE(sud, nullptr);
    EXPECT_NEAR(sud->GetTransform().LocalScale().x, 0.4f, 1e-5f);
    const eng::Vector3 start = sud->GetTransform().Position();
    for (int i = 0; i < 3; ++i) world.Step(kFrame);
    const eng::Vector3 moved = sud->GetTransform().Position() - start;
    EXPECT_GT(moved.y, 0.0f) << "up the emitter's axis";
    EXPECT_LE(std::fabs(moved.x), moved.y + 1e-4f) << "at most 45 degrees sideways";
    EXPECT_NEAR(moved.z, 0.0f, 1e-4f) << "spread only in the emitter's x-y plane";
}

TEST_F(DesignArenaTest, FiredSudsStickToTheTargetKeepingTheirSizeAndStoreBubbleDataAppendsEachTime) {
    MakeArena();
    MakeEmitters(2, false, 20.0f, 3.0f);
    // One sud from each emitter, far enough apart that neither lands on the other.
    Press();
    world.Step(kFrame);
    Release();
    for (int frame = 0; frame < 90; ++frame) world.Step(kFrame);
    const int fired = hoses[0]->FiredCount() + hoses[1]->FiredCount();
    ASSERT_EQ(fired, 2);
    EXPECT_EQ(ActiveInPool(), 0) << "nothing is left in the air";
    ASSERT_EQ(target->GetNumSuds(), 2) << "both suds fired at the slab's underside stick";

    eng::Transform* parent = target->SudsParent();
    for (int i = 0; i < parent->ChildCount(); ++i) {
        const eng::Transform* sud = parent->GetChild(i);
        EXPECT_NEAR(sud->LocalScale().x, 0.4f, 1e-4f) << i;
        EXPECT_NEAR(sud->GetComponent<Sud>()->StartSize().x, 0.4f, 1e-4f) << i;
        EXPECT_EQ(sud->GetComponent<Sud>()->RigidBody(), nullptr) << i;
        // On the slab's underside, where it touched: within a sud's radius (0.2) of the face,
        // since a fast sud's contact point can lie a little inside the slab.
        EXPECT_NEAR(sud->Position().y, 1.0f, 0.2f) << i;
    }

    // The template's one stored placement was not placed (only the fired suds are on the
    // slab); recording appends after it, once per call.
    const size_t stored = target->SoapBubbleData().size();
    ASSERT_EQ(stored, 1u);
    target->StoreBubbleData();
    target->StoreBubbleData();
    const auto& data = target->SoapBubbleData();
    ASSERT_EQ(data.size(), stored + static_cast<size_t>(2 * fired));
    EXPECT_EQ(data[0].SoapBubblePos, eng::Vector3(0.5f, 0.75f, 0.0f));
    for (int i = 0; i < fired; ++i) {
        const size_t first = stored + static_cast<size_t>(i);
        EXPECT_EQ(data[first].SoapBubblePos, parent->GetChild(i)->LocalPosition());
        EXPECT_EQ(data[first].SoapBubbleScale, parent->GetChild(i)->LocalScale());
        EXPECT_EQ(data[first + static_cast<size_t>(fired)].SoapBubblePos, data[first].SoapBubblePos);
    }
}

TEST_F(DesignArenaTest, ASudThatMissesFallsBackIntoThePool) {
    MakeArena();
    MakeEmitters(1, /*down=*/true);
    const size_t idle = pool->GetPool()->IdleCount();
    Press();
    world.Step(kFrame);
    Release();
    ASSERT_EQ(hoses[0]->FiredCount(), 1);
    EXPECT_EQ(pool->GetPool()->IdleCount(), idle - 1);
    for (int frame = 0; frame < 180 && ActiveInPool() > 0; ++frame) world.Step(kFrame);
    EXPECT_EQ(ActiveInPool(), 0);
    EXPECT_EQ(pool->GetPool()->IdleCount(), idle);
    EXPECT_EQ(target->GetNumSuds(), 0);
    EXPECT_FALSE(target->IsClean()) << "a fallen sud reports nothing in the arena";
}

// ------------------------------------------------------------------ the authoring tool

class DesignToolTest : public DesignArenaTest {
protected:
    // Suds under the target's suds parent as if they had been fired there.
    void PutSuds(const std::vector<eng::Vector3>& positions) {
        for (const eng::Vector3& p : positions) {
            Sud* sud = pool->GetSud();
            sud->SudSpawnedOnMesh();
            sud->GetTransform().SetParent(target->SudsParent(), false);
            sud->GetTransform().SetLocalPosition(p);
            sud->GetTransform().SetLocalScale(eng::Vector3(0.35f));
        }
    }
    fs::path TemplateFile() const { return content / "Resources/Prefabs/Targets/Slab.json"; }

    // A headless session with `shots` over `emitters` emitters firing together.
    void RunExactShots(int emitters, int shots) {
        MakeArena();
        MakeEmitters(emitters);
        game::DesignOptions options;
        options.level = "1";
        options.shots = shots;
        options.replace = true;
        options.progressEvery = 2;
        game::DesignSession session(options, /*drivePointer=*/true);
        std::vector<std::string> lines;
        session.onLine = [&lines](const std::string& line) { lines.push_back(line); };
        for (int frame = 0; frame < 1200 && !session.Finished(); ++frame) {
            session.BeforeFrame(world);
            world.Step(kFrame);
        }
        ASSERT_EQ(session.GetPhase(), game::DesignSession::Phase::Done) << session.FailureReason();
        const auto firedByEmitters = [this] {
            int n = 0;
            for (const DesignHose* hose : hoses) n += hose->FiredCount();
            return n;
        };
        EXPECT_EQ(firedByEmitters(), shots);
        EXPECT_EQ(session.Fired(), shots);
        // Progress lines never claim more than were fired, and the summary names the same count.
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            const size_t at = lines[i].find("fired ");
            ASSERT_NE(at, std::string::npos) << lines[i];
            EXPECT_LE(std::stoi(lines[i].substr(at + 6)), shots) << lines[i];
            EXPECT_NE(lines[i].find("/" + std::to_string(shots) + ","), std::string::npos) << lines[i];
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("design: fired " + std::to_string(shots) + ", recorded ", 0), 0u) << lines.back();
        // The emitters stopped with the last shot: nothing more flies out afterwards.
        for (int i = 0; i < 30; ++i) world.Step(kFrame);
        EXPECT_EQ(firedByEmitters(), shots);
    }
};

TEST_F(DesignToolTest, WriteBackKeepsTheRestOfTheFileAndTheTemplateLoadsWithThePlacements) {
    struct Case {
        bool replace;
        size_t expected;  // placements in the file afterwards
    };
    for (const Case c : {Case{false, 3}, Case{true, 2}}) {
        SCOPED_TRACE(c.replace ? "replace" : "append");
        fs::copy_file(fs::path(LATHER_DESIGN_TEST_DATA) / "Resources/Prefabs/Targets/Slab.json", TemplateFile(),
                      fs::copy_options::overwrite_existing);
        eng::Resources::UnloadAll();
        PLCore::ResetAllSingletonsForTests();
        for (const auto& root : world.Roots()) world.Destroy(root.get());
        world.Step(kFrame);
        MakeArena();
        PutSuds({{-1.0f, 0.75f, 0.5f}, {1.0f, 0.75f, -0.5f}});

        eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Targets/Slab");
        ASSERT_NE(prefab, nullptr);
        int recorded = 0, stored = 0;
        const auto error = game::StorePlacements(*target, *prefab, c.replace, recorded, stored);
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(recorded, 2);
        EXPECT_EQ(stored, static_cast<int>(c.expected));

        const nlohmann::json file = ReadJson(TemplateFile());
        EXPECT_EQ(file["notes"], "authored for the design arena tests");
        EXPECT_EQ(file["template"]["editorColour"], "#FF00FF");
        const auto& fields = file["template"]["components"][0]["fields"];
        EXPECT_EQ(fields["m_meshRenderers"], nlohmann::json::array({"Body"}));
        EXPECT_EQ(file["template"]["children"][0]["transform"]["scale"], nlohmann::json::array({8, 0.5, 8}));
        ASSERT_EQ(fields["m_soapBubbleData"].size(), c.expected);

        // A fresh load of the template plays the stored placements.
        eng::Resources::UnloadAll();
        eng::Prefab* reloaded = eng::Resources::Load<eng::Prefab>("Prefabs/Targets/Slab");
        ASSERT_NE(reloaded, nullptr);
        const auto& data = reloaded->Root()->GetComponent<CleaningTarget>()->SoapBubbleData();
        ASSERT_EQ(data.size(), c.expected);
        if (!c.replace) {
            EXPECT_EQ(data[0].SoapBubblePos, eng::Vector3(0.5f, 0.75f, 0.0f)) << "the old one first";
        }
        EXPECT_EQ(data[c.expected - 2].SoapBubblePos, eng::Vector3(-1.0f, 0.75f, 0.5f));
        EXPECT_EQ(data[c.expected - 1].SoapBubblePos, eng::Vector3(1.0f, 0.75f, -0.5f));
        EXPECT_EQ(data[c.expected - 1].SoapBubbleScale, eng::Vector3(0.35f));
    }
}

TEST_F(DesignToolTest, AWriteThatFailsIsReportedAndTheTemplateKeepsItsPlacements) {
    MakeArena();
    PutSuds({{0.0f, 0.75f, 0.0f}});
    eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Targets/Slab");
    ASSERT_NE(prefab, nullptr);
    // The file's folder is gone: nothing can be written there.
    fs::remove_all(content / "Resources/Prefabs/Targets");
    int recorded = 0, stored = 0;
    eng::LogCapture log;
    const auto error = game::StorePlacements(*target, *prefab, false, recorded, stored);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("cannot write"), std::string::npos) << *error;
    EXPECT_EQ(prefab->Root()->GetComponent<CleaningTarget>()->SoapBubbleData().size(), 1u)
        << "the prototype keeps what its file holds";
}

TEST_F(DesignToolTest, ArgumentsAndLevels) {
    struct ArgCase {
        std::vector<std::string> args;
        bool ok;
        std::string level;
        int shots;
        bool replace;
    };
    const ArgCase cases[] = {
        {{"4"}, true, "4", 0, false},
        {{"Levels/Level04", "--shots", "300", "--replace"}, true, "Levels/Level04", 300, true},
        {{"--shots", "20", "2"}, true, "2", 20, false},
        {{}, false, "", 0, false},
        {{"4", "5"}, false, "", 0, false},
        {{"4", "--shots"}, false, "", 0, false},
        {{"4", "--shots", "0"}, false, "", 0, false},
        {{"4", "--shots", "12x"}, false, "", 0, false},
        {{"4", "--settle", "-1"}, false, "", 0, false},
        {{"4", "--bogus"}, false, "", 0, false},
        {{"4", "--headless"}, false, "", 0, false},  // nobody would hold the pointer
        {{"4", "--headless", "--shots", "5"}, true, "4", 5, false},
    };
    for (const ArgCase& c : cases) {
        game::DesignOptions options;
        eng::AppOptions app;
        const eng::CommandLineResult result = game::ParseDesignArguments(c.args, app, options);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(result.run, c.ok) << joined << result.text;
        if (!c.ok || !result.run) continue;
        EXPECT_EQ(options.level, c.level) << joined;
        EXPECT_EQ(options.shots, c.shots) << joined;
        EXPECT_EQ(options.replace, c.replace) << joined;
    }

    struct LevelCase {
        std::string level;
        std::string pathOrError;  // the path, or a piece of the error
        bool ok;
    };
    const std::vector<std::string> arena = {"Levels/Slab", "Levels/NoTarget"};
    const LevelCase levelCases[] = {
        {"1", "Levels/Slab", true},
        {"Levels/Slab", "Levels/Slab", true},
        {"3", "unknown level 3: the arena lists 2 levels", false},
        {"0", "unknown level '0'", false},
        {"Levels/Missing", "unknown level 'Levels/Missing'", false},
        {"../../etc/passwd", "unknown level", false},
        {"2", "names no target template", false},
    };
    for (const LevelCase& c : levelCases) {
        std::string path;
        const auto error = game::ResolveDesignLevel(c.level, arena, path);
        ASSERT_EQ(!error, c.ok) << c.level << ": " << (error ? *error : path);
        if (c.ok) {
            EXPECT_EQ(path, c.pathOrError);
        } else {
            EXPECT_NE(error->find(c.pathOrError), std::string::npos) << *error;
        }
    }
}

TEST_F(DesignToolTest, TheArenaSceneIsSetToPlayTheChosenLevel) {
    const fs::path scene = content / "Design.json";
    {
        std::ofstream out(scene);
        out << R"({"objects": [{"name": "GameRoot"}, {"name": "Flow", "children": [{"name": "LevelFlow",
                 "components": [{"type": "LevelManager", "fields": {"m_levelScriptables": ["Levels/A", "Levels/B"],
                 "m_levelRepeatBuffer": 2, "m_platform": "/Turntable"}}]}]}]})";
    }
    std::vector<std::string> listed;
    std::string text;
    ASSERT_FALSE(game::ReadArenaScene(scene, listed, text, "Levels/B"));
    EXPECT_EQ(listed, (std::vector<std::string>{"Levels/A", "Levels/B"}));
    const nlohmann::json patched = nlohmann::json::parse(text);
    const auto& fields = patched["objects"][1]["children"][0]["components"][0]["fields"];
    EXPECT_EQ(fields["m_levelScriptables"], nlohmann::json::array({"Levels/B"}));
    EXPECT_EQ(fields["m_levelRepeatBuffer"], 1);
    EXPECT_EQ(fields["m_platform"], "/Turntable");

    {
        std::ofstream out(scene);
        out << R"({"objects": [{"name": "GameRoot"}]})";
    }
    const auto error = game::ReadArenaScene(scene, listed, text, "Levels/B");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("no level flow"), std::string::npos) << *error;
}

TEST_F(DesignToolTest, AHeadlessSessionHoldsThePointerUntilTheShotsAreFiredAndStoresWhatStuck) {
    MakeArena();
    MakeEmitters(2);
    game::DesignOptions options;
    options.level = "1";
    options.shots = 5;
    options.replace = true;
    options.progressEvery = 2;
    game::DesignSession session(options, /*drivePointer=*/true);
    std::vector<std::string> lines;
    session.onLine = [&lines](const std::string& line) { lines.push_back(line); };
    for (int frame = 0; frame < 1200 && !session.Finished(); ++frame) {
        session.BeforeFrame(world);
        world.Step(kFrame);
    }
    ASSERT_EQ(session.GetPhase(), game::DesignSession::Phase::Done) << session.FailureReason();
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_FALSE(world.Input().held) << "the pointer was let go";
    EXPECT_EQ(session.Fired(), 5);
    EXPECT_EQ(session.Fired(), hoses[0]->FiredCount() + hoses[1]->FiredCount());
    // Each sud sticks or falls; later ones may bounce off those already stuck.
    EXPECT_EQ(session.Recorded(), target->GetNumSuds());
    EXPECT_GE(session.Recorded(), 2);
    EXPECT_LE(session.Recorded(), session.Fired());
    EXPECT_EQ(ActiveInPool(), 0) << "the session waited for the last suds";
    EXPECT_EQ(session.Stored(), session.Recorded()) << "--replace dropped the old placement";
    EXPECT_EQ(ReadJson(TemplateFile())["template"]["components"][0]["fields"]["m_soapBubbleData"].size(),
              static_cast<size_t>(session.Stored()));
    // Progress every 2 suds, then the summary.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[1].find("fired 2/5"), std::string::npos) << lines[1];
    EXPECT_NE(lines.back().find("now stored in"), std::string::npos) << lines.back();
}

// However many emitters fire together, a session fires exactly the suds asked for, and every
// line it prints counts the same suds.
TEST_F(DesignToolTest, OneShotFromSevenEmittersFiresOneSud) { RunExactShots(7, 1); }
TEST_F(DesignToolTest, FourShotsFromThreeEmittersFireFourSuds) { RunExactShots(3, 4); }
TEST_F(DesignToolTest, SevenShotsFromTwoEmittersFireSevenSuds) { RunExactShots(2, 7); }

TEST_F(DesignToolTest, ASessionWhoseSudsAllMissLeavesTheTemplateAsItWasEvenWithReplace) {
    MakeArena();
    MakeEmitters(1, /*down=*/true);
    game::DesignOptions options;
    options.level = "1";
    options.shots = 3;
    options.replace = true;
    game::DesignSession session(options, true);
    session.onLine = [](const std::string&) {};
    for (int frame = 0; frame < 1200 && !session.Finished(); ++frame) {
        session.BeforeFrame(world);
        world.Step(kFrame);
    }
    ASSERT_TRUE(session.Failed());
    EXPECT_NE(session.FailureReason().find("none of the 3 suds stuck"), std::string::npos) << session.FailureReason();
    EXPECT_EQ(ReadJson(TemplateFile())["template"]["components"][0]["fields"]["m_soapBubbleData"].size(), 1u);
}

TEST_F(DesignToolTest, ASessionWithoutEmittersFailsWithAReason) {
    MakeArena();
    game::DesignOptions options;
    options.level = "1";
    options.shots = 5;
    game::DesignSession session(options, true);
    session.onLine = [](const std::string&) {};
    for (int frame = 0; frame < 600 && !session.Finished(); ++frame) {
        session.BeforeFrame(world);
        world.Step(kFrame);
    }
    ASSERT_TRUE(session.Failed());
    EXPECT_NE(session.FailureReason().find("DesignController"), std::string::npos) << session.FailureReason();
    EXPECT_TRUE(world.QuitRequested()) << "the run ends";
    EXPECT_EQ(ReadJson(TemplateFile())["template"]["components"][0]["fields"]["m_soapBubbleData"].size(), 1u)
        << "nothing written";
}

}  // namespace
