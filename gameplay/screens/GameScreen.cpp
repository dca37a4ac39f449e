/*
 * Keeps one bar in step with the active cleaning target and plays the closing animation once the
 * object is clean. Start fills in the level name and the bar, Update refreshes the bar each frame,
 * and ObjectFullyCleanedEvent triggers the animation.
 */
#include "gameplay/screens/GameScreen.h"

#include "core/events/GameplayEvents.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/ui/Graphic.h"
#include "ui/UIAnimator.h"

ENG_DEFINE_TYPE(GameScreen, UI::Screen)

void GameScreen::Reflect(eng::TypeBuilder<GameScreen>& t) {
    t.Field("m_progressBar", &GameScreen::m_progressBar).Field("m_levelDisplayText", &GameScreen::m_levelDisplayText);
}

void GameScreen::Awake() {
    GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&GameScreen::OnObjectFullyCleaned>(this);
    m_subscribed = true;
}

void GameScreen::OnDestroy() {
    if (!m_subscribed) return;
    GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&GameScreen::OnObjectFullyCleaned>(this);
    m_subscribed = false;
}

// The bar is set here too, so it holds a real value before the first Update; the level name is
// written only this once.
void GameScreen::Start() {
    UpdateProgressBar();
    if (eng::Text* text = m_levelDisplayText.Get())
        if (LevelManager* levels = LevelManager::Instance()) text->SetText(levels->GetCurrentLevelDisplayName());
}

void GameScreen::Update() { UpdateProgressBar(); }

void GameScreen::UpdateProgressBar() {
    eng::UIImage* bar = m_progressBar.Get();
    LevelManager* levels = LevelManager::Instance();
    if (!bar || !levels) return;
    // The screen only exists while a target does; between a target's removal and the screen's
    // replacement the bar keeps its last value rather than reading a missing target.
    const CleaningTarget* target = levels->ActiveCleaningTarget();
    if (!target) return;
    // Origin and amount change together: a ratio of 0.25 fills the left quarter while soaping and
    // the right quarter while washing.
    if (target->IsSoaping()) {
        bar->SetFillOrigin(0);
        bar->SetFillAmount(levels->GetSoapingTimerRatio());
    } else {
        bar->SetFillOrigin(1);
        bar->SetFillAmount(target->GetLevelProgressRatio());
    }
}

void GameScreen::OnObjectFullyCleaned() {
    // The empty callback means nothing follows from the animation's end; replacing the screen is
    // left to the level flow.
    if (PLCore::UIAnimator* animator = m_uiAnimator.Get()) animator->PlayAnimation(ANIM_OUT, {}, 0.0f, false);
}
