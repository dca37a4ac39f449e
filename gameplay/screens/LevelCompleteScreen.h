#pragma once
// The screen shown when a level is done: its name and its reward. Collect pays the reward,
// plays "LevelCompleteOut" and then returns to the start screen; LoadNextLevel (bound in the
// template, to the collect control) makes the level flow count the level and spawn the next
// object.
//
// A level pays once and advances once: a second collect press, or a second LoadNextLevel call
// (from a second binding), does nothing. The collect control named in m_collectButton is
// switched off at the first press, so it also shows that it can't be pressed again. The reward
// and the advance reach the disk in one write when both come from one press.
#include <cstdint>

#include "platform/content/Reflection.h"
#include "platform/core/Routine.h"
#include "ui/ScreenManager.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

class LevelCompleteScreen : public UI::Screen {
    ENG_OBJECT_TYPE(LevelCompleteScreen)
public:
    static constexpr const char* ANIM_OUT = "LevelCompleteOut";
    // The reward as shown: "${0}" of the plain amount, without digit grouping ("$1234").
    static constexpr const char* MONEY_FORMAT = "${0}";

    static void Reflect(eng::TypeBuilder<LevelCompleteScreen>& t);

    void OnCollectPressed();
    void LoadNextLevel();
    void ResetGame();

    std::int64_t MoneyEarnt() const { return m_moneyEarnt; }
    bool HasCollected() const { return m_collected; }
    bool HasLoadedNextLevel() const { return m_nextLevelLoaded; }

    static std::string FormatReward(std::int64_t money);

    void Start() override;

private:
    eng::Ref<eng::Text> m_levelDisplayText;
    eng::Ref<eng::Text> m_moneyEarnedText;
    eng::Ref<eng::Button> m_collectButton;
    std::int64_t m_moneyEarnt = 0;
    bool m_collected = false;
    bool m_nextLevelLoaded = false;
};
