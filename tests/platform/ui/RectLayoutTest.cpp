/*
 * Checks how UI elements get their place and size, from anchor arithmetic through canvas scaling,
 * layout groups and text fitting to screen insets. The plain computations run on tables of inputs
 * with hand-worked results; the other tests build a small object tree under a canvas on a 400 x
 * 800 screen and read back rects or world corners. Rects, corners and scale factors follow a
 * changed setting as soon as they are read, while sizes given by a layout group are read after
 * m_ui.Layout has run. World coordinates are pixels with y growing upwards, and the four corners
 * run from bottom-left through top-left and top-right to bottom-right.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>

#include "platform/render/Font.h"
#include "tests/platform/ui/UiTestUtil.h"

using eng::Rect;
using eng::Vector2;

namespace {

// Compares the four values within a thousandth of a unit. The checks are not fatal, so one bad
// case reports all its wrong values and the table goes on; what names the case.
void ExpectRect(const Rect& r, float x, float y, float w, float h, const std::string& what) {
    EXPECT_NEAR(r.x, x, 1e-3f) << what;
    EXPECT_NEAR(r.y, y, 1e-3f) << what;
    EXPECT_NEAR(r.width, w, 1e-3f) << what;
    EXPECT_NEAR(r.height, h, 1e-3f) << what;
}

TEST(RectTransformCompute, AnchorsPivotSizeAndPositionGiveTheRect) {
    // The size is the parent's size times the anchor span, plus sizeDelta. The pivot point lies
    // between the anchors in the proportion the pivot gives, moved by position, and the rect is
    // then laid around that point.
    struct Case {
        const char* what;
        Rect parent;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, position;
        Rect expected;
    };
    const Rect screen{0, 0, 400, 800};
    // The last case traced: the anchors span x 150 to 250 and y 200 to 250 of the offset parent.
    // The size is 100 + 10 by 50 + 0, the pivot point is (200, 225), and half the size back from
    // there gives (145, 200).
    const Case cases[] = {
        {"centred point anchor",
         screen,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {0, 0},
         {150, 375, 100, 50}},
        {"full stretch", screen, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 400, 800}},
        {"stretch with inset", screen, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {10, 20, 380, 760}},
        {"stretch moved", screen, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {5, -5}, {15, 15, 380, 760}},
        {"bottom-left corner", screen, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {10, 20}, {10, 20, 100, 100}},
        {"top-right corner, pivot top-right", screen, {1, 1}, {1, 1}, {1, 1}, {50, 60}, {-5, -5}, {345, 735, 50, 60}},
        {"top bar", screen, {0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}, {0, 720, 400, 80}},
        {"pivot moves the rect, not the anchor",
         screen,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 1},
         {100, 50},
         {0, 0},
         {200, 350, 100, 50}},
        {"offset parent",
         {100, 200, 200, 100},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {10, 10},
         {0, 0},
         {200, 250, 10, 10}},
        {"partial anchors",
         {100, 200, 200, 100},
         {0.25f, 0},
         {0.75f, 0.5f},
         {0.5f, 0.5f},
         {10, 0},
         {0, 0},
         {145, 200, 110, 50}},
    };
    for (const Case& c : cases)
        ExpectRect(eng::RectTransform::Compute(c.parent, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.position),
                   c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.what);
}

TEST(CanvasScaler, MatchBlendsWidthAndHeightRatiosInLogSpace) {
    // The factor is 2 raised to the blend of the two ratios' base-2 logarithms. Ratios of 2 and 1
    // with match 0.5 give the square root of 2, about 1.414, where a plain average would give 1.5;
    // so doubling one side and halving the other cancel out.
    struct Case {
        Vector2 screen, reference;
        float match, expected;
    };
    // Match 0 takes the width ratio alone and match 1 the height ratio. A reference with a zero
    // side would mean dividing by zero, so it gives a factor of 1.
    const Case cases[] = {
        {{1000, 500}, {500, 500}, 0.0f, 2.0f},
        {{1000, 500}, {500, 500}, 1.0f, 1.0f},
        {{1000, 500}, {500, 500}, 0.5f, std::sqrt(2.0f)},
        {{540, 960}, {1080, 1920}, 0.5f, 0.5f},
        {{400, 800}, {800, 800}, 0.5f, std::sqrt(0.5f)},
        {{1000, 500}, {500, 500}, 2.0f, 1.0f},  // match clamped to 1
        {{1000, 500}, {0, 500}, 0.5f, 1.0f},    // no usable reference
    };
    for (const Case& c : cases)
        EXPECT_NEAR(eng::CanvasScaler::ComputeScaleFactor(c.screen, c.reference, c.match), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " ref " << c.reference.x << "x" << c.reference.y << " match "
            << c.match;
}

using RectLayoutTest = uitest::UiFixture;

TEST_F(RectLayoutTest, ScalerSizesTheRootCanvasAndMapsToPixels) {
    eng::GameObject* canvas = MakeCanvas();
    auto* scaler = canvas->AddComponent<eng::CanvasScaler>();
    scaler->SetUiScaleMode(eng::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({800, 1600});
    // Both ratios are 0.5 here (400 / 800 and 800 / 1600), so the blend does not affect the
    // result.
    scaler->SetMatchWidthOrHeight(0.5f);
    EXPECT_FLOAT_EQ(canvas->GetComponent<eng::Canvas>()->ScaleFactor(), 0.5f);
    // The canvas size is in canvas units: the 400 x 800 screen divided by the factor 0.5.
    EXPECT_EQ(canvas->GetComponent<eng::Canvas>()->Size(), (Vector2{800, 1600}));
    const Rect canvasRect = canvas->GetComponent<eng::RectTransform>()->GetRect();
    EXPECT_FLOAT_EQ(canvasRect.width, 800);
    EXPECT_FLOAT_EQ(canvasRect.height, 1600);

    // 100 units at factor 0.5 cover 50 pixels, centred on the screen's middle at (200, 400): x
    // from 175 to 225 and y from 375 to 425.
    eng::GameObject* box = MakeRect(canvas, "Box", {0.5f, 0.5f}, {100, 100});
    eng::Vector3 corners[4];
    box->GetComponent<eng::RectTransform>()->GetWorldCorners(corners);
    EXPECT_FLOAT_EQ(corners[0].x, 175);
    EXPECT_FLOAT_EQ(corners[0].y, 375);
    EXPECT_FLOAT_EQ(corners[2].x, 225);
    EXPECT_FLOAT_EQ(corners[2].y, 425);

    // Constant pixel size uses the scaler's own factor.
    scaler->SetUiScaleMode(eng::CanvasScaler::ScaleMode::ConstantPixelSize);
    // The reference resolution no longer counts: 400 pixels at factor 2 leave a canvas 200 units
    // wide.
    scaler->SetScaleFactor(2.0f);
    EXPECT_FLOAT_EQ(canvas->GetComponent<eng::RectTransform>()->GetRect().width, 200);
}

TEST_F(RectLayoutTest, ScaleAndRotationApplyAboutThePivot) {
    eng::GameObject* canvas = MakeCanvas();
    // The arguments after the name are the anchor, size, position and pivot. The bottom-left
    // corner is therefore both the pivot and the point (100, 100), which keeps the sums below
    // simple.
    eng::GameObject* box = MakeRect(canvas, "Box", {0, 0}, {100, 50}, {100, 100}, {0, 0});
    auto* rt = box->GetComponent<eng::RectTransform>();
    eng::Vector3 c[4];

    // The scaled box is 100 * 2 by 50 * 3, so its top-right corner lands at (300, 250).
    box->GetTransform().SetLocalScale({2, 3, 1});
    rt->GetWorldCorners(c);
    EXPECT_FLOAT_EQ(c[0].x, 100);  // the pivot (bottom-left) stays put
    EXPECT_FLOAT_EQ(c[0].y, 100);
    EXPECT_FLOAT_EQ(c[2].x, 300);
    EXPECT_FLOAT_EQ(c[2].y, 250);
    // The rect itself (canvas units, relative to the pivot) is not scaled.
    const Rect local = rt->GetRect();
    EXPECT_FLOAT_EQ(local.x, 0);
    EXPECT_FLOAT_EQ(local.width, 100);

    // Scale goes back to one first, so the corners below show the rotation alone.
    box->GetTransform().SetLocalScale({1, 1, 1});
    box->GetTransform().SetLocalEulerAngles({0, 0, 90});
    rt->GetWorldCorners(c);
    // Counter-clockwise quarter turn about the bottom-left corner: top-left swings to the left.
    EXPECT_NEAR(c[1].x, 50, 1e-3f);
    // Relative to the pivot, a quarter turn sends (x, y) to (-y, x): the top-left corner (0, 50)
    // goes to (-50, 0) and the bottom-right corner (100, 0) to (0, 100).
    EXPECT_NEAR(c[1].y, 100, 1e-3f);
    EXPECT_NEAR(c[3].x, 100, 1e-3f);
    EXPECT_NEAR(c[3].y, 200, 1e-3f);

    // A child inherits its parent's scale; the transform's local x, y add to the position.
    box->GetTransform().SetLocalEulerAngles({0, 0, 0});
    box->GetTransform().SetLocalScale({2, 2, 1});
    eng::GameObject* child = MakeRect(box, "Child", {0, 0}, {10, 10}, {0, 0}, {0, 0});
    // The offset of 5 is in the parent's space and doubles with its scale, so the child starts at
    // 100 + 10 and its 10 units cover 20 pixels.
    child->GetTransform().SetLocalPosition({5, 0, 0});
    child->GetComponent<eng::RectTransform>()->GetWorldCorners(c);
    EXPECT_FLOAT_EQ(c[0].x, 110);
    EXPECT_FLOAT_EQ(c[0].y, 100);
    EXPECT_FLOAT_EQ(c[2].x, 130);
    EXPECT_FLOAT_EQ(c[2].y, 120);
}

TEST_F(RectLayoutTest, ObjectsOutsideAnyCanvasHaveNoRect) {
    eng::GameObject* loose = m_world.CreateGameObject("Loose");
    auto* rt = loose->AddComponent<eng::RectTransform>();
    // With no canvas above it there is nothing to resolve anchors against, so the result is an
    // empty rect rather than an error.
    EXPECT_EQ(rt->GetRect(), Rect{});
    // Under a disabled canvas there is no canvas either.
    eng::GameObject* canvas = MakeCanvas();
    eng::GameObject* box = MakeRect(canvas, "Box", {0.5f, 0.5f}, {10, 10});
    // The box still has its parent and its own size; only the canvas component is switched off.
    canvas->GetComponent<eng::Canvas>()->SetEnabled(false);
    EXPECT_EQ(box->GetComponent<eng::RectTransform>()->GetRect(), Rect{});
}

// One setup of the vertical layout with the result it should give. Tops are counted downwards from
// the group's upper edge, so they already include the top padding of 30.
struct LayoutCase {
    const char* what;
    bool controlHeight, forceExpandHeight;
    float middleFlexible;  // the second row's flexible height
    eng::TextAnchor alignment;
    // expected top edge (from the group's top) and height of the three laid-out children
    float tops[3], heights[3];
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes, so it must stay in the same namespace as LayoutCase.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

// Joins the canvas helpers of the fixture with GoogleTest's parameter interface, so each case gets
// a newly built tree.
class VerticalLayoutTest : public uitest::UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(VerticalLayoutTest, StacksActiveChildrenInSiblingOrder) {
    const LayoutCase& c = GetParam();
    eng::GameObject* canvas = MakeCanvas();
    eng::GameObject* group = MakeRect(canvas, "Rows", {0, 0}, {200, 400}, {0, 0}, {0, 0});
    auto* layout = group->AddComponent<eng::VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the rows get 200 - 10 - 20 = 170 of width and begin
    // 30 below the group's top.
    layout->SetPadding({10, 20, 30, 40});
    layout->SetSpacing(5);
    // Alignment places the stack only when height is left over. With 140 to spare, MiddleCenter
    // moves the first row down by 70, from 30 to 100, and LowerLeft by 140, to 170.
    layout->SetChildAlignment(c.alignment);
    layout->SetChildControlHeight(c.controlHeight);
    // Forced expansion counts a row's flexibility as at least 1. When the group does not control
    // heights, the room goes to the cells instead: 140 / 3 = 46.67 makes the first cell 96.67
    // high, so the second begins at 30 + 96.67 + 5 = 131.67.
    layout->SetChildForceExpandHeight(c.forceExpandHeight);
    layout->SetChildControlWidth(true);
    layout->SetChildForceExpandWidth(true);

    const float preferred[] = {50, 60, 70};
    eng::GameObject* rows[4];
    for (int i = 0; i < 4; ++i) {
        // The size delta equals the preferred height, so a row has the same natural height whether
        // or not the group controls it. The fourth row borrows the first one's height.
        rows[i] = MakeRect(group, "Row" + std::to_string(i), {0.5f, 0.5f}, {30, preferred[i < 3 ? i : 0]});
        rows[i]->AddComponent<eng::LayoutElement>()->SetPreferredHeight(preferred[i < 3 ? i : 0]);
        // Only the middle row gets an explicit flexibility; the others keep their default.
        if (i == 1) rows[i]->GetComponent<eng::LayoutElement>()->SetFlexibleHeight(c.middleFlexible);
    }
    // An inactive child and one that ignores layout take no room.
    rows[3]->SetActive(false);
    eng::GameObject* floating = MakeRect(group, "Floating", {0.5f, 0.5f}, {30, 30});
    floating->AddComponent<eng::LayoutElement>()->SetIgnoreLayout(true);
    // The inactive row now sits between rows 0 and 1 and must not add spacing either: with
    // preferred sizes at the top, row 1 still begins at 30 + 50 + 5 = 85.
    rows[3]->GetTransform().SetSiblingIndex(1);  // sibling order, not creation order, counts

    // Runs after the tree is complete, because this pass writes the positions and sizes read
    // below.
    m_ui.Layout(400, 800);
    const int laidOut[3] = {0, 1, 2};
    for (int k = 0; k < 3; ++k) {
        eng::Vector3 corners[4];
        rows[laidOut[k]]->GetComponent<eng::RectTransform>()->GetWorldCorners(corners);
        // Corner 1 is the top-left. World y grows upwards while the expected tops grow downwards,
        // hence the subtraction from the group's upper edge.
        const float top = 400 - corners[1].y;  // group spans y 0..400
        EXPECT_NEAR(top, c.tops[k], 1e-3f) << c.what << " row " << k;
        EXPECT_NEAR(corners[1].y - corners[0].y, c.heights[k], 1e-3f) << c.what << " row " << k;
        EXPECT_NEAR(corners[0].x, 10, 1e-3f) << c.what << " row " << k;  // controlled width: padding to padding
        EXPECT_NEAR(corners[2].x - corners[0].x, 170, 1e-3f) << c.what << " row " << k;
    }
    // An element that ignores layout keeps the height it was made with.
    EXPECT_FLOAT_EQ(floating->GetComponent<eng::RectTransform>()->SizeDelta().y, 30);
}

// Inner height 400 - 30 - 40 = 330; preferred 50 + 60 + 70 + 2 * 5 = 190; 140 to spare.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerticalLayoutTest,
    ::testing::Values(
        LayoutCase{"preferred sizes, top", true, false, 0, eng::TextAnchor::UpperLeft, {30, 85, 150}, {50, 60, 70}},
        LayoutCase{
            "preferred sizes, middle", true, false, 0, eng::TextAnchor::MiddleCenter, {100, 155, 220}, {50, 60, 70}},
        LayoutCase{
            "preferred sizes, bottom", true, false, 0, eng::TextAnchor::LowerLeft, {170, 225, 290}, {50, 60, 70}},
        // a flexible row takes all the room left, whatever the alignment
        LayoutCase{"one flexible row", true, false, 2, eng::TextAnchor::LowerLeft, {30, 85, 290}, {50, 200, 70}},
        // force expand: flexibility 1, 2, 1 shares the 140 as 35, 70, 35
        LayoutCase{"force expand", true, true, 2, eng::TextAnchor::UpperLeft, {30, 120, 255}, {85, 130, 105}},
        // uncontrolled heights keep their size delta (their flexibility is not read); force
        // expand spreads the cells, 46.67 extra each
        LayoutCase{"uncontrolled, force expand",
                   false,
                   true,
                   2,
                   eng::TextAnchor::UpperLeft,
                   {30, 131.6667f, 243.3333f},
                   {50, 60, 70}},
        LayoutCase{"uncontrolled, centred in cells",
                   false,
                   true,
                   2,
                   eng::TextAnchor::MiddleLeft,
                   {53.3333f, 155, 266.6667f},
                   {50, 60, 70}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) {
        // GoogleTest accepts only letters, digits and underscores here, so "one flexible row"
        // becomes "oneflexiblerow". Case names must still differ once spaces and punctuation are
        // dropped.
        std::string name;
        // The cast matters because isalnum is undefined for negative char values.
        for (const char* p = param.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });
;

TEST_F(RectLayoutTest, LayoutShrinksControlledHeightsTowardsMinimumWhenShortOfRoom) {
    eng::GameObject* canvas = MakeCanvas();
    eng::GameObject* group = MakeRect(canvas, "Rows", {0, 0}, {100, 100}, {0, 0}, {0, 0});
    auto* layout = group->AddComponent<eng::VerticalLayoutGroup>();
    // Without forced expansion only the minimum and preferred heights decide the result. Height
    // control is not set here, so the test also relies on it being on by default.
    layout->SetChildForceExpandHeight(false);
    eng::GameObject* a = MakeRect(group, "A", {0.5f, 0.5f}, {10, 10});
    eng::GameObject* b = MakeRect(group, "B", {0.5f, 0.5f}, {10, 10});
    for (eng::GameObject* o : {a, b}) {
        auto* le = o->AddComponent<eng::LayoutElement>();
        le->SetMinHeight(40);
        le->SetPreferredHeight(80);
    }
    m_ui.Layout(400, 800);
    // 100 of room between minimum 80 and preferred 160: a quarter of the way, 50 each.
    EXPECT_FLOAT_EQ(a->GetComponent<eng::RectTransform>()->SizeDelta().y, 50);
    EXPECT_FLOAT_EQ(b->GetComponent<eng::RectTransform>()->SizeDelta().y, 50);
    // The second row covers 50 to 100 below the group's top, and its centred pivot is at 75. The
    // negative sign shows that the layout has anchored the row to the top edge, although it was
    // made with a centre anchor.
    EXPECT_FLOAT_EQ(b->GetComponent<eng::RectTransform>()->AnchoredPosition().y, -75);
}

TEST_F(RectLayoutTest, ControlledSizesWithoutLayoutElementComeFromContent) {
    eng::GameObject* canvas = MakeCanvas();
    eng::GameObject* group = MakeRect(canvas, "Rows", {0, 0}, {300, 300}, {0, 0}, {0, 0});
    auto* layout = group->AddComponent<eng::VerticalLayoutGroup>();
    // Expansion is off in both directions, so a child's size can come only from what its content
    // asks for.
    layout->SetChildForceExpandHeight(false);
    layout->SetChildForceExpandWidth(false);
    std::string error;
    auto texture = eng::Texture::FromRgba(8, 6, std::vector<uint8_t>(8 * 6 * 4, 255), error);
    ASSERT_NE(texture, nullptr) << error;
    // The image is given a pointer to this local object, so it has to outlive the first layout
    // pass.
    eng::Texture2D sprite(texture);
    eng::UIImage* icon = MakeRect(group, "Icon", {0.5f, 0.5f}, {1, 1})->AddComponent<eng::UIImage>();
    icon->SetSprite(&sprite);
    eng::GameObject* blank = MakeRect(group, "Blank", {0.5f, 0.5f}, {50, 50});
    blank->AddComponent<eng::UIImage>();  // no sprite: asks for nothing
    eng::Text* label = MakeRect(group, "Label", {0.5f, 0.5f}, {1, 1})->AddComponent<eng::Text>();
    label->SetText("Sound");
    label->SetFontSize(20);
    m_ui.Layout(400, 800);
    // An image asks for its sprite's pixel size, one unit per pixel at this scale; the 1 x 1 it
    // was made with is overwritten.
    EXPECT_EQ(icon->GetGameObject().GetComponent<eng::RectTransform>()->SizeDelta(), (Vector2{8, 6}));
    // A controlled child that asks for nothing shrinks to zero instead of keeping its 50 x 50.
    EXPECT_EQ(blank->GetComponent<eng::RectTransform>()->SizeDelta(), (Vector2{0, 0}));
    // The image checks hold without a font, so only the label's check depends on one being
    // installed.
    if (auto font = eng::Font::Default()) {
        const glm::vec2 measured = font->Measure("Sound", 20);
        EXPECT_GT(measured.y, 0);
        // The label's size is exactly what the font measures, with no margin added.
        EXPECT_EQ(label->GetGameObject().GetComponent<eng::RectTransform>()->SizeDelta(), measured);
    }
    icon->SetSprite(nullptr);  // a layout element still wins over content
    auto* le = label->GetGameObject().AddComponent<eng::LayoutElement>();
    // Only the height is set, and it replaces the height measured from the text. The second layout
    // pass below is what applies it.
    le->SetPreferredHeight(33);
    m_ui.Layout(400, 800);
    EXPECT_FLOAT_EQ(label->GetGameObject().GetComponent<eng::RectTransform>()->SizeDelta().y, 33);
}

TEST_F(RectLayoutTest, BestFitShrinksTextToFitItsRect) {
    if (!eng::Font::Default()) GTEST_SKIP() << "DejaVu Sans is not installed";
    eng::GameObject* canvas = MakeCanvas();
    eng::GameObject* label = MakeRect(canvas, "Label", {0.5f, 0.5f}, {120, 40});
    auto* text = label->AddComponent<eng::Text>();
    text->SetText("A rather long label that will not fit");
    text->SetFontSize(40);
    text->SetResizeTextForBestFit(true);
    text->SetResizeTextMinSize(4);
    text->SetResizeTextMaxSize(40);

    std::vector<eng::UiQuad> quads;
    // The text is laid out in a rect given directly, of the same size as the label, so this test
    // needs no layout pass.
    const eng::Rect rect{0, 0, 120, 40};
    const eng::TextLayout fitted = text->LayoutInRect(rect, 1.0f, 1.0f, quads);
    EXPECT_TRUE(fitted.fits);
    EXPECT_LT(fitted.fontSize, 40.0f);
    // The chosen size must stay between the two limits set above, and the text must fit without
    // being dropped.
    EXPECT_GE(fitted.fontSize, 4.0f);
    EXPECT_FALSE(quads.empty());

    // Without best fit the font size stays as set, and the layout reports the overflow instead of
    // correcting it.
    text->SetResizeTextForBestFit(false);
    quads.clear();
    const eng::TextLayout plain = text->LayoutInRect(rect, 1.0f, 1.0f, quads);
    EXPECT_FALSE(plain.fits);
    EXPECT_FLOAT_EQ(plain.fontSize, 40.0f);

    // Sizes are canvas units: twice the pixels per unit, twice the pixel size.
    quads.clear();
    // The third argument from the end is the pixels per unit: 40 units at 2 pixels each give 80.
    // The rect is made large so that its size plays no part.
    EXPECT_FLOAT_EQ(text->LayoutInRect({0, 0, 2000, 200}, 2.0f, 1.0f, quads).fontSize, 80.0f);
}

}  // namespace

TEST(CanvasScaler, ExpandFitsTheReferenceAndShrinkFillsIt) {
    using Mode = eng::CanvasScaler::ScreenMatchMode;
    // Expand takes the smaller of the width and height ratios and Shrink the larger. A 1280 x 720
    // screen has ratios of about 2.37 and 0.75 against the reference, so the two modes give very
    // different factors.
    struct Case {
        Vector2 screen;
        Mode mode;
        float expected;
    };
    const Vector2 reference{540, 960};
    const Case cases[] = {
        {{1080, 1920}, Mode::Expand, 2.0f},             // the reference shape: both agree
        {{1080, 2520}, Mode::Expand, 2.0f},             // 9:21: the width decides
        {{768, 1024}, Mode::Expand, 1024.0f / 960.0f},  // 3:4: the height decides
        {{1280, 720}, Mode::Expand, 0.75f},             // 16:9
        {{1280, 720}, Mode::Shrink, 1280.0f / 540.0f},
        {{1080, 2520}, Mode::Shrink, 2.625f},
    };
    for (const Case& c : cases) {
        // The match value of 0.5 has no effect in these modes: the expected factors are one ratio
        // or the other, never a blend.
        const float f = eng::CanvasScaler::ComputeScaleFactor(c.screen, reference, c.mode, 0.5f);
        EXPECT_NEAR(f, c.expected, 1e-5f) << c.screen.x << "x" << c.screen.y;
        // Expand: the canvas holds the whole reference rectangle, so a layout that fits there
        // fits everywhere; shrink: the reverse.
        const Vector2 canvas = c.screen / f;
        // At 0.75 the 1280 x 720 screen becomes a canvas of about 1707 x 960, which holds the 540
        // x 960 reference. Shrink makes it 540 x 303.75, which lies within the reference. The
        // small margin allows for rounding in the division.
        if (c.mode == Mode::Expand) EXPECT_TRUE(canvas.x >= reference.x - 1e-3f && canvas.y >= reference.y - 1e-3f);
        else EXPECT_TRUE(canvas.x <= reference.x + 1e-3f && canvas.y <= reference.y + 1e-3f);
    }
}

TEST_F(RectLayoutTest, AKnownDensityKeepsACanvasUnitAboveItsPhysicalFloor) {
    eng::GameObject* canvas = MakeCanvas();
    auto* scaler = canvas->AddComponent<eng::CanvasScaler>();
    scaler->SetUiScaleMode(eng::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetScreenMatchMode(eng::CanvasScaler::ScreenMatchMode::Expand);
    scaler->SetReferenceResolution({800, 1600});  // the 400 x 800 screen: a factor of 0.5
    // The floor is the unit's smallest physical size turned into pixels, 0.25 * dpi / 25.4, and
    // the factor is the larger of this and the one from the screen size.
    scaler->SetMinUnitMillimetres(0.25f);
    const eng::Canvas* c = canvas->GetComponent<eng::Canvas>();
    EXPECT_FLOAT_EQ(c->ScaleFactor(), 0.5f);  // density unknown: no floor
    m_world.Input().dpi = 254.0f;             // 10 pixels per millimetre: 0.25 mm is 2.5 pixels
    EXPECT_FLOAT_EQ(c->ScaleFactor(), 2.5f);
    m_world.Input().dpi = 25.4f;  // 1 pixel per millimetre: the screen's own factor is above the floor
    EXPECT_FLOAT_EQ(c->ScaleFactor(), 0.5f);
    // A density that is not a number counts as unknown, so it must not spread into the factor.
    m_world.Input().dpi = std::nanf("");
    EXPECT_FLOAT_EQ(c->ScaleFactor(), 0.5f);
}

TEST_F(RectLayoutTest, SafeAreaElementsKeepClearOfTheInsetsAndBackdropsBleedUnderThem) {
    eng::GameObject* canvas = MakeCanvas();         // 400 x 800 pixels, one pixel per unit
    m_world.Input().safeInsets = {40, 10, 30, 20};  // top, right, bottom, left
    eng::GameObject* screen = MakeRect(canvas, "Screen", {0, 0}, {0, 0});
    // The container is made with a point anchor and no size; moving the upper anchor to (1, 1)
    // stretches it over the whole canvas.
    screen->GetComponent<eng::RectTransform>()->SetAnchorMax({1, 1});
    // Rebuilds a rect from the bottom-left and top-right corners, which is right only for elements
    // that are not rotated, as here.
    auto place = [](const eng::GameObject* o) {
        eng::Vector3 c[4];
        o->GetComponent<eng::RectTransform>()->GetWorldCorners(c);
        return Rect{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    };
    // A stretched container is exactly the safe area.
    eng::GameObject* safe = MakeRect(screen, "Safe", {0, 0}, {0, 0});
    safe->GetComponent<eng::RectTransform>()->SetAnchorMax({1, 1});
    safe->AddComponent<eng::SafeArea>();
    // The left and bottom insets give the origin (20, 30); the size is 400 - 20 - 10 by 800 - 40 -
    // 30.
    ExpectRect(place(safe), 20, 30, 370, 730, "safe container");
    // A button in the top-right corner stays 8 units inside it.
    eng::GameObject* corner = MakeRect(screen, "Corner", {1, 1}, {50, 50}, {-8, -8}, {1, 1});
    corner->AddComponent<eng::SafeArea>();
    // Counted from the top-right: 400 - 10 - 8 - 50 = 332 and 800 - 40 - 8 - 50 = 702.
    ExpectRect(place(corner), 332, 702, 50, 50, "corner button");
    // A top bar plate with bleed reaches the screen's top and sides; its lower edge stays.
    eng::GameObject* bar = MakeRect(screen, "Bar", {0, 1}, {0, 100}, {0, 0}, {0.5f, 1});
    bar->GetComponent<eng::RectTransform>()->SetAnchorMin({0, 1});
    bar->GetComponent<eng::RectTransform>()->SetAnchorMax({1, 1});
    bar->AddComponent<eng::SafeArea>()->SetBleed(true);
    // The bar's lower edge is first placed inside the safe area, at 800 - 40 - 100 = 660. Bleed
    // then extends the plate to the screen's edges without moving that edge, so its height grows
    // from 100 to 140.
    ExpectRect(place(bar), 0, 660, 400, 140, "top bar plate");
    // Without the component the same anchors ignore the insets.
    bar->GetComponent<eng::SafeArea>()->SetEnabled(false);
    ExpectRect(place(bar), 0, 700, 400, 100, "top bar plate without safe area");
}

TEST(ScreenSafeArea, InsetsFromOutsideAreSanitised) {
    struct Case {
        const char* what;
        eng::SafeInsets insets;
        Rect expected;
    };
    const float nan = std::nanf("");
    // Insets are listed as top, right, bottom, left. The bottom inset becomes y, so the second
    // case starts at 60 and is 2000 - 100 - 60 = 1840 high. In the last case the insets may take
    // at most 1,800 of the 2,000: 3000 and 1000 shrink in proportion to 1350 and 450, leaving 200.
    const Case cases[] = {
        {"none", {}, {0, 0, 1000, 2000}},
        {"a phone's", {100, 0, 60, 0}, {0, 60, 1000, 1840}},
        {"negative and not finite read as zero", {-5, nan, INFINITY, 10}, {10, 0, 990, 2000}},
        // Top and bottom asking for the whole height keep a tenth of it, in proportion.
        {"larger than the screen", {3000, 0, 1000, 0}, {0, 450, 1000, 200}},
    };
    for (const Case& c : cases) {
        const Rect r = eng::Screen::SafeAreaFor(1000, 2000, c.insets);
        ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.what);
    }
}
