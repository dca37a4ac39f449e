#pragma once
// What a small scene of game components needs without the game scene: the singletons and the
// facade fresh, an in-memory store behind PlayerPrefs, the project settings, the given content
// root, and the persistent store on the facade. Its owner puts its world in place after it, and
// empties that world before it goes; the services are undone (content unloaded) last.
#include <filesystem>
#include <string>

#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/content/Resources.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace testkit {

class GameServices {
public:
    explicit GameServices(const std::filesystem::path& contentRoot) {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        eng::PlayerPrefs::SetStore(&prefs);
        eng::ProjectSettings::Load(std::string(LATHER_SOURCE_DIR) + "/content/ProjectSettings.json");
        eng::Resources::SetContentRoot(contentRoot);
        store.Initialise(&project);
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(&store, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    ~GameServices() {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        eng::PlayerPrefs::SetStore(nullptr);
        eng::Resources::UnloadAll();
    }
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // Destroys every object of `world` (deferred, so its systems hear of each component that
    // goes) and makes it no longer current.
    static void Empty(eng::World& world, float frame) {
        for (const auto& root : world.Roots()) world.Destroy(root.get());
        world.Step(frame);
        eng::World::SetCurrent(nullptr);
    }

    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    PLCore::SaveDataManager store;
};

}  // namespace testkit
