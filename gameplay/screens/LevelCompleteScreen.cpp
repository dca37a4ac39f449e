#include "gameplay/screens/LevelCompleteScreen.h"

#include <string>

#include "core/format/Format.h"
#include "core/savedata/Pelloc.h"
#include "economy/SimpleBank.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "ui/GameScreenManager.h"
#include "ui/UIAnimator.h"

ENG_DEFINE_TYPE(LevelCompleteScreen, UI::Screen)

void LevelCompleteScreen::Reflect(eng::TypeBuilder<LevelCompleteScreen>& t) {
    t.Field("m_levelDisplayText", &LevelCompleteScreen::m_levelDisplayText)
        .Field("m_moneyEarnedText", &LevelCompleteScreen::m_moneyEarnedText)
        .Field("m_collectButton", &LevelCompleteScreen::m_collectButton)
        .Method("OnCollectPressed", &LevelCompleteScreen::OnCollectPressed)
        .Method("LoadNextLevel", &LevelCompleteScreen::LoadNextLevel)
        .Method("ResetGame", &LevelCompleteScreen::ResetGame);
}

std::string LevelCompleteScreen::FormatReward(std::int64_t money) { return PLGameplay::Format(MONEY_FORMAT, money); }

void LevelCompleteScreen::Start() {
    LevelManager* levels = LevelManager::Instance();
    if (eng::Text* text = m_levelDisplayText.Get(); text && levels) text->SetText(levels->GetCurrentLevelDisplayName());
    m_moneyEarnt = levels ? levels->GetTotalRewardForLevel() : 0;
    if (eng::Text* text = m_moneyEarnedText.Get()) text->SetText(FormatReward(m_moneyEarnt));
}

void LevelCompleteScreen::OnCollectPressed() {
    // Paying again for the same level would hand out money for nothing.
    if (m_collected) return;
    m_collected = true;
    if (eng::Button* button = m_collectButton.Get()) button->SetInteractable(false);

    if (auto* bank = PLGameplay::SimpleBank::Instance()) bank->AddMoney(m_moneyEarnt);
    // The reward and the level advance reach the disk in one write: a kill between two writes
    // would keep the money and not the level, which is then played and paid again. The advance
    // (at the end of the exit animation, so the next object never shows under this screen)
    // saves both; one that already happened has saved only the level.
    if (m_nextLevelLoaded) PLCore::Pelloc::Save();

    PLCore::UIAnimator* animator = m_uiAnimator.Get();
    if (!animator || !animator->HasAnimationStateWithName(ANIM_OUT)) {
        // Without the state the animator never calls back and the start screen never returns.
        eng::Log::Error(GetGameObject().Path() + ": LevelCompleteScreen: m_uiAnimator lists no \"" + ANIM_OUT +
                        "\" state; the start screen cannot return");
        return;
    }
    const eng::Ref<LevelCompleteScreen> self(this);
    animator->PlayAnimation(
        ANIM_OUT,
        [self] {
            // Only while this screen is still the one to leave.
            if (LevelCompleteScreen* screen = self.Get()) screen->ResetGame();
        },
        0.0f, false);
}

void LevelCompleteScreen::LoadNextLevel() {
    // Advancing twice would skip a level.
    if (m_nextLevelLoaded) return;
    m_nextLevelLoaded = true;
    if (LevelManager* levels = LevelManager::Instance()) levels->LoadNextObject();
}

void LevelCompleteScreen::ResetGame() {
    GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::START_SCREEN, false);
}
