/*
 * Feeds a fill bar and two level labels from the experience manager's static events. A change of
 * points only sets a new target; the bar image is written by the inherited tick, while the labels
 * are written by Init alone. Awake subscribes, fills in the starting state and asks for counting,
 * which begins with the OnEnable that follows.
 */
#include "economy/widgets/ExperienceWidget.h"

#include "economy/Experience.h"
#include "platform/content/Reflection.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::ExperienceWidget, PLGameplay::CounterWidget)

namespace PLGameplay {

void ExperienceWidget::Reflect(eng::TypeBuilder<ExperienceWidget>& t) {
    t.Field("m_levelText", &ExperienceWidget::m_levelText)
        .Field("m_nextLevelText", &ExperienceWidget::m_nextLevelText)
        .Field("m_progressImage", &ExperienceWidget::m_progressImage)
        .Field("m_prefix", &ExperienceWidget::m_prefix)
        .Field("m_suffix", &ExperienceWidget::m_suffix)
        .Field("m_valueInterpSpeed", &ExperienceWidget::m_valueInterpSpeed)
        .Field("m_valueDelay", &ExperienceWidget::m_valueDelay)
        .Field("m_stepValue", &ExperienceWidget::m_stepValue);
}

void ExperienceWidget::SetProgressImage(eng::UIImage* image) { m_progressImage = image; }

void ExperienceWidget::SetLevelTexts(eng::Text* level, eng::Text* nextLevel) {
    m_levelText = level;
    m_nextLevelText = nextLevel;
}

void ExperienceWidget::SetAffixes(std::string prefix, std::string suffix) {
    m_prefix = std::move(prefix);
    m_suffix = std::move(suffix);
}

void ExperienceWidget::Awake() {
    ExperienceManager::XPChanged.Subscribe<&ExperienceWidget::HandleXPChanged>(this);
    ExperienceManager::LevelUp.Subscribe<&ExperienceWidget::HandleLevelUp>(this);
    m_subscribed = true;
    // Only reported: the field keeps its value, and Speed() supplies the 1 on each tick.
    if (m_valueInterpSpeed < 1)
        eng::Log::Error(GetGameObject().Name() + ": ExperienceWidget: m_valueInterpSpeed: " +
                        std::to_string(m_valueInterpSpeed) + " is below 1; counting as 1");
    Init();  // first, so the first tick already shows the progress
    CountOnceEnabled();
}

void ExperienceWidget::OnDestroy() {
    // Without a completed subscription in Awake there is nothing to take back.
    if (!m_subscribed) return;
    ExperienceManager::XPChanged.Unsubscribe<&ExperienceWidget::HandleXPChanged>(this);
    ExperienceManager::LevelUp.Unsubscribe<&ExperienceWidget::HandleLevelUp>(this);
    m_subscribed = false;
}

void ExperienceWidget::Init() {
    ExperienceManager* manager = ExperienceManager::Instance();
    // With no manager, labels and bar keep what they had.
    if (!manager) return;
    const int level = manager->Level();
    // The manager counts levels from 0, so its level 0 reads as 1 here and as 2 in the next-level
    // label. The spaces are added even around an empty prefix or suffix.
    if (eng::Text* text = m_levelText.Get()) text->SetText(m_prefix + " " + std::to_string(level + 1) + " " + m_suffix);
    if (eng::Text* text = m_nextLevelText.Get())
        text->SetText(m_prefix + " " + std::to_string(level + 2) + " " + m_suffix);
    m_count.value = manager->CurrentXPNormalized();
    // Not animated, so the shown value equals the target at once; the image follows on the next
    // tick.
    SetValue(m_count.value, false);
}

void ExperienceWidget::SetValue(float newValue, bool animate) { m_count.Set(newValue, animate); }

void ExperienceWidget::TickCounter() {
    m_count.Tick(Speed(), m_stepValue);
    // Written on every tick, moved or not, which is how a value set without animation reaches the
    // image.
    if (eng::UIImage* bar = m_progressImage.Get()) bar->SetFillAmount(m_count.follow);
}

void ExperienceWidget::HandleXPChanged(float value) { SetValue(value, true); }

// The arguments can be ignored because Init reads level and progress from the manager itself.
void ExperienceWidget::HandleLevelUp(int /*level*/, int /*reward*/) { Init(); }

}  // namespace PLGameplay
