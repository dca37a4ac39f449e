#pragma once
// Runs a world: picks the backend (a window, headless), owns the preferences store and the
// loop, and turns platform events (pointer, focus, minimise, quit, Escape) into engine calls.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/CommandLine.h"
#include "platform/backend/Display.h"
#include "platform/backend/FramePacer.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace eng {

struct AppOptions {
    bool headless = false;
    // Headless but drawing into an offscreen GL target (set by --offscreen; implied by
    // --screenshot when headless). Plain headless runs draw nothing and need no GPU.
    bool offscreen = false;
    int frames = -1;              // stop after this many frames; -1 runs until quit
    float fixedFrameTime = 0.0f;  // > 0: every frame advances exactly this much (deterministic)
    uint64_t seed = 1;
    // Multisample count of the window's or the offscreen target's colour buffer (0 or 1: none).
    // Software rasterisers pay for every sample.
    int msaa = 4;
    int width = 540;
    int height = 960;
    // Frames a second a window holds to (--fps); 0: the display's pace where its vsync is
    // honoured, else 60. Runs with a fixed frame time are never paced.
    int fps = 0;
    bool fullscreen = false;           // start in desktop fullscreen (--fullscreen; also remembered)
    std::filesystem::path dataDir;     // empty: DefaultDataDir()
    std::filesystem::path contentDir;  // empty: the build's content directory
    std::string scene;                 // scene name or file
    std::filesystem::path recordFile;
    std::filesystem::path replayFile;
    std::filesystem::path screenshotFile;
};

// The longest frame a fixed-step run may advance (a longer one only runs the step limit).
constexpr float kMaxFixedFrameTime = 1.0f;

// Declares the engine's options, each storing into `out`; a new engine flag is one line here.
void AddAppOptions(CommandLine& cli, AppOptions& out);
// The help's closing notes every executable shares: environment, where saves go, exit statuses.
std::string AppCommandLineNotes();
// Only the engine's options (for drivers and tests): the error text, or nothing.
std::optional<std::string> ParseAppOptions(const std::vector<std::string>& args, AppOptions& out);
// The program's arguments: the command line's, or in a browser the page's URL query
// (`?autoplay=1&seed=7` is `--autoplay 1 --seed 7`). Returns an error message, or nothing.
std::optional<std::string> PlatformArguments(int argc, char** argv, std::vector<std::string>& out);
// A URL query (with or without its '?') as arguments: `key=value` is `--key value`, a bare
// `key` (or `key=`) is `--key`; '+' and %XX are decoded. Names are letters, digits and '-'.
std::optional<std::string> QueryArguments(std::string_view query, std::vector<std::string>& out);

// Where saves go by default: $XDG_DATA_HOME/lather (when absolute), else HOME's or the account's
// ~/.local/share/lather. Empty when there is no home at all.
std::filesystem::path DataDirFrom(const char* xdgDataHome, const char* home, const char* passwdHome);
std::filesystem::path DefaultDataDir();
// Creates `dir` if needed and proves a file can be made in it: what is wrong, or nothing.
std::optional<std::string> CheckWritableDirectory(const std::filesystem::path& dir);

// The preferences entry (1 or 0) that remembers the window's fullscreen choice on this device.
inline constexpr const char* kFullscreenPreference = "device_fullscreen";

class Application {
public:
    explicit Application(AppOptions options);
    ~Application();

    // Opens the backend, the preferences store and the project settings. False on a fatal error.
    bool Init();
    // Runs frames until quit or the frame limit; sends quit to the world at the end. Returns 1
    // when a save failed during the run (the window told the player at the first), else 0,
    // through onRunEnd when set. In a browser the frames are the page's animation frames: Run
    // returns at once and the end comes later.
    int Run();
    // The end of a run with its exit code; returns the code the run ends with.
    std::function<int(int)> onRunEnd;
    // Whether the run goes on (no quit, frames left); the end of the run (quit notifications,
    // the last save, onRunEnd). Run is these two around Frame.
    bool Running() const;
    int EndRun();
    // The platform sent the app to the background (true) or back (false): pause notifications
    // as for a window's focus; time does not count the time away.
    void SetBackground(bool background);
    // One frame (for tests and drivers).
    void Frame();
    // From now on SIGTERM, SIGINT and SIGHUP quit the run the normal way (logged, exit 0 unless
    // a save failed); a second one during that quit ends the process at once. The game binary
    // calls this; tests that run an application in their own process do not.
    void QuitOnSignals();
    // The signal that ended the run, or 0.
    int QuitSignal() const { return m_quitSignal; }

    World& GetWorld() { return *m_world; }
    Preferences& Prefs() { return *m_prefs; }
    const AppOptions& Options() const { return m_options; }
    DisplayBackend* Display() { return m_display.get(); }
    bool HasWindow() const;
    // The wall time of the last frame's World::Step (the engine's frame without the display's
    // present), from the engine's clock.
    double LastStepSeconds() const { return m_lastStepSeconds; }
    // The window is hidden or minimised: the world has been paused and is not stepped.
    bool InBackground() const { return m_paused; }
    // The framebuffer frames are drawn into (0: the window's), or -1 when nothing is drawn.
    int GlFramebuffer() const;
    // Writes the last drawn frame as a PNG (the window's or the offscreen target's). False, with
    // a logged error, in a run that draws nothing or when the file can't be written.
    bool WriteFramePng(const std::filesystem::path& path);

    // Called each frame before the world steps (drivers such as autoplay queue input here).
    std::function<void(Application&)> beforeFrame;
    // The platform's back button (Escape in the window).
    std::function<void()> onBack;
    // The platform's low-memory warning.
    std::function<void()> onLowMemory;

    static Application* Current();

private:
    void TellSaveFailure(const std::string& what);
    void ConfigurePacer();

    AppOptions m_options;
    std::unique_ptr<DataDirLock> m_dataDirLock;
    std::unique_ptr<World> m_world;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<DisplayBackend> m_display;
    std::unique_ptr<ScriptedInput> m_replay;
    std::unique_ptr<InputRecorder> m_recorder;
    uint64_t m_lastCounter = 0;
    FramePacer m_pacer;
    int m_pacedRate = 0;  // the rate asked for when the pacer was configured
    // Drawn frames of a window, for the frame rate it reports at the end (time in the
    // background left out).
    uint64_t m_previousFrameStart = 0;
    uint64_t m_drawnTicks = 0;
    int m_drawnIntervals = 0;
    int m_framesRun = 0;
    double m_lastStepSeconds = 0.0;
    bool m_paused = false;
    bool m_toldSaveFailure = false;
    bool m_quitOnSignals = false;
    int m_quitSignal = 0;
};

}  // namespace eng
