/*
 * Builds small trees of canvases, images and texts with the fixture's helpers, then checks the
 * quads that the UI system's DrawOverlay puts into a vector for a given screen size. The tests
 * compare each quad's pixel rect, linear colour, fill and order with values worked out by hand. A
 * vector used for a second draw is cleared first, so the counts speak of one draw. The last test
 * goes further: it steps the world, hands the quads to a GL renderer in a frame and reads the
 * pixels back. Tests that need a font or an offscreen context skip themselves when there is none.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/render/EglOffscreenContext.h"
#include "platform/render/Font.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace {

using UiDrawTest = uitest::UiFixture;

TEST_F(UiDrawTest, ImagesBecomeQuadsInPixelsWithFillsAndGroupAlpha) {
    eng::GameObject* canvas = MakeCanvas();
    auto* scaler = canvas->AddComponent<eng::CanvasScaler>();
    // At two pixels per unit, every expected position and size below is twice the authored one.
    scaler->SetScaleFactor(2.0f);  // constant pixel size, two pixels per unit
    canvas->AddComponent<eng::CanvasGroup>()->SetAlpha(0.5f);
    eng::UIImage* bar = MakeImage(canvas, "Bar", {50, 100}, {40, 20});
    bar->SetColor({1, 0, 0, 0.8f});
    bar->SetImageType(eng::UIImage::Type::Filled);
    bar->SetFillMethod(eng::UIImage::FillMethod::Vertical);
    // Origin 1 comes out as RightOrTop in the quad, which is the top for a vertical fill.
    bar->SetFillOrigin(1);
    bar->SetFillAmount(0.3f);

    std::vector<eng::UiQuad> quads;
    m_ui.DrawOverlay(quads, 400, 800);
    // Fatal on purpose: the lines below index the first quad, which an empty vector does not have.
    ASSERT_EQ(quads.size(), 1u);
    const eng::UiQuad& q = quads[0];
    // Centre (50, 100) and size (40, 20) span 30..70 by 90..110 in units; doubled, that is 60..140
    // by 180..220 in pixels.
    EXPECT_EQ(q.min, (glm::vec2{60, 180}));
    EXPECT_EQ(q.max, (glm::vec2{140, 220}));
    // Full red is 1 both as authored and as linear, so this line says nothing about the colour
    // conversion; the grey further down does.
    EXPECT_FLOAT_EQ(q.color.r, 1.0f);
    // The image's alpha times its group's: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(q.color.a, 0.4f);
    EXPECT_EQ(q.fill, eng::FillMethod::Vertical);
    EXPECT_EQ(q.fillOrigin, eng::FillOrigin::RightOrTop);
    EXPECT_FLOAT_EQ(q.fillAmount, 0.3f);
    EXPECT_EQ(q.texture, nullptr);  // no sprite: plain colour

    // Colours are authored as seen and drawn linear.
    bar->SetColor({0.5f, 0.5f, 0.5f, 1});
    quads.clear();
    m_ui.DrawOverlay(quads, 400, 800);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].color.g, eng::SrgbToLinear(0.5f), 1e-6f);
    // Pins the number itself, so a mistake inside SrgbToLinear cannot hide behind the comparison
    // above: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.214.
    EXPECT_NEAR(quads[0].color.g, 0.214f, 1e-3f);
    // Alpha is not converted: 1 * 0.5 from the group stays 0.5, where a converted 0.5 would be
    // 0.214.
    EXPECT_FLOAT_EQ(quads[0].color.a, 0.5f);

    // A simple image draws whole whatever its fill amount; an empty fill or a hidden one draws nothing.
    bar->SetImageType(eng::UIImage::Type::Simple);
    quads.clear();
    m_ui.DrawOverlay(quads, 400, 800);
    ASSERT_EQ(quads.size(), 1u);
    // The fill amount is still 0.3 here; the image type alone turns the fill off.
    EXPECT_EQ(quads[0].fill, eng::FillMethod::None);
    bar->SetImageType(eng::UIImage::Type::Filled);
    bar->SetFillAmount(0);
    quads.clear();
    m_ui.DrawOverlay(quads, 400, 800);
    EXPECT_TRUE(quads.empty());
    // Full again, so that only the group's zero alpha can explain the empty result.
    bar->SetFillAmount(1);
    canvas->GetComponent<eng::CanvasGroup>()->SetAlpha(0);
    quads.clear();
    m_ui.DrawOverlay(quads, 400, 800);
    EXPECT_TRUE(quads.empty());
}

// The canvas with the higher sorting order is made first, so drawing in creation order would fail.
// The expected order is B, its child C, B's sibling D, then A from the canvas on top. The colours
// use only 0 and 1, which the linear conversion leaves as they are, so quads compare directly with
// the components' colours.
TEST_F(UiDrawTest, CanvasesDrawInSortingOrderAndChildrenOverParents) {
    eng::GameObject* top = MakeCanvas("Top", 2);
    eng::GameObject* bottom = MakeCanvas("Bottom", -1);
    eng::UIImage* a = MakeImage(top, "A", {10, 10}, {10, 10});
    eng::UIImage* b = MakeImage(bottom, "B", {20, 20}, {10, 10});
    eng::UIImage* c = MakeImage(&b->GetGameObject(), "C", {5, 5}, {4, 4});
    eng::UIImage* d = MakeImage(bottom, "D", {30, 30}, {10, 10});
    a->SetColor({1, 0, 0, 1});
    b->SetColor({0, 1, 0, 1});
    c->SetColor({0, 0, 1, 1});
    d->SetColor({1, 1, 0, 1});
    std::vector<eng::UiQuad> quads;
    m_ui.DrawOverlay(quads, 400, 800);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].color, b->GetColor().ToVec4());
    EXPECT_EQ(quads[1].color, c->GetColor().ToVec4());
    EXPECT_EQ(quads[2].color, d->GetColor().ToVec4());
    EXPECT_EQ(quads[3].color, a->GetColor().ToVec4());
    // Sibling order decides within a canvas.
    d->GetGameObject().GetTransform().SetAsFirstSibling();
    quads.clear();
    m_ui.DrawOverlay(quads, 400, 800);
    EXPECT_EQ(quads[0].color, d->GetColor().ToVec4());
}

// The label is 200 x 50 around (150, 100), so its rect runs from 50 to 250 across and from 75 to
// 125 up. The canvas has no scaler, and the bounds below take one unit as one pixel.
TEST_F(UiDrawTest, TextDrawsGlyphsInsideItsRectFadedByItsGroup) {
    if (!eng::Font::Default()) GTEST_SKIP() << "DejaVu Sans is not installed";
    eng::GameObject* canvas = MakeCanvas();
    canvas->AddComponent<eng::CanvasGroup>()->SetAlpha(0.5f);
    eng::GameObject* label = MakeRect(canvas, "Label", {0, 0}, {200, 50}, {150, 100});
    auto* text = label->AddComponent<eng::Text>();
    text->SetText("Hi <color=#00ff00>there</color>");
    text->SetFontSize(30);
    text->SetAlignment(eng::TextAnchor::MiddleCenter);
    text->SetColor({1, 0, 0, 1});
    std::vector<eng::UiQuad> quads;
    m_ui.DrawOverlay(quads, 400, 800);
    // "Hi there" has seven letters; the space needs no quad and the tags are not drawn as text.
    ASSERT_GE(quads.size(), 7u);  // one per visible glyph
    bool sawRed = false, sawGreen = false;
    for (const eng::UiQuad& q : quads) {
        // The slack is 1 pixel sideways but 10 pixels up and down, so glyph quads may reach a
        // little over the rect's height.
        EXPECT_GE(q.min.x, 50 - 1);
        EXPECT_LE(q.max.x, 250 + 1);
        EXPECT_GE(q.min.y, 75 - 10);
        EXPECT_LE(q.max.y, 125 + 10);
        EXPECT_FLOAT_EQ(q.color.a, 0.5f);
        // Gathered over all glyphs, so the test does not depend on which quad belongs to which
        // letter: red comes from the text's own colour, green from the tag.
        sawRed = sawRed || q.color.r == 1.0f;
        sawGreen = sawGreen || q.color.g == 1.0f;
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawGreen);
}

// Renders a canvas offscreen (EGL surfaceless, Mesa llvmpipe here) and checks its pixels.
TEST_F(UiDrawTest, OffscreenRenderShowsFillButtonAndText) {
    constexpr int W = 200, H = 200;
    std::string error;
    auto context = eng::EglOffscreenContext::Create(W, H, error);
    if (!context) GTEST_SKIP() << "offscreen EGL/GLES3 unavailable: " << error;
    auto renderer = std::make_unique<eng::GlRenderer>();
    // Replaces the fixture's 400 x 800, so that the step and the draw below work with the size of
    // the render target.
    m_world.Input().screenWidth = W;
    m_world.Input().screenHeight = H;

    eng::GameObject* canvas = MakeCanvas();
    eng::UIImage* bar = MakeImage(canvas, "Bar", {100, 180}, {160, 20});  // x 20..180, y 170..190
    bar->SetColor({1, 0, 0, 1});
    bar->SetImageType(eng::UIImage::Type::Filled);
    bar->SetFillAmount(0.5f);  // left half: x 20..100
    int clicks = 0;
    eng::Button* button = MakeButton(canvas, "Button", {100, 60}, {120, 60}, &clicks);  // y 30..90
    button->GetComponent<eng::UIImage>()->SetColor({0, 0, 1, 1});
    eng::GameObject* label = MakeRect(&button->GetGameObject(), "Label", {0, 0}, {0, 0}, {0, 0});
    auto* lrt = label->GetComponent<eng::RectTransform>();
    // MakeRect put both anchors at (0, 0). With the maximum moved to (1, 1) and a size delta of
    // zero, the label covers its whole button.
    lrt->SetAnchorMax({1, 1});
    auto* text = label->AddComponent<eng::Text>();
    text->SetText("OK");
    text->SetFontSize(40);
    text->SetAlignment(eng::TextAnchor::MiddleCenter);
    text->SetColor({1, 1, 1, 1});
    Step();

    eng::Frame frame;
    frame.camera.clearColor = {0, 0, 0, 1};
    m_ui.DrawOverlay(frame.ui, W, H);
    renderer->Render(frame, context->Target());
    const eng::Image image = context->ReadPixels();
    auto at = [&](int x, int y) {  // y up from the bottom, as UI coordinates
        // The image's rows run from the top, so y 180 reads row 200 - 1 - 180 = 19.
        const uint8_t* p = image.At(x, H - 1 - y);
        return glm::ivec3(p[0], p[1], p[2]);
    };
    EXPECT_EQ(at(40, 180), glm::ivec3(255, 0, 0));  // filled half
    EXPECT_EQ(at(160, 180), glm::ivec3(0, 0, 0));   // unfilled half
    EXPECT_EQ(at(45, 40), glm::ivec3(0, 0, 255));   // button corner, away from the label
    EXPECT_EQ(at(100, 120), glm::ivec3(0, 0, 0));   // between them
    int white = 0;
    // Scans exactly the button's rect. Its blue has no red in it, so a pixel strong in both red
    // and blue must come from the white label.
    for (int y = 30; y < 90; ++y)
        for (int x = 40; x < 160; ++x)
            if (at(x, y).r > 200 && at(x, y).b > 200) ++white;
    if (eng::Font::Default()) EXPECT_GT(white, 50) << "the label's glyphs";
    else EXPECT_EQ(white, 0);

    // The renderer's GL objects have to be freed with their context current, and so before the
    // context itself goes at the end of the test.
    context->MakeCurrent();
    renderer.reset();
}

}  // namespace
