// A game-like UI: a root canvas with a scaler, a screen of a bar, counters and buttons, and a
// popup with eight rows in a vertical layout (each row a background, a label and a toggle).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/Frame.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UISystem.h"

namespace {

// A fixture that each benchmark builds outside its timed loop. It can be neither copied nor moved,
// because of the unique_ptr and the declared destructor, so the `this` that the button listeners
// capture stays valid. `world` is declared before `ui`, so the system is destroyed while its world
// still exists.
struct Scene {
    eng::World world;
    std::unique_ptr<eng::UISystem> ui;
    int clicks = 0;

    // Sets both anchors to the same point, so `size` is the full size of the rect and `position`
    // an offset from that anchor.
    eng::GameObject* Rect(eng::GameObject* parent, const char* name, eng::Vector2 anchor, eng::Vector2 size,
                          eng::Vector2 position) {
        eng::GameObject* o = world.CreateGameObject(name, &parent->GetTransform());
        auto* rt = o->AddComponent<eng::RectTransform>();
        rt->SetAnchorMin(anchor);
        rt->SetAnchorMax(anchor);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return o;
    }
    // Moves the anchors that Rect centred out to the parent's corners; with a size delta of zero
    // the text then fills its parent. Raycasts are turned off so that a tap on the caption goes to
    // the button under it.
    eng::Text* Label(eng::GameObject* parent, const std::string& text) {
        eng::GameObject* o = Rect(parent, "Label", {0.5f, 0.5f}, {0, 0}, {0, 0});
        o->GetComponent<eng::RectTransform>()->SetAnchorMin({0, 0});
        o->GetComponent<eng::RectTransform>()->SetAnchorMax({1, 1});
        auto* t = o->AddComponent<eng::Text>();
        t->SetText(text);
        t->SetFontSize(36);
        t->SetAlignment(eng::TextAnchor::MiddleCenter);
        t->SetRaycastTarget(false);
        return t;
    }

    Scene() {
        world.Input().screenWidth = 1080;
        world.Input().screenHeight = 1920;
        ui = std::make_unique<eng::UISystem>(world, nullptr);
        world.AddSystem(ui.get());
        eng::GameObject* canvas = world.CreateGameObject("Canvas");
        canvas->AddComponent<eng::RectTransform>();
        canvas->AddComponent<eng::Canvas>();
        // The screen set above equals the reference resolution, so both ratios are 1 and the match
        // value doesn't change the scale. Layout units are then pixels.
        auto* scaler = canvas->AddComponent<eng::CanvasScaler>();
        scaler->SetUiScaleMode(eng::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1080, 1920});
        scaler->SetMatchWidthOrHeight(0.5f);

        eng::GameObject* screen = Rect(canvas, "GameScreen", {0.5f, 0.5f}, {1080, 1920}, {0, 0});
        auto* bar = Rect(screen, "Bar", {0.5f, 1}, {800, 60}, {0, -200})->AddComponent<eng::UIImage>();
        bar->SetImageType(eng::UIImage::Type::Filled);
        bar->SetFillAmount(0.4f);
        Label(Rect(screen, "Level", {0.5f, 1}, {600, 80}, {0, -100}), "LEVEL 12 : Teapot");
        Label(Rect(screen, "Coins", {1, 1}, {300, 80}, {-200, -100}), "$1,234,567");
        for (int i = 0; i < 2; ++i) {
            // The offsets come to -220 and 220; at 400 wide, that leaves a gap of 40 between the
            // two buttons.
            eng::GameObject* b = Rect(screen, "Upgrade", {0.5f, 0}, {400, 200}, {-220.0f + 440.0f * i, 200});
            b->AddComponent<eng::UIImage>();
            b->AddComponent<eng::Button>()->OnClick().AddListener([this] { ++clicks; });
            Label(b, i == 0 ? "<b>Spray</b> LV 3" : "<b>Coins</b> LV 7");
        }

        eng::GameObject* popup = Rect(canvas, "Settings", {0.5f, 0.5f}, {900, 1200}, {0, 0});
        popup->AddComponent<eng::UIImage>();
        popup->AddComponent<eng::CanvasGroup>()->SetAlpha(0.9f);
        auto* rows = popup->AddComponent<eng::VerticalLayoutGroup>();
        rows->SetPadding({40, 40, 40, 40});
        rows->SetSpacing(20);
        for (int i = 0; i < 8; ++i) {
            // Rows start with zero size because the layout group places them. Their preferred
            // heights need 8 * 110 + 7 * 20 + 2 * 40 = 1100, which fits in the popup's 1200.
            eng::GameObject* row = Rect(popup, "Row", {0.5f, 0.5f}, {0, 0}, {0, 0});
            row->AddComponent<eng::UIImage>();
            row->AddComponent<eng::LayoutElement>()->SetPreferredHeight(110);
            Label(row, "Setting " + std::to_string(i));
            eng::GameObject* t = Rect(row, "Toggle", {1, 0.5f}, {90, 90}, {-60, 0});
            t->AddComponent<eng::UIImage>();
            t->AddComponent<eng::Toggle>();
        }
        // The first frame runs here, so its work stays out of the timed loops.
        world.Step(1.0f / 60.0f);
    }
    // The world was given a raw pointer, so the system is unregistered before the unique_ptr frees
    // it.
    ~Scene() { world.RemoveSystem(ui.get()); }
};

// Layout of every canvas (layout group included) and the draw-order list: what each frame's
// hit-testing starts with.
void BM_UiLayout(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.ui->Layout(1080, 1920).size());
}
BENCHMARK(BM_UiLayout);

void BM_UiRaycast(benchmark::State& state) {
    Scene scene;
    scene.ui->Layout(1080, 1920);
    // Each iteration makes two raycasts, so the reported time covers one hit and one miss
    // together.
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.ui->Raycast({300, 200}));  // an upgrade button
        benchmark::DoNotOptimize(scene.ui->Raycast({20, 1900}));  // nothing
    }
}
BENCHMARK(BM_UiRaycast);

// The overlay pass: layout plus quads for every image and glyph.
void BM_UiDrawOverlay(benchmark::State& state) {
    Scene scene;
    std::vector<eng::UiQuad> quads;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later iterations reuse the storage. It also leaves a
        // single overlay's quads for the counter below.
        quads.clear();
        scene.ui->DrawOverlay(quads, 1080, 1920);
        benchmark::DoNotOptimize(quads.data());
    }
    state.counters["quads"] = static_cast<double>(quads.size());
}
BENCHMARK(BM_UiDrawOverlay);

// A whole frame with a tap on a button every other frame.
void BM_UiFrameWithTaps(benchmark::State& state) {
    Scene scene;
    bool down = false;
    for (auto _ : state) {
        // One event is queued per step, so a press and its release fall in different frames and a
        // full tap takes two iterations.
        eng::PointerEvent e;
        e.type = down ? eng::PointerEvent::Type::Up : eng::PointerEvent::Type::Down;
        e.position = {300, 200};
        scene.world.Input().Queue(e);
        down = !down;
        scene.world.Step(1.0f / 60.0f);
    }
    // A total over the run, not a rate: about half the iteration count when each tap lands.
    state.counters["clicks"] = scene.clicks;
}
BENCHMARK(BM_UiFrameWithTaps);

}  // namespace
