// Renders the reference scene and compares it with the committed picture. Set
// LATHER_UPDATE_GOLDEN=1 to write a new reference instead (then look at it before committing).
#include <filesystem>

#include "tests/platform/render/RenderTestScene.h"
#include "tests/platform/render/RenderTestUtil.h"
#include "tests/support/Pictures.h"

namespace eng {
namespace {

using rendertest::GlHarness;

TEST(RenderScreenshot, SceneMatchesReference) {
    GlHarness gl;
    LATHER_START_GL(gl, testscene::kWidth, testscene::kHeight);
    std::string fontError;
    auto font = Font::Default(&fontError);
    if (!font) GTEST_SKIP() << "the reference picture has text: " << fontError;
    Frame frame = testscene::Build(font);
    Image image = gl.Render(frame);
    EXPECT_LE(gl.renderer->Stats().drawCalls, 12);

    testkit::ExpectMatchesReference(image,
                                    std::filesystem::path(LATHER_RENDER_TEST_DIR) / "golden" / "scene_540x960.png");
}

}  // namespace
}  // namespace eng
