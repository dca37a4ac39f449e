/*
 * Exercises UI content from end to end by writing a JSON screen template and PNG sprites to a
 * temporary folder, loading them through the resource system, and checking the resulting
 * components, pointer input and drawn quads. Each test gets a fresh folder from the fixture, which
 * also makes it the content root, so resource names such as UI/Dot resolve to files the tests
 * wrote themselves. One template feeds the field loading, saving and button press tests, so
 * changing a value in it can move the expected numbers in several of them. The animation and
 * slicing tests build their canvases in code instead. Anything loaded has to be released before
 * the folder is removed and the next test starts.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/anim/AnimationProperties.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/Frame.h"
#include "platform/render/RenderTypes.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace {

// A component on the screen's root with a method the button's press is bound to.
class ScreenProbe : public eng::Component {
    ENG_OBJECT_TYPE(ScreenProbe)
public:
    // The string registered here is what the template's m_onClick entry names, so the two must be
    // changed together.
    static void Reflect(eng::TypeBuilder<ScreenProbe>& t) { t.Method("Hit", &ScreenProbe::Hit); }
    void Hit(int value) { hits.push_back(value); }
    // Keeps the arguments in call order, so comparing the whole vector checks the value passed and
    // also the number of calls.
    std::vector<int> hits;
};
// The template refers to this component by its type name, so the type has to be known to the
// engine before the screen is instantiated.
ENG_DEFINE_TYPE(ScreenProbe, eng::Component)

constexpr const char* kScreen = R"({"template": {
  "name": "Screen",
  "components": [
    {"type": "RectTransform"},
    {"type": "Canvas", "fields": {"m_sortingOrder": 3}},
    {"type": "CanvasScaler", "fields": {"m_uiScaleMode": "ScaleWithScreenSize", "m_referenceResolution": [200, 400],
                                         "m_matchWidthOrHeight": 0.5}},
    {"type": "CanvasGroup", "fields": {"m_alpha": 0.5, "m_blocksRaycasts": true}},
    {"type": "ScreenProbe"}
  ],
  "children": [
    {"name": "Bar", "components": [
      {"type": "RectTransform", "fields": {"m_anchorMin": [0, 1], "m_anchorMax": [1, 1], "m_pivot": [0.5, 1],
                                           "m_sizeDelta": [-20, 30], "m_anchoredPosition": [0, -10]}},
      {"type": "Image", "fields": {"m_sprite": "UI/Dot", "m_type": "Filled", "m_fillMethod": "Vertical",
                                   "m_fillOrigin": 1, "m_fillAmount": 0.25, "m_color": "#FF000080",
                                   "m_raycastTarget": false, "m_preserveAspect": true}}]},
    {"name": "Rows", "components": [
      {"type": "RectTransform", "fields": {"m_sizeDelta": [100, 120]}},
      {"type": "VerticalLayoutGroup", "fields": {"m_padding": {"left": 1, "right": 2, "top": 3, "bottom": 4},
                                                 "m_spacing": 6, "m_childAlignment": "MiddleCenter",
                                                 "m_childControlWidth": false, "m_childForceExpandHeight": false}}],
     "children": [
      {"name": "Play", "components": [
        {"type": "RectTransform"},
        {"type": "Image"},
        {"type": "Button", "fields": {"m_colors": {"pressedColor": [1, 0, 0, 1], "fadeDuration": 0},
                                      "m_targetGraphic": "Rows/Play",
                                      "m_onClick": [{"target": "", "method": "Hit", "arg": 7}]}},
        {"type": "LayoutElement", "fields": {"m_preferredHeight": 30}}],
       "children": [
        {"name": "Label", "components": [
          {"type": "RectTransform", "fields": {"m_anchorMin": [0, 0], "m_anchorMax": [1, 1], "m_sizeDelta": [0, 0]}},
          {"type": "Text", "fields": {"m_text": "<b>Play</b>", "m_fontSize": 20, "m_alignment": "MiddleCenter",
                                      "m_bestFit": true, "m_minSize": 8, "m_maxSize": 30, "m_raycastTarget": false,
                                      "m_color": [0, 0, 0, 1]}}]}]},
      {"name": "Sound", "components": [
        {"type": "RectTransform"},
        {"type": "Image"},
        {"type": "Toggle", "fields": {"m_isOn": false, "m_graphic": "Rows/Sound/Check", "m_interactable": false}},
        {"type": "LayoutElement", "fields": {"m_preferredHeight": 40}}],
       "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]
}})";

// Owns the content folder for one test. Tests may write more files under m_dir, as long as they do
// so before the first load of that resource.
class UiContentTest : public uitest::UiFixture {
protected:
    UiContentTest() {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        m_dir = std::filesystem::temp_directory_path() / ("lather-ui-content-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder left by a run that ended early is cleared first;
        // otherwise its old files could be loaded.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "Resources/Prefabs");
        std::filesystem::create_directories(m_dir / "Resources/UI");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete before anything loads it.
        std::ofstream(m_dir / "Resources/Prefabs/Screen.json") << kScreen;
        eng::Image dot;  // the renderer's picture type: a 4 x 2 white sprite
        dot.width = 4;
        dot.height = 2;
        dot.pixels.assign(4 * 2 * 4, 255);
        std::string error;
        // EXPECT rather than ASSERT, because the fatal form returns from the function and
        // googletest does not allow that in a constructor.
        EXPECT_TRUE(dot.WritePng((m_dir / "Resources/UI/Dot.png").string(), &error)) << error;
        eng::Resources::SetContentRoot(m_dir);
    }
    ~UiContentTest() override {
        // Scene objects go first because their components point at loaded resources such as
        // sprites. The base class's members outlive this destructor body, so leaving the objects
        // to them would keep the objects alive past UnloadAll.
        m_world.UnloadSceneObjects();
        eng::Resources::UnloadAll();
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, which matters
        // because an exception leaving a destructor would end the program.
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path m_dir;
};

TEST_F(UiContentTest, TemplatesAuthorEveryComponentsFields) {
    // Has to exist before Instantiate, so that messages logged while the template is read are
    // counted.
    eng::LogCapture log;
    eng::GameObject* screen = eng::Instantiate("Prefabs/Screen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << log.Text();

    auto* canvas = screen->GetComponent<eng::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->SortingOrder(), 3);
    // Two screen pixels to one canvas unit. The 60 pixel height expected in the button press test
    // rests on this factor too.
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(screen->GetComponent<eng::CanvasGroup>()->Alpha(), 0.5f);

    eng::Transform* bar = screen->GetTransform().Find("Bar");
    ASSERT_NE(bar, nullptr);
    auto* image = bar->GetGameObject().GetComponent<eng::UIImage>();
    ASSERT_NE(image, nullptr);
    // The name used in templates and animation bindings is Image, while the C++ class is UIImage;
    // eng::Image is the renderer's picture type.
    EXPECT_EQ(image->TypeName(), "Image");
    ASSERT_NE(image->Sprite(), nullptr);
    EXPECT_EQ(image->Sprite()->Width(), 4);
    EXPECT_EQ(image->Sprite()->Height(), 2);
    EXPECT_EQ(image->ImageType(), eng::UIImage::Type::Filled);
    EXPECT_EQ(image->GetFillMethod(), eng::UIImage::FillMethod::Vertical);
    EXPECT_EQ(image->FillOrigin(), 1);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.25f);
    // The template colour is #FF000080, and its last byte, hex 80, is 128 of 255.
    EXPECT_NEAR(image->GetColor().a, 128.0f / 255.0f, 1e-4f);
    EXPECT_FALSE(image->RaycastTarget());
    EXPECT_TRUE(image->PreserveAspect());
    // The bar's horizontal anchors run from 0 to 1, so its size delta is added to the parent's
    // width: 200 - 20 = 180 units. Its vertical anchors are both 1, so the height is the size
    // delta alone, 30.
    const eng::Rect barRect = bar->GetGameObject().GetComponent<eng::RectTransform>()->GetRect();
    EXPECT_FLOAT_EQ(barRect.width, 180);
    EXPECT_FLOAT_EQ(barRect.height, 30);

    eng::GameObject& play = bar->Parent()->Find("Rows/Play")->GetGameObject();
    auto* button = play.GetComponent<eng::Button>();
    ASSERT_NE(button, nullptr);
    // The template gives the target as the path Rows/Play from the root; loading has to turn it
    // into a pointer to the image inside this instance.
    EXPECT_EQ(button->TargetGraphic(), play.GetComponent<eng::UIImage>());
    EXPECT_EQ(button->Colors().pressedColor, (eng::Color{1, 0, 0, 1}));
    auto* label = play.GetTransform().Find("Label")->GetGameObject().GetComponent<eng::Text>();
    // The markup tags stay in the stored string, so reading the text back gives exactly what was
    // authored.
    EXPECT_EQ(label->GetText(), "<b>Play</b>");
    EXPECT_EQ(label->Alignment(), eng::TextAnchor::MiddleCenter);
    EXPECT_TRUE(label->ResizeTextForBestFit());
    EXPECT_EQ(label->ResizeTextMaxSize(), 30);

    auto* rows = screen->GetTransform().Find("Rows")->GetGameObject().GetComponent<eng::VerticalLayoutGroup>();
    EXPECT_FLOAT_EQ(rows->Padding().bottom, 4);
    EXPECT_FLOAT_EQ(rows->Spacing(), 6);
    EXPECT_FALSE(rows->ChildControlWidth());
    EXPECT_EQ(rows->ChildAlignment(), eng::TextAnchor::MiddleCenter);

    auto* toggle = screen->GetTransform().Find("Rows/Sound")->GetGameObject().GetComponent<eng::Toggle>();
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(toggle->Interactable());
    // The template does not disable the check mark itself; it is off because the toggle was loaded
    // with m_isOn false.
    EXPECT_FALSE(toggle->CheckGraphic()->Enabled());
}

TEST_F(UiContentTest, ChangedFieldsAreWrittenBackToTheTemplate) {
    // Edits the prefab's own object tree rather than an instance, since that tree is what Save
    // writes out.
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Screen");
    ASSERT_NE(prefab, nullptr);
    eng::GameObject* root = prefab->Root();
    auto* image = root->GetTransform().Find("Bar")->GetGameObject().GetComponent<eng::UIImage>();
    image->SetFillMethod(eng::UIImage::FillMethod::Horizontal);
    image->SetFillAmount(0.75f);
    auto* button = root->GetTransform().Find("Rows/Play")->GetGameObject().GetComponent<eng::Button>();
    // Changes one entry in a copy of the whole block and sets it back, so the pressed colour from
    // the template goes along and can be checked after the reload.
    eng::ColorBlock colors = button->Colors();
    colors.disabledColor = {0.1f, 0.2f, 0.3f, 0.4f};
    button->SetColors(colors);
    button->SetTransition(eng::Selectable::Transition::None);
    auto* rows = root->GetTransform().Find("Rows")->GetGameObject().GetComponent<eng::VerticalLayoutGroup>();
    rows->SetChildAlignment(eng::TextAnchor::LowerRight);
    root->GetComponent<eng::CanvasScaler>()->SetUiScaleMode(eng::CanvasScaler::ScaleMode::ConstantPixelSize);
    eng::LogCapture log;
    ASSERT_TRUE(prefab->Save()) << log.Text();

    // Drops the cached prefab so that the next Load reads the saved file; without it the checks
    // could pass on the objects still in memory. The root, image, button and rows pointers are
    // stale from here on and are fetched again below.
    eng::Resources::UnloadAll();
    prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Screen");
    ASSERT_NE(prefab, nullptr);
    // The capture began before Save, so this covers errors from both the writing and the reading
    // back.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    root = prefab->Root();
    image = root->GetTransform().Find("Bar")->GetGameObject().GetComponent<eng::UIImage>();
    EXPECT_EQ(image->GetFillMethod(), eng::UIImage::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.75f);
    ASSERT_NE(image->Sprite(), nullptr);  // untouched fields stay
    EXPECT_EQ(image->Sprite()->ResourcePath(), "UI/Dot");
    button = root->GetTransform().Find("Rows/Play")->GetGameObject().GetComponent<eng::Button>();
    EXPECT_EQ(button->Colors().disabledColor, (eng::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(button->Colors().pressedColor, (eng::Color{1, 0, 0, 1}));
    EXPECT_EQ(button->GetTransition(), eng::Selectable::Transition::None);
    // The binding was not edited, so it must come through the save once, neither lost nor
    // duplicated.
    EXPECT_EQ(button->OnClick().calls.size(), 1u);
    rows = root->GetTransform().Find("Rows")->GetGameObject().GetComponent<eng::VerticalLayoutGroup>();
    EXPECT_EQ(rows->ChildAlignment(), eng::TextAnchor::LowerRight);
    EXPECT_EQ(root->GetComponent<eng::CanvasScaler>()->UiScaleMode(), eng::CanvasScaler::ScaleMode::ConstantPixelSize);
}

TEST_F(UiContentTest, BoundPressCallsTheMethodInTheInstance) {
    eng::GameObject* screen = eng::Instantiate("Prefabs/Screen");
    ASSERT_NE(screen, nullptr);
    // A second copy: its binding must point at its own root, not the first copy's.
    eng::GameObject* other = eng::Instantiate("Prefabs/Screen");
    // Both copies are laid out in the same place, so the second is hidden to leave the tap to the
    // first.
    other->SetActive(false);
    // Runs the fixture's step before the corners are read, so that the group has placed the
    // button.
    Step();

    eng::GameObject& play = screen->GetTransform().Find("Rows/Play")->GetGameObject();
    eng::Vector3 corners[4];
    play.GetComponent<eng::RectTransform>()->GetWorldCorners(corners);
    // Laid out by the group: 30 high (canvas units) at the block's middle, 60 pixels on screen.
    EXPECT_NEAR(corners[1].y - corners[0].y, 60, 1e-3f);
    // Corners 0 and 2 are diagonally opposite, so their average is the middle of the button.
    const eng::Vector2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    Tap(centre);
    // One tap must give exactly one call, carrying the 7 from the template's arg.
    EXPECT_EQ(screen->GetComponent<ScreenProbe>()->hits, std::vector<int>{7});
    EXPECT_TRUE(other->GetComponent<ScreenProbe>()->hits.empty());
}

TEST_F(UiContentTest, AnimatablePropertiesDriveTheComponents) {
    eng::GameObject* canvas = MakeCanvas();
    eng::UIImage* image = MakeImage(canvas, "Image", {10, 10}, {10, 10});
    auto* text = MakeRect(canvas, "Text", {0, 0}, {10, 10})->AddComponent<eng::Text>();
    auto* group = canvas->AddComponent<eng::CanvasGroup>();
    auto* rt = image->GetGameObject().GetComponent<eng::RectTransform>();

    // Resolves a property by name and writes it the way an animation would: read the current
    // value, replace part or all of it, write it back. The cases below build on each other, since
    // each channel write expects the other channels to hold what was set before.
    auto set = [](const char* type, const char* property, eng::Component& target, std::vector<float> values) {
        eng::PropertyBinding binding;
        std::string why;
        // A failed ASSERT inside the lambda leaves just the lambda, so the test carries on with
        // the next expectation.
        ASSERT_TRUE(eng::AnimationProperties::Resolve(type, property, binding, why))
            << type << "." << property << ": " << why;
        // Four floats hold the widest value used here, a colour. Callers must not pass more than
        // four values, as the copy below has no bound of its own.
        std::vector<float> all(4, 0.0f);
        binding.property->get(target, all.data());
        // A name with a suffix such as color.a gives a channel index, and that one float is
        // replaced. With 0.1, 0.2, 0.3, 0.4 read in, writing 0.9 to the alpha leaves 0.1, 0.2,
        // 0.3, 0.9.
        if (binding.channel >= 0) all[binding.channel] = values[0];
        else std::copy(values.begin(), values.end(), all.begin());
        binding.property->set(target, all.data());
    };
    set("Image", "color", *image, {0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(image->GetColor(), (eng::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    set("Image", "color.a", *image, {0.9f});
    EXPECT_EQ(image->GetColor(), (eng::Color{0.1f, 0.2f, 0.3f, 0.9f}));
    set("Image", "fillAmount", *image, {0.5f});
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.5f);
    set("Text", "color.a", *text, {0.25f});
    EXPECT_FLOAT_EQ(text->GetColor().a, 0.25f);
    set("CanvasGroup", "alpha", *group, {0.75f});
    EXPECT_FLOAT_EQ(group->Alpha(), 0.75f);
    set("RectTransform", "anchoredPosition", *rt, {3, 4});
    EXPECT_EQ(rt->AnchoredPosition(), (eng::Vector2{3, 4}));
    set("RectTransform", "sizeDelta.y", *rt, {44});
    // The width of 10 comes from MakeImage and must survive a write to y alone.
    EXPECT_EQ(rt->SizeDelta(), (eng::Vector2{10, 44}));
}

}  // namespace

// A sprite can be a region of a sheet; a sliced image keeps the sprite's border at its size (in
// canvas units, so scaled with the canvas) and stretches the middle, each of the nine parts
// sampling its own part of the region.
TEST_F(UiContentTest, SlicedImagesKeepTheirBorderAndSampleTheirRegionOfTheSheet) {
    eng::Image sheet;  // 16 x 8 pixels
    sheet.width = 16;
    sheet.height = 8;
    // Four bytes a pixel, all 255, so the sheet is opaque white. The checks look at coordinates
    // and textures, not at colours.
    sheet.pixels.assign(16 * 8 * 4, 255);
    std::string error;
    ASSERT_TRUE(sheet.WritePng((m_dir / "Resources/UI/Sheet.png").string(), &error)) << error;
    // x 4..12 and y 0..6 from the top-left; border left 2, bottom 1, right 3, top 2.
    std::ofstream(m_dir / "Resources/UI/Round.json")
        << R"({"asset": "Texture2D", "fields": {"sheet": "UI/Sheet", "rect": [4, 0, 8, 6], "border": [2, 1, 3, 2]}})";
    // A region of a region, and one past its sheet's edge.
    std::ofstream(m_dir / "Resources/UI/Nested.json")
        << R"({"asset": "Texture2D", "fields": {"sheet": "UI/Round", "rect": [0, 0, 2, 2]}})";
    std::ofstream(m_dir / "Resources/UI/Edge.json")
        << R"({"asset": "Texture2D", "fields": {"sheet": "UI/Sheet", "rect": [12, 4, 10, 10], "border": [9, 0, 9, 0]}})";

    auto* round = eng::Resources::Load<eng::Texture2D>("UI/Round");
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->Width(), 8);
    EXPECT_EQ(round->Height(), 6);
    // A region shares its sheet's texture instead of having a copy, and differs from it in its uv
    // range and size.
    EXPECT_EQ(round->RenderTexture(), eng::Resources::Load<eng::Texture2D>("UI/Sheet")->RenderTexture());
    // The rect counts rows from the top but v counts from the bottom: the region ends at row 6 of
    // 8, so its lower edge is at (8 - 6) / 8 = 2/8 and its upper edge at 1.
    EXPECT_EQ(round->UvMin(), (glm::vec2{4.0f / 16, 2.0f / 8}));  // uv (0, 0) is the sheet's bottom-left
    EXPECT_EQ(round->UvMax(), (glm::vec2{12.0f / 16, 1.0f}));
    auto* nested = eng::Resources::Load<eng::Texture2D>("UI/Nested");
    ASSERT_NE(nested, nullptr);
    // A region may not use another region as its sheet. The load still returns an object, but one
    // with no texture and no size.
    EXPECT_EQ(nested->RenderTexture(), nullptr);
    EXPECT_EQ(nested->Width(), 0);
    auto* edge = eng::Resources::Load<eng::Texture2D>("UI/Edge");
    ASSERT_NE(edge, nullptr);
    // From (12, 4) the 16 x 8 sheet has 16 - 12 = 4 columns and 8 - 4 = 4 rows left of the 10 x 10
    // asked for.
    EXPECT_EQ(edge->Width(), 4);  // clipped to the sheet
    EXPECT_EQ(edge->Height(), 4);
    // The order is left, bottom, right, top. Left asks for 9 and is held to the width of 4, which
    // leaves 4 - 4 = 0 for the right.
    EXPECT_EQ(edge->Border(), (eng::Vector4{4, 0, 0, 0}));  // each side within the picture

    eng::GameObject* canvas = MakeCanvas();
    canvas->AddComponent<eng::CanvasScaler>()->SetScaleFactor(2.0f);
    eng::UIImage* image = MakeImage(canvas, "Button", {50, 50}, {40, 20});
    image->SetSprite(round);
    image->SetImageType(eng::UIImage::Type::Sliced);
    std::vector<eng::UiQuad> quads;
    m_ui.DrawOverlay(quads, 400, 400);
    ASSERT_EQ(quads.size(), 9u);
    // Pixels: the rect is 60..140 x 80..120; the border 4, 2, 6, 4 pixels at two pixels a unit.
    const float xs[4] = {60, 64, 134, 140}, ys[4] = {80, 82, 116, 120};
    // The cuts are the border measured inward from the region's edges, in sheet pixels: across, 4
    // + 2 = 6 and 12 - 3 = 9 of 16; upward, 2 + 1 = 3 and 8 - 2 = 6 of 8.
    const float us[4] = {4.0f / 16, 6.0f / 16, 9.0f / 16, 12.0f / 16}, vs[4] = {2.0f / 8, 3.0f / 8, 6.0f / 8, 1.0f};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Parts come row by row from the bottom, left to right within a row.
            const eng::UiQuad& q = quads[row * 3 + col];
            SCOPED_TRACE("part " + std::to_string(row) + ", " + std::to_string(col));
            EXPECT_EQ(q.texture, round->RenderTexture());
            EXPECT_EQ(q.min, (glm::vec2{xs[col], ys[row]}));
            EXPECT_EQ(q.max, (glm::vec2{xs[col + 1], ys[row + 1]}));
            EXPECT_NEAR(q.uvMin.x, us[col], 1e-6f);
            EXPECT_NEAR(q.uvMax.x, us[col + 1], 1e-6f);
            EXPECT_NEAR(q.uvMin.y, vs[row], 1e-6f);
            EXPECT_NEAR(q.uvMax.y, vs[row + 1], 1e-6f);
        }

    // Fewer sprite pixels per unit draw the border larger; a rect too small for both sides of it
    // shrinks them together and drops the empty middle.
    image->SetPixelsPerUnitMultiplier(0.5f);
    // The rect is now 5 x 2 = 10 pixels wide and still 40 high.
    image->GetGameObject().GetComponent<eng::RectTransform>()->SetSizeDelta({5, 20});
    quads.clear();
    m_ui.DrawOverlay(quads, 400, 400);
    ASSERT_EQ(quads.size(), 6u);  // two columns: left 8 and right 12 pixels shrunk into 10
    // The borders want 8 + 12 = 20 pixels of the 10 available, so both are halved, to 4 and 6,
    // which keeps their proportion.
    EXPECT_FLOAT_EQ(quads[0].max.x - quads[0].min.x, 4.0f);
    EXPECT_FLOAT_EQ(quads[1].max.x - quads[1].min.x, 6.0f);
    // Each axis is fitted separately. The bottom and top borders, 4 and 8 pixels, fit into 40, so
    // the bottom row keeps its full 4 and all three rows remain.
    EXPECT_FLOAT_EQ(quads[0].max.y - quads[0].min.y, 4.0f);

    // A simple image of a region samples only the region; one of a region that draws nothing is plain.
    image->SetImageType(eng::UIImage::Type::Simple);
    quads.clear();
    m_ui.DrawOverlay(quads, 400, 400);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].uvMin, round->UvMin());
    EXPECT_EQ(quads[0].uvMax, round->UvMax());
    image->SetSprite(nested);
    image->SetImageType(eng::UIImage::Type::Sliced);
    quads.clear();
    m_ui.DrawOverlay(quads, 400, 400);
    // With no picture to slice, the sliced type falls back to one untextured quad instead of nine
    // parts or nothing.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, nullptr);
}
