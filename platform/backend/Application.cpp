#include "platform/backend/Application.h"

#include <SDL.h>

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// EM_ASM names its arguments $0, $1...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
extern "C" void lather_web_sync_saves();  // WebLibrary.js
#else
#include "platform/backend/OffscreenDisplay.h"
#endif
#include "platform/backend/SdlWindow.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"

namespace eng {
namespace {
Application* g_app = nullptr;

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
#ifdef __EMSCRIPTEN__
    // The file system is memory; the page copies it to IndexedDB (one transaction, so a tab
    // closed during the copy keeps the previous copy whole).
    m_prefs->onWritten = [] { lather_web_sync_saves(); };
#endif
    PlayerPrefs::SetStore(m_prefs.get());

    Random::InitState(m_options.seed);
    m_world = std::make_unique<World>();
    World::SetCurrent(m_world.get());
    m_world->Time().fixedDeltaTime = ProjectSettings::Current().fixedTimestep;

    if (!m_options.headless) {
        std::string error;
        m_display = SdlWindow::Open("Lather", m_options.width, m_options.height, &error, m_options.msaa);
        if (!m_display) {
            Log::Warning(error + "; running headless");
            m_options.headless = true;
        }
    }
    if (m_options.headless && !m_options.screenshotFile.empty()) m_options.offscreen = true;
    if (m_options.headless && m_options.offscreen) {
#ifdef __EMSCRIPTEN__
        Log::Warning("a browser has no offscreen target; running headless without pictures");
        m_options.offscreen = false;
#else
        std::string error;
        m_display = OffscreenDisplay::Create(m_options.width, m_options.height, &error, m_options.msaa);
        if (!m_display) {
            Log::Warning(error + "; running headless without pictures");
            m_options.offscreen = false;
        }
#endif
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
    m_lastCounter = SDL_GetPerformanceCounter();
    return true;
}

void Application::Frame() {
    float dt = m_options.fixedFrameTime;
    if (dt <= 0) {
        uint64_t now = SDL_GetPerformanceCounter();
        dt = static_cast<float>(static_cast<double>(now - m_lastCounter) /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
        m_lastCounter = now;
        if (dt > 0.25f) dt = 0.25f;  // a stall (debugger, drag) is not a time jump
    }
    bool quit = false, back = false;
    std::optional<bool> pauseChange;
    m_display->PumpEvents(*m_world, m_recorder.get(), quit, back, pauseChange);
    if (m_replay) m_replay->Pump(m_world->Input(), m_world->Time().unscaledTime + dt);
    if (pauseChange) SetBackground(*pauseChange);
    if (back && onBack) onBack();
    if (m_display->TakeLowMemoryWarning() && onLowMemory) onLowMemory();
    if (quit) m_world->RequestQuit();
    if (beforeFrame) beforeFrame(*this);
    m_display->BeginFrame();
    const uint64_t stepStart = SDL_GetPerformanceCounter();
    m_world->Step(dt);
    m_lastStepSeconds = static_cast<double>(SDL_GetPerformanceCounter() - stepStart) /
                        static_cast<double>(SDL_GetPerformanceFrequency());
    m_display->Present();
    // A frame rate the game asked for: a window waits out the rest of the frame (vsync may
    // already have done it). Fixed-step runs are paced by nothing.
    if (const int target = m_world->Time().targetFrameRate;
        target > 0 && m_options.fixedFrameTime <= 0 && HasWindow()) {
        const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - m_lastCounter) /
                               static_cast<double>(SDL_GetPerformanceFrequency());
        const double rest = 1.0 / target - elapsed;
        if (rest > 0.001) SDL_Delay(static_cast<Uint32>(rest * 1000.0));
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

std::optional<std::string> QueryArguments(std::string_view query, std::vector<std::string>& out) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    auto decode = [](std::string_view text, std::string& result) {
        result.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '+') {
                result += ' ';
            } else if (c == '%') {
                auto hex = [](char h) {
                    if (h >= '0' && h <= '9') return h - '0';
                    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                    return -1;
                };
                const int hi = i + 2 < text.size() ? hex(text[i + 1]) : -1;
                const int lo = i + 2 < text.size() ? hex(text[i + 2]) : -1;
                if (hi < 0 || lo < 0) return false;
                result += static_cast<char>(hi * 16 + lo);
                i += 2;
            } else {
                result += c;
            }
        }
        return true;
    };
    std::vector<std::string> args;
    std::string name, value;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        const size_t eq = part.find('=');
        if (!decode(part.substr(0, eq), name)) return "URL query: bad %-escape in '" + std::string(part) + "'";
        if (name.empty() || name.front() == '-' ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") !=
                std::string::npos)
            return "URL query: '" + name + "' is not an option name (letters, digits and '-')";
        args.push_back("--" + name);
        if (eq == std::string_view::npos) continue;
        if (!decode(part.substr(eq + 1), value)) return "URL query: bad %-escape in '" + std::string(part) + "'";
        if (!value.empty()) args.push_back(value);
    }
    out = std::move(args);
    return std::nullopt;
}

std::optional<std::string> PlatformArguments(int argc, char** argv, std::vector<std::string>& out) {
#ifdef __EMSCRIPTEN__
    // The page passes its location's query as the one argument.
    return QueryArguments(argc > 1 ? std::string_view(argv[1]) : std::string_view(), out);
#else
    out.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return std::nullopt;
#endif
}

bool Application::Running() const {
    return !m_world->QuitRequested() && (m_options.frames < 0 || m_framesRun < m_options.frames);
}

int Application::EndRun() {
    m_world->SendApplicationQuit();
    if (!m_options.screenshotFile.empty()) WriteFramePng(m_options.screenshotFile);
    if (m_recorder) m_recorder->Close();
    // Whatever quit handlers wrote straight into the preferences (nothing, when clean).
    m_prefs->Flush();
    int rc = m_world->ExitCode();
    if (m_prefs->SaveFailures() > 0) {
        Log::Error(std::to_string(m_prefs->SaveFailures()) +
                   " save(s) failed in this run; the last: " + m_prefs->LastSaveFailure());
        rc = std::max(1, rc);
    }
    return onRunEnd ? onRunEnd(rc) : rc;
}

void Application::SetBackground(bool background) {
    if (background == m_paused) return;
    m_paused = background;
    m_world->SendApplicationFocus(!m_paused);
    m_world->SendApplicationPause(m_paused);
    if (!m_paused) m_lastCounter = SDL_GetPerformanceCounter();
}

#ifdef __EMSCRIPTEN__
namespace {
void BrowserFrame(void* self) {
    auto* app = static_cast<Application*>(self);
    if (app->Running()) {
        app->Frame();
        static bool first = true;
        if (first) EM_ASM(if (Module.latherFirstFrame) Module.latherFirstFrame(););
        first = false;
        return;
    }
    emscripten_cancel_main_loop();
    const int rc = app->EndRun();
    EM_ASM(
        {
            if (Module.latherRunEnded) Module.latherRunEnded($0);
        },
        rc);
}
}  // namespace

// The page's visibility: a hidden page runs no animation frames, so the pause cannot wait for
// the window event SDL queues.
extern "C" EMSCRIPTEN_KEEPALIVE void lather_set_background(int background) {
    if (Application* app = Application::Current()) app->SetBackground(background != 0);
}

int Application::Run() {
    // One frame per animation frame; the call does not return (the page keeps the objects).
    emscripten_set_main_loop_arg(&BrowserFrame, this, 0, 1);
    return 0;
}
#else
int Application::Run() {
    while (Running()) Frame();
    return EndRun();
}
#endif

}  // namespace eng
