// Renders the reference scene and compares it with the committed picture. Set
// LATHER_UPDATE_GOLDEN=1 to write a new reference instead (then look at it before committing).
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/render/RenderTestScene.h"
#include "tests/platform/render/RenderTestUtil.h"

namespace eng {
namespace {

using rendertest::GlHarness;

const std::string kGolden = std::string(LATHER_RENDER_TEST_DIR) + "/golden/scene_540x960.png";

// Software rasterizers differ slightly between versions; small differences are tolerated, a
// missing or moved object is not.
constexpr double kMaxMeanAbsDiff = 1.0;           // per channel, 0..255
constexpr double kMaxDifferingFraction = 0.0005;  // pixels with any channel off by more than 24 (~260)
constexpr int kDifferThreshold = 24;

TEST(RenderScreenshot, SceneMatchesReference) {
    GlHarness gl;
    LATHER_START_GL(gl, testscene::kWidth, testscene::kHeight);
    std::string fontError;
    auto font = Font::Default(&fontError);
    if (!font) GTEST_SKIP() << "the reference picture has text: " << fontError;
    Frame frame = testscene::Build(font);
    Image image = gl.Render(frame);
    EXPECT_LE(gl.renderer->Stats().drawCalls, 12);

    const char* update = std::getenv("LATHER_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(kGolden).parent_path());
        std::string error;
        ASSERT_TRUE(image.WritePng(kGolden, &error)) << error;
        GTEST_SKIP() << "reference written to " << kGolden;
    }
    Image golden;
    std::string error;
    ASSERT_TRUE(Image::LoadPng(kGolden, golden, &error)) << error << " (run with LATHER_UPDATE_GOLDEN=1 to create it)";
    ASSERT_EQ(golden.width, image.width);
    ASSERT_EQ(golden.height, image.height);
    double sum = 0.0;
    size_t differing = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            int d = std::abs(int(image.pixels[i + c]) - int(golden.pixels[i + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > kDifferThreshold) ++differing;
    }
    const double mean = sum / static_cast<double>(image.pixels.size());
    const double fraction = static_cast<double>(differing) / (image.pixels.size() / 4);
    if (mean > kMaxMeanAbsDiff || fraction > kMaxDifferingFraction) {
        std::string out = ::testing::TempDir() + "scene_540x960_actual.png";
        image.WritePng(out);
        ADD_FAILURE() << "differs from " << kGolden << ": mean abs diff " << mean << ", differing pixels "
                      << fraction * 100.0 << "%; this render: " << out;
    }
}

}  // namespace
}  // namespace eng
