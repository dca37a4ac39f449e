/*
 * Turns a command line or a page's URL query into options, then runs a game session from them.
 * Init prepares the data directory, its lock, the preferences, the world, a display and optional
 * input replay or recording, in that order, because later steps use earlier ones. Run then repeats
 * Frame while Running holds and finishes with EndRun, which settles the files and the exit code;
 * in a browser the page's animation frames drive the same steps. Frame either steps and presents
 * the world or, in the background, only handles events.
 */
#include "platform/backend/Application.h"

#include <SDL.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// EM_ASM names its arguments $0, $1...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
extern "C" void lather_web_sync_saves();  // WebLibrary.js
#else
#include "platform/backend/OffscreenDisplay.h"
#endif
#include "platform/backend/QuitSignals.h"
#include "platform/backend/SdlWindow.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/render/Font.h"

namespace eng {
namespace {
// The first Application constructed while this is null. Later ones leave it alone, and only the
// registered one clears it when destroyed.
Application* g_app = nullptr;
// How long a window in the background sleeps on its event queue between checks for a quit
// (a signal's request arrives without an event). A hidden page runs no frames to wait in.
[[maybe_unused]] constexpr int kBackgroundWaitMs = 250;

}  // namespace

// Takes the first usable base in the order XDG, HOME, account home. "/data" gives /data/lather; a
// relative "data" with HOME "/home/me" gives /home/me/.local/share/lather. Null and empty strings
// are skipped, and an empty path means no base was left, which Init reports as an error.
std::filesystem::path DataDirFrom(const char* xdgDataHome, const char* home, const char* passwdHome) {
    // A relative XDG_DATA_HOME is ignored, as the XDG directory rules say.
    if (xdgDataHome && *xdgDataHome == '/') return std::filesystem::path(xdgDataHome) / "lather";
    for (const char* base : {home, passwdHome})
        if (base && *base) return std::filesystem::path(base) / ".local" / "share" / "lather";
    return {};
}

// Returns nothing when a file can be made in the directory, otherwise the reason as text for the
// caller's message. The directory and its missing parents are created on the way, and they stay.
std::optional<std::string> CheckWritableDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return ec.message();
    if (!std::filesystem::is_directory(dir, ec)) return std::string("it is not a directory");
    // Write permission bits say nothing for root or a read-only mount: try a file.
    const std::filesystem::path probe = dir / (".lather-write-test-" + std::to_string(::getpid()));
    // O_EXCL fails rather than opening a file that already exists and O_NOFOLLOW refuses a
    // symbolic link under that name, so the unlink below removes only a file made here. The
    // process id in the name keeps the probes of two running processes apart.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return "cannot make a file in it: " + std::string(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

std::filesystem::path DefaultDataDir() {
    const char* passwdHome = nullptr;
    // getpwuid_r puts the entry's strings into this buffer and pw_dir points into it, so it has to
    // live until DataDirFrom has built its path. A failed lookup leaves passwdHome null, which
    // DataDirFrom skips.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        passwdHome = found->pw_dir;
    return DataDirFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), passwdHome);
}

// The handlers keep references to out and its fields, so out must outlive every Parse of cli. Each
// handler returns an error text, or nothing when it has stored the value.
void AddAppOptions(CommandLine& cli, AppOptions& out) {
    cli.Section("Engine options");
    cli.Flag("--headless", "run without a window (no display needed)", [&out] { out.headless = true; });
    cli.Flag("--offscreen", "headless, drawing into an offscreen GL target (for pictures)",
             [&out] { out.headless = out.offscreen = true; });
    cli.Option("--frames", "N", "stop after N frames", ReadInt(out.frames, 0, INT32_MAX));
    cli.Option("--fixed-dt", "SECONDS",
               "advance every frame by exactly this much, above 0 and at most 1\n(default 1/60 headless)",
               ReadSeconds(out.fixedFrameTime, 0.0f, kMaxFixedFrameTime));
    cli.Option("--seed", "N", "seed of the engine's random numbers (default 1)",
               [&out](const std::string& v) -> std::optional<std::string> {
                   // strtoll reports overflow only through errno and does not clear it on success,
                   // so an old ERANGE would reject a good number.
                   errno = 0;
                   char* end = nullptr;
                   const long long n = std::strtoll(v.c_str(), &end, 10);
                   if (v.empty() || *end != '\0' || errno == ERANGE) return "expected a whole number, got '" + v + "'";
                   // Negative seeds are accepted and wrap: -1 becomes the largest 64-bit value.
                   out.seed = static_cast<uint64_t>(n);
                   return std::nullopt;
               });
    cli.Option(
        "--size", "WxH", "window or offscreen size in pixels (default 540x960)",
        [&out](const std::string& v) -> std::optional<std::string> {
            // Parsed into locals first, so a value such as "540xabc" leaves both stored sizes as
            // they were.
            int w = 0, h = 0;
            const size_t x = v.find('x');
            // ReadInt's handler yields an error text, so a true result means failure. For
            // "540x960" the x is at 3, giving "540" and "960".
            if (x == std::string::npos || ReadInt(w, 16, 8192)(v.substr(0, x)) || ReadInt(h, 16, 8192)(v.substr(x + 1)))
                return "expected WxH between 16 and 8192, got '" + v + "'";
            out.width = w;
            out.height = h;
            return std::nullopt;
        });
    cli.Option("--safe-area", "T,R,B,L",
               "simulate a phone's safe-area insets: top, right, bottom and left,\nin pixels (default none)",
               [&out](const std::string& v) -> std::optional<std::string> {
                   float inset[4] = {};
                   size_t at = 0;
                   for (int k = 0; k < 4; ++k) {
                       // The last part runs to the end of the text instead of to a comma, so a
                       // fifth number is caught: "1,2,3,4,5" leaves "4,5", where strtof stops at
                       // the comma and the check on end fails.
                       const size_t comma = k < 3 ? v.find(',', at) : v.size();
                       if (comma == std::string::npos)
                           return "expected four pixel counts as TOP,RIGHT,BOTTOM,LEFT, got '" + v + "'";
                       const std::string part = v.substr(at, comma - at);
                       char* end = nullptr;
                       inset[k] = std::strtof(part.c_str(), &end);
                       // strtof accepts "nan" and "inf". The finite test is needed because a NaN
                       // would pass both range comparisons.
                       if (part.empty() || *end != '\0' || !std::isfinite(inset[k]) || inset[k] < 0 || inset[k] > 8192)
                           return "expected four pixel counts from 0 to 8192 as TOP,RIGHT,BOTTOM,LEFT, got '" + v + "'";
                       at = comma + 1;
                   }
                   out.safeArea = {inset[0], inset[1], inset[2], inset[3]};
                   return std::nullopt;
               });
    cli.Option("--msaa", "N", "multisample count, 0 to 16 (default 4; 0 or 1 is none)", ReadInt(out.msaa, 0, 16));
    cli.Option("--fps", "N", "a window's frame rate, 1 to 1000 (default: the display's where\nvsync works, else 60)",
               ReadInt(out.fps, 1, 1000));
    cli.Flag("--fullscreen", "start in fullscreen (F11 or Alt+Enter switch it; remembered)",
             [&out] { out.fullscreen = true; });
    cli.Option("--data-dir", "DIR", "where saves live (default $XDG_DATA_HOME/lather, else\n~/.local/share/lather)",
               ReadPath(out.dataDir));
    cli.Option("--content-dir", "DIR",
               "the content directory (default $LATHER_CONTENT_DIR, else the\ninstalled or the build's)",
               [&out](const std::string& v) -> std::optional<std::string> {
                   std::error_code ec;
                   if (v.empty() || !std::filesystem::is_directory(v, ec)) return "'" + v + "' is not a directory";
                   out.contentDir = v;
                   return std::nullopt;
               });
    cli.Option("--scene", "NAME|FILE", "the scene to load (default: the first of the project's scenes)",
               ReadText(out.scene));
    cli.Option("--record", "FILE", "write the pointer events of this session to FILE", ReadPath(out.recordFile));
    cli.Option("--replay", "FILE", "play pointer events from FILE (as written by --record)", ReadPath(out.replayFile));
    cli.Option("--screenshot", "FILE", "write a PNG of the last frame to FILE", ReadPath(out.screenshotFile));
}

std::string AppCommandLineNotes() {
    return "Environment:\n"
           "  LATHER_CONTENT_DIR    the content directory when --content-dir is not given\n"
           "  XDG_DATA_HOME         saves go to $XDG_DATA_HOME/lather; without it to\n"
           "                        $HOME/.local/share/lather (HOME unset: the account's home)\n\n"
           "Exit status:\n"
           "  0  played to the end\n"
           "  1  an error (a save failed, a file could not be read or written, a run failed)\n"
           "  2  a bad command line\n";
}

// An empty result means the program should run; otherwise the text is what the parser wants shown
// instead.
std::optional<std::string> ParseAppOptions(const std::vector<std::string>& args, AppOptions& out) {
    CommandLine cli("lather", "", "lather [options]");
    AddAppOptions(cli, out);
    CommandLineResult result = cli.Parse(args);
    if (result.run) return std::nullopt;
    return result.text;
}

Application::Application(AppOptions options) : m_options(std::move(options)) {
    if (!g_app) g_app = this;
}

Application::~Application() {
    // The world goes first, while the display and the preference store still exist for anything
    // its teardown touches. PlayerPrefs holds a raw pointer to m_prefs, so it is reset here,
    // before the members themselves are destroyed.
    m_world.reset();
    m_display.reset();
    if (g_app == this) g_app = nullptr;
    PlayerPrefs::SetStore(nullptr);
}

#ifdef __EMSCRIPTEN__
namespace {
void LogSafeArea() {
    const SafeInsets in = Screen::SafeAreaInsets();
    // Insets of zero on all four sides are not worth a line in the log.
    if (in == SafeInsets{}) return;
    const auto px = [](float v) { return std::to_string(static_cast<int>(v)); };
    Log::Info("[SCREEN] the page's safe area: insets top " + px(in.top) + ", right " + px(in.right) + ", bottom " +
              px(in.bottom) + ", left " + px(in.left) + " pixels");
}
}  // namespace
#endif

Application* Application::Current() { return g_app; }

bool Application::HasWindow() const { return m_display && m_display->IsWindow(); }

int Application::GlFramebuffer() const { return m_display ? m_display->Framebuffer() : -1; }

bool Application::WriteFramePng(const std::filesystem::path& path) {
    // This text stands when there is no display; otherwise it is handed to WritePng to be replaced
    // with the reason of a failure.
    std::string error = "no display is open";
    if (m_display && m_display->WritePng(path.string(), error)) return true;
    Log::Error("cannot write the frame to " + path.string() + ": " + error);
    return false;
}

// Returns false, after logging why, when the session cannot start: no usable data directory, a
// directory held by another process, a missing screenshot folder, or a replay or record file that
// does not open. A display that cannot be opened is not among these: the run goes on headless.
bool Application::Init() {
    if (m_options.dataDir.empty()) m_options.dataDir = DefaultDataDir();
    if (m_options.dataDir.empty()) {
        Log::Error("no data directory: HOME is not set and the account has no home directory; give --data-dir DIR");
        return false;
    }
    // A session whose saves cannot land is refused before it is played.
    if (auto error = CheckWritableDirectory(m_options.dataDir)) {
        Log::Error("cannot use the data directory " + m_options.dataDir.string() + ": " + *error);
        return false;
    }
    if (!m_options.screenshotFile.empty()) {
        const std::filesystem::path folder = m_options.screenshotFile.parent_path();
        std::error_code ec;
        // A bare name such as "shot.png" has an empty parent path, meaning the working directory,
        // so there is no folder to check.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            Log::Error("cannot write the screenshot to " + m_options.screenshotFile.string() + ": " + folder.string() +
                       " is not a directory");
            return false;
        }
    }
    // Two processes over one directory would each overwrite the other's progress.
    std::string lockError;
    // Taken before the preferences are attached to the same directory. Held and refused locks end
    // the start, while a failed attempt only warns.
    switch (DataDirLock::Acquire(m_options.dataDir, m_dataDirLock, lockError)) {
        case DataDirLock::Result::Locked: break;
        case DataDirLock::Result::HeldByAnother: Log::Error(lockError + "; this one stops"); return false;
        case DataDirLock::Result::Refused: Log::Error(lockError); return false;
        // Without a usable directory the saves fail too, and say so.
        case DataDirLock::Result::Failed: Log::Warning("running without a data directory lock: " + lockError); break;
    }
    // The baked glyph atlas is kept between runs: baking it is a fifth of a start.
    Font::SetCacheDirectory(m_options.dataDir / "cache");
    m_prefs = std::make_unique<Preferences>(m_options.dataDir / "preferences.json");
    // This can fire before a display exists. TellSaveFailure then returns without marking the
    // player as told, so a later failure can still be shown.
    m_prefs->onSaveFailure = [this](const std::string& what) { TellSaveFailure(what); };
#ifdef __EMSCRIPTEN__
    // The file system is memory; the page copies it to IndexedDB (one transaction, so a tab
    // closed during the copy keeps the previous copy whole).
    m_prefs->onWritten = [] { lather_web_sync_saves(); };
#endif
    PlayerPrefs::SetStore(m_prefs.get());

    // Seeded before the world is made, so whatever draws random numbers during its setup already
    // follows the seed.
    Random::InitState(m_options.seed);
    m_world = std::make_unique<World>();
    World::SetCurrent(m_world.get());
    m_world->Time().fixedDeltaTime = ProjectSettings::Current().fixedTimestep;

    if (!m_options.headless) {
        std::string error;
        // Either the option or the stored choice is enough. The stored value is the 1 or 0 that
        // Frame writes when fullscreen is switched.
        const bool fullscreen = m_options.fullscreen || m_prefs->GetInt(kFullscreenPreference, 0) == 1;
        m_display = SdlWindow::Open("Lather", m_options.width, m_options.height, &error, m_options.msaa, fullscreen);
        if (!m_display) {
            Log::Warning(error + "; running headless");
            m_options.headless = true;
        }
    }
    // Has to follow the window attempt: when that failed, headless has just become true, and a
    // requested screenshot still needs a target to draw into.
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
    // From here on m_display is never null, which Frame and ConfigurePacer rely on.
    if (!m_display) m_display = std::make_unique<HeadlessDisplay>(m_options.width, m_options.height);
    // The screenshot is written in EndRun, after the last Present, so the display is told
    // beforehand to keep its frames.
    if (!m_options.screenshotFile.empty()) m_display->KeepFrames();
    // Also applies when a window was asked for but could not be opened. A time given with
    // --fixed-dt is above 0 and is kept.
    if (m_options.headless && m_options.fixedFrameTime <= 0) m_options.fixedFrameTime = 1.0f / 60.0f;
    m_world->Input().screenWidth = m_display->Width();
    m_world->Input().screenHeight = m_display->Height();
    m_world->Input().safeInsets = m_options.safeArea;
#ifdef __EMSCRIPTEN__
    // The page measured the browser's safe area before the game started (left, top, right,
    // bottom, in canvas pixels); a --safe-area in the URL wins.
    if (m_options.safeArea == SafeInsets{}) {
        // Reads one entry of the page's array. A missing array or a non-finite entry counts as 0,
        // and fractions are cut off because the call returns an int.
        const auto side = [](int i) {
            return static_cast<float>(EM_ASM_INT(
                {
                    var inset = Module.latherSafeArea;
                    return inset && isFinite(inset[$0]) ? inset[$0] | 0 : 0;
                },
                i));
        };
        // Reorders from left, top, right, bottom to top, right, bottom, left: a page array of 10,
        // 20, 30, 40 gives top 20, right 30, bottom 40 and left 10.
        Screen::SetSafeAreaInsets({side(1), side(2), side(3), side(0)});
    }
    LogSafeArea();
#endif

    if (!m_options.replayFile.empty()) {
        // Loaded whole before the first frame, so an unreadable script stops the start rather than
        // the middle of a run.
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
    // Read last, so the time spent starting up is not counted into the first frame's duration.
    m_lastCounter = SDL_GetPerformanceCounter();
    return true;
}

// Must run again whenever the wanted rate or the display's behaviour may have changed: after a
// fullscreen switch, on return from the background, and when Frame sees a new target rate.
void Application::ConfigurePacer() {
    // The player's rate first, then one the game asked for.
    const int asked = m_options.fps > 0 ? m_options.fps : std::max(0, m_world->Time().targetFrameRate);
    m_pacedRate = asked;
    m_pacer.Configure(asked, m_display->VsyncRequested(), m_display->RefreshRate());
}

// Events come first, so a pause, a quit or new input takes effect in the frame that receives it.
// After the background check the order is frame time, replayed input, hooks, step, present and
// pacing.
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
    if (pauseChange) SetBackground(*pauseChange);
    // Checked in the background too, where the loop wakes at least every kBackgroundWaitMs.
    if (const int signal = m_quitOnSignals ? QuitSignals::Take() : 0) {
        m_quitSignal = signal;
        Log::Info(std::string("quitting on ") + QuitSignals::Name(signal) + ": saving as at any quit");
        quit = true;
    }
    // Only a request: Running sees it before the next frame, so in the foreground the current
    // frame is still stepped and presented.
    if (quit) m_world->RequestQuit();
    if (m_paused) {
        // In the background nothing is stepped or drawn: game time, routines and sound stand
        // still until the window is back, and the process sleeps on the event queue.
#ifndef __EMSCRIPTEN__  // a hidden page runs no frames at all
        if (!m_world->QuitRequested()) m_display->WaitForEvents(kBackgroundWaitMs);
#endif
        m_lastCounter = SDL_GetPerformanceCounter();  // the time away is no frame time
        // Zero marks that there is no earlier frame to measure from, which keeps the time away out
        // of the average that EndRun logs.
        m_previousFrameStart = 0;
        return;
    }
    // Measures from the start of one drawn frame to the start of the next, so ten frames in a row
    // give nine intervals.
    if (const uint64_t start = SDL_GetPerformanceCounter(); HasWindow()) {
        if (m_previousFrameStart != 0) {
            m_drawnTicks += start - m_previousFrameStart;
            ++m_drawnIntervals;
        }
        m_previousFrameStart = start;
    }
    // A positive fixed time is used as it is and the clock is not read for dt, so every frame
    // advances equally however long it took.
    float dt = m_options.fixedFrameTime;
    if (dt <= 0) {
        uint64_t now = SDL_GetPerformanceCounter();
        dt = static_cast<float>(static_cast<double>(now - m_lastCounter) /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
        m_lastCounter = now;
        if (dt > 0.25f) dt = 0.25f;  // a stall (debugger, drag) is not a time jump
    }
    // The replay is given the unscaled time this step will reach, not the time it starts from, and
    // is pumped before Step so the world sees those events in this frame.
    if (m_replay) m_replay->Pump(m_world->Input(), m_world->Time().unscaledTime + dt);
    if (back && onBack) onBack();
    if (m_display->TakeLowMemoryWarning() && onLowMemory) onLowMemory();
    if (beforeFrame) beforeFrame(*this);
    m_display->BeginFrame();
    // Only the world's step is timed. Present is left out because it may wait for the display.
    const uint64_t stepStart = SDL_GetPerformanceCounter();
    m_world->Step(dt);
    m_lastStepSeconds = static_cast<double>(SDL_GetPerformanceCounter() - stepStart) /
                        static_cast<double>(SDL_GetPerformanceFrequency());
    m_display->Present();
    // A window waits out the rest of the frame where the display does not (fixed-step runs are
    // for tests and automation and run as fast as they can). A browser paces by its animation frames.
#ifndef __EMSCRIPTEN__
    if (m_options.fixedFrameTime <= 0 && HasWindow()) {
        // The game may change its target rate at any time, so the rate is compared on each frame
        // and the pacer is set up again only when it differs. A rate from --fps hides such
        // changes.
        if (const int asked = m_options.fps > 0 ? m_options.fps : std::max(0, m_world->Time().targetFrameRate);
            asked != m_pacedRate)
            ConfigurePacer();
        // m_lastCounter was set when this frame's dt was taken, so the elapsed time covers the
        // hooks, the step and Present, and the sleep fills only what is left.
        const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - m_lastCounter) /
                               static_cast<double>(SDL_GetPerformanceFrequency());
        if (const double rest = m_pacer.SleepFor(elapsed); rest > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    }
#endif
    // Frames spent in the background return earlier and do not count towards --frames.
    ++m_framesRun;
}

// Until this is called Frame does not look at QuitSignals, so a program that handles signals
// itself can leave it out.
void Application::QuitOnSignals() {
    QuitSignals::Install();
    m_quitOnSignals = true;
}

void Application::TellSaveFailure(const std::string& what) {
    // Once a run: the player needs to know, not to dismiss the same box at every level.
    if (m_toldSaveFailure || !m_display) return;
    m_toldSaveFailure = true;
    // A message box does not wrap: one line per part of the reason keeps it as wide as a phone.
    std::string lines = what;
    // "cannot write a.json: disk full" becomes two lines broken after the colon. The replacement
    // is as long as the text it replaces, so at + 2 is the first character after it.
    for (size_t at = lines.find(": "); at != std::string::npos; at = lines.find(": ", at + 2))
        lines.replace(at, 2, ":\n");
    m_display->ShowSaveFailure("Your progress could not be saved.\n\n" + lines +
                               "\n\nThe game keeps playing and tries again at the next save.");
}

// Turns a URL query into command-line arguments: "?frames=10&headless" gives --frames, 10,
// --headless. On a bad query it returns the reason and leaves out untouched, since the arguments
// are collected in a local list first.
std::optional<std::string> QueryArguments(std::string_view query, std::vector<std::string>& out) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    auto decode = [](std::string_view text, std::string& result) {
        result.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // In a query string a plus sign stands for a space; a literal plus has to arrive as
            // %2B.
            if (c == '+') {
                result += ' ';
            } else if (c == '%') {
                auto hex = [](char h) {
                    if (h >= '0' && h <= '9') return h - '0';
                    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                    return -1;
                };
                // Both digits must lie inside the text, so a trailing "%4" fails. In "%41" the
                // digits 4 and 1 give 4 * 16 + 1 = 65, the letter A.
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
        // Empty parts, as in "a&&b" or after a trailing ampersand, are skipped.
        if (part.empty()) continue;
        // Only the first equals sign separates, so "scene=a=b" has the value "a=b".
        const size_t eq = part.find('=');
        if (!decode(part.substr(0, eq), name)) return "URL query: bad %-escape in '" + std::string(part) + "'";
        // Checked after decoding, so an escaped character cannot slip past. A leading dash is
        // refused because two are added below.
        if (name.empty() || name.front() == '-' ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") !=
                std::string::npos)
            return "URL query: '" + name + "' is not an option name (letters, digits and '-')";
        args.push_back("--" + name);
        if (eq == std::string_view::npos) continue;
        if (!decode(part.substr(eq + 1), value)) return "URL query: bad %-escape in '" + std::string(part) + "'";
        // An empty value adds no argument, so "headless=" means the same as "headless".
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
    // Skips the program name, and copes with argc 0, where there is none to skip.
    out.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return std::nullopt;
#endif
}

bool Application::Running() const {
    // A negative frame limit means no limit, and 0 ends the run before its first frame.
    return !m_world->QuitRequested() && (m_options.frames < 0 || m_framesRun < m_options.frames);
}

// Called once the loop has ended. The returned code is the world's exit code, raised to at least 1
// when a save or the screenshot failed, and then passed through onRunEnd, which may replace it.
int Application::EndRun() {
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
    // Comes before the flush and before the exit code is read, so what the quit handlers store is
    // still written and a failure in doing so still counts.
    m_world->SendApplicationQuit();
    const bool shotFailed = !m_options.screenshotFile.empty() && !WriteFramePng(m_options.screenshotFile);
    if (m_recorder) m_recorder->Close();
    // Whatever quit handlers wrote straight into the preferences (nothing, when clean).
    m_prefs->Flush();
    int rc = m_world->ExitCode();
    if (m_prefs->SaveFailures() > 0) {
        Log::Error(std::to_string(m_prefs->SaveFailures()) +
                   " save(s) failed in this run; the last: " + m_prefs->LastSaveFailure());
        // max keeps a higher code that the game chose: 0 becomes 1, while 3 stays 3.
        rc = std::max(1, rc);
    }
    if (shotFailed) rc = std::max(1, rc);
    return onRunEnd ? onRunEnd(rc) : rc;
}

// Called both from Frame and by the page, so the same change may arrive twice; the second call
// finds the state already set and sends no further pause event.
void Application::SetBackground(bool background) {
    if (background == m_paused) return;
    m_paused = background;
    m_world->SendApplicationPause(m_paused);
    if (!m_paused) {
        ConfigurePacer();
        m_lastCounter = SDL_GetPerformanceCounter();  // the time away is no frame time
    }
}

#ifdef __EMSCRIPTEN__
namespace {
// One animation frame of the browser's loop. The self pointer is the Application handed over by
// Run, which has to stay alive until the loop is cancelled.
void BrowserFrame(void* self) {
    auto* app = static_cast<Application*>(self);
    if (app->Running()) {
        app->Frame();
        static bool first = true;
        // The page's hook is called once, after the first Frame has returned, and only if the page
        // defines it.
        if (first) EM_ASM(if (Module.latherFirstFrame) Module.latherFirstFrame(););
        first = false;
        return;
    }
    // Cancelled before EndRun, so no further frame is scheduled on a run that is being closed.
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
    // Without an Application, before one is made or after it is gone, the call does nothing.
    if (Application* app = Application::Current()) app->SetBackground(background != 0);
}

// The browser's safe area changed (a rotation, a resize): left, top, right, bottom, in canvas
// pixels. The next frame lays out inside it.
extern "C" EMSCRIPTEN_KEEPALIVE void lather_set_safe_area(int left, int top, int right, int bottom) {
    if (!Application::Current()) return;
    const SafeInsets was = Screen::SafeAreaInsets();
    // The page sends left first, while the insets start with top, so the four values are reordered
    // here.
    Screen::SetSafeAreaInsets(
        {static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom), static_cast<float>(left)});
    // Logged only when the stored insets really changed, so repeated resize calls with equal
    // values stay quiet.
    if (!(Screen::SafeAreaInsets() == was)) LogSafeArea();
}

int Application::Run() {
    // One frame per animation frame; the call does not return (the page keeps the objects).
    emscripten_set_main_loop_arg(&BrowserFrame, this, 0, 1);
    // Not the run's result: the page receives the real exit code through latherRunEnded.
    return 0;
}
#else
int Application::Run() {
    while (Running()) Frame();
    return EndRun();
}
#endif

}  // namespace eng
