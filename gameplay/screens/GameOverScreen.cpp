/*
 * Publishes ResetGame by name through reflection, so a control can bind to it and bring back the
 * start screen.
 */
#include "gameplay/screens/GameOverScreen.h"

#include "ui/GameScreenManager.h"

ENG_DEFINE_TYPE(GameOverScreen, UI::Screen)

void GameOverScreen::Reflect(eng::TypeBuilder<GameOverScreen>& t) { t.Method("ResetGame", &GameOverScreen::ResetGame); }

void GameOverScreen::ResetGame() { GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::START_SCREEN, false); }
