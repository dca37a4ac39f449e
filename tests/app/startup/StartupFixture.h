/*
 * Supplies the fixture that start-up tests run in. Its constructor resets process-wide state, then
 * installs a fake device, a preferences store and a world, and its destructor removes them again,
 * starting with the world. Tests steer start-up through those members and may replace the world or
 * the store.
 */
#pragma once
// A fresh process state for start-up tests: no singletons, no locator, the debugger off, the
// app events unheard, an in-memory or on-disk preferences store, haptics recorded, and a device
// platform whose answers the test sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/Bootstrap.h"
#include "core/startup/CoreEvents.h"
#include "core/startup/Debugger.h"
#include "core/startup/DevicePlatform.h"
#include "haptics/HapticsManager.h"
#include "haptics/HapticsRecorder.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"

namespace startup_test {

// Records what it is asked. A request does not change the authorized flag, so it stays unanswered
// unless the test sets the flag.
class FakeDevice : public PLCore::DevicePlatform {
public:
    bool HasStoragePermission() override { return storagePermission; }
    bool HasUserAuthorizedPermission(const std::string& permission) override {
        checked.push_back(permission);
        return authorized;
    }
    void RequestUserPermission(const std::string& permission) override { requested.push_back(permission); }
    bool IsInternetReachable() override { return reachable; }

    bool storagePermission = true;
    bool authorized = false;
    bool reachable = true;
    std::vector<std::string> checked;
    std::vector<std::string> requested;
};

// The process id and test name keep parallel runs apart. A second call within one test returns the
// same path, emptied.
inline std::filesystem::path MakeTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "lather-startup-" + std::to_string(::getpid()) + "-";
    if (info) name += std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised tests have slashes in their names, which would otherwise create nested
    // directories.
    for (char& c : name)
        if (c == '/') c = '_';
    auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Leaves the class registry, content root, preferences store and device platform alone, so a test
// that changes those restores them itself.
inline void ResetProcessState() {
    PLCore::ResetAllSingletonsForTests();
    PLCore::Umbrella::Reset();
    PLCore::Debugger::Reset();
    PLCore::CoreEvents::SystemBackPressed.Clear();
    PLCore::CoreEvents::highPriorityOnAppPause.Clear();
    PLCore::CoreEvents::lowPriorityOnAppPause.Clear();
    PLCore::CoreEvents::highPriorityOnAppQuit.Clear();
    PLCore::CoreEvents::lowPriorityOnAppQuit.Clear();
    PLCore::Bootstrap::SetAudioManagerFactory({});
    PLCore::Bootstrap::SetHapticsManagerFactory(&PLHaptics::Haptics::HapticsManager::AddTo);
    PLHaptics::Haptics::HapticsManager::SetBackendFactory(
        [] { return std::make_unique<PLHaptics::Haptics::HapticsRecorder>(true); });
}

class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        ResetProcessState();
        PLCore::DevicePlatform::SetCurrent(&device);
        eng::PlayerPrefs::SetStore(&prefs);
        world = std::make_unique<eng::World>();
        eng::World::SetCurrent(world.get());
    }
    ~StartupTest() override {
        // The world goes first, so components are torn down while the store, the device and the
        // singletons are still in place.
        world.reset();
        eng::World::SetCurrent(nullptr);
        ResetProcessState();
        // Must follow the reset, which installs the recorder factory again.
        PLHaptics::Haptics::HapticsManager::SetBackendFactory({});
        // The platform and the store hold addresses of members of this fixture, so both are
        // cleared before those members are destroyed.
        PLCore::DevicePlatform::SetCurrent(nullptr);
        eng::PlayerPrefs::SetStore(nullptr);
    }

    // A start-up object held inactive while its edited fields are set, then activated (which
    // runs its creation step), as a scene load would.
    PLCore::Bootstrap* MakeBootstrap(eng::Transform* parent = nullptr, std::vector<eng::GameObject*> order = {}) {
        eng::GameObject* object = world->CreateGameObject("Bootstrap", parent);
        object->SetActive(false);
        auto* bootstrap = object->AddComponent<PLCore::Bootstrap>();
        for (eng::GameObject* o : order) bootstrap->m_sceneExecutionOrder.emplace_back(o);
        object->SetActive(true);
        return bootstrap;
    }

    FakeDevice device;
    eng::Preferences prefs;
    std::unique_ptr<eng::World> world;
};

}  // namespace startup_test
