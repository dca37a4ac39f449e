// The game in a real SDL window (SDL's offscreen video driver where no display is set), driven by
// the platform events a desktop or a phone sends: going to the background pauses the game (the
// store is written, sound and game time stand still, nothing is drawn) and coming back resumes
// it; losing focus while visible does not; F11 and Alt+Enter switch fullscreen, and the choice
// is remembered by the next run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, Clang through __has_feature. The Clang check
// is nested because a compiler without __has_feature could not parse the call, even behind a
// defined() on the same line.
#define LATHER_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LATHER_TEST_LSAN 1
#endif
#endif
#ifdef LATHER_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/Application.h"
#include "platform/backend/SdlWindow.h"
#include "platform/content/SceneManager.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/GameLaunch.h"

namespace fs = std::filesystem;

namespace {

// SDL's offscreen driver where the environment names none: a real SDL window without a display.
class WindowTest : public ::testing::Test {
protected:
    // Whether the variable was set is recorded before it is changed, so the destructor removes
    // only what this fixture added. It has to happen in the constructor because SDL reads the
    // variable when its video part starts, which is during Init in the test body.
    WindowTest() : m_hadDriver(std::getenv("SDL_VIDEODRIVER") != nullptr) {
        if (!m_hadDriver) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ~WindowTest() override {
        if (!m_hadDriver) ::unsetenv("SDL_VIDEODRIVER");
    }
    // With a fixed frame time each stepped frame moves game time by 1/30 s however long it really
    // took, which the exact time and frame count checks below depend on.
    static eng::AppOptions Options(const fs::path& dataDir) {
        eng::AppOptions options;
        options.dataDir = dataDir;
        options.fixedFrameTime = 1.0f / 30.0f;
        return options;
    }
    static bool Init(eng::Application& app) {
#ifdef LATHER_TEST_LSAN
        // The GL driver that SDL loads for its window keeps what it allocates until the process
        // ends and is unloaded by then, so the leak checker cannot name it.
        __lsan::ScopedDisabler driverAllocations;
#endif
        // The disabler lives until this function returns, so it covers just the allocations made
        // during Init; leaks from later frames are still reported.
        return app.Init();
    }
    // Finds the window through the GL context current on this thread, so it and the helpers built
    // on it work only after Init has made a window.
    static SDL_Window* Window() { return SDL_GL_GetCurrentWindow(); }
    // Only queues the event. Nothing reacts until a later app.Frame() takes it from SDL's queue,
    // so a test must run a frame before checking the effect.
    static void PushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(Window());
        SDL_PushEvent(&e);
    }
    static void PushEvent(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
    static void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.windowID = SDL_GetWindowID(Window());
        SDL_PushEvent(&e);
    }
    // Presses at the middle of the width and 45 % of the height, for example (300, 450) on a 600
    // by 1000 display. No release is ever queued, so the pointer stays held until the game itself
    // lets go of it.
    static void PushPress(const eng::Application& app) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = const_cast<eng::Application&>(app).Display()->Width() / 2;
        e.button.y = const_cast<eng::Application&>(app).Display()->Height() * 45 / 100;
        SDL_PushEvent(&e);
    }
    // SDL_WINDOW_FULLSCREEN_DESKTOP is several bits, one of them shared with
    // SDL_WINDOW_FULLSCREEN. Comparing with the whole mask keeps exclusive fullscreen from
    // counting as a match.
    static bool Fullscreen() {
        return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Tells whether a file was replaced: a new file renamed over the old one has another inode,
    // while rewriting in place would keep it. Returns 0 when the file cannot be read by stat.
    static ino_t InodeOf(const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

private:
    bool m_hadDriver;
};

TEST_F(WindowTest, GoingToTheBackgroundPausesTheGameAndComingBackResumesIt) {
    struct Way {
        const char* what;
        bool appEvent;  // a phone's or browser's app event rather than the window's own
        // Wide enough for both kinds of code: an app event's type is used as it is, a window
        // event's code is narrowed to Uint8 when pushed.
        Uint32 away, back;
    };
    const std::vector<Way> ways = {
        {"minimised and restored", false, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
        {"hidden and shown", false, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
        {"sent to the background by the system", true, SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERFOREGROUND},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        testkit::FreshGame fresh("window-background", testkit::Haptics::Platform);
        testkit::GameLaunch launch(Options(fresh.DataDir()));
        eng::Application& app = launch.App();
        ASSERT_TRUE(Init(app));
        if (!app.HasWindow()) GTEST_SKIP() << "no SDL window here";
        launch.Attach();
        ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
        eng::World& world = app.GetWorld();
        auto* audio = world.GetSystem<eng::AudioSystem>();
        ASSERT_NE(audio, nullptr);
        // Null when the backend is not the SDL device; the checks on the device itself are then
        // left out, and those on the engine still run.
        auto* device = dynamic_cast<eng::SdlAudioDevice*>(&audio->Engine().Backend());
        for (int i = 0; i < 10; ++i) app.Frame();
        PushPress(app);
        app.Frame();
        app.Frame();
        ASSERT_TRUE(world.Input().held) << "the press did not arrive";
        const fs::path saves = fresh.DataDir() / "preferences.json";
        const ino_t before = InodeOf(saves);

        auto push = [&](Uint32 what) {
            if (way.appEvent) PushEvent(what);
            else PushWindowEvent(static_cast<Uint8>(what));
        };
        push(way.away);
        app.Frame();
        ASSERT_TRUE(app.InBackground());
        EXPECT_NE(InodeOf(saves), before) << "the store was not written when the game went away";
        // The comparison above would also pass if the file had vanished, since that reads as 0, so
        // its existence is checked separately.
        EXPECT_NE(InodeOf(saves), 0u);
        EXPECT_TRUE(audio->Engine().Paused());
        if (device) {
            EXPECT_TRUE(device->DevicePaused()) << "the sound device still plays";
        }
        // Taken after the frame that handled the event, so whatever that frame did is not counted.
        // The three frames that follow must change nothing at all, which is why the doubles are
        // compared exactly.
        const double time = world.Time().time;
        const double unscaled = world.Time().unscaledTime;
        const uint64_t frames = world.Time().frameCount;
        const uint64_t mixed = audio->Engine().MixPosition();
        for (int i = 0; i < 3; ++i) app.Frame();
        EXPECT_EQ(world.Time().time, time) << "game time went on in the background";
        EXPECT_EQ(world.Time().unscaledTime, unscaled);
        EXPECT_EQ(world.Time().frameCount, frames) << "frames were stepped and drawn in the background";
        EXPECT_EQ(audio->Engine().MixPosition(), mixed) << "sound was mixed in the background";

        push(way.back);
        app.Frame();
        EXPECT_FALSE(app.InBackground());
        EXPECT_FALSE(audio->Engine().Paused());
        if (device) {
            EXPECT_FALSE(device->DevicePaused());
        }
        // The frame that takes the return event from the queue also steps the game once, rather
        // than waiting for the next call.
        EXPECT_EQ(world.Time().frameCount, frames + 1);
        EXPECT_NEAR(world.Time().time, time + 1.0 / 30.0, 1e-6) << "the first frame back is one frame, no jump";
        EXPECT_FALSE(world.Input().held) << "the finger held when the game went away is still down";
    }
}

// A window still in sight that another window took the focus from keeps playing and sounding;
// only the press it would never see the end of is let go.
TEST_F(WindowTest, LosingFocusWhileVisibleKeepsPlayingAndLetsGoOfThePointer) {
    testkit::FreshGame fresh("window-focus", testkit::Haptics::Platform);
    testkit::GameLaunch launch(Options(fresh.DataDir()));
    eng::Application& app = launch.App();
    ASSERT_TRUE(Init(app));
    if (!app.HasWindow()) GTEST_SKIP() << "no SDL window here";
    launch.Attach();
    ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
    eng::World& world = app.GetWorld();
    auto* audio = world.GetSystem<eng::AudioSystem>();
    ASSERT_NE(audio, nullptr);
    for (int i = 0; i < 5; ++i) app.Frame();
    PushPress(app);
    app.Frame();
    app.Frame();
    ASSERT_TRUE(world.Input().held);
    const uint64_t frames = world.Time().frameCount;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    app.Frame();
    app.Frame();
    EXPECT_FALSE(app.InBackground());
    EXPECT_FALSE(audio->Engine().Paused());
    // Both frames after the focus loss were stepped, including the one that handled the event.
    EXPECT_EQ(world.Time().frameCount, frames + 2);
    EXPECT_FALSE(world.Input().held);
}

TEST_F(WindowTest, F11AndAltEnterSwitchFullscreenAndTheNextRunRemembers) {
    testkit::FreshGame fresh("window-fullscreen", testkit::Haptics::Platform);
    const fs::path saves = fresh.DataDir() / "preferences.json";
    // Opens the file anew on each call, so it sees what is on disk and not what the running game
    // holds in memory. The result is -1 when no choice has been stored.
    auto stored = [&] { return eng::Preferences(saves).GetInt(eng::kFullscreenPreference, -1); };
    {
        testkit::GameLaunch launch(Options(fresh.DataDir()));
        eng::Application& app = launch.App();
        ASSERT_TRUE(Init(app));
        if (!app.HasWindow()) GTEST_SKIP() << "no SDL window here";
        launch.Attach();
        ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
        app.Frame();
        ASSERT_FALSE(Fullscreen());

        PushKey(SDLK_F11);
        app.Frame();
        EXPECT_TRUE(Fullscreen());
        EXPECT_EQ(stored(), 1) << "the choice is not on disk at once";
        PushKey(SDLK_F11, KMOD_NONE, 1);  // a held key's repeats switch nothing
        app.Frame();
        EXPECT_TRUE(Fullscreen());
        PushKey(SDLK_RETURN, KMOD_LALT);
        app.Frame();
        EXPECT_FALSE(Fullscreen());
        EXPECT_EQ(stored(), 0);
        PushKey(SDLK_RETURN);  // Enter alone is no switch
        app.Frame();
        EXPECT_FALSE(Fullscreen());
        // Covers the keypad's Enter and the right Alt, and leaves fullscreen on, so that 1 is the
        // stored choice the second run starts from.
        PushKey(SDLK_KP_ENTER, KMOD_RALT);
        app.Frame();
        EXPECT_TRUE(Fullscreen());
        EXPECT_EQ(stored(), 1);
        // The frame is drawn at the size the window now has.
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(Window(), &w, &h);
        EXPECT_EQ(app.Display()->Width(), w);
        EXPECT_EQ(app.Display()->Height(), h);
    }
    // The first launch and its window are gone by now, as their scope has closed. Resetting the
    // process state makes the application below start like a new run, with only the data directory
    // carried over.
    testkit::ResetGameProcess(testkit::Haptics::Platform);
    {
        eng::Application app(Options(fresh.DataDir()));
        ASSERT_TRUE(Init(app));
        // No scene is loaded and no frame run here: Init alone has to apply the stored choice.
        EXPECT_TRUE(Fullscreen()) << "the next run forgot the fullscreen choice";
    }
}

TEST_F(WindowTest, FullscreenOnTheCommandLineStartsInItWithoutChangingTheRememberedChoice) {
    testkit::FreshGame fresh("window-fullscreen-option", testkit::Haptics::Platform);
    eng::AppOptions options = Options(fresh.DataDir());
    ASSERT_FALSE(eng::ParseAppOptions({"--fullscreen"}, options));
    ASSERT_TRUE(options.fullscreen);
    eng::Application app(options);
    ASSERT_TRUE(Init(app));
    if (!app.HasWindow()) GTEST_SKIP() << "no SDL window here";
    EXPECT_TRUE(Fullscreen());
    // Asks for the key and not its value, because even a stored 0 would mean that the option had
    // left a choice behind.
    EXPECT_FALSE(eng::Preferences(fresh.DataDir() / "preferences.json").HasKey(eng::kFullscreenPreference));
}

}  // namespace
