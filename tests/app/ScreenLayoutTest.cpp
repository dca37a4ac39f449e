// Every screen on every screen shape: the real game scene run headless at a table of phone,
// tablet and desktop sizes (phones also with their notch and home-indicator insets), and at each
// of its screens the UI's own rectangles are read back: no two controls of one screen or popup
// overlap, every control lies inside the safe area, every text is laid out whole at no less
// than a minimum physical size, every touch target is about 7 mm or more, and the object's
// image lies in the free area the screen's controls leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "economy/SimpleBank.h"
#include "economy/widgets/OfflineEarningsPopUp.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/PlayerController.h"
#include "gameplay/flow/SceneFraming.h"
#include "gameplay/screens/GameScreen.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/render/Font.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UISystem.h"
#include "tests/support/GameLaunch.h"
#include "tests/support/Pictures.h"
#include "tests/support/Pointer.h"
#include "ui/GameScreenManager.h"
#include "ui/PopUpBase.h"
#include "ui/ScreenManager.h"
#include "ui/settings/PopUpSettings.h"

namespace {

// The smallest text: a little above the 12 density-independent pixels (1.9 mm) that phone
// platforms give as their smallest legible size.
constexpr float kMinTextMillimetres = 2.0f;
// About the 48 density-independent pixels (7.6 mm) phone platforms ask of a touch target.
constexpr float kMinTouchMillimetres = 7.0f;

struct Device {
    const char* name;
    int width, height;
    float dpi;
    eng::SafeInsets insets;  // top, right, bottom, left in pixels
};

// Phones with and without their insets (status bar with a punch hole or a notch, home
// indicator or navigation bar), a tablet, a desktop window and a phone held sideways.
const Device kDevices[] = {
    {"phone_1080x2400", 1080, 2400, 400, {}},
    {"phone_1080x2400_punch_hole", 1080, 2400, 400, {110, 0, 66, 0}},
    {"phone_1170x2532", 1170, 2532, 460, {}},
    {"phone_1170x2532_notch", 1170, 2532, 460, {141, 0, 102, 0}},
    {"phone_1440x3200_high_density", 1440, 3200, 515, {}},
    {"phone_1440x3200_high_density_hole", 1440, 3200, 515, {130, 0, 88, 0}},
    {"phone_1080x2520_9_by_21", 1080, 2520, 420, {110, 0, 66, 0}},
    {"phone_720x1280", 720, 1280, 294, {}},
    {"phone_720x1280_bars", 720, 1280, 294, {48, 0, 96, 0}},
    {"phone_360x640_small", 360, 640, 160, {}},
    {"phone_360x640_small_bars", 360, 640, 160, {24, 0, 48, 0}},
    {"tablet_768x1024", 768, 1024, 132, {}},
    {"tablet_768x1024_status_bar", 768, 1024, 132, {20, 0, 0, 0}},
    {"window_1280x720", 1280, 720, 96, {}},
    {"phone_sideways_2400x1080_notch", 2400, 1080, 400, {0, 66, 63, 110}},
};

void PrintTo(const Device& d, std::ostream* out) { *out << d.name; }

struct Control {
    const eng::GameObject* object = nullptr;
    const eng::GameObject* layer = nullptr;  // the screen or popup it belongs to
    eng::Rect rect;                          // screen pixels
    bool touch = false;
};

bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    // Half a pixel either way: neighbours that share an edge do not overlap.
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

bool Inside(const eng::Rect& inner, const eng::Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
           inner.x + inner.width <= outer.x + outer.width + 0.5f &&
           inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

bool IsAncestor(const eng::GameObject* a, const eng::GameObject* b) {
    for (const eng::GameObject* o = b ? b->Parent() : nullptr; o; o = o->Parent())
        if (o == a) return true;
    return false;
}

std::string PathOf(const eng::GameObject* o) {
    std::string path;
    for (; o; o = o->Parent()) path = "/" + o->Name() + path;
    return path;
}

std::string Describe(const eng::Rect& r) {
    std::ostringstream s;
    s << "[" << r.x << ", " << r.y << " " << r.width << "x" << r.height << "]";
    return s.str();
}

class ScreenLayoutTest : public ::testing::TestWithParam<Device> {
protected:
    testkit::FreshGame fresh{"screen-layout"};
    std::unique_ptr<testkit::GameLaunch> launch;
    std::unique_ptr<game::Autoplay> autoplay;

    void Launch(const Device& d) {
        eng::AppOptions options;
        options.headless = true;
        options.dataDir = fresh.DataDir();
        options.fixedFrameTime = 1.0f / 30.0f;
        options.width = d.width;
        options.height = d.height;
        options.safeArea = d.insets;
        launch = std::make_unique<testkit::GameLaunch>(options);
        ASSERT_TRUE(launch->Start());
        World().Input().dpi = d.dpi;
        // Made now, attached later: it counts the object loads it sees.
        autoplay = std::make_unique<game::Autoplay>(game::AutoplayOptions{});
        autoplay->onLevelLine = [](const std::string&) {};
        ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
    }

    eng::World& World() { return launch->World(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) launch->App().Frame();
    }
    // Runs frames until `done` holds; false after `limit` frames.
    bool RunUntil(const std::function<bool()>& done, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            launch->App().Frame();
        }
        return done();
    }

    static UI::Screen* Current() {
        UI::ScreenManager* screens = UI::ScreenManager::ExistingInstance();
        return screens ? screens->GetCurrentScreen() : nullptr;
    }

    // The object's image on the screen: its parts' bounds projected by the main camera.
    static bool ObjectOnScreen(eng::Rect& out) {
        LevelManager* levels = LevelManager::ExistingInstance();
        CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
        eng::Camera* camera = eng::Camera::Main();
        if (!target || !camera) return false;
        std::vector<eng::MeshRenderer*> parts;
        target->GetGameObject().GetComponentsInChildren(parts);
        eng::Vector2 lo(1e9f), hi(-1e9f);
        for (const eng::MeshRenderer* r : parts) {
            if (!r->IsActiveAndEnabled() || !r->GetGameObject().CompareTag("Target")) continue;
            const eng::Bounds b = r->Bounds();
            for (int i = 0; i < 8; ++i) {
                const eng::Vector3 corner(i & 1 ? b.Max().x : b.Min().x, i & 2 ? b.Max().y : b.Min().y,
                                          i & 4 ? b.Max().z : b.Min().z);
                const eng::Vector3 s = camera->WorldToScreenPoint(corner);
                if (s.z <= 0.0f) return false;
                lo = glm::min(lo, eng::Vector2(s));
                hi = glm::max(hi, eng::Vector2(s));
            }
        }
        out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        return hi.x > lo.x;
    }

    // Reads the UI as laid out for this frame's screen and checks it; `screen` names the case.
    void Check(const std::string& screen, bool objectInFreeArea = true) {
        SCOPED_TRACE(screen);
        auto* ui = dynamic_cast<eng::UISystem*>(eng::EventSystem::Current());
        ASSERT_NE(ui, nullptr);
        const int w = eng::Screen::Width(), h = eng::Screen::Height();
        const float dpi = eng::Screen::Dpi();
        ASSERT_GT(dpi, 0.0f);
        const float mmPerPixel = 25.4f / dpi;
        const eng::Rect safe = eng::Screen::SafeArea();

        std::vector<Control> controls;
        for (const eng::UISystem::Element& e : ui->Layout(w, h)) {
            if (e.alpha <= 0.01f) continue;
            const eng::GameObject& object = e.graphic->GetGameObject();
            // The screens' and popups' canvas; hints and celebrations draw on one of their own.
            const eng::GameObject* root = &object;
            while (root->Parent()) root = root->Parent();
            if (root->Name() != "UICanvas") continue;
            const eng::GameObject* layer = &object;
            while (layer->Parent() && !layer->Parent()->GetComponent<eng::Canvas>()) layer = layer->Parent();
            const eng::Rect rect = e.placement.ScreenBounds();
            const eng::Selectable* selectable = eng::UISystem::SelectableFor(e.graphic);
            const bool isControl = selectable && &selectable->GetGameObject() == &object;
            const auto* text = dynamic_cast<const eng::Text*>(e.graphic);
            if (text && !text->GetText().empty()) {
                std::vector<eng::UiQuad> quads;
                const float perUnit = glm::length(glm::vec2(e.placement.toCanvas[1][0], e.placement.toCanvas[1][1])) *
                                      e.placement.scaleFactor;
                const eng::TextLayout layout = text->LayoutInRect(rect, perUnit, 1.0f, quads);
                EXPECT_TRUE(layout.fits) << PathOf(&object) << " \"" << text->GetText() << "\" is cut off in "
                                         << Describe(rect);
                EXPECT_GE(layout.fontSize * mmPerPixel, kMinTextMillimetres)
                    << PathOf(&object) << " \"" << text->GetText() << "\" is " << layout.fontSize << " px";
                controls.push_back({&object, layer, rect, false});
            } else if (isControl) {
                EXPECT_GE(std::min(rect.width, rect.height) * mmPerPixel, kMinTouchMillimetres)
                    << PathOf(&object) << " is a touch target of " << Describe(rect);
                controls.push_back({&object, layer, rect, true});
            }
        }
        ASSERT_FALSE(controls.empty());

        for (size_t i = 0; i < controls.size(); ++i) {
            const Control& a = controls[i];
            EXPECT_TRUE(Inside(a.rect, safe))
                << PathOf(a.object) << " " << Describe(a.rect) << " leaves the safe area " << Describe(safe);
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const Control& b = controls[j];
                if (a.layer != b.layer || IsAncestor(a.object, b.object) || IsAncestor(b.object, a.object)) continue;
                EXPECT_FALSE(Overlap(a.rect, b.rect)) << PathOf(a.object) << " " << Describe(a.rect) << " overlaps "
                                                      << PathOf(b.object) << " " << Describe(b.rect);
            }
        }

        if (!objectInFreeArea) return;
        // The free area: between the lowest control of the screen's upper half and the highest
        // of its lower half (popups lie over the object by design).
        const eng::GameObject* screenLayer = Current() ? &Current()->GetGameObject() : nullptr;
        float top = safe.y + safe.height, bottom = safe.y;
        for (const Control& c : controls) {
            if (c.layer != screenLayer) continue;
            if (c.rect.Center().y > safe.y + safe.height * 0.5f) top = std::min(top, c.rect.y);
            else bottom = std::max(bottom, c.rect.y + c.rect.height);
        }
        const eng::Rect free{safe.x, bottom, safe.width, top - bottom};
        eng::Rect object;
        ASSERT_TRUE(ObjectOnScreen(object));
        EXPECT_TRUE(Inside(object, free))
            << "the object " << Describe(object) << " leaves the free area " << Describe(free);
        // The camera frames the area the screen marks as left to the scene: that area lies in the
        // free area its controls leave, and the object is centred in it, not merely squeezed in.
        auto* framing = World().FindObjectOfType<SceneFraming>();
        ASSERT_NE(framing, nullptr);
        const eng::Rect band = framing->FreeArea();
        EXPECT_TRUE(Inside(band, free)) << "the framed band " << Describe(band) << " leaves the free area "
                                        << Describe(free);
        // (Within 8 %: the turntable has turned the object since it was framed.)
        EXPECT_NEAR(object.Center().y, band.Center().y, band.height * 0.08f) << Describe(object);
        EXPECT_NEAR(object.Center().x, band.Center().x, band.width * 0.08f) << Describe(object);
    }

    void TapOn(const eng::GameObject& object) { testkit::Tap(World(), testkit::CentreOf(object)); }

    static eng::GameObject* Child(const eng::Component& under, std::string_view path) {
        eng::Transform* t = under.GetTransform().Find(path);
        return t ? &t->GetGameObject() : nullptr;
    }
};

TEST_P(ScreenLayoutTest, EveryScreenFitsTheScreen) {
    if (!eng::Font::Default()) GTEST_SKIP() << "no font: texts cannot be measured";
    Launch(GetParam());
    ASSERT_TRUE(RunUntil([] { return dynamic_cast<StartScreen*>(Current()) != nullptr; }));
    // Money to spend shows the upgrades' hint arrows as well.
    PLGameplay::SimpleBank::Instance()->AddMoney(5000);
    Frames(20);
    Check("start screen");

    UI::Screen* start = Current();
    eng::GameObject* settings = Child(*start, "SettingsAnchor/SettingsButton");
    ASSERT_NE(settings, nullptr);
    TapOn(*settings);
    PopUpSettings* popup = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (popup = World().FindObjectOfType<PopUpSettings>()) != nullptr; }, 30));
    Frames(20);
    Check("settings popup");
    eng::GameObject* close = Child(*popup, "Panel/CloseButton");
    ASSERT_NE(close, nullptr);
    TapOn(*close);
    ASSERT_TRUE(RunUntil([] { return PLCore::PopUpBase::NumPopupsActive() == 0; }, 60));

    auto* offline = PLCore::PopUpBase::ShowPopup<PLGameplay::OfflineEarningsPopUp>(
        PLGameplay::OfflineEarningsPopUp::TEMPLATE_NAME, {});
    ASSERT_NE(offline, nullptr);
    offline->Configure(7200, 123456.0f);
    Frames(20);
    Check("offline-earnings popup");
    eng::GameObject* collect = Child(*offline, "Panel/CollectButton");
    ASSERT_NE(collect, nullptr);
    TapOn(*collect);
    ASSERT_TRUE(RunUntil([] { return PLCore::PopUpBase::NumPopupsActive() == 0; }, 60));

    // The rest as a player plays it.
    autoplay->Attach(launch->App());
    ASSERT_TRUE(RunUntil([] {
        auto* screen = dynamic_cast<GameScreen*>(Current());
        LevelManager* levels = LevelManager::ExistingInstance();
        return screen && levels && levels->ActiveCleaningTarget() && levels->ActiveCleaningTarget()->IsSoaping();
    })) << "autoplay phase "
        << static_cast<int>(autoplay->GetPhase()) << " " << autoplay->FailureReason();
    Frames(10);
    Check("soaping");

    auto* player = World().FindObjectOfType<PlayerController>();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(RunUntil([&] { return player->State() == PlayerController::ControllerState::WASHING; }));
    Check("washing");

    ASSERT_TRUE(RunUntil([] { return dynamic_cast<LevelCompleteScreen*>(Current()) != nullptr; }, 20000));
    Frames(12);  // the new screen's framing eases in
    Check("level complete");
    launch->App().beforeFrame = nullptr;
}

// A window dragged to other shapes, and a phone turned, in the middle of every phase: the frame
// after the change is laid out and framed for the new shape, popups included.
TEST_F(ScreenLayoutTest, ResizingReLaysOutAtOnce) {
    if (!eng::Font::Default()) GTEST_SKIP() << "no font: texts cannot be measured";
    Launch({"window", 540, 960, 96, {}});
    const Device shapes[] = {
        {"landscape window", 1280, 720, 96, {}},
        {"tall phone", 1080, 2400, 400, {110, 0, 66, 0}},
        {"phone turned", 2400, 1080, 400, {0, 66, 63, 110}},
        {"small window", 360, 640, 96, {}},
    };
    size_t next = 0;
    auto resize = [&](const std::string& phase) {
        const Device& d = shapes[next++ % std::size(shapes)];
        World().Input().screenWidth = d.width;
        World().Input().screenHeight = d.height;
        World().Input().safeInsets = d.insets;
        World().Input().dpi = d.dpi;
        Frames(1);
        Check(phase + ", resized to " + d.name);
    };
    ASSERT_TRUE(RunUntil([] { return dynamic_cast<StartScreen*>(Current()) != nullptr; }));
    Frames(10);
    resize("start screen");
    TapOn(*Child(*Current(), "SettingsAnchor/SettingsButton"));
    ASSERT_TRUE(RunUntil([&] { return World().FindObjectOfType<PopUpSettings>() != nullptr; }, 30));
    Frames(20);
    resize("settings popup");
    resize("settings popup");
    TapOn(*Child(*World().FindObjectOfType<PopUpSettings>(), "Panel/CloseButton"));
    ASSERT_TRUE(RunUntil([] { return PLCore::PopUpBase::NumPopupsActive() == 0; }, 60));
    autoplay->Attach(launch->App());
    ASSERT_TRUE(RunUntil([] {
        LevelManager* levels = LevelManager::ExistingInstance();
        return dynamic_cast<GameScreen*>(Current()) && levels->ActiveCleaningTarget()->IsSoaping();
    }));
    Frames(10);
    resize("soaping");
    auto* player = World().FindObjectOfType<PlayerController>();
    ASSERT_TRUE(RunUntil([&] { return player->State() == PlayerController::ControllerState::WASHING; }));
    resize("washing");
    ASSERT_TRUE(RunUntil([] { return dynamic_cast<LevelCompleteScreen*>(Current()) != nullptr; }, 20000));
    Frames(12);
    resize("level complete");
    launch->App().beforeFrame = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenLayoutTest, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<Device>& device) { return std::string(device.param.name); });

// The start screen as drawn on three shapes, against committed pictures (also shown in the
// README): a tall phone with a notch and a home indicator (the rocket, the tallest object, over
// the start screen's controls), a tablet and a landscape window.
struct Picture {
    const char* name;
    int width, height;
    eng::SafeInsets insets;
    int level;  // counted from 1
};

class ScreenPictureTest : public ::testing::TestWithParam<Picture> {
protected:
    testkit::FreshGame fresh{"screen-picture"};
};

void PrintTo(const Picture& p, std::ostream* out) { *out << p.name; }

TEST_P(ScreenPictureTest, StartScreenLooksDesigned) {
    const Picture& p = GetParam();
    eng::AppOptions options;
    options.headless = true;
    options.offscreen = true;
    options.dataDir = fresh.DataDir();
    options.fixedFrameTime = 1.0f / 30.0f;
    options.width = p.width;
    options.height = p.height;
    options.safeArea = p.insets;
    testkit::GameLaunch launch(options);
    ASSERT_TRUE(launch.Start());
    if (!launch.DrawsWithGl()) GTEST_SKIP() << "no offscreen GL here";
    ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
    for (int i = 0; i < 10; ++i) launch.App().Frame();
    for (int level = 1; level < p.level; ++level) LevelManager::Instance()->LoadNextObject();
    if (p.level > 1) GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::START_SCREEN, false);
    for (int i = 0; i < 30; ++i) launch.App().Frame();
    const std::filesystem::path file = fresh.DataDir() / "picture.png";
    ASSERT_TRUE(launch.App().WriteFramePng(file));
    eng::Image image;
    std::string error;
    ASSERT_TRUE(eng::Image::LoadPng(file.string(), image, &error)) << error;
    testkit::ExpectMatchesReference(
        image, std::filesystem::path(LATHER_APP_TEST_DIR) / "golden" / (std::string(p.name) + ".png"));
}

const Picture kPictures[] = {
    {"screen_tall_phone_540x1200", 540, 1200, {48, 0, 30, 0}, 7},
    {"screen_tablet_600x800", 600, 800, {}, 1},
    {"screen_landscape_960x540", 960, 540, {}, 3},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenPictureTest, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& picture) {
                             return std::string(picture.param.name);
                         });

}  // namespace
