#pragma once
// A screen kept in the screen table for choosing a level; nothing shows it and it has no
// behaviour of its own beyond the screen base.
#include "platform/content/Reflection.h"
#include "ui/ScreenManager.h"

class LevelSelectScreen : public UI::Screen {
    ENG_OBJECT_TYPE(LevelSelectScreen)
public:
    static void Reflect(eng::TypeBuilder<LevelSelectScreen>& t);
};
