#include "platform/backend/Application.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/backend/OffscreenDisplay.h"
#include "platform/backend/SdlWindow.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"

namespace eng {
namespace {
Application* g_app = nullptr;
// How long a window in the background sleeps on its event queue between checks for a quit
// (a signal's request arrives without an event).
constexpr int kBackgroundWaitMs = 250;

bool ParseInt(const std::string& s, long long& out) {
    try {
        size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}
bool ParseFloat(const std::string& s, float& out) {
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}
}  // namespace

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "lather";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "lather";
    return std::filesystem::current_path() / "lather-data";
}

std::string AppOptionsHelp() {
    return "Engine options:\n"
           "  --headless            run without a window (no display needed)\n"
           "  --offscreen           headless, drawing into an offscreen GL target (for pictures)\n"
           "  --frames N            stop after N frames\n"
           "  --fixed-dt SECONDS    advance every frame by exactly this much (default 1/60 headless)\n"
           "  --seed N              seed of the engine's random numbers (default 1)\n"
           "  --size WxH            window or offscreen size in pixels (default 540x960)\n"
           "  --msaa N              multisample count, 0 to 16 (default 4; 0 or 1 is none)\n"
           "  --fps N               a window's frame rate, 1 to 1000 (default: the display's where\n"
           "                        vsync works, else 60)\n"
           "  --fullscreen          start in fullscreen (F11 or Alt+Enter switch; remembered)\n"
           "  --data-dir DIR        where saves live (default $XDG_DATA_HOME/lather)\n"
           "  --content-dir DIR     the content directory (default: the build's)\n"
           "  --scene NAME|FILE     the scene to load (default: the first of the project's scenes)\n"
           "  --record FILE         write the pointer events of this session to FILE\n"
           "  --replay FILE         play pointer events from FILE (as written by --record)\n"
           "  --screenshot FILE     write a PNG of the last frame to FILE\n";
}

std::optional<std::string> ParseAppOptions(const std::vector<std::string>& args, AppOptions& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--offscreen") {
            out.headless = true;
            out.offscreen = true;
        } else if (a == "--frames") {
            long long n = 0;
            // Only a count is ours; anything else goes to the game, which still reads the old
            // "--autoplay N --frames DIR" spelling of its --frames-dir.
            if (i + 1 < args.size() && ParseInt(args[i + 1], n)) {
                ++i;
                if (n < 0) return "--frames: expected a count of frames, got " + args[i];
                out.frames = static_cast<int>(n);
            } else {
                out.extra.push_back(a);
            }
        } else if (a == "--fixed-dt") {
            if (!value(v) || !ParseFloat(v, out.fixedFrameTime) || out.fixedFrameTime <= 0)
                return "--fixed-dt: expected a positive number of seconds";
        } else if (a == "--seed") {
            long long n = 0;
            if (!value(v) || !ParseInt(v, n)) return "--seed: expected an integer";
            out.seed = static_cast<uint64_t>(n);
        } else if (a == "--msaa") {
            long long n = 0;
            if (!value(v) || !ParseInt(v, n) || n < 0 || n > 16) return "--msaa: expected a sample count from 0 to 16";
            out.msaa = static_cast<int>(n);
        } else if (a == "--fps") {
            long long n = 0;
            if (!value(v) || !ParseInt(v, n) || n < 1 || n > 1000)
                return "--fps: expected frames a second from 1 to 1000" + (v.empty() ? "" : ", got " + v);
            out.fps = static_cast<int>(n);
        } else if (a == "--fullscreen") {
            out.fullscreen = true;
        } else if (a == "--size") {
            if (!value(v)) return "--size: expected WxH";
            size_t x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 8192 || h > 8192)
                return "--size: expected WxH between 16 and 8192, got " + v;
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
        } else if (a == "--data-dir") {
            if (!value(v)) return "--data-dir: expected a directory";
            out.dataDir = v;
        } else if (a == "--content-dir") {
            if (!value(v)) return "--content-dir: expected a directory";
            out.contentDir = v;
        } else if (a == "--scene") {
            if (!value(v)) return "--scene: expected a scene name or file";
            out.scene = v;
        } else if (a == "--record") {
            if (!value(v)) return "--record: expected a file";
            out.recordFile = v;
        } else if (a == "--replay") {
            if (!value(v)) return "--replay: expected a file";
            out.replayFile = v;
        } else if (a == "--screenshot") {
            if (!value(v)) return "--screenshot: expected a PNG file";
            out.screenshotFile = v;
        } else {
            out.extra.push_back(a);
        }
    }
    return std::nullopt;
}

Application::Application(AppOptions options) : m_options(std::move(options)) {
    if (!g_app) g_app = this;
}

Application::~Application() {
    m_world.reset();
    m_display.reset();
    if (g_app == this) g_app = nullptr;
    PlayerPrefs::SetStore(nullptr);
}

Application* Application::Current() { return g_app; }

bool Application::HasWindow() const { return m_display && m_display->IsWindow(); }

int Application::GlFramebuffer() const { return m_display ? m_display->Framebuffer() : -1; }

bool Application::WriteFramePng(const std::filesystem::path& path) {
    std::string error = "no display is open";
    if (m_display && m_display->WritePng(path.string(), error)) return true;
    Log::Error("cannot write the frame to " + path.string() + ": " + error);
    return false;
}

bool Application::Init() {
    if (m_options.dataDir.empty()) m_options.dataDir = DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(m_options.dataDir, ec);
    if (ec) Log::Error("cannot create the data directory " + m_options.dataDir.string() + ": " + ec.message());
    // Two processes over one directory would each overwrite the other's progress.
    std::string lockError;
    switch (DataDirLock::Acquire(m_options.dataDir, m_dataDirLock, lockError)) {
        case DataDirLock::Result::Locked: break;
        case DataDirLock::Result::HeldByAnother: Log::Error(lockError + "; this one stops"); return false;
        // Without a usable directory the saves fail too, and say so.
        case DataDirLock::Result::Failed: Log::Warning("running without a data directory lock: " + lockError); break;
    }
    m_prefs = std::make_unique<Preferences>(m_options.dataDir / "preferences.json");
    m_prefs->onSaveFailure = [this](const std::string& what) { TellSaveFailure(what); };
    PlayerPrefs::SetStore(m_prefs.get());

    Random::InitState(m_options.seed);
    m_world = std::make_unique<World>();
    World::SetCurrent(m_world.get());
    m_world->Time().fixedDeltaTime = ProjectSettings::Current().fixedTimestep;

    if (!m_options.headless) {
        std::string error;
        const bool fullscreen = m_options.fullscreen || m_prefs->GetInt(kFullscreenPreference, 0) == 1;
        m_display = SdlWindow::Open("Lather", m_options.width, m_options.height, &error, m_options.msaa, fullscreen);
        if (!m_display) {
            Log::Warning(error + "; running headless");
            m_options.headless = true;
        }
    }
    if (m_options.headless && !m_options.screenshotFile.empty()) m_options.offscreen = true;
    if (m_options.headless && m_options.offscreen) {
        std::string error;
        m_display = OffscreenDisplay::Create(m_options.width, m_options.height, &error, m_options.msaa);
        if (!m_display) {
            Log::Warning(error + "; running headless without pictures");
            m_options.offscreen = false;
        }
    }
    if (!m_display) m_display = std::make_unique<HeadlessDisplay>(m_options.width, m_options.height);
    if (!m_options.screenshotFile.empty()) m_display->KeepFrames();
    if (m_options.headless && m_options.fixedFrameTime <= 0) m_options.fixedFrameTime = 1.0f / 60.0f;
    m_world->Input().screenWidth = m_display->Width();
    m_world->Input().screenHeight = m_display->Height();

    if (!m_options.replayFile.empty()) {
        std::vector<PointerEvent> events;
        std::string error;
        if (!PointerScript::Load(m_options.replayFile, events, &error)) {
            Log::Error("--replay: " + error);
            return false;
        }
        m_replay = std::make_unique<ScriptedInput>(std::move(events));
    }
    if (!m_options.recordFile.empty()) {
        m_recorder = std::make_unique<InputRecorder>();
        std::string error;
        if (!m_recorder->Open(m_options.recordFile, &error)) {
            Log::Error("--record: " + error);
            return false;
        }
    }
    ConfigurePacer();
    m_lastCounter = SDL_GetPerformanceCounter();
    return true;
}

void Application::ConfigurePacer() {
    // The player's rate first, then one the game asked for.
    const int asked = m_options.fps > 0 ? m_options.fps : std::max(0, m_world->Time().targetFrameRate);
    m_pacedRate = asked;
    m_pacer.Configure(asked, m_display->VsyncRequested(), m_display->RefreshRate());
}

void Application::Frame() {
    bool quit = false, back = false;
    std::optional<bool> pauseChange;
    m_display->PumpEvents(*m_world, m_recorder.get(), quit, back, pauseChange);
    if (auto focused = m_display->TakeFocusChange()) m_world->SendApplicationFocus(*focused);
    if (auto fullscreen = m_display->TakeFullscreenChange()) {
        // A choice of this device's, kept at once: nothing else may be saved for a while.
        m_prefs->SetInt(kFullscreenPreference, *fullscreen ? 1 : 0);
        m_prefs->Flush();
        ConfigurePacer();  // a fullscreen swap may wait for the display where the window's did not
    }
    if (pauseChange && *pauseChange != m_paused) {
        m_paused = *pauseChange;
        m_world->SendApplicationPause(m_paused);
        if (!m_paused) ConfigurePacer();
    }
    if (quit) m_world->RequestQuit();
    if (m_paused) {
        // In the background nothing is stepped or drawn: game time, routines and sound stand
        // still until the window is back, and the process sleeps on the event queue.
        if (!m_world->QuitRequested()) m_display->WaitForEvents(kBackgroundWaitMs);
        m_lastCounter = SDL_GetPerformanceCounter();  // the time away is no frame time
        m_previousFrameStart = 0;
        return;
    }
    if (const uint64_t start = SDL_GetPerformanceCounter(); HasWindow()) {
        if (m_previousFrameStart != 0) {
            m_drawnTicks += start - m_previousFrameStart;
            ++m_drawnIntervals;
        }
        m_previousFrameStart = start;
    }
    float dt = m_options.fixedFrameTime;
    if (dt <= 0) {
        uint64_t now = SDL_GetPerformanceCounter();
        dt = static_cast<float>(static_cast<double>(now - m_lastCounter) /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
        m_lastCounter = now;
        if (dt > 0.25f) dt = 0.25f;  // a stall (debugger, drag) is not a time jump
    }
    if (m_replay) m_replay->Pump(m_world->Input(), m_world->Time().unscaledTime + dt);
    if (back && onBack) onBack();
    if (m_display->TakeLowMemoryWarning() && onLowMemory) onLowMemory();
    if (beforeFrame) beforeFrame(*this);
    m_display->BeginFrame();
    m_world->Step(dt);
    m_display->Present();
    // A window waits out the rest of the frame where the display does not (fixed-step runs are
    // for tests and automation and run as fast as they can).
    if (m_options.fixedFrameTime <= 0 && HasWindow()) {
        if (const int asked = m_options.fps > 0 ? m_options.fps : std::max(0, m_world->Time().targetFrameRate);
            asked != m_pacedRate)
            ConfigurePacer();
        const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - m_lastCounter) /
                               static_cast<double>(SDL_GetPerformanceFrequency());
        if (const double rest = m_pacer.SleepFor(elapsed); rest > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    }
    ++m_framesRun;
}

void Application::TellSaveFailure(const std::string& what) {
    // Once a run: the player needs to know, not to dismiss the same box at every level.
    if (m_toldSaveFailure || !m_display) return;
    m_toldSaveFailure = true;
    // A message box does not wrap: one line per part of the reason keeps it as wide as a phone.
    std::string lines = what;
    for (size_t at = lines.find(": "); at != std::string::npos; at = lines.find(": ", at + 2))
        lines.replace(at, 2, ":\n");
    m_display->ShowSaveFailure("Your progress could not be saved.\n\n" + lines +
                               "\n\nThe game keeps playing and tries again at the next save.");
}

int Application::Run() {
    while (!m_world->QuitRequested() && (m_options.frames < 0 || m_framesRun < m_options.frames)) Frame();
    if (HasWindow() && m_drawnIntervals > 0) {
        const double seconds = static_cast<double>(m_drawnTicks) / static_cast<double>(SDL_GetPerformanceFrequency());
        const std::string pacing = m_options.fixedFrameTime > 0 ? "unpaced: fixed frame time"
                                   : m_pacer.Probing()          ? "still watching the display"
                                   : m_pacer.Rate() > 0 ? "held to " + std::to_string(m_pacer.Rate()) + " a second"
                                                        : "paced by the display";
        char line[160];
        std::snprintf(line, sizeof line, "window: %d frames in %.2f s (%.1f frames a second; %s)", m_drawnIntervals,
                      seconds, m_drawnIntervals / seconds, pacing.c_str());
        Log::Info(line);
    }
    m_world->SendApplicationQuit();
    if (!m_options.screenshotFile.empty()) WriteFramePng(m_options.screenshotFile);
    if (m_recorder) m_recorder->Close();
    // Whatever quit handlers wrote straight into the preferences (nothing, when clean).
    m_prefs->Flush();
    if (m_prefs->SaveFailures() > 0) {
        Log::Error(std::to_string(m_prefs->SaveFailures()) +
                   " save(s) failed in this run; the last: " + m_prefs->LastSaveFailure());
        return std::max(1, m_world->ExitCode());
    }
    return m_world->ExitCode();
}

}  // namespace eng
