/*
 * Puts the process's shared game state back to a fresh start around a test, and brings the game up
 * and down inside it. FreshGame resets on construction and again on destruction, using the same
 * haptics choice both times. GameLaunch holds the runtime and the application; Start initialises
 * the application before attaching the runtime to it.
 */
#include "tests/support/GameLaunch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/Debugger.h"
#include "haptics/HapticsManager.h"
#include "haptics/HapticsRecorder.h"
#include "platform/content/Resources.h"
#include "platform/core/ProjectSettings.h"

namespace fs = std::filesystem;

namespace testkit {

fs::path ContentDir() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    // A variable that is set but empty counts as unset.
    return env && *env ? fs::path(env) : fs::path(LATHER_SOURCE_DIR) / "content";
}

void ResetGameProcess(Haptics haptics) {
    PLCore::ResetAllSingletonsForTests();
    PLCore::Umbrella::Reset();
    PLCore::Debugger::Reset();
    if (haptics == Haptics::Recorder)
        PLHaptics::Haptics::HapticsManager::SetBackendFactory(
            [] { return std::make_unique<PLHaptics::Haptics::HapticsRecorder>(true); });
    else PLHaptics::Haptics::HapticsManager::SetBackendFactory({});
    eng::Resources::UnloadAll();
}

fs::path FreshTestDirectory(const std::string& tag) {
    std::string test = "no-test";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) test = info->name();
    // A parameterised test's name holds a '/', which would nest the directory.
    std::replace(test.begin(), test.end(), '/', '-');
    // The process id and test name keep tests running side by side apart. Leftovers under that
    // path are removed, and the directory itself is not created here.
    const fs::path dir = fs::temp_directory_path() / ("lather-" + tag + "-" + std::to_string(::getpid()) + "-" + test);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return dir;
}

FreshGame::FreshGame(const std::string& tag, Haptics haptics) : m_dataDir(FreshTestDirectory(tag)), m_haptics(haptics) {
    eng::Resources::SetContentRoot(ContentDir());
    eng::ProjectSettings::Load(ContentDir() / "ProjectSettings.json");
    ResetGameProcess(m_haptics);
}

FreshGame::~FreshGame() {
    // The reset comes first, so the directory goes only after the state that may use it.
    ResetGameProcess(m_haptics);
    std::error_code ec;
    // The error code form does not throw; an exception leaving a destructor would end the process.
    fs::remove_all(m_dataDir, ec);
}

GameLaunch::GameLaunch(const eng::AppOptions& options) : m_runtime(options), m_app(options) {}

// Runs while both members are still alive. Afterwards m_app is destroyed before m_runtime, the
// reverse of their declaration. Detach is also called when Start failed and nothing was attached.
GameLaunch::~GameLaunch() {
    m_app.beforeFrame = nullptr;
    m_runtime.Detach(m_app);
}

bool GameLaunch::Start() {
    if (!m_app.Init()) return false;
    Attach();
    return true;
}

void GameLaunch::Attach() { m_runtime.Attach(m_app); }

}  // namespace testkit
