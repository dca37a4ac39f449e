// The UI headers next to the camera component in one file (as game code has them), drawing
// through the render system's overlay pass.
#include <gtest/gtest.h>

#include "platform/graphics/Camera.h"
#include "platform/graphics/RenderSystem.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace {

TEST(UiRenderSystem, CanvasesDrawThroughTheCurrentRenderSystemUntilTheUiGoes) {
    eng::World world;
    world.Input().screenWidth = 200;
    world.Input().screenHeight = 100;
    eng::RenderSystem render;  // null renderer: counts what it would draw
    world.AddSystem(&render);
    world.CreateGameObject("Camera")->AddComponent<eng::Camera>();

    auto ui = std::make_unique<eng::UISystem>(world);
    EXPECT_EQ(ui->GetRenderSystem(), &render);
    world.AddSystem(ui.get());
    eng::GameObject* canvas = world.CreateGameObject("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    for (int i = 0; i < 3; ++i) {
        eng::GameObject* o = world.CreateGameObject("Image", &canvas->GetTransform());
        o->AddComponent<eng::RectTransform>()->SetAnchoredPosition({20.0f * i, 0});
        o->AddComponent<eng::UIImage>();
    }
    world.Step(0.02f);
    EXPECT_EQ(render.Stats().uiQuads, 3);

    ui->SetRenderSystem(nullptr);
    world.Step(0.02f);
    EXPECT_EQ(render.Stats().uiQuads, 0);
    ui->SetRenderSystem(&render);
    world.Step(0.02f);
    EXPECT_EQ(render.Stats().uiQuads, 3);

    world.RemoveSystem(ui.get());
    ui.reset();  // takes its overlay away
    world.Step(0.02f);
    EXPECT_EQ(render.Stats().uiQuads, 0);
    world.RemoveSystem(&render);
}

}  // namespace
