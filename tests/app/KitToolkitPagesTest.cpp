// The toolkit's pages in the kit gallery scene, run by the application loop and drawn offscreen:
// each compared with its committed picture. LATHER_UPDATE_GOLDEN=1 writes new references instead
// (look at them before committing them).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/gallery/KitGallery.h"
#include "platform/backend/Application.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/RenderTypes.h"
#include "tests/support/GameLaunch.h"
#include "tests/support/Pictures.h"

namespace fs = std::filesystem;

namespace {

class KitToolkitPagesTest : public ::testing::Test {
protected:
    testkit::FreshGame fresh{"kitpages", testkit::Haptics::Platform};

    // Opens the gallery page titled `title` in a window of the given size, runs `frames` frames
    // and compares the last one with the reference `name`.png.
    void ExpectPicture(const std::string& title, int width, int height, int frames, const std::string& name) {
        const fs::path shot = fresh.DataDir() / (name + ".png");
        eng::LogCapture log;
        eng::AppOptions options;
        options.headless = true;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        options.dataDir = fresh.DataDir();
        options.frames = frames;
        options.screenshotFile = shot;
        bool found = false;
        {
            testkit::GameLaunch launch(options);
            ASSERT_TRUE(launch.Start());
            if (!launch.DrawsWithGl()) GTEST_SKIP() << "no offscreen GL here";
            int frame = 0;
            launch.App().beforeFrame = [&](eng::Application& a) {
                if (frame++ != 1) return;
                KitGallery* gallery = a.GetWorld().FindObjectOfType<KitGallery>();
                if (!gallery) return;
                for (int i = 0; i < gallery->PageCount() && !found; ++i)
                    found = gallery->ShowPage(i) && gallery->CurrentTitle() == title;
            };
            ASSERT_TRUE(eng::SceneManager::LoadScene("Kit"));
            EXPECT_EQ(launch.App().Run(), 0);
        }
        ASSERT_TRUE(found) << "no gallery page titled " << title;
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();

        std::string error;
        eng::Image image;
        ASSERT_TRUE(eng::Image::LoadPng(shot.string(), image, &error)) << error;
        testkit::ExpectMatchesReference(image, fs::path(LATHER_TOOLKIT_GOLDEN_DIR) / (name + ".png"));
    }
};

TEST_F(KitToolkitPagesTest, SplinePage) { ExpectPicture("SPLINE", 540, 960, 90, "gallery_spline_540x960"); }

// A window wider than the reference portrait: the page's view keeps its shape between bands.
TEST_F(KitToolkitPagesTest, AutoFitPageInAWideWindow) {
    ExpectPicture("CAMERA AUTO-FIT", 800, 600, 10, "gallery_autofit_800x600");
}

}  // namespace
