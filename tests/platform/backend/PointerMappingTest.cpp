// Pointer positions from SDL (points, y down) in the engine's terms (drawable pixels, y up), on a
// plain display and on high-DPI ones where the drawable is larger than the window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/SdlWindow.h"

namespace {

TEST(PointerMapping, PointsMapToDrawablePixelsWithYUp) {
    struct Case {
        const char* what;
        eng::SdlWindow::Mapping mapping;
        int x, y;
        float ex, ey;
    };
    const std::vector<Case> cases = {
        {"1:1, top-left", {540, 960, 540, 960}, 0, 0, 0.0f, 960.0f},
        {"1:1, bottom-right", {540, 960, 540, 960}, 540, 960, 540.0f, 0.0f},
        {"2x, the middle", {540, 960, 1080, 1920}, 270, 480, 540.0f, 960.0f},
        {"2x, top-left", {540, 960, 1080, 1920}, 0, 0, 0.0f, 1920.0f},
        {"2x, a point near the bottom", {540, 960, 1080, 1920}, 10, 950, 20.0f, 20.0f},
        {"1.5x fractional scale", {400, 300, 600, 450}, 100, 100, 150.0f, 300.0f},
        {"a window with no size yet keeps the point", {0, 0, 540, 960}, 10, 10, 10.0f, 950.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const eng::Vector2 p = eng::SdlWindow::PointerPixels(c.mapping, c.x, c.y);
        EXPECT_FLOAT_EQ(p.x, c.ex);
        EXPECT_FLOAT_EQ(p.y, c.ey);
    }
}

}  // namespace
