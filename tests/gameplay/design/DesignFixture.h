#pragma once
// The design arena in a test: a fresh copy of tests/gameplay/design/data per test (write-backs
// stay there), the store, physics, the game root in design mode, the suds pool, the level flow
// on the arena's level, emitters and a controller on request.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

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
#include "platform/content/Contexts.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/Fields.h"
#include "tests/support/GameServices.h"

namespace design_test {

namespace fs = std::filesystem;

// The test content, copied per test into a folder of this process so write-backs stay there.
inline fs::path FreshContent() {
    const fs::path dir = fs::temp_directory_path() / ("lather-design-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(LATHER_DESIGN_TEST_DATA, dir, fs::copy_options::recursive);
    return dir;
}

inline nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

class DesignArenaTest : public ::testing::Test {
protected:
    DesignArenaTest() {
        eng::Random::InitState(7);
        eng::World::SetCurrent(&world);
        world.AddSystem(&physics);
    }

    ~DesignArenaTest() override { testkit::GameServices::Empty(world, kFrame); }

    static constexpr float kFrame = 1.0f / 60.0f;

    static void ApplyFields(eng::Object& target, const nlohmann::json& fields) {
        ASSERT_EQ(testkit::SetFields(target, fields, true), "");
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

    // Removed after everything else has let go of it.
    struct Content {
        fs::path dir = FreshContent();
        ~Content() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } copied;
    const fs::path& content = copied.dir;
    testkit::GameServices services{content};
    eng::PhysicsSystem physics;
    eng::World world;

    SudsPool* pool = nullptr;
    LevelManager* levels = nullptr;
    CleaningTarget* target = nullptr;
    DesignController* controller = nullptr;
    std::vector<DesignHose*> hoses;
};

}  // namespace design_test
