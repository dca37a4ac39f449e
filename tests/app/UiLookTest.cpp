// How the game's texts read on real frames: the game scene drawn offscreen, each text measured
// against the pixels right behind it (the frame drawn again without the text), in every state a
// player meets: nothing affordable, the first-time hint, both upgrades affordable, a button held down, upgrades at
// their highest level, the settings popup, the game screen while soaping, the level-complete
// screen and its COLLECT held. Every text needs 4.5 : 1 (relative luminance), and nothing drawn
// after a text may cover it (hint arrows over TAP TO START did).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/ProjectUpgrades.h"
#include "economy/SimpleBank.h"
#include "economy/UpgradeManager.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/screens/GameScreen.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "gameplay/screens/TutorialHints.h"
#include "platform/backend/Application.h"
#include "platform/backend/OffscreenDisplay.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "tests/support/GameLaunch.h"
#include "tests/support/Pictures.h"
#include "tests/support/Pointer.h"
#include "ui/GameScreenManager.h"
#include "ui/ScreenManager.h"
#include "ui/settings/PopUpSettings.h"

namespace {

int ColourDistance(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class RenderProbe final : public eng::System {
public:
    std::function<void(eng::World&)> onRender;
    void OnRender(eng::World& world) override {
        if (onRender) onRender(world);
    }
};

struct Reading {
    std::string what;  // state and object path
    std::string text;
    double contrast = 0;  // the 10th percentile over the letters' inner pixels
    int inner = 0;        // pixels of the letters measured
    int covered = 0;      // of those, pixels something drawn later changes
};

class UiLookTest : public ::testing::Test {
protected:
    ~UiLookTest() override {
        if (launch) launch->World().RemoveSystem(&probe);
    }

    bool Launch() {
        eng::AppOptions options;
        options.headless = true;
        options.offscreen = true;
        options.dataDir = fresh.DataDir();
        options.frames = -1;
        options.fixedFrameTime = 1.0f / 30.0f;
        launch = std::make_unique<testkit::GameLaunch>(options);
        app = &launch->App();
        runtime = &launch->Runtime();
        EXPECT_TRUE(launch->Start());
        display = dynamic_cast<eng::OffscreenDisplay*>(app->Display());
        if (!display) return false;
        app->GetWorld().AddSystem(&probe);
        return eng::SceneManager::LoadScene("Game");
    }

    eng::World& World() { return app->GetWorld(); }

    eng::Image Redraw() {
        runtime->Render().Render(World());
        return display->ReadPixels();
    }

    // Measures every visible text under `root`. A text's letters are where it changes the frame
    // drawn without what comes after it (their cores, not their anti-aliased edges); the contrast
    // is the real frame's against the real frame without the text, at those pixels.
    void MeasureTexts(eng::GameObject& root, const std::string& state) {
        std::vector<eng::Graphic*> graphics;
        root.GetComponentsInChildren(graphics);
        const eng::Image frame = display->ReadPixels();
        for (size_t i = 0; i < graphics.size(); ++i) {
            auto* text = dynamic_cast<eng::Text*>(graphics[i]);
            if (!text || !text->Enabled() || text->GetText().empty()) continue;
            text->SetEnabled(false);
            const eng::Image behind = Redraw();
            text->SetEnabled(true);
            // Everything drawn after the text, on its canvas, hidden.
            std::vector<eng::Graphic*> later;
            for (size_t j = i + 1; j < graphics.size(); ++j)
                if (graphics[j]->Enabled() && graphics[j]->GetGameObject().GetComponentInParent<eng::Canvas>() ==
                                                  text->GetGameObject().GetComponentInParent<eng::Canvas>())
                    later.push_back(graphics[j]);
            for (eng::Graphic* g : later) g->SetEnabled(false);
            const eng::Image alone = Redraw();
            text->SetEnabled(false);
            const eng::Image aloneBehind = Redraw();
            text->SetEnabled(true);
            for (eng::Graphic* g : later) g->SetEnabled(true);
            Redraw();

            // The letters as drawn with nothing after them: where they change the picture.
            const std::vector<uint8_t> cores = testkit::LetterCores(alone, aloneBehind);
            const testkit::TextContrast contrast = testkit::MeasureTextContrast(frame, behind, cores);
            Reading r;
            r.what = state + ": " + Path(text->GetGameObject());
            r.text = text->GetText();
            r.contrast = contrast.ratio;
            r.inner = contrast.pixels;
            for (int y = 0; y < frame.height && !cores.empty(); ++y)
                for (int x = 0; x < frame.width; ++x)
                    if (cores[static_cast<size_t>(y) * frame.width + x] &&
                        ColourDistance(frame.At(x, y), alone.At(x, y)) > 24)
                        ++r.covered;
            if (const char* dump = std::getenv("LATHER_UILOOK_DUMP")) {
                static int n = 0;
                const std::string base = std::string(dump) + "/" + std::to_string(n++);
                frame.WritePng(base + "_frame.png");
                behind.WritePng(base + "_behind.png");
                alone.WritePng(base + "_alone.png");
            }
            readings.push_back(r);
        }
    }

    static std::string Path(const eng::GameObject& o) {
        std::string path = o.Name();
        for (const eng::Transform* t = o.GetTransform().Parent(); t; t = t->Parent())
            path = t->GetGameObject().Name() + "/" + path;
        return path;
    }

    UI::Screen* CurrentScreen() {
        UI::ScreenManager* screens = UI::ScreenManager::Instance();
        return screens ? screens->GetCurrentScreen() : nullptr;
    }
    eng::GameObject* Named(eng::GameObject& root, const std::string& name) {
        std::vector<eng::Transform*> all;
        root.GetComponentsInChildren(all);
        for (eng::Transform* t : all)
            if (t->GetGameObject().Name() == name) return &t->GetGameObject();
        return nullptr;
    }

    testkit::FreshGame fresh{"uilook"};
    std::unique_ptr<testkit::GameLaunch> launch;
    eng::Application* app = nullptr;
    game::GameRuntime* runtime = nullptr;
    eng::OffscreenDisplay* display = nullptr;
    RenderProbe probe;
    std::vector<Reading> readings;
};

}  // namespace

TEST_F(UiLookTest, EveryTextInEveryStateStandsOutFourAndAHalfToOneAndNothingCoversIt) {
    if (!Launch()) GTEST_SKIP() << "no offscreen GL here";
    using Ptr = eng::PointerEvent::Type;
    const eng::Vector2 away{2.0f, 2.0f};
    // Each step sets a state up, waits for it to settle, then measures the texts it names.
    struct Step {
        std::string state;
        std::function<void()> setUp;
        int settle;
        std::function<eng::GameObject*()> measured;
        std::function<void()> after;
    };
    auto screen = [&]() -> eng::GameObject* { return CurrentScreen() ? &CurrentScreen()->GetGameObject() : nullptr; };
    auto press = [&](const std::string& name) {
        eng::GameObject* s = screen();
        eng::GameObject* button = s ? Named(*s, name) : nullptr;
        ASSERT_NE(button, nullptr) << name;
        testkit::QueuePointer(World(), Ptr::Down, testkit::CentreOf(*button));
    };
    auto tap = [&](const std::string& name) {
        eng::GameObject* s = screen();
        eng::GameObject* button = s ? Named(*s, name) : nullptr;
        ASSERT_NE(button, nullptr) << name;
        testkit::Tap(World(), testkit::CentreOf(*button));
    };
    auto releaseAway = [&] {
        testkit::QueuePointer(World(), Ptr::Move, away);
        testkit::QueuePointer(World(), Ptr::Up, away);
    };
    auto maxUpgrades = [&] {
        auto* upgrades = PLGameplay::UpgradeManager::Instance();
        for (const char* name : {ProjectUpgrades::UPGRADE_SPRAY, ProjectUpgrades::UPGRADE_COINS})
            for (int i = 0; i < 200 && upgrades->GetCost(name, -1) <= PLGameplay::SimpleBank::MAX_LOADED_MONEY; ++i)
                upgrades->Upgrade(name);
        PLGameplay::SimpleBank::Instance()->AddMoney(1);  // the buttons refresh on a money change
    };
    std::vector<Step> steps = {
        {"start, nothing affordable", [] {}, 20, screen, [] {}},
        {"start, the first-time hint", [] {}, 20,
         [&]() -> eng::GameObject* {
             auto* hints = World().FindObjectOfType<TutorialHints>();
             return hints ? &hints->GetGameObject() : nullptr;
         },
         [] {}},
        {"settings popup", [&] { tap("SettingsButton"); }, 40,
         [&]() -> eng::GameObject* {
             auto* popup = World().FindObjectOfType<PopUpSettings>();
             return popup ? &popup->GetGameObject() : nullptr;
         },
         [&] {
             if (auto* popup = World().FindObjectOfType<PopUpSettings>()) popup->OnClosePressed();
         }},
        {"start, both upgrades affordable", [] { PLGameplay::SimpleBank::Instance()->AddMoney(1000); }, 60, screen,
         [] {}},
        {"start, an upgrade held down", [&] { press("UpgradeButtonSpray"); }, 10, screen, releaseAway},
        {"start, upgrades at their highest level", maxUpgrades, 60, screen, [] {}},
        {"game screen while soaping",
         [&] {
             testkit::QueuePointer(World(), Ptr::Down, {display->Width() * 0.5f, display->Height() * 0.55f});
         },
         60, screen,
         [&] {
             testkit::QueuePointer(World(), Ptr::Up, {display->Width() * 0.5f, display->Height() * 0.55f});
         }},
        {"level complete", [] { GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::LEVEL_COMPLETE, false); },
         40, screen, [] {}},
        {"level complete, COLLECT held", [&] { press("CollectButton"); }, 10, screen, releaseAway},
    };
    size_t step = 0;
    int wait = -1;
    std::vector<std::string> missing;
    probe.onRender = [&](eng::World& world) {
        if (step >= steps.size()) return;
        if (wait < 0) {
            if (!CurrentScreen() || (step == 0 && !dynamic_cast<StartScreen*>(CurrentScreen()))) return;
            steps[step].setUp();
            wait = steps[step].settle;
            return;
        }
        if (--wait > 0) return;
        if (eng::GameObject* root = steps[step].measured()) MeasureTexts(*root, steps[step].state);
        else missing.push_back(steps[step].state);
        steps[step].after();
        wait = -1;
        if (++step == steps.size()) world.RequestQuit();
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(step, steps.size());
    EXPECT_TRUE(missing.empty()) << missing.front();
    // What must have been read: each state's labels, and the screens they belong to.
    auto read = [&](const std::string& state, const std::string& suffix) {
        return std::count_if(readings.begin(), readings.end(), [&](const Reading& r) {
            return r.what.rfind(state + ":", 0) == 0 && r.what.size() >= suffix.size() &&
                   r.what.compare(r.what.size() - suffix.size(), suffix.size(), suffix) == 0 && r.inner > 30;
        });
    };
    for (const char* state : {"start, nothing affordable", "start, both upgrades affordable",
                              "start, an upgrade held down", "start, upgrades at their highest level"}) {
        EXPECT_EQ(read(state, "/Amount"), 1) << state;
        EXPECT_EQ(read(state, "/TapToStart"), 1) << state;
        for (const char* label : {"/Name", "/Level", "/Value", "/Cost"}) EXPECT_EQ(read(state, label), 2) << state;
    }
    EXPECT_EQ(read("start, the first-time hint", "HoldHint/Label"), 1);
    EXPECT_EQ(read("settings popup", "/Title"), 1);
    EXPECT_EQ(read("game screen while soaping", "/LevelDisplay"), 1);
    EXPECT_EQ(read("level complete", "/MoneyEarned"), 1);
    EXPECT_EQ(read("level complete, COLLECT held", "CollectButton/Label"), 1);
    for (const Reading& r : readings) {
        if (r.inner <= 30) continue;  // a label too small or faded out to judge
        EXPECT_GE(r.contrast, 4.5) << r.what << " \"" << r.text << "\"";
        EXPECT_EQ(r.covered, 0) << r.what << " \"" << r.text << "\": pixels covered by what is drawn after it";
    }
}
