// The toolkit's pages in the kit gallery scene, run by the application loop and drawn offscreen:
// each compared with its committed picture. LATHER_UPDATE_GOLDEN=1 writes new references instead
// (look at them before committing them).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/GameRuntime.h"
#include "app/gallery/KitGallery.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/Debugger.h"
#include "platform/backend/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/render/RenderTypes.h"

namespace fs = std::filesystem;

namespace {

fs::path ContentDir() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? fs::path(env) : fs::path(LATHER_APP_TEST_CONTENT_DIR);
}

// Software rasterizers differ slightly between versions; a missing or moved object does not pass.
constexpr double kMaxMeanAbsDiff = 1.0;
constexpr double kMaxDifferingFraction = 0.0005;
constexpr int kDifferThreshold = 24;

class KitToolkitPagesTest : public ::testing::Test {
protected:
    fs::path dataDir;
    KitToolkitPagesTest() {
        dataDir = fs::temp_directory_path() / ("lather-kitpages-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
        eng::Resources::SetContentRoot(ContentDir());
        eng::ProjectSettings::Load(ContentDir() / "ProjectSettings.json");
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        PLCore::Debugger::Reset();
        eng::Resources::UnloadAll();
    }
    ~KitToolkitPagesTest() override {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        PLCore::Debugger::Reset();
        eng::Resources::UnloadAll();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    // Opens the gallery page titled `title` in a window of the given size, runs `frames` frames
    // and compares the last one with the reference `name`.png.
    void ExpectPicture(const std::string& title, int width, int height, int frames, const std::string& name) {
        const fs::path shot = dataDir / (name + ".png");
        eng::LogCapture log;
        eng::AppOptions options;
        options.headless = true;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        options.dataDir = dataDir;
        options.frames = frames;
        options.screenshotFile = shot;
        bool found = false;
        {
            game::GameRuntime runtime(options);
            eng::Application app(options);
            ASSERT_TRUE(app.Init());
            if (app.GlFramebuffer() < 0) GTEST_SKIP() << "no offscreen GL here";
            runtime.Attach(app);
            int frame = 0;
            app.beforeFrame = [&](eng::Application& a) {
                if (frame++ != 1) return;
                KitGallery* gallery = a.GetWorld().FindObjectOfType<KitGallery>();
                if (!gallery) return;
                for (int i = 0; i < gallery->PageCount() && !found; ++i)
                    found = gallery->ShowPage(i) && gallery->CurrentTitle() == title;
            };
            ASSERT_TRUE(eng::SceneManager::LoadScene("Kit"));
            EXPECT_EQ(app.Run(), 0);
            app.beforeFrame = nullptr;
            runtime.Detach(app);
        }
        ASSERT_TRUE(found) << "no gallery page titled " << title;
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();

        std::string error;
        eng::Image image;
        ASSERT_TRUE(eng::Image::LoadPng(shot.string(), image, &error)) << error;
        const std::string golden = std::string(LATHER_TOOLKIT_GOLDEN_DIR) + "/" + name + ".png";
        const char* update = std::getenv("LATHER_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            fs::create_directories(fs::path(golden).parent_path());
            fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
            GTEST_SKIP() << "reference written to " << golden;
        }
        eng::Image reference;
        ASSERT_TRUE(eng::Image::LoadPng(golden, reference, &error)) << error << " (LATHER_UPDATE_GOLDEN=1 makes it)";
        ASSERT_EQ(reference.width, image.width);
        ASSERT_EQ(reference.height, image.height);
        double sum = 0.0;
        size_t differing = 0;
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(int(image.pixels[i + c]) - int(reference.pixels[i + c]));
                sum += d;
                worst = std::max(worst, d);
            }
            if (worst > kDifferThreshold) ++differing;
        }
        const double mean = sum / static_cast<double>(image.pixels.size());
        const double fraction = static_cast<double>(differing) / static_cast<double>(image.pixels.size() / 4);
        if (mean > kMaxMeanAbsDiff || fraction > kMaxDifferingFraction) {
            const std::string out = ::testing::TempDir() + name + "_actual.png";
            fs::copy_file(shot, out, fs::copy_options::overwrite_existing);
            ADD_FAILURE() << "differs from " << golden << ": mean abs diff " << mean << ", differing pixels "
                          << fraction * 100.0 << "%; this render: " << out;
        }
    }
};

TEST_F(KitToolkitPagesTest, SplinePage) { ExpectPicture("SPLINE", 540, 960, 90, "gallery_spline_540x960"); }

// A window wider than the reference portrait: the page's view keeps its shape between bands.
TEST_F(KitToolkitPagesTest, AutoFitPageInAWideWindow) {
    ExpectPicture("CAMERA AUTO-FIT", 800, 600, 10, "gallery_autofit_800x600");
}

}  // namespace
