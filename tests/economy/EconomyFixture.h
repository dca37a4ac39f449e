#pragma once
// A fresh process state per test: an in-memory preferences store, the persistent store with the
// project's buckets behind the facade, and a world of its own. Restart() keeps only what the
// preferences store holds, as a new run of the app would.
#include <gtest/gtest.h>

#include <memory>

#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

class EconomyTest : public ::testing::Test {
protected:
    EconomyTest() {
        eng::PlayerPrefs::SetStore(&prefs);
        Start();
    }
    ~EconomyTest() override {
        Stop();
        eng::PlayerPrefs::SetStore(nullptr);
    }

    void Restart() {
        ASSERT_TRUE(store->SaveToDisk());
        Stop();
        Start();
    }

    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    std::unique_ptr<PLCore::SaveDataManager> store;
    std::unique_ptr<eng::World> world;

private:
    void Start() {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        store = std::make_unique<PLCore::SaveDataManager>();
        store->Initialise(&project);
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(store.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
        world = std::make_unique<eng::World>();
        eng::World::SetCurrent(world.get());
    }
    void Stop() {
        eng::World::SetCurrent(nullptr);
        world.reset();
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        store.reset();
    }
};
