#pragma once
// The screen shown between levels: the coming level's name, and a press anywhere outside the
// UI controls (the upgrade and settings buttons sit on it) starts the level.
#include "platform/content/Reflection.h"
#include "platform/core/Routine.h"
#include "ui/ScreenManager.h"

namespace eng {
class Text;
}

class StartScreen : public UI::Screen {
    ENG_OBJECT_TYPE(StartScreen)
public:
    static constexpr const char* ANIM_OUT = "StartScreenOut";

    static void Reflect(eng::TypeBuilder<StartScreen>& t);

    // Replaces this screen with the game screen, then announces the start of play. Runs when
    // "StartScreenOut" has finished.
    void StartGame();

    // True while the primary pointer is held by a press that did not land on a UI control.
    static bool IsPressOutsideControls();

    void Start() override;

private:
    eng::Routine WaitForInput();

    eng::Ref<eng::Text> m_levelDisplayText;
};
