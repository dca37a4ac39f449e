// The application's display choice: plain headless runs draw nothing, --offscreen (or a
// screenshot wanted from a headless run) draws into an offscreen target and writes PNGs.
#include <unistd.h>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/backend/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/render/RenderTypes.h"

namespace eng {
namespace {
namespace fs = std::filesystem;

// The process id keeps runs at the same time apart. The folder is emptied first, so a file found
// in it was written by this run, which the checks for written and unwritten PNGs rely on.
fs::path TempDir(const std::string& name) {
    fs::path p = fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

TEST(OffscreenApp, OptionsSelectTheOffscreenDisplay) {
    // --offscreen turns headless on as well, while --screenshot alone changes neither flag.
    struct Case {
        std::vector<std::string> args;
        bool headless, offscreen;
    } cases[] = {
        {{"--headless"}, true, false},
        {{"--offscreen"}, true, true},
        {{"--screenshot", "a.png"}, false, false},  // a window's picture
        {{}, false, false},
    };
    for (const Case& c : cases) {
        AppOptions o;
        EXPECT_FALSE(ParseAppOptions(c.args, o).has_value());
        EXPECT_EQ(o.headless, c.headless);
        EXPECT_EQ(o.offscreen, c.offscreen);
    }
}

TEST(OffscreenApp, SafeAreaInsetsAreFourPixelCounts) {
    // Exactly four numbers are accepted, and fractions are allowed. Too few, too many, negative,
    // NaN, overly large or non-numeric values are errors.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        SafeInsets insets;
    } cases[] = {
        {{}, true, {}},
        {{"--safe-area", "132,0,102,0"}, true, {132, 0, 102, 0}},
        {{"--safe-area", "0,44.5,21,44.5"}, true, {0, 44.5f, 21, 44.5f}},
        {{"--safe-area", "1,2,3"}, false, {}},
        {{"--safe-area", "1,2,3,4,5"}, false, {}},
        {{"--safe-area", "1,2,-3,4"}, false, {}},
        {{"--safe-area", "1,2,nan,4"}, false, {}},
        {{"--safe-area", "1,2,9000,4"}, false, {}},
        {{"--safe-area", "a,b,c,d"}, false, {}},
        {{"--safe-area"}, false, {}},
    };
    for (const Case& c : cases) {
        // Fresh options for each case, so a value parsed earlier cannot make a later one pass.
        AppOptions o;
        const auto error = ParseAppOptions(c.args, o);
        EXPECT_EQ(!error.has_value(), c.ok) << (c.args.empty() ? "" : c.args.back());
        // The message must name the option at fault; the insets are compared only when parsing
        // succeeded.
        if (error) EXPECT_NE(error->find("--safe-area"), std::string::npos) << *error;
        else EXPECT_EQ(o.safeArea, c.insets);
    }
    // The run's screen starts with them.
    AppOptions o;
    ASSERT_FALSE(ParseAppOptions({"--headless", "--size", "300x600", "--safe-area", "60,0,30,0"}, o).has_value());
    o.dataDir = TempDir("safe_area_option");
    Application app(o);
    ASSERT_TRUE(app.Init());
    const Rect safe = Screen::SafeArea();
    // On a 300x600 screen the third inset, 30, becomes the rectangle's y, and the height is 600 -
    // 60 - 30 = 510. The two zero insets leave the full width.
    EXPECT_EQ(safe, (Rect{0, 30, 300, 510}));
}

TEST(OffscreenApp, MultisampleCountIsAnOptionWithinRange) {
    // The default is 4 and the highest count accepted is 16; 0 and 1 are valid too.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int msaa;
    } cases[] = {
        {{}, true, 4},
        {{"--msaa", "0"}, true, 0},
        {{"--msaa", "1"}, true, 1},
        {{"--msaa", "16"}, true, 16},
        {{"--msaa", "17"}, false, 4},
        {{"--msaa", "-2"}, false, 4},
        {{"--msaa", "four"}, false, 4},
        {{"--msaa"}, false, 4},
    };
    for (const Case& c : cases) {
        AppOptions o;
        const auto error = ParseAppOptions(c.args, o);
        EXPECT_EQ(!error.has_value(), c.ok) << (c.args.empty() ? "" : c.args.back());
        if (error) EXPECT_NE(error->find("--msaa"), std::string::npos) << *error;
        else EXPECT_EQ(o.msaa, c.msaa);
    }
    // Without multisampling the offscreen run still draws and reads back.
    const fs::path dir = TempDir("offscreen_no_msaa");
    AppOptions o;
    ASSERT_FALSE(ParseAppOptions({"--offscreen", "--msaa", "0", "--frames", "2", "--size", "64x96", "--screenshot",
                                  (dir / "shot.png").string()},
                                 o)
                     .has_value());
    o.dataDir = dir;
    Application app(o);
    ASSERT_TRUE(app.Init());
    // A negative framebuffer after Init() means there is nothing to draw into, so a machine
    // without offscreen GL skips the test and does not fail it.
    if (app.GlFramebuffer() < 0) GTEST_SKIP() << "no offscreen GL here";
    EXPECT_EQ(app.Run(), 0);
    Image image;
    ASSERT_TRUE(Image::LoadPng((dir / "shot.png").string(), image));
    // Reading the file back shows that the picture has the size given by --size.
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 96);
}

TEST(OffscreenApp, PlainHeadlessDrawsNothingAndSaysSo) {
    AppOptions o;
    o.headless = true;
    o.dataDir = TempDir("plain_headless");
    Application app(o);
    ASSERT_TRUE(app.Init());
    EXPECT_EQ(app.GlFramebuffer(), -1);
    // Starts after Init(), so the message looked for can only come from the call below.
    LogCapture log;
    EXPECT_FALSE(app.WriteFramePng(o.dataDir / "x.png"));
    EXPECT_TRUE(log.Contains("draws nothing"));
    EXPECT_FALSE(fs::exists(o.dataDir / "x.png"));
}

TEST(OffscreenApp, HeadlessScreenshotRendersOffscreenAndWritesTheLastFrame) {
    const fs::path dir = TempDir("offscreen_shot");
    AppOptions o;
    ASSERT_FALSE(ParseAppOptions(
                     {"--headless", "--frames", "3", "--size", "64x96", "--screenshot", (dir / "shot.png").string()}, o)
                     .has_value());
    o.dataDir = dir;
    Application app(o);
    LogCapture log;
    ASSERT_TRUE(app.Init());
    if (app.GlFramebuffer() < 0) GTEST_SKIP() << "no offscreen GL here";
    // The arguments asked only for --headless and --screenshot; once Init() has run, the two
    // together must have turned offscreen on.
    EXPECT_TRUE(app.Options().offscreen);

    RenderSystem render;
    // The renderer has to be given the application's framebuffer before Run(), because the
    // screenshot is read from there.
    render.UseGl(static_cast<uint32_t>(app.GlFramebuffer()));
    app.GetWorld().AddSystem(&render);
    GameObject* camObject = app.GetWorld().CreateGameObject("Camera");
    // The camera has nothing but its background to show, so any pixel of the picture can be
    // checked against this colour.
    camObject->AddComponent<Camera>()->SetBackgroundColor(Color(1.0f, 0.5f, 0.0f));
    app.Run();
    // One rendered frame for each of the three asked for by --frames.
    EXPECT_EQ(render.FramesRendered(), 3);

    Image shot;
    std::string error;
    ASSERT_TRUE(Image::LoadPng((dir / "shot.png").string(), shot, &error)) << error;
    EXPECT_EQ(shot.width, 64);
    EXPECT_EQ(shot.height, 96);
    // The centre of the 64x96 picture. The background (1, 0.5, 0) becomes about (255, 128, 0) in
    // bytes, with a small tolerance for rounding.
    const uint8_t* p = shot.At(32, 48);
    EXPECT_NEAR(p[0], 255, 2);
    EXPECT_NEAR(p[1], 128, 3);
    EXPECT_NEAR(p[2], 0, 2);

    // The game's frames go through the same call.
    EXPECT_TRUE(app.WriteFramePng(dir / "frame0001.png"));
    EXPECT_TRUE(fs::exists(dir / "frame0001.png"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // The world holds a pointer to this local system, so it is taken out before the system goes
    // away. The GL resources are released while the application is still alive.
    app.GetWorld().RemoveSystem(&render);
    render.ReleaseGl();
}

}  // namespace
}  // namespace eng
