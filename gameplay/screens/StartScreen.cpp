#include "gameplay/screens/StartScreen.h"

#include "core/events/GameplayEvents.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "ui/GameScreenManager.h"
#include "ui/UIAnimator.h"

ENG_DEFINE_TYPE(StartScreen, UI::Screen)

void StartScreen::Reflect(eng::TypeBuilder<StartScreen>& t) {
    t.Field("m_levelDisplayText", &StartScreen::m_levelDisplayText).Method("StartGame", &StartScreen::StartGame);
}

void StartScreen::Start() {
    if (eng::Text* text = m_levelDisplayText.Get())
        if (LevelManager* levels = LevelManager::Instance()) text->SetText(levels->GetCurrentLevelDisplayName());
    StartRoutine(WaitForInput());
}

bool StartScreen::IsPressOutsideControls() {
    if (!eng::Input::GetMouseButton(0)) return false;
    const eng::EventSystem* events = eng::EventSystem::Current();
    if (!events) return true;
    // A press on a control (the settings or an upgrade button) belongs to that control only.
    // The press flag covers graphics that select nothing; the selection covers a control that a
    // press made current.
    return !events->IsPointerOverGameObject() && !events->CurrentSelectedGameObject();
}

eng::Routine StartScreen::WaitForInput() {
    // Tested at once and then once per frame, so a finger already held starts the game on the
    // first test.
    while (!IsPressOutsideControls()) co_await eng::NextFrame{};
    PLCore::UIAnimator* animator = m_uiAnimator.Get();
    if (!animator || !animator->HasAnimationStateWithName(ANIM_OUT)) {
        // Without the state the animator never calls back and the game would never start.
        eng::Log::Error(GetGameObject().Path() + ": StartScreen: m_uiAnimator lists no \"" + ANIM_OUT +
                        "\" state; the game cannot start");
        co_return;
    }
    const eng::Ref<StartScreen> self(this);
    animator->PlayAnimation(
        ANIM_OUT,
        [self] {
            if (StartScreen* screen = self.Get()) screen->StartGame();
        },
        0.0f, false);
}

void StartScreen::StartGame() {
    GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::GAMEPLAY_SCREEN, false);
    GameplayEvents::SendGameStartedEvent();
}
