#pragma once
// A screen kept in the screen table for a game that can be lost; nothing shows it. Its
// restart control calls ResetGame.
#include "platform/content/Reflection.h"
#include "ui/ScreenManager.h"

class GameOverScreen : public UI::Screen {
    ENG_OBJECT_TYPE(GameOverScreen)
public:
    static void Reflect(eng::TypeBuilder<GameOverScreen>& t);

    // Replaces this screen with the start screen.
    void ResetGame();
};
