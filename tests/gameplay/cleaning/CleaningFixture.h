#pragma once
// A small game scene per test: the persistent store behind the facade, a recording haptics
// service, physics and animation systems, the game root with the test tuning asset, the suds
// pool, the coin dispenser and a turntable (the level flow's tests add a level on it).
// Content comes from tests/gameplay/cleaning/data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Services.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "economy/UpgradeData.h"
#include "economy/UpgradeManager.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/CoinDispenser.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/root/GameManager.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/content/Contexts.h"
#include "platform/content/Resources.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/Fields.h"
#include "tests/support/GameServices.h"

// Remembers every pulse and the frame it came in.
class RecordingHaptics : public PLCore::IHapticsService {
public:
    struct Pulse {
        PLCore::HapticType type;
        uint64_t frame;
    };
    void Trigger(PLCore::HapticType type) override { pulses.push_back({type, eng::Time::FrameCount()}); }
    void TriggerBurst(int, float, PLCore::HapticType, bool) override {}
    bool Supported() const override { return true; }
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    std::vector<Pulse> pulses;
};

class CleaningTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    CleaningTest() {
        PLCore::Umbrella::Instance().InitialiseHapticsUmbrella(&haptics);
        eng::World::SetCurrent(&world);
        world.AddSystem(&physics);
        world.AddSystem(&animation);
    }

    ~CleaningTest() override { testkit::GameServices::Empty(world, kFrame); }

    // Sets reflected fields from JSON, the way a scene file would (absolute object paths).
    static void ApplyFields(eng::Object& target, const nlohmann::json& fields) {
        ASSERT_EQ(testkit::SetFields(target, fields, true), "");
    }

    // A component created with its fields set before it wakes.
    template <class T>
    T* Make(const std::string& name, const nlohmann::json& fields = nlohmann::json::object()) {
        eng::GameObject* object = world.CreateGameObject(name);
        object->SetActive(false);
        T* component = object->AddComponent<T>();
        ApplyFields(*component, fields);
        object->SetActive(true);
        return component;
    }

    // The game's managers. In the design arena the stored placements are not used.
    void MakeManagers(bool designArena = false) {
        eng::GameObject* rootObject = world.CreateGameObject("GameRoot");
        rootObject->SetActive(false);
        gameRoot = rootObject->AddComponent<GameManager>();
        ApplyFields(*gameRoot, {{"m_localGameSettings", "Settings/Tuning"}});
        // The root's start-up (upgrades, screens) is not part of these scenes.
        gameRoot->DesignArena = true;
        rootObject->SetActive(true);
        gameRoot->DesignArena = designArena;
        settings = gameRoot->GetLocalGameSettings();
        ASSERT_NE(settings, nullptr);
        PLGameplay::UpgradeManager::Instance()->Register(
            "upgrade_spray", eng::Resources::Load<PLGameplay::UpgradeData>("Upgrades/Spray"));
        pool = Make<SudsPool>("SudsPool", {{"m_sud", "Prefabs/Suds/Sud"}});
        Make<CoinDispenser>("CoinDispenser", {{"m_coinTemplate", "Prefabs/Coin"}});
        turntable = world.CreateGameObject("Turntable");
    }

    int CountRoots(const std::string& name) const {
        int n = 0;
        for (const auto& root : world.Roots())
            if (root->Name() == name && !root->IsDestroyPending()) ++n;
        return n;
    }

    std::vector<Sud*> SudsOn(const CleaningTarget& target) const {
        std::vector<Sud*> out;
        eng::Transform* parent = target.SudsParent();
        for (int i = 0; i < parent->ChildCount(); ++i) out.push_back(parent->GetChild(i)->GetComponent<Sud>());
        return out;
    }

    testkit::GameServices services{LATHER_CLEANING_TEST_DATA};
    RecordingHaptics haptics;
    eng::PhysicsSystem physics;
    eng::AnimationSystem animation;
    eng::World world;

    GameManager* gameRoot = nullptr;
    LocalGameSettings* settings = nullptr;
    SudsPool* pool = nullptr;
    eng::GameObject* turntable = nullptr;
};
