/*
 * Registers the screen type without any reflected fields or methods.
 */
#include "gameplay/screens/LevelSelectScreen.h"

ENG_DEFINE_TYPE(LevelSelectScreen, UI::Screen)

void LevelSelectScreen::Reflect(eng::TypeBuilder<LevelSelectScreen>&) {}
