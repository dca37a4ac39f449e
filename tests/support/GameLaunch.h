#pragma once
// Launching the game's scenes inside a test process: the process put back to a fresh start
// around each test, and the game's runtime and application made, attached and taken down in
// the order their lifetimes need.
#include <filesystem>
#include <string>

#include "app/GameRuntime.h"
#include "platform/backend/Application.h"
#include "platform/core/World.h"

namespace testkit {

// The game's content: LATHER_CONTENT_DIR, else the source tree's.
std::filesystem::path ContentDir();

// What answers for vibration: a recorder that reports support (the game's scenes then behave
// as on a phone, and no device is touched), or whatever the platform offers.
enum class Haptics { Recorder, Platform };

// Back to what a fresh process holds: no singletons, no store, no debugger, no loaded resources;
// `haptics` decides the vibration backend of the next start-up.
void ResetGameProcess(Haptics haptics = Haptics::Recorder);

// A fresh, empty directory for this test: lather-TAG-PID-TEST under the temporary directory.
std::filesystem::path FreshTestDirectory(const std::string& tag);

// One test's game process, held by its fixture: a fresh data directory, the game's content and
// project settings, the process reset on the way in and out (and the directory removed).
class FreshGame {
public:
    explicit FreshGame(const std::string& tag, Haptics haptics = Haptics::Recorder);
    ~FreshGame();
    FreshGame(const FreshGame&) = delete;
    FreshGame& operator=(const FreshGame&) = delete;

    const std::filesystem::path& DataDir() const { return m_dataDir; }

private:
    std::filesystem::path m_dataDir;
    Haptics m_haptics;
};

// The game as `lather` runs it: the runtime's systems, then the application over the same
// options (the systems outlive the world). When it goes, `beforeFrame` is cleared and the
// runtime detached (GL objects freed while the context is current).
class GameLaunch {
public:
    explicit GameLaunch(const eng::AppOptions& options);
    ~GameLaunch();
    GameLaunch(const GameLaunch&) = delete;
    GameLaunch& operator=(const GameLaunch&) = delete;

    // Application::Init, then Attach; false when the application cannot start.
    bool Start();
    // The runtime's systems into the world, for a caller that ran Init itself.
    void Attach();
    // Whether frames are drawn through GL (false for an offscreen launch where GL cannot start).
    bool DrawsWithGl() const { return m_app.GlFramebuffer() >= 0; }

    eng::Application& App() { return m_app; }
    game::GameRuntime& Runtime() { return m_runtime; }
    eng::World& World() { return m_app.GetWorld(); }

private:
    game::GameRuntime m_runtime;
    eng::Application m_app;
};

}  // namespace testkit
