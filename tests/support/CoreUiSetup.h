#pragma once
// The service package's core UI on a canvas of its own ("CoreUI"), where popups open, as the
// start-up object sets it up in the game scene.
#include <memory>

#include "core/startup/DeviceSettings.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace testkit {

struct CoreUiStage {
    eng::Canvas* canvas = nullptr;
    std::unique_ptr<PLCore::CoreUI> coreUI;
};

inline CoreUiStage MakeCoreUi(eng::World& world) {
    CoreUiStage stage;
    eng::GameObject* ui = world.CreateGameObject("CoreUI");
    ui->AddComponent<eng::RectTransform>();
    stage.canvas = ui->AddComponent<eng::Canvas>();
    auto* iface = ui->AddComponent<PLCore::CoreUIInterface>();
    iface->SetCanvas(stage.canvas);
    stage.coreUI = std::make_unique<PLCore::CoreUI>(iface);
    return stage;
}

}  // namespace testkit
